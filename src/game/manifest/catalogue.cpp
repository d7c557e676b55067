/*
 * Loads the catalogue through load_manifest and writes the record back as compact JSON, passing a
 * load error on to the caller.
 */
#include "game/manifest/catalogue.hpp"

#include "game/manifest/fetch.hpp"
#include "lib/propagate.hpp"

namespace daredove {

std::string catalogue_answer(const Manifest& manifest) { return json::write_compact(manifest); }

Result<std::string> get_catalogue(const Endpoints& endpoints) {
    auto manifest = DAREDOVE_TRY(load_manifest(endpoints));
    return catalogue_answer(manifest);
}

}  // namespace daredove
