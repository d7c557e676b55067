// The game's output, split into lines, through the log4j reader into the console.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/console/console.hpp"
#include "game/console/log4j.hpp"
#include "lib/utf8.hpp"

// Repairs the input to valid UTF-8, feeds it line by line to the reader and pushes each finished
// entry to the console. The snapshot's entries must then have ids that rise by exactly one, and it
// must turn into JSON without a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = daredove::utf8_lossy(
        std::string_view(reinterpret_cast<const char*>(data), size));
    daredove::Console console;
    daredove::Log4jReader reader;
    std::string_view rest = text;
    while (!rest.empty()) {
        std::size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        // A last line without a newline empties `rest` and ends the loop; "a\n" gives just "a",
        // with no empty line after it.
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        if (auto entry = daredove::feed_console_line(reader, line)) {
            daredove::console_push(console, std::move(*entry));
        }
    }
    // Once the lines run out, the reader is asked for one more entry.
    if (auto entry = daredove::parse_log4j_event(reader)) {
        daredove::console_push(console, std::move(*entry));
    }
    auto snapshot = daredove::console_since(console, 0);
    for (std::size_t i = 1; i < snapshot.entries.size(); ++i) {
        if (snapshot.entries[i].id != snapshot.entries[i - 1].id + 1) std::abort();
    }
    (void)daredove::console_snapshot_json(snapshot);
    return 0;
}
