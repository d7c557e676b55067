/*
 * Opens a jar with libzip, from a path or from bytes in memory, and works out which loader it was
 * made for. Both ways in end in `inspect_archive`, which tries the Fabric metadata first and looks
 * for the marker files of other loaders only when no Fabric entry could be opened. The folder
 * listing is separate and judges by file type and name, without opening a jar.
 */
#include "game/mods/jar_inspection.hpp"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <memory>

#include "lib/contained_folders.hpp"
#include "lib/fs.hpp"
#include "lib/utf8.hpp"

namespace daredove {

namespace {

// Discarding closes the archive without writing anything back, which suits archives that are only
// read.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

constexpr std::string_view kFabricEntry = "fabric.mod.json";

struct LoaderMarker {
    const char* entry;
    const char* loader;
};
// Tried in order, so the first marker found names the loader: a jar with both a NeoForge and a
// Forge marker counts as NeoForge.
constexpr std::array<LoaderMarker, 4> kLoaderMarkers{{
    {"quilt.mod.json", "Quilt"},
    {"META-INF/neoforge.mods.toml", "NeoForge"},
    {"META-INF/mods.toml", "Forge"},
    {"mcmod.info", "Forge"},
}};

// The whole entry, decompressed; libzip checks the CRC-32 once the end is reached. An entry
// that decompresses to more than `max_metadata_bytes` counts as unreadable: reading stops there,
// so that a small jar cannot make us inflate hundreds of MiB.
std::optional<std::string> read_entry(zip_file_t* file) {
    std::string content;
    std::array<char, 16384> buffer{};
    while (true) {
        const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
        if (got < 0) return std::nullopt;
        if (got == 0) return content;
        // Checked before appending, so `content` never grows past the limit; exactly the limit is
        // still accepted.
        if (content.size() + static_cast<std::size_t>(got) > max_metadata_bytes) {
            return std::nullopt;
        }
        content.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

std::optional<ModJarInfo> inspect_archive(zip_t* archive) {
    const zip_int64_t fabric_index = zip_name_locate(archive, kFabricEntry.data(), ZIP_FL_ENC_RAW);
    if (fabric_index >= 0) {
        // `entry` is declared inside this block so that it is closed before the caller discards
        // the archive it reads from.
        Entry entry(zip_fopen_index(archive, static_cast<zip_uint64_t>(fabric_index), 0));
        if (entry) {
            const std::optional<std::string> text = read_entry(entry.get());
            // Once the Fabric entry opens, its result is final: unreadable, non-UTF-8 or
            // unparsable metadata gives none, and the other loaders' markers are not tried.
            if (!text || !is_valid_utf8(*text)) return std::nullopt;
            std::optional<FabricMod> mod = deserialize_fabric_mod(*text);
            if (!mod) return std::nullopt;
            return ModJarInfo{std::move(*mod)};
        }
    }
    for (const LoaderMarker& marker : kLoaderMarkers) {
        if (zip_name_locate(archive, marker.entry, ZIP_FL_ENC_RAW) >= 0) {
            return ModJarInfo{LoaderMod{marker.loader}};
        }
    }
    return std::nullopt;
}

bool has_jar_extension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    // A name that is only an extension, such as ".jar", has its last dot at position 0 and is
    // refused.
    if (dot == std::string::npos || dot == 0) return false;
    const std::string extension = name.substr(dot + 1);
    if (extension.size() != 3) return false;
    return std::equal(extension.begin(), extension.end(), "jar", [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

}  // namespace

std::optional<FabricMod> deserialize_fabric_mod(std::string_view text) {
    std::expected<FabricMod, json::ReadError> mod = json::read<FabricMod>(text);
    if (!mod) return std::nullopt;
    return std::move(*mod);
}

std::optional<ModJarInfo> inspect_mod_jar(const std::filesystem::path& jar) {
    int error = 0;
    Archive archive(zip_open(jar.c_str(), ZIP_RDONLY, &error));
    if (!archive) return std::nullopt;
    return inspect_archive(archive.get());
}

std::optional<ModJarInfo> inspect_mod_bytes(std::span<const std::uint8_t> bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer: `bytes` stays the caller's and must outlive the
    // archive.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        return std::nullopt;
    }
    Archive archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!archive) {
        // libzip takes over the source only when the open succeeds; after a failure it is still
        // ours to free. On success the archive releases it, so freeing it there would be a double
        // free.
        zip_source_free(source);
        return std::nullopt;
    }
    return inspect_archive(archive.get());
}

std::vector<std::filesystem::path> list_jar_files(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> jars;
    // By the rule of every walk under the data folder: a linked folder, or a link among its
    // entries, leads to files that are not the player's mods of this launcher.
    const auto listed = open_folder_below(folder.parent_path(), folder.filename());
    if (!listed) return jars;
    for (const std::string& name : names_in_folder(listed->get())) {
        const std::optional<struct stat> status = entry_status(listed->get(), name);
        if (!status || !S_ISREG(status->st_mode)) continue;
        if (has_jar_extension(name)) jars.push_back(folder / name);
    }
    std::sort(jars.begin(), jars.end());
    return jars;
}

}  // namespace daredove
