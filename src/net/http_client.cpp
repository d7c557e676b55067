/*
 * Performs HTTP exchanges over a pool of reusable libcurl handles, one at a time or as a group on
 * one thread. An `Exchange` borrows a handle, then goes through `begin_hop`, a transfer and
 * `follow` for each hop, and ends in `finish`, which builds the result and returns the handle.
 * `send_streamed` drives that cycle with a blocking call, while `HttpExchanges::run` drives many
 * through one multi handle. Failures found outside libcurl are kept in the transfer's `sink_error`
 * until `finish` returns them. The other request methods only choose where the body goes.
 */
#include "net/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <string_view>

#include "lib/fs.hpp"
#include "lib/propagate.hpp"
#include "lib/utf8.hpp"
#include "net/abandon.hpp"
#include "net/curl_handles.hpp"
#include "net/failure_text.hpp"
#include "net/hop_lookup.hpp"
#include "net/http_transfer.hpp"
#include "net/redirect_hop.hpp"

namespace daredove {

std::string HttpResponse::text() const { return utf8_lossy(body); }

// Held by pointer, so its address stays the same when the client is moved; running exchanges keep
// a reference to it. The mutex guards `idle` alone.
struct HttpClient::Shared {
    HttpClientOptions options;
    std::mutex mutex;
    std::vector<CurlHandle> idle;  // handles keep their connections open between exchanges

    // The handle last given back goes out first. A new one is created outside the lock, so other
    // threads need not wait for it.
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
    // The sink appends to this local, so what arrived before a failure is dropped with it.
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

// One exchange on a borrowed handle, performed alone by `send_streamed` or with others by
// `HttpExchanges`, one hop at a time: libcurl follows no redirect itself, so that each hop's host
// is looked up here (`hop_resolve_entry`), never by a thread of libcurl's. `finish` reads the
// outcome and gives the handle back.
struct HttpClient::Exchange {
    using Clock = std::chrono::steady_clock;

    Shared& shared;
    // The request, the sink and the progress callback are referred to, not copied: all three must
    // outlive the exchange.
    const HttpRequest& request;
    HopLookups* lookups;  // shared with the group's other exchanges, if any
    CurlHandle handle;
    char detail[CURL_ERROR_SIZE] = {};
    HttpTransfer transfer;
    HeaderListHandle headers;
    HeaderListHandle resolve;
    HttpHop first;
    HttpHop hop;
    int redirects = 0;
    std::optional<Clock::time_point> deadline;  // the whole exchange's, across its hops

    Exchange(Shared& owner, const HttpRequest& asked, const BodySink& sink,
             const ProgressCallback& progress, HopLookups* group_lookups)
        : shared(owner),
          request(asked),
          lookups(group_lookups),
          handle(owner.borrow()),
          first{asked.method, asked.url, asked.body, asked.headers},
          hop(first) {
        transfer.request = &asked;
        transfer.sink = &sink;
        transfer.progress = &progress;
        transfer.handle = handle.get();
        transfer.abandon = AbandonWhen::current();
        // A request's own timeout replaces the client's total limit. With neither, there is no
        // deadline.
        const auto total = asked.timeout ? asked.timeout : owner.options.limits.total;
        if (total) deadline = Clock::now() + *total;
    }
    // libcurl holds the addresses of `detail` and `transfer`, so an exchange must stay where it
    // was built. A group keeps its exchanges behind unique_ptr for that reason.
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // Sets the current hop up, its host looked up; false (the failure noted in the transfer)
    // when it cannot start.
    bool begin_hop();
    // After libcurl ended a hop with `code`: whether a redirect is to be followed, the next hop
    // then begun. False when the exchange is over, a failure to go on noted in the transfer.
    bool follow(CURLcode code);
    Result<HttpHead> finish(CURLcode code);

  private:
    bool keep_going() const;
    void set_up(std::chrono::milliseconds connect, std::optional<std::chrono::milliseconds> total);
};

// An exception from the caller's function counts as a wish to stop, so none passes through the
// lookup that asks.
bool HttpClient::Exchange::keep_going() const {
    if (transfer.abandon && transfer.abandon->load()) return false;
    try {
        return !request.keep_going || request.keep_going();
    } catch (...) {
        return false;
    }
}

// The connect limit covers the lookup and the connection together: with a limit of 10 s and a
// lookup of 3 s, libcurl is left 7 s to connect. The total is what remains of the exchange's
// deadline, so redirects do not renew it.
bool HttpClient::Exchange::begin_hop() {
    const auto started = Clock::now();
    std::optional<std::chrono::milliseconds> left;
    if (deadline) {
        // Rounded up, so that a remainder of 0.4 ms counts as 1 ms and not as time already spent.
        left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - started);
        if (left->count() <= 0) {
            transfer.sink_error =
                exchange_failed(handle.get(), CURLE_OPERATION_TIMEDOUT, "Operation timed out", 0);
            return false;
        }
    }
    const std::chrono::milliseconds connect = shared.options.limits.connect;
    // The lookup may use the whole connect limit, but never runs past the exchange's deadline.
    const auto lookup_deadline = std::min(started + connect, deadline.value_or(started + connect));
    auto entry = hop_resolve_entry(
        hop.url, shared.options.dns, lookup_deadline, [this] { return keep_going(); }, lookups);
    if (!entry) {
        transfer.sink_error = std::move(entry.error());
        return false;
    }
    // libcurl keeps the pointer and does not copy the list, so the list is a member that lives
    // through the hop's transfer.
    resolve.reset();
    if (*entry) {
        resolve.reset(curl_slist_append(nullptr, (*entry)->c_str()));
        if (!resolve) client_unavailable();
    }
    // The lookup took its part of the connection's time and of the whole.
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    // At least 1 ms, since libcurl reads 0 as no limit for the total and as its own default for
    // the connection.
    if (left) left = std::max(*left - spent, std::chrono::milliseconds(1));
    set_up(std::max(connect - spent, std::chrono::milliseconds(1)), left);
    return true;
}

bool HttpClient::Exchange::follow(CURLcode code) {
    if (code != CURLE_OK || transfer.sink_error || !transfer.next_url) return false;
    // Tested before the count goes up, so exactly `max_redirects` redirects are followed and the
    // next one is a failure.
    if (redirects == max_redirects) {
        transfer.sink_error = exchange_failed(handle.get(), CURLE_TOO_MANY_REDIRECTS,
                                              "Maximum (10) redirects followed", 0);
        return false;
    }
    // Read now, because `begin_hop` resets the handle for the next hop.
    long status = 0;
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
    hop = next_hop(first, hop, status, std::move(*transfer.next_url));
    // An optional that was moved from still holds a value. Left set, it would make the next hop's
    // final answer look like another redirect.
    transfer.next_url.reset();
    transfer.location_seen = false;
    ++redirects;
    return begin_hop();
}

// Each hop is configured from nothing, as the handle may carry the options of the previous hop or
// of another exchange.
void HttpClient::Exchange::set_up(std::chrono::milliseconds connect,
                                  std::optional<std::chrono::milliseconds> total) {
    CURL* curl = handle.get();
    curl_easy_reset(curl);  // keeps the connection and DNS caches

    const HttpClientOptions& options = shared.options;
    headers.reset();
    auto add_header = [this](const std::string& line) {
        curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
        if (extended == nullptr) client_unavailable();
        // Appending to a list that is not empty returns the same head, so `reset` alone would free
        // the list it is about to hold. When the append fails, the old list is still intact and
        // owned.
        headers.release();
        headers.reset(extended);
    };
    for (const auto& [name, value] : hop.headers) add_header(name + ": " + value);
    curl_easy_setopt(curl, CURLOPT_URL, hop.url.c_str());
    if (resolve) curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve.get());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    // Keeps libcurl from using signals for its time-outs, which would not suit a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Downloaded addresses must never reach file: or any other scheme, not even by redirect.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect.count()));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, options.limits.low_speed_bytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(options.limits.low_speed_time.count()));
    // 0 stands for no limit, the case of an exchange without a deadline.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(total ? total->count() : 0));
    if (options.user_agent) curl_easy_setopt(curl, CURLOPT_USERAGENT, options.user_agent->c_str());
    if (options.trusted_certificates) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, options.trusted_certificates->c_str());
    }
    // A status of 400 or more then ends the transfer with an error code, instead of passing the
    // error page to the sink.
    if (request.error_status_is_failure) curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // Bodies come in pieces of up to 256 KiB instead of curl's 16: a sixteenth of the reads
    // from the socket and of the writes into the partial file of a download.
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_transfer_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_transfer_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    // libcurl makes the progress call only once NOPROGRESS is 0. It is turned on when something
    // can ask to stop, so that a silent connection can be abandoned too.
    if (request.keep_going || transfer.abandon) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_transfer_progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }

    // A plain GET needs nothing here, being libcurl's default after the reset. POST comes from the
    // post fields alone; a PUT with a body needs its name as well, and a DELETE without one needs
    // only the name. HEAD sends no body, even if the hop has one.
    if (hop.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (hop.method != "GET" || hop.body) {
        if (hop.method != "POST") {
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
        }
        if (hop.body || hop.method == "POST") {
            // A POST without a body is sent with an empty one, of length 0.
            const std::string& body = hop.body ? *hop.body : std::string();
            // The size must be set before the copy: libcurl then copies that many bytes, where it
            // would otherwise stop at the first NUL of the body.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
            // An empty value removes the header, so libcurl does not wait for a "100 Continue"
            // before it sends the body.
            add_header("Expect:");
        }
    }
    // Set last, because the list has no head before its first line and the body's branch may have
    // added that line.
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
}

// Called once, at the end of each exchange, even one that never started. Whatever is read from the
// handle must be read before it is given back.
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
    // A failure noted in the transfer wins over libcurl's code, which may be no more than its
    // consequence: a sink that refuses a piece would otherwise show as a write error.
    std::optional<DaredoveError> failed = std::move(transfer.sink_error);
    if (!failed && code != CURLE_OK) failed = exchange_failed(curl, code, detail, head.status);
    // The buffer and the lists die with this exchange while the handle lives on in the pool, so
    // their pointers are taken out before another thread can borrow it.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_RESOLVE, nullptr);
    shared.give_back(std::move(handle));

    if (failed) return fail(std::move(*failed));
    return head;
}

Result<HttpHead> HttpClient::send_streamed(const HttpRequest& request, const BodySink& sink,
                                           const ProgressCallback& progress) const {
    Exchange exchange(*shared_, request, sink, progress, nullptr);
    // The reason is already in the transfer, so `finish` returns that failure although the code
    // passed is CURLE_OK.
    if (!exchange.begin_hop()) return exchange.finish(CURLE_OK);
    for (;;) {
        const CURLcode code = curl_easy_perform(exchange.handle.get());
        if (!exchange.follow(code)) return exchange.finish(code);
    }
}

struct HttpExchanges::Running {
    std::unique_ptr<HttpClient::Exchange> exchange;
    std::function<void(Result<HttpHead>)> done;
    bool failed_to_start = false;  // its failure is handed to `done` from within `run`
};

// The group works on the client's shared state, so the client must outlive it.
HttpExchanges::HttpExchanges(const HttpClient& client)
    : shared_(*client.shared_),
      multi_(curl_multi_init()),
      lookups_(std::make_unique<HopLookups>()) {
    if (multi_ == nullptr) client_unavailable();
}

// Exchanges still under way are dropped without a call to `done`. Each handle leaves the multi
// handle before `finish` returns it to the pool, and the multi handle is freed last.
HttpExchanges::~HttpExchanges() {
    for (auto& running : running_) {
        if (!running.failed_to_start) {
            curl_multi_remove_handle(static_cast<CURLM*>(multi_), running.exchange->handle.get());
        }
        (void)running.exchange->finish(CURLE_ABORTED_BY_CALLBACK);
    }
    running_.clear();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

// The hop's host is looked up here, on the caller's thread, but the transfer moves only within
// `run`. The request and the sink must stay alive until `done` is called.
void HttpExchanges::start(const HttpRequest& request, const BodySink& sink,
                          std::function<void(Result<HttpHead>)> done) {
    // Static because the transfer keeps a pointer to it after this method returns.
    static const ProgressCallback no_progress;
    Running running{
        std::make_unique<HttpClient::Exchange>(shared_, request, sink, no_progress, lookups_.get()),
        std::move(done)};
    running.failed_to_start = !running.exchange->begin_hop();
    if (!running.failed_to_start &&
        curl_multi_add_handle(static_cast<CURLM*>(multi_), running.exchange->handle.get()) !=
            CURLM_OK) {
        client_unavailable();
    }
    running_.push_back(std::move(running));
}

void HttpExchanges::end_those_that_failed_to_start() {
    for (;;) {
        // Searched afresh each time, since `done` may call `start` and so change `running_` under
        // an iterator. The entry is moved out and erased before the call for the same reason.
        auto found = std::ranges::find_if(running_, &Running::failed_to_start);
        if (found == running_.end()) return;
        Running ended = std::move(*found);
        running_.erase(found);
        ended.done(ended.exchange->finish(CURLE_OK));  // may start further exchanges
    }
}

// Returns once no exchange is left, those started by `done` callbacks included.
void HttpExchanges::run() {
    auto* multi = static_cast<CURLM*>(multi_);
    for (;;) {
        end_those_that_failed_to_start();
        if (running_.empty()) return;
        int still_running = 0;
        if (curl_multi_perform(multi, &still_running) != CURLM_OK) client_unavailable();
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            auto found = std::ranges::find_if(running_, [&](const Running& running) {
                return running.exchange->handle.get() == message->easy_handle;
            });
            if (found == running_.end()) continue;
            // Copied first, because the message does not survive the removal of its handle.
            const CURLcode code = message->data.result;
            // Out of the multi handle before `follow`, which resets and configures it for the next
            // hop; adding it again starts that hop.
            curl_multi_remove_handle(multi, found->exchange->handle.get());
            // A redirect's hop is looked up here, the group's other exchanges waiting meanwhile.
            if (found->exchange->follow(code)) {
                if (curl_multi_add_handle(multi, found->exchange->handle.get()) != CURLM_OK) {
                    client_unavailable();
                }
                continue;
            }
            // Also reached when a redirect could not be followed: the code is then CURLE_OK and
            // `finish` returns the failure noted in the transfer.
            Running ended = std::move(*found);
            running_.erase(found);
            ended.done(ended.exchange->finish(code));  // may start further exchanges
        }
        // A `done` above may have started an exchange that failed at once. It is ended first, not
        // left waiting for up to a second in the poll.
        if (std::ranges::any_of(running_, &Running::failed_to_start)) continue;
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
            // A failed write comes back as the sink's failure, which ends the exchange and,
            // through it, the writing of the file.
            if (const std::error_code code = write_all(fd, piece)) {
                return fail(DaredoveError::io(IoFailure::from_error_code(code)));
            }
            return {};
        };
        // Set only when the whole exchange succeeded. Any failure leaves `get_to_file` through the
        // outer DAREDOVE_TRY, so the optional holds a value at the return.
        head = DAREDOVE_TRY(get_streamed(url, sink, progress));
        return {};
    }));
    return std::move(*head);
}

std::string launcher_user_agent(const Endpoints& endpoints) {
    return std::string("BriselDaredove/") + DAREDOVE_VERSION + " (+" + endpoints.site + ")";
}

// The limits and certificates stay at the defaults of `HttpClientOptions`. The DNS settings are
// passed on because each hop's host is looked up with them.
HttpClient http_client(const Endpoints& endpoints, const DnsSettings& dns) {
    HttpClientOptions options;
    options.user_agent = launcher_user_agent(endpoints);
    options.dns = dns;
    return HttpClient(std::move(options));
}

}  // namespace daredove
