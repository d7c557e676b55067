/*
 * Builds a Modrinth search from what the user typed, sends it and turns the records read back into
 * the page's JSON. `search_modrinth` chains the steps: `search_query` makes the pairs,
 * `search_projects` fetches and reads them, `search_result_json` writes the answer. A failure in
 * the first two reaches the caller in the `Result`.
 */
#include "game/modrinth/search.hpp"

#include "json/writer.hpp"
#include "lib/propagate.hpp"
#include "lib/white_space.hpp"

namespace daredove::modrinth {

namespace {

// The facets of the mods screen: Fabric mods for the game version that a client needs or may
// have and that a server may lack.
std::string search_facets(std::string_view game_version) {
    // Modrinth requires every inner array to match, and any one entry within it is enough. For
    // game version 1.20.1 the third is ["versions:1.20.1"], while the client array accepts either
    // "required" or "optional".
    json::Writer writer(json::Style::Compact);
    writer.begin_array();
    write_text_array(writer, {"project_type:mod"});
    write_text_array(writer, {"categories:fabric"});
    write_text_array(writer, {"versions:" + std::string(game_version)});
    write_text_array(writer, {"client_side:required", "client_side:optional"});
    write_text_array(writer, {"server_side:optional", "server_side:unsupported"});
    writer.end_array();
    return writer.take();
}

}  // namespace

Result<SearchPage> search_projects(const Client& client, const QueryPairs& query) {
    auto url = DAREDOVE_TRY(modrinth_url(client.api, "search", query));
    return get_record<SearchPage>(client, std::move(url));
}

QueryPairs search_query(std::string_view query, std::uint32_t offset,
                        std::string_view game_version) {
    // Trimmed before the sort is chosen, so a query of white space alone counts as empty and lists
    // by downloads.
    const std::string_view trimmed = trim_unicode(query);
    return {{"query", std::string(trimmed)},
            {"facets", search_facets(game_version)},
            {"index", trimmed.empty() ? "downloads" : "relevance"},
            {"limit", "20"},
            {"offset", std::to_string(offset)}};
}

std::string search_result_json(const SearchPage& page) { return json::write_compact(page); }

Result<std::string> search_modrinth(const Client& client, std::string_view game_version,
                                    std::string_view query, std::uint32_t offset) {
    auto page = DAREDOVE_TRY(search_projects(client, search_query(query, offset, game_version)));
    return search_result_json(page);
}

}  // namespace daredove::modrinth
