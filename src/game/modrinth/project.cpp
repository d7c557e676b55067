#include "game/modrinth/project.hpp"

#include <algorithm>

#include "game/modrinth/description.hpp"
#include "game/modrinth/search.hpp"
#include "net/failure_text.hpp"

namespace daredove::modrinth {

namespace {

// The page's form of a gallery picture and of the whole project.
struct ImageAnswer {
    std::string url;
    std::optional<std::string> raw_url;
    std::optional<std::string> title;
};

struct ProjectPage {
    std::string id;
    std::string slug;
    std::string title;
    std::string description;
    std::string description_html;
    std::optional<std::string> icon_url;
    std::optional<std::string> author;
    std::uint64_t downloads = 0;
    std::optional<License> license;
    std::string updated;
    std::optional<std::string> source_url;
    std::optional<std::string> issues_url;
    std::optional<std::string> wiki_url;
    std::optional<std::string> discord_url;
    std::vector<ImageAnswer> gallery;
};

constexpr auto json_record(json::Of<ImageAnswer>) {
    return json::record("ImageAnswer", json::required("url", &ImageAnswer::url),
                        json::optional("rawUrl", &ImageAnswer::raw_url),
                        json::optional("title", &ImageAnswer::title));
}

constexpr auto json_record(json::Of<ProjectPage>) {
    return json::record("ProjectPage", json::required("id", &ProjectPage::id),
                        json::required("slug", &ProjectPage::slug),
                        json::required("title", &ProjectPage::title),
                        json::required("description", &ProjectPage::description),
                        json::required("descriptionHtml", &ProjectPage::description_html),
                        json::optional("iconUrl", &ProjectPage::icon_url),
                        json::optional("author", &ProjectPage::author),
                        json::required("downloads", &ProjectPage::downloads),
                        json::optional("license", &ProjectPage::license),
                        json::required("updated", &ProjectPage::updated),
                        json::optional("sourceUrl", &ProjectPage::source_url),
                        json::optional("issuesUrl", &ProjectPage::issues_url),
                        json::optional("wikiUrl", &ProjectPage::wiki_url),
                        json::optional("discordUrl", &ProjectPage::discord_url),
                        json::required("gallery", &ProjectPage::gallery));
}

// The author of the project: the first hit of a search on its id; none on any failure.
std::optional<std::string> look_up_author(const Client& client, const std::string& project_id) {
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
    request.error_status_is_failure = false;
    bool missing = false;
    request.on_head = [&missing](const HttpResponseHead& head) -> Result<void> {
        if (head.status < 400) return {};
        missing = head.status == 404;
        return fail(DaredoveError::network(
            HttpFailure{network_failure_text({CURLE_HTTP_RETURNED_ERROR, 0, head.status, {}})}));
    };
    auto body = detail::fetch_body(client, std::move(request));
    if (missing) return std::nullopt;
    if (!body) return fail(std::move(body.error()));
    auto record = json::read<Project>(*body);
    if (!record) return fail(detail::undecodable(record.error()));
    return std::move(*record);
}

}  // namespace

void sort_gallery(std::vector<Image>& gallery) {
    // A stable order by (featured first, ordering), ties kept by their place in the answer.
    std::vector<std::size_t> order(gallery.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Image& left = gallery[a];
        const Image& right = gallery[b];
        if (left.featured != right.featured) return left.featured;
        if (left.ordering != right.ordering) return left.ordering < right.ordering;
        return a < b;
    });
    std::vector<Image> sorted;
    sorted.reserve(gallery.size());
    for (const std::size_t i : order) sorted.push_back(std::move(gallery[i]));
    gallery = std::move(sorted);
}

Result<std::optional<ProjectView>> fetch_modrinth_project(const Client& client,
                                                          std::string_view project,
                                                          std::string_view site_base) {
    auto id = checked_id(project, "projet");
    if (!id) return fail(std::move(id.error()));
    auto answer = get_project(client, *id);
    if (!answer) return fail(std::move(answer.error()));
    if (!*answer) return std::nullopt;
    ProjectView view{std::move(**answer), {}};
    sort_gallery(view.project.gallery);
    view.description_html = render_description_html(view.project.body, site_base);
    view.project.author = look_up_author(client, view.project.id);
    return view;
}

const std::string* catalogue_body(const Manifest& manifest, std::string_view slug) {
    const auto mod = std::find_if(manifest.mods.begin(), manifest.mods.end(),
                                  [&](const Mod& entry) { return entry.id == slug; });
    if (mod == manifest.mods.end() || !mod->body) return nullptr;
    return &*mod->body;
}

std::string project_page_json(const ProjectView& view) {
    const Project& project = view.project;
    ProjectPage page{project.id,          project.slug,          project.title,
                     project.description, view.description_html, project.icon_url,
                     project.author,      project.downloads,     project.license,
                     project.updated,     project.source_url,    project.issues_url,
                     project.wiki_url,    project.discord_url,   {}};
    for (const Image& image : project.gallery) {
        page.gallery.push_back({image.url, image.raw_url, image.title});
    }
    return json::write_compact(page);
}

Result<std::string> modrinth_project(const Client& client, std::string_view project,
                                     std::string_view site_base,
                                     const std::function<Result<Manifest>()>& load_catalogue) {
    auto found = fetch_modrinth_project(client, project, site_base);
    if (!found) return fail(std::move(found.error()));
    if (!*found) return std::string("null");
    ProjectView& view = **found;
    if (auto manifest = load_catalogue()) {
        if (const std::string* body = catalogue_body(*manifest, view.project.slug)) {
            view.description_html = render_description_html(*body, site_base);
        }
    }
    return project_page_json(view);
}

}  // namespace daredove::modrinth
