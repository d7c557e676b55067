// What the launcher reads from the Modrinth API v2: versions with their files and dependencies,
// search pages and project pages. Every record is read by the strict records layer: keys
// matched exactly, unknown keys skipped, a key given twice or a missing required key refused,
// nothing but white space after the document. The search page and the project page are also
// the page's answers: written in the page's names (`projectId`, `iconUrl`…), without what the
// page does not show.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace daredove::modrinth {

// One downloadable file of a version.
struct File {
    std::string url;
    std::string filename;
    std::map<std::string, std::string> hashes;  // algorithm name -> hexadecimal digest
    bool primary = false;
    std::uint64_t size = 0;
};

struct Dependency {
    std::optional<std::string> version_id;
    std::optional<std::string> project_id;
    std::string dependency_type;  // "required", "optional", "incompatible", "embedded"
};

// One version of a project.
struct Version {
    std::string project_id;
    std::string version_number;
    std::string version_type;  // "release", "beta", "alpha"
    std::vector<File> files;
    std::vector<Dependency> dependencies;  // an absent key gives none; null is refused
};

// Digest -> version, as the hash lookups answer.
using VersionsByHash = std::map<std::string, Version>;

struct Hit {
    std::string project_id;
    std::string slug;
    std::string title;
    std::string description;
    std::string author;
    std::optional<std::string> icon_url;
    std::uint64_t downloads = 0;
};

struct SearchPage {
    std::vector<Hit> hits;
    std::uint64_t total_hits = 0;
};

struct License {
    std::string id;
    std::string name;
};

// One gallery picture.
struct Image {
    std::string url;
    std::optional<std::string> raw_url;
    std::optional<std::string> title;
    bool featured = false;
    std::int64_t ordering = 0;
};

struct Project {
    std::string id;
    std::string slug;
    std::string title;
    std::string description;
    std::string description_html;  // the body rendered for the page; never read from Modrinth
    std::string body;  // Markdown; absent gives an empty text, null is refused
    std::optional<std::string> icon_url;
    std::optional<std::string> author;
    std::uint64_t downloads = 0;
    std::optional<License> license;
    std::string updated;
    std::optional<std::string> source_url;
    std::optional<std::string> issues_url;
    std::optional<std::string> wiki_url;
    std::optional<std::string> discord_url;
    std::vector<Image> gallery;
};

constexpr auto json_record(json::Of<File>) {
    return json::record(
        "File", json::required("url", &File::url), json::required("filename", &File::filename),
        json::required("hashes", &File::hashes), json::required("primary", &File::primary),
        json::required("size", &File::size));
}

constexpr auto json_record(json::Of<Dependency>) {
    return json::record("Dependency", json::optional("version_id", &Dependency::version_id),
                        json::optional("project_id", &Dependency::project_id),
                        json::required("dependency_type", &Dependency::dependency_type));
}

constexpr auto json_record(json::Of<Version>) {
    return json::record("Version", json::required("project_id", &Version::project_id),
                        json::required("version_number", &Version::version_number),
                        json::required("version_type", &Version::version_type),
                        json::required("files", &Version::files),
                        json::defaulted("dependencies", &Version::dependencies));
}

constexpr auto json_record(json::Of<Hit>) {
    return json::record(
        "Hit", json::required("project_id", &Hit::project_id).written_as("projectId"),
        json::required("slug", &Hit::slug), json::required("title", &Hit::title),
        json::required("description", &Hit::description), json::required("author", &Hit::author),
        json::optional("icon_url", &Hit::icon_url).written_as("iconUrl"),
        json::required("downloads", &Hit::downloads));
}

constexpr auto json_record(json::Of<SearchPage>) {
    return json::record("SearchPage", json::required("hits", &SearchPage::hits),
                        json::required("total_hits", &SearchPage::total_hits)
                            .written_as("totalHits"));
}

constexpr auto json_record(json::Of<License>) {
    return json::record("License", json::required("id", &License::id),
                        json::required("name", &License::name));
}

constexpr auto json_record(json::Of<Image>) {
    return json::record(
        "Image", json::required("url", &Image::url),
        json::optional("raw_url", &Image::raw_url).written_as("rawUrl"),
        json::optional("title", &Image::title),
        json::defaulted("featured", &Image::featured).never_written(),
        json::defaulted("ordering", &Image::ordering).never_written());
}

constexpr auto json_record(json::Of<Project>) {
    return json::record(
        "Project", json::required("id", &Project::id), json::required("slug", &Project::slug),
        json::required("title", &Project::title),
        json::required("description", &Project::description),
        json::defaulted("descriptionHtml", &Project::description_html).never_read(),
        json::defaulted("body", &Project::body).never_written(),
        json::optional("icon_url", &Project::icon_url).written_as("iconUrl"),
        json::optional("author", &Project::author),
        json::required("downloads", &Project::downloads),
        json::optional("license", &Project::license), json::required("updated", &Project::updated),
        json::optional("source_url", &Project::source_url).written_as("sourceUrl"),
        json::optional("issues_url", &Project::issues_url).written_as("issuesUrl"),
        json::optional("wiki_url", &Project::wiki_url).written_as("wikiUrl"),
        json::optional("discord_url", &Project::discord_url).written_as("discordUrl"),
        json::defaulted("gallery", &Project::gallery));
}

}  // namespace daredove::modrinth
