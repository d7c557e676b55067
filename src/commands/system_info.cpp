/*
 * Builds the system information sent to the page: memory rounded to GiB, the installed Java
 * version, the launcher version and the package flag. The Java version is read from the runtimes'
 * "release" files without starting Java, and anything unreadable there simply counts as no
 * version.
 */
#include "commands/system_info.hpp"

#include <cmath>

#include "lib/fs.hpp"
#include "lib/utf8.hpp"
#include "platform/memory.hpp"

namespace daredove {

namespace fs = std::filesystem;

namespace {

// A missing file and one that is not valid UTF-8 give the same empty result, so the caller moves
// on to the next candidate.
std::optional<std::string> read_text(const fs::path& file) {
    auto text = read_whole_file(file);
    if (!text || !is_valid_utf8(*text)) return std::nullopt;
    return std::move(*text);
}

// Takes the first line that starts with the prefix and strips the quotes around its value:
// JAVA_VERSION="21.0.2" gives 21.0.2.
std::optional<std::string> declared_version(std::string_view text) {
    constexpr std::string_view kPrefix = "JAVA_VERSION=";
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A carriage return is dropped only as part of a line ending; on a last line without a
        // newline it stays in the value.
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

MemoryFigures memory_figures(std::uint64_t total_mib) {
    MemoryFigures figures;
    // std::round takes halves away from zero, which for these positive values is upwards.
    figures.total_gb =
        static_cast<std::uint64_t>(std::round(static_cast<double>(total_mib) / 1024.0));
    // The shift divides by 1024 and rounds down, unlike the total above: 2560 MiB gives 2 here,
    // while a total of 15900 MiB (15.53 GiB) gives 16.
    figures.auto_gb = auto_memory_mib(total_mib) >> 10;
    return figures;
}

std::optional<std::string> installed_java_version(const fs::path& runtimes) {
    std::error_code error;
    fs::directory_iterator it(runtimes, error);
    // A runtimes folder that is missing or cannot be listed means that no Java is installed, not a
    // failure.
    if (error) return std::nullopt;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        // Tries the runtime's own root first, then the place where a macOS bundle keeps the file.
        for (const fs::path& release :
             {it->path() / "release", it->path() / "jre.bundle/Contents/Home/release"}) {
            const std::optional<std::string> text = read_text(release);
            if (!text) continue;
            if (std::optional<std::string> version = declared_version(*text)) return version;
        }
    }
    return std::nullopt;
}

std::string write_system_info(const SystemInfo& info) { return json::write_compact(info); }

Result<std::string> system_info_answer(const Result<Paths>& paths, std::uint64_t total_mib,
                                       bool packaged) {
    if (!paths) return fail(paths.error());
    const MemoryFigures memory = memory_figures(total_mib);
    return write_system_info(SystemInfo{memory.total_gb, memory.auto_gb,
                                        installed_java_version(paths->runtimes), DAREDOVE_VERSION,
                                        packaged});
}

}  // namespace daredove
