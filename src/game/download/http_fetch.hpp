// The downloader over the launcher's HTTP client.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "game/download/download_item.hpp"
#include "net/http_client.hpp"

namespace daredove {

// GETs through `client`, which must outlive the returned function; each exchange ends within
// `time_limit` when one is given (else within the client's own limits).
BodyFetch body_fetch(const HttpClient& client,
                     std::optional<std::chrono::milliseconds> time_limit = std::nullopt);

Result<void> download_one(const HttpClient& client, const DownloadItem& item);
Result<void> download_all(std::vector<DownloadItem> items, const HttpClient& client,
                          const DownloadProgress& progress);

}  // namespace daredove
