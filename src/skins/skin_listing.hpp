// What the skins screen lists: the player's library and the game's default skins, read from the
// client jar of the catalogue's game version once it is installed. Nothing here fails: a missing
// or unreadable piece (catalogue, jar, jar entry, index, image) only shortens a list.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "game/manifest/manifest.hpp"
#include "net/endpoints.hpp"
#include "skins/skin_library.hpp"

namespace daredove {

struct SkinListing {
    std::vector<SkinEntry> library;   // library skins whose image can be read, in index order
    std::vector<SkinEntry> defaults;  // default skins found in the jar, in table order
};

constexpr auto json_record(json::Of<SkinListing>) {
    return json::record("SkinListing", json::required("library", &SkinListing::library),
                        json::required("defaults", &SkinListing::defaults));
}

struct DefaultSkin {
    std::string_view name;
    std::string_view model;
};

inline constexpr std::array<DefaultSkin, 9> DEFAULT_SKINS{{
    {"steve", "classic"},
    {"alex", "slim"},
    {"ari", "classic"},
    {"efe", "slim"},
    {"kai", "classic"},
    {"makena", "slim"},
    {"noor", "slim"},
    {"sunny", "classic"},
    {"zuri", "classic"},
}};

// "versions/<version>/<version>.jar" under the data root; none when the version is not one
// plain folder name.
std::optional<std::filesystem::path> client_jar_path(const std::filesystem::path& data_root,
                                                     std::string_view version);

// The blocking part: reads the jar of the catalogue's game version (none: no defaults) and the
// library.
SkinListing list_skins_task(const std::filesystem::path& data_root,
                            const std::optional<Manifest>& manifest);

// The command's body: the catalogue (a failure is dropped: no defaults), then the listing, as
// compact JSON.
std::string list_skins(const std::filesystem::path& data_root, const Endpoints& endpoints);

}  // namespace daredove
