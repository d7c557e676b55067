// One download attempt of the verified downloader, and what its batches and single downloads
// share about attempts: what stops one, whether a file in place is taken as the download, and
// what follows a failed attempt. For downloader.cpp only.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <optional>

#include "game/download/downloader.hpp"
#include "game/download/file_system_sync.hpp"
#include "game/download/partial_file.hpp"

namespace daredove::download_attempt {

using Clock = std::chrono::steady_clock;

// What ends a download before its body does: the batch's cancel, and the time allowed to the
// whole download, its attempts included.
struct Stop {
    const std::atomic<bool>& cancelled;
    std::optional<Clock::time_point> deadline;

    bool cancel_requested() const { return cancelled.load(std::memory_order_relaxed); }
    bool past_deadline() const { return deadline && Clock::now() >= *deadline; }
};

DaredoveError too_long_error();

// Whether the file already at `dest` is taken as the download: Io only when a file that must
// be hashed cannot be read. `by_digest`: the size alone is not trusted (see FileSystemSync).
Result<bool> already_in_place(const DownloadItem& item, bool by_digest);

// The last steps of a complete body; on failure the caller removes the partial file.
Result<void> put_in_place(PartialFile& partial, const DownloadItem& item, bool verified,
                          FileSystemSync& written);

// One attempt: the body goes into the partial file, opened at the first piece (or at the end,
// for an empty body), and `end` puts the file in place when it is complete and verified. The
// sink refers to the attempt, which therefore stays where it was made. An attempt that must not
// wait for the partial file's lock (`lock` NoWait) gives up when another download holds it:
// `busy` then says so, and the item is taken up again later.
class Attempt {
  public:
    Attempt(const DownloadItem& item, const Stop& stop, FileSystemSync& written,
            LockWait lock = LockWait::Wait)
        : item_(item),
          stop_(stop),
          written_(written),
          lock_(lock),
          sink_([this](std::string_view piece) { return take(piece); }) {
        if (item.expected_hash) hasher_.emplace(item.expected_hash->kind);
    }
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;

    const PieceSink& sink() const { return sink_; }
    bool busy() const { return busy_; }

    // The file system the file was put on. Whatever step failed, nothing half-written stays.
    Result<dev_t> end(FetchResult fetched) {
        auto placed = place(std::move(fetched));
        if (!placed && partial_) partial_->remove();
        if (!placed) return fail(std::move(placed.error()));
        return partial_->device();
    }

  private:
    bool open_partial() {
        auto opened = PartialFile::open(partial_path(item_.dest), lock_);
        if (!opened) {
            write_error_ = std::move(opened.error());
            return false;
        }
        if (!*opened) {
            busy_ = true;
            write_error_ = DaredoveError::io(IoFailure::from_errno(EWOULDBLOCK));
            return false;
        }
        partial_.emplace(std::move(**opened));
        return true;
    }

    bool take(std::string_view piece) {
        if (stop_.cancel_requested()) return false;
        if (stop_.past_deadline()) {
            out_of_time_ = true;
            return false;
        }
        if (piece.empty()) return true;  // asked while nothing arrives: go on
        // A body longer than its published size is cut as soon as it passes it.
        if (item_.size && received_ + piece.size() > *item_.size) {
            too_long_ = true;
            return false;
        }
        if (!partial_ && !open_partial()) return false;
        if (hasher_) file_hasher_update(*hasher_, piece);
        received_ += piece.size();
        if (auto written = partial_->write(piece); !written) {
            write_error_ = std::move(written.error());
            return false;
        }
        return true;
    }

    Result<void> place(FetchResult fetched) {
        if (write_error_) return fail(std::move(*write_error_));
        if (too_long_) return fail(DaredoveError::corrupted(item_.url));
        if (out_of_time_) return fail(too_long_error());
        if (!fetched) return fetched;
        if (!partial_ && !open_partial()) return fail(std::move(*write_error_));
        const bool size_ok = !item_.size || received_ == *item_.size;
        const bool digest_ok =
            size_ok && (!hasher_ || file_hasher_matches(*hasher_, item_.expected_hash->hex));
        return put_in_place(*partial_, item_, digest_ok, written_);
    }

    const DownloadItem& item_;
    const Stop& stop_;
    FileSystemSync& written_;
    LockWait lock_;
    bool busy_ = false;
    std::optional<DaredoveError> write_error_;
    std::optional<FileHasher> hasher_;
    std::uint64_t received_ = 0;
    std::optional<PartialFile> partial_;
    bool too_long_ = false;
    bool out_of_time_ = false;
    PieceSink sink_;
};

// One attempt by a thread that may wait for the partial file's lock.
Result<dev_t> attempt(const BodyFetch& fetch, const DownloadItem& item, const Stop& stop,
                      FileSystemSync& written);

// What follows a failed attempt.
enum class AfterFailure { Retry, GiveUp, OutOfTime };

AfterFailure after_failure(int attempts_made, const Stop& stop);

}  // namespace daredove::download_attempt
