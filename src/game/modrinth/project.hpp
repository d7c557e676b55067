// A Modrinth project's page for the mods screen: its figures, author, licence, links, gallery
// in display order and its description as sanitised HTML, or the catalogue's own description
// of the mod published under the project's slug.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/manifest/manifest.hpp"
#include "game/modrinth/client.hpp"
#include "game/modrinth/records.hpp"

namespace daredove::modrinth {

// Featured pictures first, then by `ordering`; equal pictures keep their order.
void sort_gallery(std::vector<Image>& gallery);

// Checks the project text (`is_modrinth_id`: InvalidVersion "projet Modrinth « … »", nothing
// sent), GETs project/<text>, sorts the gallery, renders the body against `site_base` and
// looks the author up through the search (any failure there leaves no author): the project as
// the page shows it. None when Modrinth has no such project (404).
Result<std::optional<Project>> fetch_modrinth_project(const Client& client,
                                                      std::string_view project,
                                                      std::string_view site_base);

// The catalogue's own description for a project: the body of the first catalogue mod whose id
// is the slug, when that mod has one.
const std::string* catalogue_body(const Manifest& manifest, std::string_view slug);

// The page's answer, compact: the project in the page's names, without its Markdown body and
// with the rendered description (`descriptionHtml`), the gallery's `url`, `rawUrl` and `title`.
std::string project_page_json(const Project& project);

// The body of `modrinth_project`: the catalogue is loaded only after Modrinth answered, and a
// catalogue that cannot be loaded is passed over silently. "null" for a project Modrinth does
// not have (a catalogue mod without a page there).
Result<std::string> modrinth_project(const Client& client, std::string_view project,
                                     std::string_view site_base,
                                     const std::function<Result<Manifest>()>& load_catalogue);

}  // namespace daredove::modrinth
