#include "game/download/downloader.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "game/download/file_system_sync.hpp"
#include "game/download/partial_file.hpp"

namespace daredove {

namespace {

using Clock = std::chrono::steady_clock;

// What ends a download before its body does: the batch's cancel, and the time allowed to the
// whole download, its attempts included.
struct Stop {
    const std::atomic<bool>& cancelled;
    std::optional<Clock::time_point> deadline;

    bool cancel_requested() const { return cancelled.load(std::memory_order_relaxed); }
    bool past_deadline() const { return deadline && Clock::now() >= *deadline; }
};

DaredoveError too_long_error() {
    return DaredoveError::network(HttpFailure{"téléchargement trop long"});
}

// A program accepted in place keeps or gets its execute bits.
void ensure_executable(const std::filesystem::path& path, const struct stat& info) {
    if ((info.st_mode & S_IXUSR) == 0) ::chmod(path.c_str(), (info.st_mode & 07777) | 0111);
}

// Whether the file already at `dest` is taken as the download: Io only when a file that must
// be hashed cannot be read.
Result<bool> already_in_place(const DownloadItem& item) {
    struct stat info {};
    if (::stat(item.dest.c_str(), &info) != 0) return false;
    bool in_place = true;
    if (item.size && !(item.keep_existing_only_by_digest && item.expected_hash)) {
        in_place = static_cast<std::uint64_t>(info.st_size) == *item.size;
    } else if (item.expected_hash) {
        auto digest = file_digest_hex(digest_algorithm(item.expected_hash->kind), item.dest);
        if (!digest) return fail(std::move(digest.error()));
        in_place = *digest == item.expected_hash->hex;
    }
    if (in_place && item.executable) ensure_executable(item.dest, info);
    return in_place;
}

// The last steps of a complete body; on failure the caller removes the partial file.
Result<void> put_in_place(PartialFile& partial, const DownloadItem& item, bool verified) {
    if (!verified) return fail(DaredoveError::corrupted(item.url));
    if (item.executable) {
        if (auto marked = partial.make_executable(); !marked) return marked;
    }
    return partial.rename_onto(item.dest);
}

// Fetches the body into the partial file, which it opens at the first piece (or at the end, for
// an empty body), and puts the file in place when it is complete and verified.
Result<void> fetch_and_place(const BodyFetch& fetch, const DownloadItem& item, const Stop& stop,
                             std::optional<PartialFile>& partial) {
    const std::filesystem::path part_path = partial_path(item.dest);
    std::optional<DaredoveError> write_error;
    std::optional<FileHasher> hasher;
    if (item.expected_hash) hasher.emplace(item.expected_hash->kind);
    std::uint64_t received = 0;

    auto open_partial = [&]() -> bool {
        auto opened = PartialFile::open(part_path);
        if (!opened) {
            write_error = std::move(opened.error());
            return false;
        }
        partial.emplace(std::move(*opened));
        return true;
    };
    bool too_long = false;
    bool out_of_time = false;
    const PieceSink sink = [&](std::string_view piece) -> bool {
        if (stop.cancel_requested()) return false;
        if (stop.past_deadline()) {
            out_of_time = true;
            return false;
        }
        if (piece.empty()) return true;  // asked while nothing arrives: go on
        // A body longer than its published size is cut as soon as it passes it.
        if (item.size && received + piece.size() > *item.size) {
            too_long = true;
            return false;
        }
        if (!partial && !open_partial()) return false;
        if (hasher) file_hasher_update(*hasher, piece);
        received += piece.size();
        if (auto written = partial->write(piece); !written) {
            write_error = std::move(written.error());
            return false;
        }
        return true;
    };

    auto fetched = fetch(item.url, sink);
    if (write_error) return fail(std::move(*write_error));
    if (too_long) return fail(DaredoveError::corrupted(item.url));
    if (out_of_time) return fail(too_long_error());
    if (!fetched) return fetched;
    if (!partial && !open_partial()) return fail(std::move(*write_error));
    const bool size_ok = !item.size || received == *item.size;
    const bool digest_ok =
        size_ok && (!hasher || file_hasher_matches(*hasher, item.expected_hash->hex));
    return put_in_place(*partial, item, digest_ok);
}

Result<void> attempt(const BodyFetch& fetch, const DownloadItem& item, const Stop& stop) {
    if (item.dest.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(item.dest.parent_path(), error);
        if (error) return fail(DaredoveError::io(IoFailure::from_error_code(error)));
    }
    std::optional<PartialFile> partial;
    auto placed = fetch_and_place(fetch, item, stop, partial);
    // Whatever step failed, nothing half-written stays.
    if (!placed && partial) partial->remove();
    return placed;
}

// Whether the item had to be fetched (false: the file in place was kept).
Result<bool> download(const BodyFetch& fetch, const DownloadItem& item, const Stop& stop) {
    auto in_place = already_in_place(item);
    if (!in_place) return fail(std::move(in_place.error()));
    if (*in_place) return false;
    std::optional<DaredoveError> last_error;
    for (int number = 1; number <= download_attempts; ++number) {
        auto result = attempt(fetch, item, stop);
        if (result) return true;
        last_error = std::move(result.error());
        if (stop.cancel_requested()) break;
        if (stop.past_deadline()) return fail(too_long_error());
    }
    return fail(std::move(*last_error));
}

// A single download, on disk for good when it answers success.
Result<void> download_durably(const BodyFetch& fetch, const DownloadItem& item, const Stop& stop) {
    auto fetched = download(fetch, item, stop);
    if (!fetched) return fail(std::move(fetched.error()));
    if (!*fetched) return {};
    FileSystemSync sync;
    sync.add(item.dest.parent_path());
    return sync.sync();
}

}  // namespace

std::filesystem::path partial_path(const std::filesystem::path& dest) {
    std::filesystem::path part = dest;
    part += ".part";
    return part;
}

Result<void> download_one(const BodyFetch& fetch, const DownloadItem& item,
                          const std::atomic<bool>& cancelled) {
    return download_durably(fetch, item, Stop{cancelled, std::nullopt});
}

Result<void> download_one(const BodyFetch& fetch, const DownloadItem& item) {
    const std::atomic<bool> never{false};
    return download_one(fetch, item, never);
}

Result<void> download_one(const BodyFetch& fetch, const DownloadItem& item,
                          std::chrono::steady_clock::time_point deadline) {
    const std::atomic<bool> never{false};
    return download_durably(fetch, item, Stop{never, deadline});
}

Result<void> download_all(std::vector<DownloadItem> items, const BodyFetch& fetch,
                          const DownloadProgress& progress) {
    const std::uint64_t total = items.size();
    progress(0, total);
    if (items.empty()) return {};

    std::atomic<bool> cancelled{false};
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    std::deque<Result<bool>> completions;
    FileSystemSync sync;  // under the mutex

    auto worker = [&] {
        const Stop stop{cancelled, std::nullopt};
        while (!cancelled.load()) {
            const std::size_t index = next.fetch_add(1);
            if (index >= items.size()) return;
            auto result = download(fetch, items[index], stop);
            // The failing worker stops the batch itself: no item starts after a failure, and
            // the transfers in flight are abandoned at their next progress call.
            if (!result) cancelled = true;
            {
                const std::lock_guard lock(mutex);
                if (result && *result) sync.add(items[index].dest.parent_path());
                completions.push_back(std::move(result));
            }
            finished.notify_one();
        }
    };
    std::vector<std::thread> workers;
    const std::size_t count = std::min<std::size_t>(max_downloads_in_flight, items.size());
    workers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) workers.emplace_back(worker);

    Result<void> outcome;
    std::uint64_t done = 0;
    while (done < total) {
        Result<bool> result;
        {
            std::unique_lock lock(mutex);
            finished.wait(lock, [&] { return !completions.empty(); });
            result = std::move(completions.front());
            completions.pop_front();
        }
        if (!result) {
            outcome = fail(std::move(result.error()));
            cancelled = true;
            break;
        }
        // The last file is on disk for good before the batch reports it.
        if (done + 1 == total) {
            if (auto synced = sync.sync(); !synced) {
                outcome = std::move(synced);
                break;
            }
        }
        progress(++done, total);
    }
    for (auto& thread : workers) thread.join();
    return outcome;
}

}  // namespace daredove
