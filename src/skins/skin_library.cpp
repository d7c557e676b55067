/*
 * Keeps skin images in the "skins" folder, one PNG per skin named by the SHA-1 of its bytes,
 * beside an index.json that holds their names and models. Adding, renaming and removing take the
 * folder's exclusive lock before they read the index and hold it past the rewrite, so that two
 * changes cannot overwrite each other. An image is written before the index lists it and deleted
 * after the index drops it, so a step that fails midway leaves an unlisted image rather than a
 * listed skin without one.
 */
#include "skins/skin_library.hpp"

#include <sys/file.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

#include "crypto/base64.hpp"
#include "crypto/digest.hpp"
#include "lib/contained_folders.hpp"
#include "lib/error.hpp"
#include "lib/folder_lock.hpp"
#include "lib/fs.hpp"
#include "lib/propagate.hpp"
#include "lib/utf8.hpp"
#include "lib/white_space.hpp"

namespace daredove {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxSkinBytes = 262'144;

fs::path skins_folder(const fs::path& data_root) { return data_root / "skins"; }
fs::path index_path(const fs::path& data_root) { return skins_folder(data_root) / "index.json"; }

SkinError io_error(const std::error_code& code) {
    return SkinError::io(IoFailure::from_error_code(code).text);
}

SkinError io_error(const DaredoveError& error) { return SkinError::io(error.text()); }

// Only the form the library itself writes may become a file name.
bool is_skin_id(std::string_view id) {
    // A SHA-1 is 20 bytes, hence 40 hex digits, in lower case only. Neither "/" nor "." can pass,
    // so an id read from the index cannot name a file outside the folder.
    if (id.size() != 40) return false;
    for (const char c : id) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// The caller makes sure that four bytes follow `at`. Each byte is widened before its shift, so a
// high first byte does not land in a signed int's sign bit; 00 00 00 40 gives 64.
std::uint32_t read_be32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

// Missing is an empty library that may be started afresh; Unreadable may still list skins, so it
// must not simply be overwritten.
enum class IndexState { Missing, Read, Unreadable };

struct LoadedIndex {
    IndexState state = IndexState::Missing;
    // Empty unless the state is Read.
    std::vector<IndexEntry> entries;
};

std::optional<std::vector<IndexEntry>> parse_index(const std::string& text) {
    Result<std::vector<IndexEntry>> entries = json::read_document<std::vector<IndexEntry>>(text);
    if (!entries) return std::nullopt;
    for (const IndexEntry& entry : *entries) {
        // One bad id makes the whole index unreadable: skipping just that entry would erase it at
        // the next write.
        if (!is_skin_id(entry.id)) return std::nullopt;
    }
    return std::move(*entries);
}

// Read through the whole-file bound: an index past it is unreadable, like a broken one.
LoadedIndex load_index(const fs::path& data_root) {
    const auto content = read_whole_file(index_path(data_root));
    if (!content) {
        // Only an absent file or folder counts as missing. Any other failure, such as a refused
        // permission, must not pass for an empty library.
        const bool missing = content.error() == std::errc::no_such_file_or_directory;
        return LoadedIndex{missing ? IndexState::Missing : IndexState::Unreadable, {}};
    }
    std::optional<std::vector<IndexEntry>> entries = parse_index(*content);
    if (!entries) return LoadedIndex{IndexState::Unreadable, {}};
    return LoadedIndex{IndexState::Read, std::move(*entries)};
}

SkinError lock_failure(const FolderLock& lock) {
    return SkinError::io(IoFailure::from_errno(lock.error()).text);
}

// An index that cannot be read is kept under another name before a new one replaces it, so
// that the skins it lists are not lost with it.
std::expected<void, SkinError> set_aside_unreadable_index(const fs::path& data_root) {
    const fs::path index = index_path(data_root);
    fs::path aside = index;
    aside += ".illisible";
    std::error_code error;
    // Tries "index.json.illisible", then ".illisible.1", ".illisible.2" and so on, so that earlier
    // copies are kept; the count bounds the search.
    for (int n = 1; fs::exists(aside, error) && n < 1000; ++n) {
        aside = index;
        aside += ".illisible." + std::to_string(n);
    }
    fs::rename(index, aside, error);
    // An index that has vanished in the meantime leaves nothing to keep, so that is no failure.
    if (error && error != std::errc::no_such_file_or_directory)
        return std::unexpected(io_error(error));
    return {};
}

std::expected<void, SkinError> create_skins_folder(const fs::path& data_root) {
    std::error_code error;
    fs::create_directories(skins_folder(data_root), error);
    if (error) return std::unexpected(io_error(error));
    return {};
}

// The text's first `count` characters (UTF-8).
std::string_view first_characters(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t n = 0; n < count && at < text.size(); ++n) {
        // Steps over a lead byte, then over its continuation bytes (10xxxxxx), so no character is
        // split: for "éa" and a count of 1 it stops after the two bytes of "é".
        do ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
    }
    return text.substr(0, at);
}

}  // namespace

// Takes no lock, and gives an empty list for a missing index and an unreadable one alike.
std::vector<IndexEntry> read_skin_index(const fs::path& data_root) {
    return load_index(data_root).entries;
}

// Takes no lock itself: the temporary name is fixed, so two writers at once would share that file.
// The callers here hold the folder's lock.
std::expected<void, SkinError> write_skin_index(const fs::path& data_root,
                                                const std::vector<IndexEntry>& entries) {
    DAREDOVE_TRY(create_skins_folder(data_root));
    const fs::path index = index_path(data_root);
    fs::path temporary = index;
    temporary += ".tmp";
    DAREDOVE_TRY_OR(write_file_atomically(index, json::write_pretty(entries), temporary), io_error);
    return {};
}

// Joins the id unchecked, so it must already have the form `is_skin_id` accepts.
fs::path skin_file_path(const fs::path& data_root, std::string_view id) {
    return skins_folder(data_root) / (std::string(id) + ".png");
}

bool is_skin_image(std::span<const std::uint8_t> bytes) {
    constexpr std::array<std::uint8_t, 8> kSignature{0x89, 0x50, 0x4E, 0x47,
                                                     0x0D, 0x0A, 0x1A, 0x0A};
    // A PNG's signature takes 8 bytes and its first chunk puts the width at 16 and the height at
    // 20, so 24 bytes are the least that can be read. The pixels are not decoded.
    if (bytes.size() < 24 || bytes.size() > kMaxSkinBytes) return false;
    if (!std::equal(kSignature.begin(), kSignature.end(), bytes.begin())) return false;
    const std::uint32_t width = read_be32(bytes, 16);
    const std::uint32_t height = read_be32(bytes, 20);
    // Both 64×32 and 64×64 pass; 128×128 does not.
    return width == 64 && (height == 32 || height == 64);
}

std::string skin_id(std::span<const std::uint8_t> bytes) {
    return sha1_hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string clean_skin_name(std::string_view name) {
    // The name ends as 32 characters at most: a few KiB hold all that can matter, so a longer
    // text is cut (on a character boundary) before any work.
    constexpr std::size_t kLongestNameRead = 4096;
    name = name.substr(0, utf8_cut_length(name, kLongestNameRead));
    // Trimmed first, so that "Steve.png " still ends with its extension, and cut last, so that
    // ".png" takes none of the 32 characters. "a.png.png" becomes "a", and ".png" alone ends empty
    // and gets the default name.
    std::string_view trimmed = trim_unicode(name);
    while (trimmed.ends_with(".png")) trimmed.remove_suffix(4);
    trimmed = first_characters(trimmed, 32);
    if (trimmed.empty()) return "Skin";
    return std::string(trimmed);
}

std::string png_data_url(std::span<const std::uint8_t> bytes) {
    return "data:image/png;base64," + base64_encode(bytes);
}

std::expected<SkinEntry, SkinError> add_skin(const fs::path& data_root,
                                             std::span<const std::uint8_t> bytes,
                                             std::string_view name, std::string_view model) {
    if (!is_skin_image(bytes)) return std::unexpected(SkinError::not_a_skin());
    const std::string id = skin_id(bytes);
    DAREDOVE_TRY(create_skins_folder(data_root));
    // The folder is created just before because the lock is taken on the folder itself.
    const FolderLock lock(skins_folder(data_root), LOCK_EX);
    if (lock.error() != 0) return std::unexpected(lock_failure(lock));
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The name comes from the content, so adding the same image again rewrites the file with the
    // same bytes.
    DAREDOVE_TRY_OR(write_file_atomically(skin_file_path(data_root, id), content), io_error);
    LoadedIndex index = load_index(data_root);
    if (index.state == IndexState::Unreadable) {
        // An unreadable index loads with no entries, so the new one starts with this skin alone
        // while the old file stays under its other name.
        DAREDOVE_TRY(set_aside_unreadable_index(data_root));
    }
    const std::string display_name = clean_skin_name(name);
    // Keeps one entry per id: a skin added again takes the new name and model and moves to the end
    // of the list.
    std::erase_if(index.entries, [&](const IndexEntry& entry) { return entry.id == id; });
    index.entries.push_back(IndexEntry{id, display_name, std::string(model)});
    DAREDOVE_TRY(write_skin_index(data_root, index.entries));
    return SkinEntry{id, display_name, std::string(model), png_data_url(bytes)};
}

// Returns the name as it was stored, which may differ from the one asked for: "Steve.png" gives
// "Steve".
std::expected<std::string, SkinError> rename_skin(const fs::path& data_root, std::string_view id,
                                                  std::string_view name) {
    const std::string display_name = clean_skin_name(name);
    // Without a folder there is no index to lock: the skin is not in the library.
    const FolderLock lock(skins_folder(data_root), LOCK_EX);
    // A missing folder goes on without a lock: the index then loads as empty, the id is not found
    // and nothing is written.
    if (lock.error() != 0 && lock.error() != ENOENT) {
        return std::unexpected(lock_failure(lock));
    }
    LoadedIndex index = load_index(data_root);
    if (index.state == IndexState::Unreadable) {
        // Unlike an addition, a rename needs the existing entry, so the unreadable index is left
        // where it is.
        return std::unexpected(SkinError::io("la liste de tes skins est illisible."));
    }
    const auto found = std::find_if(index.entries.begin(), index.entries.end(),
                                    [&](const IndexEntry& e) { return e.id == id; });
    if (found == index.entries.end()) {
        return std::unexpected(SkinError::io("ce skin n'est plus dans ta bibliothèque."));
    }
    found->name = display_name;
    DAREDOVE_TRY(write_skin_index(data_root, index.entries));
    return display_name;
}

std::expected<void, SkinError> remove_skin(const fs::path& data_root, std::string_view id) {
    const FolderLock lock(skins_folder(data_root), LOCK_EX);
    // With no folder there is no skin to remove, which counts as done.
    if (lock.error() == ENOENT) return {};
    if (lock.error() != 0) return std::unexpected(lock_failure(lock));
    std::vector<IndexEntry> entries = read_skin_index(data_root);
    // An id that is not listed also counts as done, and neither the index nor any image is
    // touched; an unreadable index reads as empty and ends here too.
    if (std::erase_if(entries, [&](const IndexEntry& e) { return e.id == id; }) == 0) return {};
    DAREDOVE_TRY(write_skin_index(data_root, entries));
    // The id matched an index entry, so it has the library's own form; the image goes by the
    // rule of every deletion under the data folder, never through a link put at "skins".
    auto folder = DAREDOVE_TRY_OR(open_folder_below(data_root, "skins"), io_error);
    if (const std::error_code error = remove_entry_at(folder.get(), std::string(id) + ".png")) {
        return std::unexpected(io_error(error));
    }
    return {};
}

std::string serialize_skin_entry(const SkinEntry& entry) { return json::write_compact(entry); }

}  // namespace daredove
