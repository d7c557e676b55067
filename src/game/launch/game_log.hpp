// The game's log file ("game-output.log"), written in blocks of 1 MiB: a chatty game would
// otherwise cost one system call a line or so. A full block is written by a thread of the log's
// own while the next one fills, so that the copy into the file runs beside the reading of the
// game's output; at most one block waits there. Write failures are ignored.
#pragma once

#include <string>
#include <string_view>

#include "lib/hand_off_thread.hpp"
#include "lib/unique_fd.hpp"

namespace daredove {

class GameLog {
  public:
    explicit GameLog(UniqueFd file);
    GameLog(GameLog&&) noexcept;
    GameLog& operator=(GameLog&&) = delete;
    ~GameLog();

    void write_line(std::string_view line) { write(line, "\n"); }
    // Whole lines, each with its line feed.
    void write_lines(std::string_view lines) { write(lines, {}); }
    // Returns once everything written so far is in the file.
    void flush();

  private:
    static constexpr std::size_t block_size = 1024 * 1024;

    void write(std::string_view bytes, std::string_view end);
    // The full buffer goes to the writing thread, after the block it is writing.
    void hand_over();

    UniqueFd file_;
    std::string buffer_;
    HandOffThread<std::string> writer_;  // after the file: ends before it is closed
};

}  // namespace daredove
