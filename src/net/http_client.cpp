#include "net/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>

#include "lib/fs.hpp"
#include "lib/propagate.hpp"
#include "lib/utf8.hpp"
#include "net/abandon.hpp"
#include "net/curl_handles.hpp"
#include "net/failure_text.hpp"

namespace daredove {

namespace {

// Nothing reaches this but a broken HTTP or TLS stack.
[[noreturn]] void client_unavailable() {
    std::fputs("client HTTP valide\n", stderr);
    std::abort();
}

// `location` read against `base` as libcurl reads it when it follows: absolute, scheme lower-case.
std::optional<std::string> resolve_location(const char* base, const std::string& location) {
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
    std::string resolved(text);
    curl_free(text);
    return resolved;
}

// `text` begins with the lower-case `name` (ASCII case ignored) and a colon: a scheme, a header.
bool starts_with_field(std::string_view text, std::string_view name) {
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

// One exchange's state, seen by libcurl's callbacks.
struct HttpTransfer {
    const HttpRequest* request = nullptr;
    bool head_seen = false;
    const BodySink* sink = nullptr;
    const ProgressCallback* progress = nullptr;
    CURL* handle = nullptr;
    std::uint64_t received = 0;
    std::optional<DaredoveError> sink_error;
    bool location_seen = false;  // in the answer whose header lines are arriving
    AbandonFlag abandon;         // of the thread that set the exchange up, if any
};

namespace {

// libcurl's progress call, made at least once a second: non-zero abandons the exchange.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<const HttpTransfer*>(user);
    if (transfer->abandon && transfer->abandon->load()) return 1;
    if (!transfer->request->keep_going) return 0;
    try {
        return transfer->request->keep_going() ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

// Hands the final answer's head to the request's `on_head`, once.
Result<void> report_head(HttpTransfer& transfer) {
    if (transfer.head_seen || !transfer.request->on_head) return {};
    transfer.head_seen = true;
    HttpResponseHead head;
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &head.status);
    CURL* handle = transfer.handle;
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

// The redirect an answer asks for, checked before libcurl follows it: never from https to
// http, and never where the request's own check refuses.
Result<void> check_redirect(const HttpTransfer& transfer, const std::string& location) {
    char* current = nullptr;
    if (curl_easy_getinfo(transfer.handle, CURLINFO_EFFECTIVE_URL, &current) != CURLE_OK ||
        current == nullptr) {
        return fail(redirect_refused());
    }
    const std::optional<std::string> next = resolve_location(current, location);
    if (!next) return fail(redirect_refused());
    if (starts_with_field(current, "https") && !starts_with_field(*next, "https")) {
        return fail(DaredoveError::network(HttpFailure{"redirection de https vers http refusée"}));
    }
    if (transfer.request->may_redirect_to && !transfer.request->may_redirect_to(*next)) {
        return fail(redirect_refused());
    }
    return {};
}

// libcurl follows the first Location header of a 3xx answer; each such header is checked here,
// while the answer's head arrives.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<HttpTransfer*>(user);
    const std::size_t length = size * count;
    try {
        const std::string_view line(data, length);
        if (line.starts_with("HTTP/")) {
            transfer->location_seen = false;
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
        if (auto checked = check_redirect(*transfer, std::string(value)); !checked) {
            transfer->sink_error = std::move(checked.error());
            return 0;
        }
    } catch (...) {
        return 0;
    }
    return length;
}

// Whether the request's bound refuses the next `length` bytes of the body: the announced
// length or what has arrived so far with them passes the bound.
bool body_too_long(const HttpTransfer& transfer, std::size_t length) {
    const std::optional<std::uint64_t>& limit = transfer.request->max_body_bytes;
    if (!limit) return false;
    curl_off_t announced = -1;
    curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced >= 0 && static_cast<std::uint64_t>(announced) > *limit) return true;
    return length > *limit - std::min(*limit, transfer.received);
}

DaredoveError body_too_long_error(const HttpRequest& request) {
    return DaredoveError::network(HttpFailure{
        request.body_too_long ? *request.body_too_long
                              : network_failure_text({CURLE_FILESIZE_EXCEEDED, 0, 0, {}})});
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<HttpTransfer*>(user);
    std::size_t length = size * count;
    try {
        if (auto head = report_head(*transfer); !head) {
            transfer->sink_error = std::move(head.error());
            return CURL_WRITEFUNC_ERROR;
        }
        if (body_too_long(*transfer, length)) {
            transfer->sink_error = body_too_long_error(*transfer->request);
            return CURL_WRITEFUNC_ERROR;
        }
        if (auto written = (*transfer->sink)(std::string_view(data, length)); !written) {
            transfer->sink_error = std::move(written.error());
            return CURL_WRITEFUNC_ERROR;
        }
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

// The player's words for a failed exchange (the kind of failure, the host where it helps);
// libcurl's own description goes to standard error as a "[réseau]" line, for the log.
DaredoveError exchange_failed(CURL* curl, CURLcode code, const char* detail, long status) {
    ExchangeFailure failure{code, 0, status, {}};
    curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &failure.os_errno);
    if (char* url = nullptr; curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK) {
        failure.host = url_host(url);
    }
    std::string own = detail != nullptr && detail[0] != '\0' ? detail : curl_easy_strerror(code);
    while (!own.empty() && (own.back() == '\n' || own.back() == '\r')) own.pop_back();
    const std::string line =
        "[réseau] " + (failure.host.empty() ? std::string("?") : failure.host) + " : " + own + "\n";
    std::fputs(line.c_str(), stderr);
    return DaredoveError::network(HttpFailure{network_failure_text(failure)});
}

}  // namespace

std::string HttpResponse::text() const { return utf8_lossy(body); }

struct HttpClient::Shared {
    HttpClientOptions options;
    std::mutex mutex;
    std::vector<CurlHandle> idle;  // handles keep their connections open between exchanges

    CurlHandle borrow() {
        {
            std::lock_guard lock(mutex);
            if (!idle.empty()) {
                CurlHandle handle = std::move(idle.back());
                idle.pop_back();
                return handle;
            }
        }
        CurlHandle handle(curl_easy_init());
        if (!handle) client_unavailable();
        return handle;
    }

    void give_back(CurlHandle handle) {
        std::lock_guard lock(mutex);
        idle.push_back(std::move(handle));
    }
};

// Nothing of libcurl is touched before the first exchange: the library is opened then.
HttpClient::HttpClient(HttpClientOptions options) : shared_(std::make_unique<Shared>()) {
    shared_->options = std::move(options);
}

HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

const HttpClientOptions& HttpClient::options() const { return shared_->options; }

Result<HttpResponse> HttpClient::get(std::string_view url) const {
    HttpRequest request;
    request.url = std::string(url);
    return send(request);
}

Result<HttpResponse> HttpClient::send(const HttpRequest& request,
                                      const ProgressCallback& progress) const {
    std::string body;
    BodySink sink = [&body](std::string_view piece) -> Result<void> {
        body.append(piece);
        return {};
    };
    auto head = DAREDOVE_TRY(send_streamed(request, sink, progress));
    return HttpResponse{head.status, std::move(head.url), std::move(body)};
}

Result<HttpHead> HttpClient::get_streamed(std::string_view url, const BodySink& sink,
                                          const ProgressCallback& progress) const {
    HttpRequest request;
    request.url = std::string(url);
    return send_streamed(request, sink, progress);
}

// One exchange on a borrowed handle, set up for `request`: performed alone by `send_streamed`, or
// with others by `HttpExchanges`; `finish` reads its outcome and gives the handle back.
struct HttpClient::Exchange {
    Shared& shared;
    CurlHandle handle;
    char detail[CURL_ERROR_SIZE] = {};
    HttpTransfer transfer;
    HeaderListHandle headers;

    Exchange(Shared& owner, const HttpRequest& request, const BodySink& sink,
             const ProgressCallback& progress)
        : shared(owner), handle(owner.borrow()) {
        transfer = HttpTransfer{&request, false, &sink, &progress, handle.get(), 0, std::nullopt,
                                false, AbandonWhen::current()};
        set_up(request);
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    void set_up(const HttpRequest& request);
    Result<HttpHead> finish(CURLcode code);
};

void HttpClient::Exchange::set_up(const HttpRequest& request) {
    CURL* curl = handle.get();
    curl_easy_reset(curl);  // keeps the connection and DNS caches

    const HttpClientOptions& options = shared.options;
    auto add_header = [this](const std::string& line) {
        curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
        if (extended == nullptr) client_unavailable();
        headers.release();
        headers.reset(extended);
    };
    for (const auto& [name, value] : request.headers) add_header(name + ": " + value);
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Downloaded addresses must never reach file: or any other scheme, not even by redirect.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options.limits.connect.count()));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, options.limits.low_speed_bytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(options.limits.low_speed_time.count()));
    // The request's own bound, else the client's.
    const auto total = request.timeout ? request.timeout : options.limits.total;
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(total ? total->count() : 0));
    if (options.user_agent) curl_easy_setopt(curl, CURLOPT_USERAGENT, options.user_agent->c_str());
    if (options.trusted_certificates) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, options.trusted_certificates->c_str());
    }
    if (request.error_status_is_failure) curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // Bodies come in pieces of up to 256 KiB instead of curl's 16: a sixteenth of the reads
    // from the socket and of the writes into the partial file of a download.
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    if (request.keep_going || transfer.abandon) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }

    if (request.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (request.method != "GET" || request.body) {
        if (request.method != "POST") {
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
        if (request.body || request.method == "POST") {
            const std::string& body = request.body ? *request.body : std::string();
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
            add_header("Expect:");
        }
    }
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
}

Result<HttpHead> HttpClient::Exchange::finish(CURLcode code) {
    CURL* curl = handle.get();
    if (code == CURLE_OK && !transfer.sink_error) {
        if (auto reported = report_head(transfer); !reported) {
            transfer.sink_error = std::move(reported.error());
        }
    }
    HttpHead head;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &head.status);
    if (char* effective = nullptr;
        curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
        head.url = effective;
    }
    std::optional<DaredoveError> failed = std::move(transfer.sink_error);
    if (!failed && code != CURLE_OK) failed = exchange_failed(curl, code, detail, head.status);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    shared.give_back(std::move(handle));

    if (failed) return fail(std::move(*failed));
    return head;
}

Result<HttpHead> HttpClient::send_streamed(const HttpRequest& request, const BodySink& sink,
                                           const ProgressCallback& progress) const {
    Exchange exchange(*shared_, request, sink, progress);
    return exchange.finish(curl_easy_perform(exchange.handle.get()));
}

struct HttpExchanges::Running {
    std::unique_ptr<HttpClient::Exchange> exchange;
    std::function<void(Result<HttpHead>)> done;
};

HttpExchanges::HttpExchanges(const HttpClient& client)
    : shared_(*client.shared_), multi_(curl_multi_init()) {
    if (multi_ == nullptr) client_unavailable();
}

HttpExchanges::~HttpExchanges() {
    for (auto& running : running_) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), running.exchange->handle.get());
        (void)running.exchange->finish(CURLE_ABORTED_BY_CALLBACK);
    }
    running_.clear();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void HttpExchanges::start(const HttpRequest& request, const BodySink& sink,
                          std::function<void(Result<HttpHead>)> done) {
    static const ProgressCallback no_progress;
    Running running{std::make_unique<HttpClient::Exchange>(shared_, request, sink, no_progress),
                    std::move(done)};
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), running.exchange->handle.get()) !=
        CURLM_OK) {
        client_unavailable();
    }
    running_.push_back(std::move(running));
}

void HttpExchanges::run() {
    auto* multi = static_cast<CURLM*>(multi_);
    while (!running_.empty()) {
        int still_running = 0;
        if (curl_multi_perform(multi, &still_running) != CURLM_OK) client_unavailable();
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            auto found = std::ranges::find_if(running_, [&](const Running& running) {
                return running.exchange->handle.get() == message->easy_handle;
            });
            if (found == running_.end()) continue;
            const CURLcode code = message->data.result;
            Running ended = std::move(*found);
            running_.erase(found);
            curl_multi_remove_handle(multi, ended.exchange->handle.get());
            // May start further exchanges.
            ended.done(ended.exchange->finish(code));
        }
        // libcurl's own timers (time-outs, the progress call made at least once a second) say
        // how long to wait.
        if (!running_.empty() && curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
            client_unavailable();
        }
    }
}

Result<HttpHead> HttpClient::get_to_file(std::string_view url,
                                         const std::filesystem::path& destination,
                                         const ProgressCallback& progress) const {
    std::optional<HttpHead> head;
    DAREDOVE_TRY(write_file_atomically_from(destination, [&](int fd) -> Result<void> {
        const BodySink sink = [fd](std::string_view piece) -> Result<void> {
            if (const std::error_code code = write_all(fd, piece)) {
                return fail(DaredoveError::io(IoFailure::from_error_code(code)));
            }
            return {};
        };
        head = DAREDOVE_TRY(get_streamed(url, sink, progress));
        return {};
    }));
    return std::move(*head);
}

std::string launcher_user_agent(const Endpoints& endpoints) {
    return std::string("BriselDaredove/") + DAREDOVE_VERSION + " (+" + endpoints.site + ")";
}

HttpClient http_client(const Endpoints& endpoints) {
    HttpClientOptions options;
    options.user_agent = launcher_user_agent(endpoints);
    return HttpClient(std::move(options));
}

}  // namespace daredove
