// The downloader over the launcher's HTTP client.
#pragma once

#include <vector>

#include "game/download/download_item.hpp"
#include "net/http_client.hpp"

namespace daredove {

// GETs through `client`, which must outlive the returned function.
BodyFetch body_fetch(const HttpClient& client);

Result<void> download_one(const HttpClient& client, const DownloadItem& item);
Result<void> download_all(std::vector<DownloadItem> items, const HttpClient& client,
                          const DownloadProgress& progress);

}  // namespace daredove
