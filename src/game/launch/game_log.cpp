/*
 * Gathers log bytes in a buffer and gives each full block to the writing thread, while flush, also
 * run on destruction, writes the remainder from the caller's thread.
 */
#include "game/launch/game_log.hpp"

#include "lib/fs.hpp"

namespace daredove {

GameLog::GameLog(UniqueFd file)
    : file_(std::move(file)), writer_(1, [fd = file_.get()](std::string& block) {
          write_all(fd, block);
      }) {}

GameLog::GameLog(GameLog&&) noexcept = default;

GameLog::~GameLog() { flush(); }

void GameLog::write(std::string_view bytes, std::string_view end) {
    if (buffer_.capacity() < block_size) buffer_.reserve(block_size);
    // Sent early so that a write is not split between blocks; one longer than a block grows the
    // buffer and leaves at once.
    if (buffer_.size() + bytes.size() + end.size() > block_size) hand_over();
    buffer_.append(bytes);
    buffer_.append(end);
    if (buffer_.size() >= block_size) hand_over();
}

void GameLog::hand_over() {
    if (file_) {
        // The block written last comes back, its memory kept for the next one.
        writer_.hand_over(buffer_);
    }
    buffer_.clear();
}

void GameLog::flush() {
    if (file_) {
        // The remainder must wait for the thread, or it could land ahead of an earlier block.
        writer_.wait_idle();
        write_all(file_.get(), buffer_);
    }
    buffer_.clear();
}

}  // namespace daredove
