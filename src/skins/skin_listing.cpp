/*
 * Gathers the skins screen's two lists, the default skins packed in the client jar and the
 * player's images on disk, and turns them into one JSON text. list_skins loads the manifest and
 * passes it on, or nothing if that failed; list_skins_task then uses its game version to find the
 * jar, and reads the library whether or not a jar was opened. Both readers embed the image itself
 * as a PNG data URL.
 */
#include "skins/skin_listing.hpp"

#include <span>

#include "game/common/safe_paths.hpp"
#include "game/manifest/fetch.hpp"
#include "lib/fs.hpp"
#include "lib/zip_archive.hpp"

namespace daredove {

namespace fs = std::filesystem;

namespace {

// The view borrows the string's buffer, so the string must outlive it; both callers encode it
// within the same expression.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// "steve" is shown as "Steve".
std::string display_name(std::string_view name) {
    std::string shown(name);
    if (!shown.empty() && shown[0] >= 'a' && shown[0] <= 'z') shown[0] -= 'a' - 'A';
    return shown;
}

std::string default_skin_entry_name(const DefaultSkin& skin) {
    // A model other than "slim" falls to the "wide" folder, so "classic" steve is read from
    // ".../player/wide/steve.png".
    const std::string_view folder = skin.model == "slim" ? "slim" : "wide";
    return "assets/minecraft/textures/entity/player/" + std::string(folder) + "/" +
           std::string(skin.name) + ".png";
}

std::vector<SkinEntry> read_default_skins(const ZipArchive& jar) {
    std::vector<SkinEntry> defaults;
    for (const DefaultSkin& skin : DEFAULT_SKINS) {
        const std::optional<std::string> image = jar.read(default_skin_entry_name(skin));
        if (!image) continue;
        // The prefix keeps these ids, such as "default-steve", apart from library ids, which are
        // bare hexadecimal digests.
        defaults.push_back(SkinEntry{"default-" + std::string(skin.name), display_name(skin.name),
                                     std::string(skin.model), png_data_url(bytes_of(*image))});
    }
    return defaults;
}

std::vector<SkinEntry> read_library_skins(const fs::path& data_root) {
    std::vector<SkinEntry> library;
    for (IndexEntry& entry : read_skin_index(data_root)) {
        // The path needs the id, so the image is read before the entry's strings are moved out
        // below.
        const auto image = read_whole_file(skin_file_path(data_root, entry.id));
        if (!image) continue;
        library.push_back(SkinEntry{std::move(entry.id), std::move(entry.name),
                                    std::move(entry.model), png_data_url(bytes_of(*image))});
    }
    return library;
}

}  // namespace

std::optional<fs::path> client_jar_path(const fs::path& data_root, std::string_view version) {
    // The version comes from the manifest, so it must pass as a single folder name before it is
    // also used to build the file name.
    const Result<fs::path> folder = child_named(data_root / "versions", version);
    if (!folder) return std::nullopt;
    return *folder / (std::string(version) + ".jar");
}

SkinListing list_skins_task(const fs::path& data_root, const std::optional<Manifest>& manifest) {
    SkinListing listing;
    if (manifest) {
        const std::optional<fs::path> jar_path =
            client_jar_path(data_root, manifest->minecraft.version);
        const std::optional<ZipArchive> jar =
            jar_path ? ZipArchive::open(*jar_path) : std::nullopt;
        if (jar) listing.defaults = read_default_skins(*jar);
    }
    listing.library = read_library_skins(data_root);
    return listing;
}

std::string list_skins(const fs::path& data_root, const Endpoints& endpoints) {
    Result<Manifest> manifest = load_manifest(endpoints);
    std::optional<Manifest> catalogue;
    if (manifest) catalogue = std::move(*manifest);
    return json::write_compact(list_skins_task(data_root, catalogue));
}

}  // namespace daredove
