// The verified downloader: every installed file arrives in a partial file beside its
// destination, is checked against its published size and digest while it arrives, and is put
// in place by a rename only when both match. Three attempts per file; batches run at most
// sixteen downloads at once. A success is answered only once the files it put in place are
// flushed to disk (or, in the forms given a `FileSystemSync`, by the caller once its whole work
// ends): a file trusted by its size later must hold its data after a power cut.
#pragma once

#include <atomic>
#include <chrono>
#include <vector>

#include "game/download/download_item.hpp"
#include "game/download/file_system_sync.hpp"

namespace daredove {

inline constexpr std::size_t max_downloads_in_flight = 16;
// Over a fetch that makes groups, a batch's downloads are shared among this many threads at
// most, each serving its part of the sixteen at once; a process given fewer cores runs one
// thread a core.
inline constexpr std::size_t group_threads = 4;
inline constexpr int download_attempts = 3;

// How a batch of `items` over fetch groups is shared out when the process may run on `cores`
// cores: one entry a thread, the number of transfers it runs at once. The sixteen are shared
// out whole, the first threads taking one more when they do not divide evenly.
std::vector<std::size_t> group_shares(std::size_t cores, std::size_t items);

// The partial file of a destination: its name with ".part" appended, in the same folder.
std::filesystem::path partial_path(const std::filesystem::path& dest);

// Puts the item's file in place, unless a file already there passes the cheap test (equal size
// when the size is known, else equal digest when the digest is known, else presence; equal
// digest only for an item that keeps existing files only by digest).
Result<void> download_one(const BodyFetch& fetch, const DownloadItem& item);

// Same, abandoning the exchange once `cancelled` becomes true (the result is then an error).
Result<void> download_one(const BodyFetch& fetch, const DownloadItem& item,
                          const std::atomic<bool>& cancelled);

// Same, the whole download ending by `deadline`, its attempts included: none starts after it,
// and the one under way is abandoned as it passes (a `Network` failure).
Result<void> download_one(const BodyFetch& fetch, const DownloadItem& item,
                          std::chrono::steady_clock::time_point deadline);

// Same, the file system noted in `written` instead of flushed: an installation of many parts
// flushes once, as it ends, while the later parts arrive; its caller flushes `written` before
// it reports any outcome.
Result<void> download_one(const BodyFetch& fetch, const DownloadItem& item,
                          FileSystemSync& written);

// Downloads every item, at most sixteen at a time. Progress goes (0, n) first, then (k, n)
// after the k-th success in order of completion, always from the calling thread. The first
// failure ends the batch: the downloads in flight are abandoned, the rest never start.
Result<void> download_all(std::vector<DownloadItem> items, const BodyFetch& fetch,
                          const DownloadProgress& progress);

// Same, the file systems noted in `written` instead of flushed, as above.
Result<void> download_all(std::vector<DownloadItem> items, const BodyFetch& fetch,
                          const DownloadProgress& progress, FileSystemSync& written);

}  // namespace daredove
