#include "game/modrinth/versions.hpp"

#include "json/writer.hpp"

namespace daredove::modrinth {

namespace {

// A lookup body by the files' SHA-512 digests, its object left open for more keys.
json::Writer hash_query(const std::vector<std::string>& hashes) {
    json::Writer body(json::Style::Compact);
    body.begin_object();
    body.key("hashes");
    write_text_array(body, hashes);
    body.key("algorithm");
    body.string("sha512");
    return body;
}

}  // namespace

Result<std::vector<Version>> list_project_versions(const Client& client,
                                                   std::string_view project_id,
                                                   std::string_view game_version) {
    auto id = checked_id(project_id, "projet");
    if (!id) return fail(std::move(id.error()));
    auto url = modrinth_url(client.api, "project/" + *id + "/version",
                            {{"loaders", json_text_array({"fabric"})},
                             {"game_versions", json_text_array({std::string(game_version)})}});
    if (!url) return fail(std::move(url.error()));
    return get_record<std::vector<Version>>(client, std::move(*url));
}

Result<Version> get_version(const Client& client, std::string_view version_id) {
    auto id = checked_id(version_id, "version");
    if (!id) return fail(std::move(id.error()));
    return get_record<Version>(client, client.api + "/version/" + *id);
}

Result<VersionsByHash> lookup_versions_by_hash(const Client& client,
                                               const std::vector<std::string>& hashes) {
    json::Writer body = hash_query(hashes);
    body.end_object();
    return post_record<VersionsByHash>(client, "version_files", body.take());
}

Result<VersionsByHash> lookup_updates_by_hash(const Client& client,
                                              const std::vector<std::string>& hashes,
                                              std::string_view game_version) {
    json::Writer body = hash_query(hashes);
    body.key("loaders");
    write_text_array(body, {"fabric"});
    body.key("game_versions");
    write_text_array(body, {std::string(game_version)});
    body.end_object();
    return post_record<VersionsByHash>(client, "version_files/update", body.take());
}

}  // namespace daredove::modrinth
