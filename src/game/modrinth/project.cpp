/*
 * Fetches one project from Modrinth and prepares it for display, either as a record or as compact
 * JSON. Both public fetches go through `fetch_unrendered_project`, which checks the id, gets the
 * record, sorts its gallery and then searches for the author. They part at the description: one
 * renders the project's own body, the other first lets the catalogue replace it. Results keep
 * three outcomes apart: an error, an empty optional for a project Modrinth does not have, and the
 * project itself.
 */
#include "game/modrinth/project.hpp"

#include <algorithm>

#include "game/modrinth/description.hpp"
#include "game/modrinth/search.hpp"
#include "lib/propagate.hpp"
#include "net/failure_text.hpp"

namespace daredove::modrinth {

namespace {

// The author of the project: the first hit of a search on its id; none on any failure.
std::optional<std::string> look_up_author(const Client& client, const std::string& project_id) {
    // The facets are an array of arrays: for the id "abc" this gives [["project_id:abc"]].
    const std::string facets = "[" + json_text_array({"project_id:" + project_id}) + "]";
    auto page = search_projects(client, {{"facets", facets}});
    if (!page || page->hits.empty()) return std::nullopt;
    return std::move(page->hits.front().author);
}

// GET project/<id>; none when Modrinth answers that it has no such project (404). Every other
// status from 400 on is a failure, as for the other requests.
Result<std::optional<Project>> get_project(const Client& client, const std::string& id) {
    HttpRequest request;
    request.url = client.api + "/project/" + id;
    // Leaves the status to `on_head`, which can then tell a 404 from the other error statuses.
    request.error_status_is_failure = false;
    bool missing = false;
    request.on_head = [&missing, &client](const HttpResponseHead& head) -> Result<void> {
        if (head.status < 400) return {};
        missing = head.status == 404;
        return fail(DaredoveError::network(
            HttpFailure{status_failure_text(url_host(client.api.c_str()), head.status)}));
    };
    auto body = detail::fetch_body(client, std::move(request));
    // Tested before the body's error, because `on_head` returns a failure for a 404 too.
    if (missing) return std::nullopt;
    if (!body) return fail(std::move(body.error()));
    auto record = json::read<Project>(*body);
    if (!record) return fail(detail::undecodable(client, record.error()));
    return std::move(*record);
}

}  // namespace

void sort_gallery(std::vector<Image>& gallery) {
    // A stable order by (featured first, ordering), ties kept by their place in the answer.
    std::vector<std::size_t> order(gallery.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // `std::sort` promises nothing about ties, so the index decides them. With (plain, 0),
    // (featured, 5), (featured, 2), the order becomes 2, 1, 0.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Image& left = gallery[a];
        const Image& right = gallery[b];
        if (left.featured != right.featured) return left.featured;
        if (left.ordering != right.ordering) return left.ordering < right.ordering;
        return a < b;
    });
    std::vector<Image> sorted;
    sorted.reserve(gallery.size());
    // Each index occurs once in `order`, so no picture is moved from twice.
    for (const std::size_t i : order) sorted.push_back(std::move(gallery[i]));
    gallery = std::move(sorted);
}

namespace {

// The project as the page shows it, its description not rendered yet.
Result<std::optional<Project>> fetch_unrendered_project(const Client& client,
                                                        std::string_view project) {
    // Must come first: `get_project` joins the id to the address without encoding it.
    auto id = DAREDOVE_TRY(checked_id(project, "projet"));
    auto answer = DAREDOVE_TRY(get_project(client, id));
    if (!answer) return std::nullopt;
    Project& page = *answer;
    sort_gallery(page.gallery);
    page.author = look_up_author(client, page.id);
    return answer;
}

}  // namespace

Result<std::optional<Project>> fetch_modrinth_project(const Client& client,
                                                      std::string_view project,
                                                      std::string_view site_base) {
    auto answer = fetch_unrendered_project(client, project);
    // The first test rules out an error, the second a missing project.
    if (answer && *answer) {
        (*answer)->description_html = render_description_html((*answer)->body, site_base);
    }
    return answer;
}

const std::string* catalogue_body(const Manifest& manifest, std::string_view slug) {
    const auto mod = std::find_if(manifest.mods.begin(), manifest.mods.end(),
                                  [&](const Mod& entry) { return entry.id == slug; });
    // Only the first match counts: if it has no body, a later mod with the same id is not tried.
    // The pointer returned points into `manifest`.
    if (mod == manifest.mods.end() || !mod->body) return nullptr;
    return &*mod->body;
}

std::string project_page_json(const Project& project) { return json::write_compact(project); }

Result<std::string> modrinth_project(const Client& client, std::string_view project,
                                     std::string_view site_base,
                                     const std::function<Result<Manifest>()>& load_catalogue) {
    auto found = DAREDOVE_TRY(fetch_unrendered_project(client, project));
    if (!found) return std::string("null");
    Project& page = *found;
    // One rendering a page, of the body it shows.
    const std::string* body = &page.body;
    // Kept in the function's scope because `body` may point into it until the rendering below.
    const auto manifest = load_catalogue();
    if (manifest) {
        if (const std::string* own = catalogue_body(*manifest, page.slug)) body = own;
    }
    page.description_html = render_description_html(*body, site_base);
    return project_page_json(page);
}

}  // namespace daredove::modrinth
