/*
 * Finds the Java version of an installed runtime by trying each entry of the runtimes folder in
 * turn, first with a release file directly in it, then with one in the bundle layout. Text that is
 * valid UTF-8 goes to a line scan, and the first version found ends the search. No fault is
 * reported: an unreadable file or one without the key moves the search on, and a folder that
 * cannot be listed gives no value.
 */
#include "game/java/installed_java.hpp"

#include <string_view>

#include "lib/fs.hpp"
#include "lib/utf8.hpp"

namespace daredove {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> read_text(const fs::path& file) {
    auto text = read_whole_file(file);
    if (!text || !is_valid_utf8(*text)) return std::nullopt;
    return std::move(*text);
}

// JAVA_VERSION="21.0.3" gives 21.0.3. A key with nothing after it gives an empty string, which
// still counts as found.
std::optional<std::string> declared_version(std::string_view text) {
    constexpr std::string_view kPrefix = "JAVA_VERSION=";
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without this, a line ending in CRLF would hide its closing quote from the trimming
        // below.
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (line.starts_with(kPrefix)) {
            std::string_view value = line.substr(kPrefix.size());
            while (value.starts_with('"')) value.remove_prefix(1);
            while (value.ends_with('"')) value.remove_suffix(1);
            return std::string(value);
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> installed_java_version(const fs::path& runtimes) {
    std::error_code error;
    fs::directory_iterator it(runtimes, error);
    if (error) return std::nullopt;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        for (const fs::path& release :
             {it->path() / "release", it->path() / "jre.bundle/Contents/Home/release"}) {
            const std::optional<std::string> text = read_text(release);
            if (!text) continue;
            if (std::optional<std::string> version = declared_version(*text)) return version;
        }
    }
    return std::nullopt;
}

}  // namespace daredove
