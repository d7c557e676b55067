/*
 * Handles one hop's transfer through callbacks that share an HttpTransfer. The header callback
 * comes first: a redirect it accepts is stored in next_url, and the body callback then discards
 * that answer's body. Otherwise the body callback reports the head once, checks the size bound and
 * passes each piece to the sink. A callback that refuses stores its reason in sink_error, when it
 * has one, and returns a value that makes libcurl stop; exceptions are caught because libcurl is C
 * code. The remaining functions turn failures into a log line and an error for the player.
 */
#include "net/http_transfer.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "net/curl_handles.hpp"
#include "net/failure_text.hpp"

namespace daredove {

namespace {

// `location` read against `base` as libcurl reads it when it follows: absolute, scheme lower-case.
std::optional<std::string> resolve_location(const char* base, const std::string& location) {
    // libcurl's own URL parser does the joining: from the path /b/c, "../d" gives /d. The flags
    // let through spaces and schemes libcurl cannot speak, so the caller must judge the scheme
    // itself.
    UrlHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base, 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, location.c_str(),
                     CURLU_URLENCODE | CURLU_ALLOW_SPACE | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || text == nullptr) {
        return std::nullopt;
    }
    // The string comes from libcurl's allocator, so it is copied before curl_free releases it.
    std::string resolved(text);
    curl_free(text);
    return resolved;
}

// `text` begins with the lower-case `name` (ASCII case ignored) and a colon: a scheme, a header.
bool starts_with_field(std::string_view text, std::string_view name) {
    // Requiring the colon right after the name keeps "https:" from matching "http".
    if (text.size() <= name.size() || text[name.size()] != ':') return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != name[i]) return false;
    }
    return true;
}

DaredoveError redirect_refused() {
    return DaredoveError::network(HttpFailure{"redirection refusée"});
}

}  // namespace

// libcurl's progress call, made at least once a second: non-zero abandons the exchange.
int on_transfer_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<const HttpTransfer*>(user);
    if (transfer->abandon && transfer->abandon->load()) return 1;
    if (!transfer->request->keep_going) return 0;
    try {
        return transfer->request->keep_going() ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

Result<void> report_head(HttpTransfer& transfer) {
    if (transfer.head_seen || !transfer.request->on_head) return {};
    // Set before the call, so an on_head that fails is not called again. Without an on_head the
    // flag stays false.
    transfer.head_seen = true;
    HttpResponseHead head;
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &head.status);
    CURL* handle = transfer.handle;
    // The function keeps the raw handle, so it is usable only while that handle still holds this
    // answer. The -1 below asks for the last request made on it.
    head.header = [handle](const std::string& name) -> std::optional<std::string> {
        curl_header* found = nullptr;
        if (curl_easy_header(handle, name.c_str(), 0, CURLH_HEADER, -1, &found) != CURLHE_OK ||
            found == nullptr) {
            return std::nullopt;
        }
        return std::string(found->value);
    };
    return transfer.request->on_head(head);
}

namespace {

// The redirect an answer asks for, checked before libcurl follows it: never from https to
// http, and never where the request's own check refuses.
Result<std::string> check_redirect(const HttpTransfer& transfer, const std::string& location) {
    char* current = nullptr;
    if (curl_easy_getinfo(transfer.handle, CURLINFO_EFFECTIVE_URL, &current) != CURLE_OK ||
        current == nullptr) {
        return fail(redirect_refused());
    }
    const std::optional<std::string> next = resolve_location(current, location);
    if (!next) return fail(redirect_refused());
    // Coming from an https address, the next one must be https too, so every other scheme is
    // refused here, not only http.
    if (starts_with_field(current, "https") && !starts_with_field(*next, "https")) {
        return fail(DaredoveError::network(HttpFailure{"redirection de https vers http refusée"}));
    }
    if (transfer.request->may_redirect_to && !transfer.request->may_redirect_to(*next)) {
        return fail(redirect_refused());
    }
    return *next;
}

}  // namespace

// The first Location header of a 3xx answer is the redirect followed, as libcurl would follow
// it; it is checked here, while the answer's head arrives.
std::size_t on_transfer_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<HttpTransfer*>(user);
    const std::size_t length = size * count;
    try {
        const std::string_view line(data, length);
        // A status line opens a new answer, for example after a 100 Continue, so whatever an
        // earlier answer set is forgotten.
        if (line.starts_with("HTTP/")) {
            transfer->location_seen = false;
            transfer->next_url.reset();
            return length;
        }
        constexpr std::string_view kName = "location";
        if (!transfer->request->follow_redirects || transfer->location_seen ||
            !starts_with_field(line, kName)) {
            return length;
        }
        long status = 0;
        curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
        if (status < 300 || status > 399) return length;
        // Set before the value is examined, so an empty first Location still shuts out later ones;
        // the answer then has no next_url and is delivered as final.
        transfer->location_seen = true;
        std::string_view value = line.substr(kName.size() + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
            value.remove_prefix(1);
        }
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' ||
                                  value.back() == ' ' || value.back() == '\t')) {
            value.remove_suffix(1);
        }
        if (value.empty()) return length;
        auto checked = check_redirect(*transfer, std::string(value));
        if (!checked) {
            transfer->sink_error = std::move(checked.error());
            // A count other than the line's length makes libcurl fail the transfer; sink_error
            // keeps the real reason.
            return 0;
        }
        transfer->next_url = std::move(*checked);
    } catch (...) {
        return 0;
    }
    return length;
}

namespace {

// Whether the request's bound refuses the next `length` bytes of the body: the announced
// length or what has arrived so far with them passes the bound.
bool body_too_long(const HttpTransfer& transfer, std::size_t length) {
    const std::optional<std::uint64_t>& limit = transfer.request->max_body_bytes;
    if (!limit) return false;
    // Stays negative when no length was announced, leaving only the count of received bytes to
    // judge by.
    curl_off_t announced = -1;
    curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced >= 0 && static_cast<std::uint64_t>(announced) > *limit) return true;
    // Written as a subtraction so that no sum can overflow, with min keeping it from going below
    // zero. With a limit of 100 and 90 received, a piece of 20 exceeds the remaining 10 and is
    // refused; a piece of 10 passes.
    return length > *limit - std::min(*limit, transfer.received);
}

DaredoveError body_too_long_error(const HttpRequest& request) {
    return DaredoveError::network(HttpFailure{
        request.body_too_long ? *request.body_too_long
                              : network_failure_text({CURLE_FILESIZE_EXCEEDED, 0, 0, {}})});
}

}  // namespace

std::size_t on_transfer_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<HttpTransfer*>(user);
    std::size_t length = size * count;
    // Reporting the whole piece as consumed lets the transfer end normally, without on_head or the
    // sink seeing it.
    if (transfer->next_url) return length;  // a redirect's own body
    try {
        if (auto head = report_head(*transfer); !head) {
            transfer->sink_error = std::move(head.error());
            return CURL_WRITEFUNC_ERROR;
        }
        // Checked after the head is reported and before the sink runs, so a refused piece is not
        // even partly delivered.
        if (body_too_long(*transfer, length)) {
            transfer->sink_error = body_too_long_error(*transfer->request);
            return CURL_WRITEFUNC_ERROR;
        }
        if (auto written = (*transfer->sink)(std::string_view(data, length)); !written) {
            transfer->sink_error = std::move(written.error());
            return CURL_WRITEFUNC_ERROR;
        }
        // Counted only once the sink has accepted the piece; body_too_long relies on received
        // excluding the piece it is judging.
        transfer->received += length;
        if (transfer->progress != nullptr && *transfer->progress) {
            curl_off_t announced = -1;
            curl_easy_getinfo(transfer->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            std::optional<std::uint64_t> total;
            if (announced >= 0) total = static_cast<std::uint64_t>(announced);
            (*transfer->progress)(transfer->received, total);
        }
    } catch (...) {
        // Nothing may unwind through libcurl; it reports the write failure itself.
        return CURL_WRITEFUNC_ERROR;
    }
    return length;
}

DaredoveError exchange_failed(CURL* curl, CURLcode code, const char* detail, long status) {
    ExchangeFailure failure{code, 0, status, {}};
    curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &failure.os_errno);
    if (char* url = nullptr; curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK) {
        failure.host = url_host(url);
    }
    // When detail is null or empty, libcurl's general text for the code stands in.
    std::string own = detail != nullptr && detail[0] != '\0' ? detail : curl_easy_strerror(code);
    while (!own.empty() && (own.back() == '\n' || own.back() == '\r')) own.pop_back();
    const std::string line =
        "[réseau] " + (failure.host.empty() ? std::string("?") : failure.host) + " : " + own + "\n";
    std::fputs(line.c_str(), stderr);
    return DaredoveError::network(HttpFailure{network_failure_text(failure)});
}

DaredoveError lookup_failed(const std::string& host, const std::string& reason) {
    const std::string line =
        "[réseau] " + host + " : Could not resolve host: " + host + " (" + reason + ")\n";
    std::fputs(line.c_str(), stderr);
    return DaredoveError::network(
        HttpFailure{network_failure_text({CURLE_COULDNT_RESOLVE_HOST, 0, 0, host})});
}

void client_unavailable() {
    std::fputs("client HTTP valide\n", stderr);
    std::abort();
}

}  // namespace daredove
