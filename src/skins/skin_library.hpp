// The player's own skins: "index.json" and one PNG per skin in the "skins" folder of the data
// root. Every command reads the index afresh and writes it whole; a change holds a lock on the
// folder from its reading of the index to its writing, so changes made at once never lose each
// other's entries.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "skins/skin_error.hpp"

namespace daredove {

struct IndexEntry {
    std::string id;  // SHA-1 of the image, 40 lower-case hexadecimal digits
    std::string name;
    std::string model;

    friend bool operator==(const IndexEntry&, const IndexEntry&) = default;
};

constexpr auto json_record(json::Of<IndexEntry>) {
    return json::record("IndexEntry", json::required("id", &IndexEntry::id),
                        json::required("name", &IndexEntry::name),
                        json::required("model", &IndexEntry::model));
}

struct SkinEntry {
    std::string id;
    std::string name;
    std::string model;
    std::string texture;  // data URL of the PNG
};

constexpr auto json_record(json::Of<SkinEntry>) {
    return json::record("SkinEntry", json::required("id", &SkinEntry::id),
                        json::required("name", &SkinEntry::name),
                        json::required("model", &SkinEntry::model),
                        json::required("texture", &SkinEntry::texture));
}

// The index, or an empty list when it is missing or not a valid index (one larger than
// `max_whole_file_bytes` is not).
std::vector<IndexEntry> read_skin_index(const std::filesystem::path& data_root);
// Writes the index through a temporary file and a rename.
std::expected<void, SkinError> write_skin_index(const std::filesystem::path& data_root,
                                                const std::vector<IndexEntry>& entries);

std::filesystem::path skin_file_path(const std::filesystem::path& data_root, std::string_view id);

// Whether the bytes look like a skin image: a PNG of width 64 and height 32 or 64, at most
// 256 KiB.
bool is_skin_image(std::span<const std::uint8_t> bytes);
std::string skin_id(std::span<const std::uint8_t> bytes);
std::string clean_skin_name(std::string_view name);
std::string png_data_url(std::span<const std::uint8_t> bytes);

// The image is written through a temporary file and a rename, so the library never lists a
// partial image, even one added again.
std::expected<SkinEntry, SkinError> add_skin(const std::filesystem::path& data_root,
                                             std::span<const std::uint8_t> bytes,
                                             std::string_view name, std::string_view model);
// Gives the cleaned name once the index holds it; Io when the index cannot be read or holds no
// skin with that id, as nothing was renamed.
std::expected<std::string, SkinError> rename_skin(const std::filesystem::path& data_root,
                                                  std::string_view id, std::string_view name);
std::expected<void, SkinError> remove_skin(const std::filesystem::path& data_root,
                                           std::string_view id);

std::string serialize_skin_entry(const SkinEntry& entry);

}  // namespace daredove
