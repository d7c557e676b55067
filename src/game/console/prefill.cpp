/*
 * Decodes the tail of a log to UTF-8 and feeds it line by line to a Log4jReader. Each finished
 * entry goes to the console. The reader carries a multi-line event between calls, so lines must go
 * in file order.
 */
#include "game/console/prefill.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "game/console/log4j.hpp"
#include "lib/fs.hpp"
#include "lib/utf8.hpp"
#include "lib/white_space.hpp"

namespace daredove {
namespace {

// The bytes from `start` to the end, or nothing when seeking or any read fails.
std::optional<std::string> read_tail(int fd, std::uint64_t start) {
    if (lseek(fd, static_cast<off_t>(start), SEEK_SET) < 0) return std::nullopt;
    std::string bytes;
    char buffer[64 * 1024];
    while (true) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

}  // namespace

void prefill_console(Console& console, const std::filesystem::path& log_file) {
    // Read on the main thread at start: a named pipe or a link there is passed over.
    auto fd = open_regular_file(log_file);
    if (!fd) return;
    struct stat info {};
    std::uint64_t size =
        fstat(fd->get(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    // A 5 MiB file is read from byte 1 MiB, a 3 MiB one from 0.
    std::uint64_t start = size > console_prefill_window ? size - console_prefill_window : 0;
    std::optional<std::string> bytes = read_tail(fd->get(), start);
    if (!bytes) return;

    const std::string text = utf8_lossy(*bytes);
    std::string_view rest = text;
    // A window that starts mid-file may open inside an event, whose remaining lines would pass for
    // plain entries.
    bool synced = start == 0;
    Log4jReader reader;
    while (!rest.empty()) {
        std::size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        // With no newline left, npos + 1 would wrap to 0 and the loop would never end.
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        if (line.ends_with('\r') && newline != std::string_view::npos) line.remove_suffix(1);
        if (!synced) {
            if (!trim_start_unicode(line).starts_with("<log4j:Event")) continue;
            synced = true;
        }
        if (auto entry = feed_console_line(reader, line)) console_push(console, std::move(*entry));
    }
    // A log that stops inside an event still yields what was read of it.
    if (auto entry = parse_log4j_event(reader)) console_push(console, std::move(*entry));
}

}  // namespace daredove
