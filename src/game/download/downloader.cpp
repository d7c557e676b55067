#include "game/download/downloader.hpp"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

#include "game/download/download_attempt.hpp"
#include "game/download/file_system_sync.hpp"
#include "lib/propagate.hpp"

namespace daredove {

namespace {

using download_attempt::AfterFailure;
using download_attempt::after_failure;
using download_attempt::already_in_place;
using download_attempt::attempt;
using download_attempt::Attempt;
using download_attempt::Clock;
using download_attempt::Stop;
using download_attempt::too_long_error;

// How often the calling thread of a batch looks for completed downloads to report.
constexpr std::chrono::milliseconds report_interval{5};

// How long an item whose partial file another download holds waits before it is taken up again,
// and how long in all before it fails.
constexpr std::chrono::milliseconds set_aside_pause{50};
constexpr std::chrono::minutes longest_set_aside{10};

DaredoveError held_elsewhere_error() {
    return DaredoveError::io(IoFailure::custom(
        "une autre installation du jeu écrit le même fichier depuis trop longtemps. Ferme les "
        "autres launchers ouverts, puis réessaie."));
}

// The file system a fetched file was put on; none when the file in place was kept.
using Placed = std::optional<dev_t>;

// One download by a thread that holds no other partial file, so it may wait for this one's lock.
Result<Placed> download(const BodyFetch& fetch, const DownloadItem& item, const Stop& stop,
                        FileSystemSync& written) {
    auto in_place = DAREDOVE_TRY(already_in_place(item, written.checks_digests_in_place()));
    if (in_place) return Placed{};
    for (int number = 1;; ++number) {
        auto result = attempt(fetch, item, stop, written);
        if (result) return Placed{*result};
        switch (after_failure(number, stop)) {
            case AfterFailure::Retry: continue;
            case AfterFailure::GiveUp: return fail(std::move(result.error()));
            case AfterFailure::OutOfTime: return fail(too_long_error());
        }
    }
}

// A single download, its file system noted in `written` when it put a file in place.
Result<void> download_noted(const BodyFetch& fetch, const DownloadItem& item, const Stop& stop,
                            FileSystemSync& written) {
    auto placed = DAREDOVE_TRY(download(fetch, item, stop, written));
    if (placed) written.add(*placed, item.dest.parent_path());
    return {};
}

// A single download, on disk for good when it answers success.
Result<void> download_durably(const BodyFetch& fetch, const DownloadItem& item, const Stop& stop) {
    FileSystemSync written;
    DAREDOVE_TRY(download_noted(fetch, item, stop, written));
    return written.sync();
}

// Who flushes a batch's files: the batch, before it reports its last success, or its caller.
enum class Flush { BeforeLastReport, ByCaller };

// What a batch's threads share: the items, the next one to take, and the completions handed to
// the calling thread.
struct Batch {
    Batch(const std::vector<DownloadItem>& all, FileSystemSync& noted) : items(all), written(noted) {}

    const std::vector<DownloadItem>& items;
    std::atomic<bool> cancelled{false};
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    std::deque<Result<Placed>> completions;
    FileSystemSync& written;  // its notes under the mutex

    // The next item to download; none once all are taken or the batch has stopped.
    std::optional<std::size_t> take() {
        if (cancelled.load()) return std::nullopt;
        const std::size_t index = next.fetch_add(1);
        if (index >= items.size()) return std::nullopt;
        return index;
    }

    // The failing download stops the batch itself: no item starts after a failure, and the
    // transfers in flight are abandoned at their next progress call.
    // Only a failure and the last completion wake the calling thread at once; the others wait
    // for its next look (`report_interval`), so that thousands of small files do not cost a
    // thread switch each.
    void complete(std::size_t index, Result<Placed> result) {
        const bool urgent = !result;
        if (!result) cancelled = true;
        bool last = false;
        {
            const std::lock_guard lock(mutex);
            if (result && *result) written.add(**result, items[index].dest.parent_path());
            completions.push_back(std::move(result));
            last = ++completed == items.size();
        }
        if (urgent || last) finished.notify_one();
    }

    std::size_t completed = 0;  // under the mutex
};

// A thread's share of a batch over plain fetches: one download at a time.
void serve_one_at_a_time(Batch& batch, const BodyFetch& fetch) {
    const Stop stop{batch.cancelled, std::nullopt};
    while (auto index = batch.take()) {
        batch.complete(*index, download(fetch, batch.items[*index], stop, batch.written));
    }
}

// A thread's share of a batch over a fetch group: several downloads at once, each new attempt
// or item started as soon as one ends. The partial files' locks are taken from within the
// group, so no two items of one destination may be in flight on one thread (the batch checks).
// Since the thread holds the locks of its other partial files, it never waits for one: an item
// whose partial file another download holds (another installation of the same folder) is set
// aside and taken up again a little later, when the file may well be in place.
class GroupWorker {
  public:
    GroupWorker(Batch& batch, FetchGroup& group, std::size_t in_flight)
        : batch_(batch), group_(group), in_flight_(in_flight), stop_{batch.cancelled, std::nullopt} {}

    void run() {
        fill();
        group_.run();
        while (!set_aside_.empty() && !batch_.cancelled.load()) {
            std::this_thread::sleep_until(set_aside_.front().again_at);
            fill();
            group_.run();
        }
    }

  private:
    struct Slot {
        std::size_t index = 0;
        int attempts = 0;
        std::unique_ptr<Attempt> attempt;
        std::optional<Clock::time_point> set_aside_since;
    };
    using SlotPlace = std::list<Slot>::iterator;
    // An item whose partial file another download held.
    struct SetAside {
        std::size_t index = 0;
        int attempts = 0;
        Clock::time_point again_at;
        Clock::time_point since;
    };

    void fill() {
        while (slots_.size() < in_flight_ && !set_aside_.empty() &&
               set_aside_.front().again_at <= Clock::now()) {
            const SetAside item = set_aside_.front();
            set_aside_.pop_front();
            begin(item.index, item.attempts, item.since);
        }
        while (slots_.size() < in_flight_) {
            const auto index = batch_.take();
            if (!index) return;
            begin(*index, 0, std::nullopt);
        }
    }

    void begin(std::size_t index, int attempts, std::optional<Clock::time_point> set_aside_since) {
        auto in_place =
            already_in_place(batch_.items[index], batch_.written.checks_digests_in_place());
        if (!in_place) return batch_.complete(index, fail(std::move(in_place.error())));
        if (*in_place) return batch_.complete(index, Placed{});
        slots_.push_back(Slot{index, attempts, nullptr, set_aside_since});
        launch(std::prev(slots_.end()));
    }

    void launch(SlotPlace slot) {
        const DownloadItem& item = batch_.items[slot->index];
        ++slot->attempts;
        slot->attempt = std::make_unique<Attempt>(item, stop_, batch_.written, LockWait::NoWait);
        group_.start(item.url, slot->attempt->sink(),
                     [this, slot](FetchResult fetched) { ended(slot, std::move(fetched)); });
    }

    void ended(SlotPlace slot, FetchResult fetched) {
        auto result = slot->attempt->end(std::move(fetched));
        if (result) return finish(slot, Placed{*result});
        if (slot->attempt->busy()) return set_aside(slot);
        switch (after_failure(slot->attempts, stop_)) {
            case AfterFailure::Retry: return launch(slot);
            case AfterFailure::GiveUp: return finish(slot, fail(std::move(result.error())));
            case AfterFailure::OutOfTime: return finish(slot, fail(too_long_error()));
        }
    }

    // The attempt that found the partial file held does not count; past `longest_set_aside` of
    // waiting for it, the item fails.
    void set_aside(SlotPlace slot) {
        const Clock::time_point now = Clock::now();
        const Clock::time_point since = slot->set_aside_since.value_or(now);
        if (now - since > longest_set_aside) return finish(slot, fail(held_elsewhere_error()));
        set_aside_.push_back(SetAside{slot->index, slot->attempts - 1, now + set_aside_pause, since});
        slots_.erase(slot);
        fill();
    }

    void finish(SlotPlace slot, Result<Placed> result) {
        const std::size_t index = slot->index;
        slots_.erase(slot);
        batch_.complete(index, std::move(result));
        fill();
    }

    Batch& batch_;
    FetchGroup& group_;
    std::size_t in_flight_;
    Stop stop_;
    std::list<Slot> slots_;
    std::deque<SetAside> set_aside_;  // in the order they were set aside, so by `again_at`
};

// Whether two items share a destination: they then run one at a time per thread.
bool has_repeated_destination(const std::vector<DownloadItem>& items) {
    std::unordered_set<std::string_view> seen;
    seen.reserve(items.size());
    for (const auto& item : items) {
        if (!seen.insert(item.dest.native()).second) return true;
    }
    return false;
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
                          FileSystemSync& written) {
    const std::atomic<bool> never{false};
    return download_noted(fetch, item, Stop{never, std::nullopt}, written);
}

Result<void> download_one(const BodyFetch& fetch, const DownloadItem& item,
                          std::chrono::steady_clock::time_point deadline) {
    const std::atomic<bool> never{false};
    return download_durably(fetch, item, Stop{never, deadline});
}

// More threads than the cores the process may run on only add switches between them: on two
// cores, two threads of eight downloads each install sooner than four of four.
std::vector<std::size_t> group_shares(std::size_t cores, std::size_t items) {
    const std::size_t count = std::min(std::clamp<std::size_t>(cores, 1, group_threads), items);
    std::vector<std::size_t> shares;
    shares.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        shares.push_back(max_downloads_in_flight / count +
                         (i < max_downloads_in_flight % count ? 1 : 0));
    }
    return shares;
}

namespace {

std::size_t usable_cores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int count = sched_getaffinity(0, sizeof cores, &cores) == 0
                          ? CPU_COUNT(&cores)
                          : static_cast<int>(std::thread::hardware_concurrency());
    return static_cast<std::size_t>(std::max(count, 0));
}

Result<void> run_batch(const std::vector<DownloadItem>& items, const BodyFetch& fetch,
                       const DownloadProgress& progress, FileSystemSync& written, Flush flush) {
    const std::uint64_t total = items.size();
    progress(0, total);
    if (items.empty()) return {};

    Batch batch(items, written);
    std::vector<std::thread> workers;
    if (fetch.groups && !has_repeated_destination(items)) {
        const std::vector<std::size_t> shares = group_shares(usable_cores(), items.size());
        workers.reserve(shares.size());
        for (const std::size_t in_flight : shares) {
            workers.emplace_back([&batch, &fetch, in_flight] {
                const std::unique_ptr<FetchGroup> group = fetch.groups();
                GroupWorker(batch, *group, in_flight).run();
            });
        }
    } else {
        const std::size_t count = std::min<std::size_t>(max_downloads_in_flight, items.size());
        workers.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            workers.emplace_back([&batch, &fetch] { serve_one_at_a_time(batch, fetch); });
        }
    }

    Result<void> outcome;
    std::uint64_t done = 0;
    std::deque<Result<Placed>> arrived;
    while (done < total && outcome) {
        {
            std::unique_lock lock(batch.mutex);
            while (batch.completions.empty()) batch.finished.wait_for(lock, report_interval);
            arrived.swap(batch.completions);
        }
        for (; !arrived.empty() && outcome; arrived.pop_front()) {
            Result<Placed>& result = arrived.front();
            if (!result) {
                outcome = fail(std::move(result.error()));
                batch.cancelled = true;
                break;
            }
            // The last file is on disk for good before the batch reports it: every completion
            // has been handed over, so no worker touches the noted file systems any more.
            if (done + 1 == total && flush == Flush::BeforeLastReport) {
                if (auto synced = batch.written.sync(); !synced) {
                    outcome = std::move(synced);
                    break;
                }
            }
            progress(++done, total);
        }
    }
    for (auto& thread : workers) thread.join();
    return outcome;
}

}  // namespace

Result<void> download_all(std::vector<DownloadItem> items, const BodyFetch& fetch,
                          const DownloadProgress& progress) {
    FileSystemSync written;
    return run_batch(items, fetch, progress, written, Flush::BeforeLastReport);
}

Result<void> download_all(std::vector<DownloadItem> items, const BodyFetch& fetch,
                          const DownloadProgress& progress, FileSystemSync& written) {
    return run_batch(items, fetch, progress, written, Flush::ByCaller);
}

}  // namespace daredove
