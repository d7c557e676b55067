// A thread of its own for work that comes in pieces: the pieces handed over are worked on there,
// in order, while the caller makes the next ones. Up to `depth` pieces wait or are worked on at
// a time; the caller waits only when it hands over one more.
//
// The thread starts with the first piece; where no thread can be started, each piece is worked
// on by the caller as it is handed over. The destructor waits for every piece handed over.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace daredove {

template <class Piece>
class HandOffThread {
  public:
    using Work = std::function<void(Piece&)>;

    HandOffThread(std::size_t depth, Work work)
        : shared_(std::make_unique<Shared>(depth, std::move(work))) {}
    HandOffThread(HandOffThread&&) noexcept = default;
    HandOffThread& operator=(HandOffThread&&) = delete;
    ~HandOffThread() {
        if (!shared_ || !shared_->thread.joinable()) return;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->stopping = true;
        }
        shared_->changed.notify_all();
        shared_->thread.join();
    }

    // `piece` is handed over and is left as a piece worked on before (or a new one), so that
    // its buffers are used again: the caller empties it.
    void hand_over(Piece& piece) {
        Shared& shared = *shared_;
        std::unique_lock lock(shared.mutex);
        shared.changed.wait(lock, [&] { return shared.pieces.size() < shared.depth; });
        shared.pieces.push_back(std::move(piece));
        piece = shared.take_spare();
        if (!shared.thread.joinable()) {
            try {
                shared.thread = std::thread([&shared] { shared.run(); });
            } catch (const std::system_error&) {
                shared.work(shared.pieces.front());
                shared.done_with_front();
                return;
            }
        }
        lock.unlock();
        shared.changed.notify_all();
    }

    // Returns once every piece handed over is done.
    void wait_idle() {
        if (!shared_) return;
        std::unique_lock lock(shared_->mutex);
        shared_->changed.wait(lock, [this] { return shared_->pieces.empty(); });
    }

  private:
    struct Shared {
        Shared(std::size_t d, Work w) : depth(d > 0 ? d : 1), work(std::move(w)) {}

        Piece take_spare() {
            if (spares.empty()) return Piece();
            Piece spare = std::move(spares.back());
            spares.pop_back();
            return spare;
        }

        void done_with_front() {
            spares.push_back(std::move(pieces.front()));
            pieces.pop_front();
        }

        void run() {
            std::unique_lock lock(mutex);
            while (true) {
                changed.wait(lock, [this] { return stopping || !pieces.empty(); });
                if (pieces.empty()) return;  // stopping, and every piece is done
                // The front stays in place while others are added behind it.
                Piece& piece = pieces.front();
                lock.unlock();
                work(piece);
                lock.lock();
                done_with_front();
                changed.notify_all();
            }
        }

        const std::size_t depth;
        Work work;
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Piece> pieces;   // handed over, the front one being worked on
        std::vector<Piece> spares;  // done, their buffers kept for the next ones
        bool stopping = false;
        std::thread thread;
    };

    std::unique_ptr<Shared> shared_;
};

}  // namespace daredove
