#include "game/launch/game_log.hpp"

#include <system_error>

#include "lib/fs.hpp"

namespace daredove {

GameLog::GameLog(UniqueFd file) : writer_(std::make_unique<Writer>()) {
    writer_->file = std::move(file);
}

GameLog::GameLog(GameLog&&) noexcept = default;

GameLog::~GameLog() {
    if (!writer_) return;
    flush();
    if (!writer_->thread.joinable()) return;
    {
        std::lock_guard lock(writer_->mutex);
        writer_->stopping = true;
    }
    writer_->changed.notify_all();
    writer_->thread.join();
}

void GameLog::write(std::string_view bytes, std::string_view end) {
    if (buffer_.capacity() < block_size) buffer_.reserve(block_size);
    if (buffer_.size() + bytes.size() + end.size() > block_size) hand_over();
    buffer_.append(bytes);
    buffer_.append(end);
    if (buffer_.size() >= block_size) hand_over();
}

void GameLog::hand_over() {
    if (!writer_ || !writer_->file) {
        buffer_.clear();
        return;
    }
    Writer& writer = *writer_;
    std::unique_lock lock(writer.mutex);
    writer.wait_idle(lock);
    // The buffer written last comes back empty, its memory kept for the next block.
    writer.block.swap(buffer_);
    buffer_.clear();
    if (!writer.thread.joinable()) {
        try {
            writer.thread = std::thread([&writer] { writer.run(); });
        } catch (const std::system_error&) {
            // Without a thread of its own the log is written here.
            write_all(writer.file.get(), writer.block);
            writer.block.clear();
            return;
        }
    }
    lock.unlock();
    writer.changed.notify_all();
}

void GameLog::flush() {
    if (!writer_) return;
    Writer& writer = *writer_;
    std::unique_lock lock(writer.mutex);
    writer.wait_idle(lock);
    write_all(writer.file.get(), buffer_);
    buffer_.clear();
}

void GameLog::Writer::wait_idle(std::unique_lock<std::mutex>& lock) {
    changed.wait(lock, [this] { return block.empty(); });
}

void GameLog::Writer::run() {
    std::unique_lock lock(mutex);
    while (true) {
        changed.wait(lock, [this] { return stopping || !block.empty(); });
        if (block.empty()) return;  // stopping, and everything is written
        lock.unlock();
        write_all(file.get(), block);
        lock.lock();
        block.clear();
        changed.notify_all();
    }
}

}  // namespace daredove
