#include "game/modrinth/search.hpp"

#include "lib/white_space.hpp"
#include "json/writer.hpp"

namespace daredove::modrinth {

namespace {

// The page's form of a hit and of the search answer.
struct HitAnswer {
    std::string project_id;
    std::string slug;
    std::string title;
    std::string description;
    std::string author;
    std::optional<std::string> icon_url;
    std::uint64_t downloads = 0;
};

struct SearchResult {
    std::vector<HitAnswer> hits;
    std::uint64_t total_hits = 0;
};

constexpr auto json_record(json::Of<HitAnswer>) {
    return json::record("HitAnswer", json::required("projectId", &HitAnswer::project_id),
                        json::required("slug", &HitAnswer::slug),
                        json::required("title", &HitAnswer::title),
                        json::required("description", &HitAnswer::description),
                        json::required("author", &HitAnswer::author),
                        json::optional("iconUrl", &HitAnswer::icon_url),
                        json::required("downloads", &HitAnswer::downloads));
}

constexpr auto json_record(json::Of<SearchResult>) {
    return json::record("SearchResult", json::required("hits", &SearchResult::hits),
                        json::required("totalHits", &SearchResult::total_hits));
}

// The facets of the mods screen: Fabric mods for the game version that a client needs or may
// have and that a server may lack.
std::string search_facets(std::string_view game_version) {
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
    auto url = modrinth_url(client.api, "search", query);
    if (!url) return fail(std::move(url.error()));
    return get_record<SearchPage>(client, std::move(*url));
}

QueryPairs search_query(std::string_view query, std::uint32_t offset,
                        std::string_view game_version) {
    const std::string_view trimmed = trim_unicode(query);
    return {{"query", std::string(trimmed)},
            {"facets", search_facets(game_version)},
            {"index", trimmed.empty() ? "downloads" : "relevance"},
            {"limit", "20"},
            {"offset", std::to_string(offset)}};
}

std::string search_result_json(const SearchPage& page) {
    SearchResult result;
    result.total_hits = page.total_hits;
    for (const Hit& hit : page.hits) {
        result.hits.push_back({hit.project_id, hit.slug, hit.title, hit.description, hit.author,
                               hit.icon_url, hit.downloads});
    }
    return json::write_compact(result);
}

Result<std::string> search_modrinth(const Client& client, std::string_view game_version,
                                    std::string_view query, std::uint32_t offset) {
    auto page = search_projects(client, search_query(query, offset, game_version));
    if (!page) return fail(std::move(page.error()));
    return search_result_json(*page);
}

}  // namespace daredove::modrinth
