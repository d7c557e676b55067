// The game's log file ("game-output.log"), written in blocks of 1 MiB: a chatty game would
// otherwise cost one system call a line or so. A full block is written by a thread of the log's
// own while the next one fills, so that the copy into the file runs beside the reading of the
// game's output; at most one block waits there. Write failures are ignored.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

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
    // The file and the block being written; apart so that a moved log keeps its thread's state.
    struct Writer {
        UniqueFd file;
        std::mutex mutex;
        std::condition_variable changed;
        std::string block;  // being written by the thread; empty when it waits for one
        bool stopping = false;
        std::thread thread;  // started with the first full block

        void run();
        // Waits until the thread has written its block.
        void wait_idle(std::unique_lock<std::mutex>& lock);
    };

    void write(std::string_view bytes, std::string_view end);
    // The full buffer goes to the thread, after the block it is writing.
    void hand_over();

    std::string buffer_;
    std::unique_ptr<Writer> writer_;
};

}  // namespace daredove
