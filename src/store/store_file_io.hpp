// Reading and writing "daredove.json", and the game's quick-play file.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/reader.hpp"
#include "lib/error.hpp"
#include "store/store_records.hpp"

namespace daredove {

// The store document; any fault anywhere fails it as a whole.
std::expected<Stored, json::ReadError> read_stored(std::string_view bytes);

// The document as it is written: two-space indented, no newline after the last brace.
std::string stored_text(const Stored& stored);

struct LoadedStore {
    Stored stored;  // the defaults when the file is missing or unreadable
    // Why an existing file could not be used; it is then kept aside before the first save
    // replaces it.
    std::optional<std::string> unreadable;
};

LoadedStore load_store(const std::filesystem::path& store_file);

// Writes the store whole: creates the folder if needed, writes a fresh "<name>.json.tmp.<unique>"
// beside the file (removing those a stopped save left), flushes it and renames it over the file.
Result<void> save_store(const Stored& stored, const std::filesystem::path& store_file);

// The answer of a command whose save of the store failed ("Impossible d'enregistrer les
// réglages : …"); the system's text goes to the log when the answer says it in French.
std::string store_save_error_text(const DaredoveError& error);

// The server recorded by the game's quick-play file: its first entry when that is a
// multiplayer entry; none for a missing or invalid file or any other first entry.
std::optional<RecentServer> read_quick_play_entry(const std::filesystem::path& quick_play_file);
// The same, from the file's bytes.
std::optional<RecentServer> quick_play_server(std::string_view bytes);

}  // namespace daredove
