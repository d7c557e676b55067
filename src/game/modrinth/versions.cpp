/*
 * Builds the version requests sent through the shared client and turns each answer into records.
 * The two GET calls check the id first, so a bad one returns its error before an address exists.
 * The two hash lookups fill the same body type and differ in the endpoint and in whether the
 * loader and game version are set. Failures from the helpers come back to the caller as the
 * `Result`.
 */
#include "game/modrinth/versions.hpp"

#include <optional>

#include "json/record.hpp"
#include "lib/propagate.hpp"

namespace daredove::modrinth {

namespace {

// A lookup body by the files' SHA-512 digests; the update lookup also names the loader and the
// game version the newer files must be built for.
struct HashLookupBody {
    std::vector<std::string> hashes;
    // Names the kind of digest held in `hashes`, so the two must change together.
    std::string algorithm = "sha512";
    std::optional<std::vector<std::string>> loaders;
    std::optional<std::vector<std::string>> game_versions;
};

// An unset `loaders` or `game_versions` is left out of the body instead of being written as null,
// which lets one type serve both lookups.
constexpr auto json_record(json::Of<HashLookupBody>) {
    return json::record(
        "HashLookupBody", json::required("hashes", &HashLookupBody::hashes),
        json::required("algorithm", &HashLookupBody::algorithm),
        json::optional("loaders", &HashLookupBody::loaders).omitted_when_none(),
        json::optional("game_versions", &HashLookupBody::game_versions).omitted_when_none());
}

}  // namespace

Result<std::vector<Version>> list_project_versions(const Client& client,
                                                   std::string_view project_id,
                                                   std::string_view game_version) {
    auto id = DAREDOVE_TRY(checked_id(project_id, "projet"));
    auto url = DAREDOVE_TRY(
        modrinth_url(client.api, "project/" + id + "/version",
                     {{"loaders", json_text_array({"fabric"})},
                      {"game_versions", json_text_array({std::string(game_version)})}}));
    return get_record<std::vector<Version>>(client, std::move(url));
}

Result<Version> get_version(const Client& client, std::string_view version_id) {
    auto id = DAREDOVE_TRY(checked_id(version_id, "version"));
    return get_record<Version>(client, client.api + "/version/" + id);
}

Result<VersionsByHash> lookup_versions_by_hash(const Client& client,
                                               const std::vector<std::string>& hashes) {
    HashLookupBody body;
    body.hashes = hashes;
    return post_record<VersionsByHash>(client, "version_files", json::write_compact(body));
}

Result<VersionsByHash> lookup_updates_by_hash(const Client& client,
                                              const std::vector<std::string>& hashes,
                                              std::string_view game_version) {
    HashLookupBody body;
    body.hashes = hashes;
    body.loaders = {"fabric"};
    body.game_versions = {std::string(game_version)};
    return post_record<VersionsByHash>(client, "version_files/update", json::write_compact(body));
}

}  // namespace daredove::modrinth
