#include "game/manifest/catalogue.hpp"

#include "game/manifest/fetch.hpp"

namespace daredove {

std::string catalogue_answer(const Manifest& manifest) { return json::write_compact(manifest); }

Result<std::string> get_catalogue(const Endpoints& endpoints) {
    auto manifest = load_manifest(endpoints);
    if (!manifest) return fail(std::move(manifest.error()));
    return catalogue_answer(*manifest);
}

}  // namespace daredove
