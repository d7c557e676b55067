/*
 * Converts the store between its JSON file and Stored, and takes a RecentServer from the game's
 * quick-play file. load_store() reports no error of its own: it falls back to the defaults and
 * notes the reason, unless the file is simply missing. save_store() goes the other way and returns
 * its failures as a Result.
 */
#include "store/store_file_io.hpp"

#include <system_error>
#include <vector>

#include "lib/fs.hpp"

namespace daredove {

namespace {

// One entry of the game's quick-play file; the launcher reads three of its keys.
struct QuickPlayEntry {
    std::string type;
    std::string id;
    std::string name;
};

constexpr auto json_record(json::Of<QuickPlayEntry>) {
    return json::record("Entry", json::required("type", &QuickPlayEntry::type),
                        json::required("id", &QuickPlayEntry::id),
                        json::required("name", &QuickPlayEntry::name));
}

}  // namespace

std::expected<Stored, json::ReadError> read_stored(std::string_view bytes) {
    return json::read<Stored>(bytes);
}

std::string stored_text(const Stored& stored) { return json::write_pretty(stored); }

LoadedStore load_store(const std::filesystem::path& store_file) {
    auto bytes = read_whole_file(store_file);
    if (!bytes) {
        // A missing file leaves unreadable empty, so the first save has nothing to set aside.
        if (bytes.error() == std::errc::no_such_file_or_directory) return {};
        return {Stored{}, IoFailure::from_error_code(bytes.error()).text};
    }
    auto stored = read_stored(*bytes);
    if (!stored) return {Stored{}, stored.error().text()};
    return {std::move(*stored), std::nullopt};
}

Result<void> save_store(const Stored& stored, const std::filesystem::path& store_file) {
    // A bare file name has no parent folder to create.
    if (store_file.has_parent_path()) {
        std::error_code code;
        // A folder that exists already sets no error.
        std::filesystem::create_directories(store_file.parent_path(), code);
        if (code) return fail(DaredoveError::io(IoFailure::from_error_code(code)));
    }
    std::filesystem::path temporary = store_file;
    // Only the last extension is replaced: daredove.json gives daredove.json.tmp, in the same
    // folder, so that the rename stays within one file system.
    temporary.replace_extension("json.tmp");
    return write_file_atomically(store_file, stored_text(stored), temporary);
}

std::string store_save_error_text(const DaredoveError& error) {
    log_hidden_disk_failure(error.text());
    return "Impossible d'enregistrer les réglages : " + disk_failure_text(error.text());
}

std::optional<RecentServer> read_quick_play_entry(const std::filesystem::path& quick_play_file) {
    auto bytes = read_whole_file(quick_play_file);
    if (!bytes) return std::nullopt;
    return quick_play_server(*bytes);
}

std::optional<RecentServer> quick_play_server(std::string_view bytes) {
    auto entries = json::read<std::vector<QuickPlayEntry>>(bytes);
    // An empty list has to be caught here, since front() on it is undefined.
    if (!entries || entries->empty()) return std::nullopt;
    QuickPlayEntry& first = entries->front();
    if (first.type != "multiplayer") return std::nullopt;
    // The id of a multiplayer entry serves as the server's address.
    return RecentServer{std::move(first.id), std::move(first.name)};
}

}  // namespace daredove
