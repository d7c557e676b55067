// Modrinth search: one page of 20 Fabric mods for the network's game version, answered to the
// page as a `SearchResult`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/modrinth/client.hpp"
#include "game/modrinth/records.hpp"

namespace daredove::modrinth {

// GET search with these query pairs, read as a SearchPage.
Result<SearchPage> search_projects(const Client& client, const QueryPairs& query);

// The five pairs of the mods screen's search: the trimmed query (sorted by relevance, or by
// downloads when empty), the facets of client-side Fabric mods for `game_version`, 20 hits
// from `offset`.
QueryPairs search_query(std::string_view query, std::uint32_t offset,
                        std::string_view game_version);

// The page's answer: {"hits":[{projectId, slug, title, description, author, iconUrl,
// downloads}...],"totalHits":n}, compact.
std::string search_result_json(const SearchPage& page);

// The body of `search_modrinth` once the catalogue gave the game version.
Result<std::string> search_modrinth(const Client& client, std::string_view game_version,
                                    std::string_view query, std::uint32_t offset);

}  // namespace daredove::modrinth
