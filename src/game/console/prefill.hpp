// Fills the console from the tail of the previous run's game-output log at start-up.
#pragma once

#include <cstdint>
#include <filesystem>

#include "game/console/console.hpp"

namespace daredove {

// The tail of the log that is read: 4 MiB.
inline constexpr std::uint64_t console_prefill_window = 4 * 1024 * 1024;

// Reads the log's last 4 MiB (from the first line that starts a log4j event when the file is
// larger) into the console. A log that is missing or cannot be read leaves the console empty.
void prefill_console(Console& console, const std::filesystem::path& log_file);

}  // namespace daredove
