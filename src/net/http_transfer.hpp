// The HTTP client's side of one libcurl transfer (one hop of an exchange): the state its
// callbacks see, the callbacks themselves, and how a failure is told. Internal to src/net.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <optional>
#include <string>

#include "lib/error.hpp"
#include "net/abandon.hpp"
#include "net/http_client.hpp"

namespace daredove {

struct HttpTransfer {
    const HttpRequest* request = nullptr;
    bool head_seen = false;
    const BodySink* sink = nullptr;
    const ProgressCallback* progress = nullptr;
    CURL* handle = nullptr;
    std::uint64_t received = 0;
    std::optional<DaredoveError> sink_error;
    bool location_seen = false;  // in the answer whose header lines are arriving
    // The checked address a redirect of the answer leads to: its body is passed over, and the
    // client follows it once the transfer has ended.
    std::optional<std::string> next_url;
    AbandonFlag abandon;  // of the thread that set the exchange up, if any
};

// Nothing reaches this but a broken HTTP or TLS stack.
[[noreturn]] void client_unavailable();

// libcurl's callbacks, each given the transfer as its user data.
int on_transfer_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
std::size_t on_transfer_header(char* data, std::size_t size, std::size_t count, void* user);
std::size_t on_transfer_body(char* data, std::size_t size, std::size_t count, void* user);

// Hands the final answer's head to the request's `on_head`, once.
Result<void> report_head(HttpTransfer& transfer);

// The player's words for a failed transfer (the kind of failure, the host where it helps);
// libcurl's own description (`detail`) goes to standard error as a "[réseau]" line, for the log.
DaredoveError exchange_failed(CURL* curl, CURLcode code, const char* detail, long status);

// A host whose lookup failed (`reason`, for the log), said as libcurl's own failed lookups are.
DaredoveError lookup_failed(const std::string& host, const std::string& reason);

}  // namespace daredove
