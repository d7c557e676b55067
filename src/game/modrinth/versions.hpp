// The four version requests of the personal-mod listing, update and install.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game/modrinth/client.hpp"
#include "game/modrinth/records.hpp"

namespace daredove::modrinth {

// GET project/<id>/version for the Fabric loader and `game_version`, in the answer's order.
// The id (or slug) must pass `is_modrinth_id`.
Result<std::vector<Version>> list_project_versions(const Client& client,
                                                   std::string_view project_id,
                                                   std::string_view game_version);

// GET version/<id>; the id must pass `is_modrinth_id`. A 404 is a failure, not an empty answer.
Result<Version> get_version(const Client& client, std::string_view version_id);

// POST version_files: which versions hold files with these SHA-512 digests (lower-case hex).
Result<VersionsByHash> lookup_versions_by_hash(const Client& client,
                                               const std::vector<std::string>& hashes);

// POST version_files/update: for each digest, the newest version for Fabric and `game_version`.
Result<VersionsByHash> lookup_updates_by_hash(const Client& client,
                                              const std::vector<std::string>& hashes,
                                              std::string_view game_version);

}  // namespace daredove::modrinth
