// The launcher's HTTP client, on libcurl. Only http and https are spoken, redirects included,
// and a redirect never leads from https to http; certificates are always checked; the proxy
// comes from the environment (http_proxy, https_proxy, no_proxy). Each hop's host name is
// looked up on the exchange's own thread (net/hop_lookup.hpp), so libcurl starts no lookup
// thread. A status from 400 to 599 is a failure unless the request asks to read it. Failures are `Network` errors carrying a short
// French description of their kind (net/failure_text.hpp); libcurl's own goes to standard error.
//
// One client may be used from several threads at once: each exchange borrows a connection
// handle of its own from the client's pool, and connections are reused across exchanges.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/error.hpp"
#include "net/dns_settings.hpp"
#include "net/endpoints.hpp"

namespace daredove {

// Bounds on a stalled exchange; a breach is a `Network` failure like any other.
struct HttpLimits {
    std::chrono::milliseconds connect{std::chrono::seconds(30)};
    // Aborted when fewer than `low_speed_bytes` bytes per second arrive for `low_speed_time`:
    // a trickle of a few bytes a second is a stall too.
    long low_speed_bytes = 1024;
    std::chrono::seconds low_speed_time{60};
    // The whole exchange, from its start until the body is read; none: unbounded.
    std::optional<std::chrono::milliseconds> total;
};

struct HttpClientOptions {
    std::optional<std::string> user_agent;  // none: no User-Agent header
    HttpLimits limits;
    // Certificates (PEM) trusted in place of the system's; tests' own servers only.
    std::optional<std::filesystem::path> trusted_certificates;
    // Where host names are looked up; tests point it at a loopback fake.
    DnsSettings dns;
};

// The final answer's status and headers (after redirects), seen before its body.
struct HttpResponseHead {
    long status = 0;
    // The named header's value, none when the answer has no such header.
    std::function<std::optional<std::string>(const std::string& name)> header;
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;  // sent as given, with the headers' Content-Type
    // When false, answers with a status from 400 to 599 are returned like any other.
    bool error_status_is_failure = true;
    // The whole exchange (connection, redirects, body) must end within this time; none: the
    // client's own `limits.total`.
    std::optional<std::chrono::milliseconds> timeout;
    // Asked during the exchange, at least once a second even while nothing arrives; false
    // abandons it (a `Network` failure).
    std::function<bool()> keep_going;
    // Asked before each redirect is followed, with the absolute address it leads to; false
    // refuses it (a `Network` failure) before anything is sent there. Lets a request whose
    // first address is checked hold every hop to the same check.
    std::function<bool(std::string_view next)> may_redirect_to;
    // Called once with the final answer's head, before the first piece of its body reaches
    // the sink (or when the exchange ends, for an answer without a body); an error stops the
    // exchange and is returned as is.
    std::function<Result<void>(const HttpResponseHead& head)> on_head;
    // When false, a redirect is not followed: its answer (3xx) is the answer.
    bool follow_redirects = true;
    // A body longer than this many bytes stops the exchange, before any of it past the bound
    // reaches the sink; one announced longer stops it before its first byte, once `on_head` has
    // seen the head. A `Network` failure with `body_too_long` as its text (none: "réponse trop
    // longue"), so the caller can tell it from the others. None: unbounded.
    std::optional<std::uint64_t> max_body_bytes;
    std::optional<std::string> body_too_long;
};

// What arrived before the body: the status and the address that answered after redirects.
struct HttpHead {
    long status = 0;
    std::string url;
};

struct HttpResponse {
    long status = 0;
    std::string url;
    std::string body;

    // The body as UTF-8 text, each invalid byte sequence replaced by U+FFFD.
    std::string text() const;
};

// Receives the body piece by piece; an error stops the exchange and is returned as is.
using BodySink = std::function<Result<void>(std::string_view piece)>;
// Bytes received so far, and the announced length when the server gave one.
using ProgressCallback =
    std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

class HttpClient {
  public:
    explicit HttpClient(HttpClientOptions options = {});
    ~HttpClient();
    HttpClient(HttpClient&&) noexcept;
    HttpClient& operator=(HttpClient&&) noexcept;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const HttpClientOptions& options() const;

    // The body is held in memory: give the request a `max_body_bytes` unless the server is
    // trusted to answer little.
    Result<HttpResponse> get(std::string_view url) const;
    Result<HttpResponse> send(const HttpRequest& request,
                              const ProgressCallback& progress = {}) const;

    // The body goes to `sink` as it arrives, never held whole.
    Result<HttpHead> get_streamed(std::string_view url, const BodySink& sink,
                                  const ProgressCallback& progress = {}) const;
    Result<HttpHead> send_streamed(const HttpRequest& request, const BodySink& sink,
                                   const ProgressCallback& progress = {}) const;

    // Streams the body into a fresh file that then replaces `destination` whole; on any failure
    // (`Io` when it cannot be written) `destination` is left as it was.
    Result<HttpHead> get_to_file(std::string_view url, const std::filesystem::path& destination,
                                 const ProgressCallback& progress = {}) const;

  private:
    friend class HttpExchanges;
    struct Shared;
    struct Exchange;
    std::unique_ptr<Shared> shared_;
};

// Streamed exchanges driven together from the calling thread through one libcurl multi handle,
// as curl's own --parallel does: a thread serves several transfers instead of waiting on one.
// The client must outlive it.
struct HopLookups;

class HttpExchanges {
  public:
    explicit HttpExchanges(const HttpClient& client);
    ~HttpExchanges();
    HttpExchanges(const HttpExchanges&) = delete;
    HttpExchanges& operator=(const HttpExchanges&) = delete;

    // Starts an exchange as `send_streamed` would make it; its sink and `done` are called from
    // within `run`. The request and the sink must live until `done` has been called.
    void start(const HttpRequest& request, const BodySink& sink,
               std::function<void(Result<HttpHead>)> done);
    // Drives the exchanges until none is left, those that a `done` started included.
    void run();

  private:
    struct Running;
    void end_those_that_failed_to_start();

    HttpClient::Shared& shared_;
    void* multi_;  // CURLM, kept out of this header
    std::unique_ptr<HopLookups> lookups_;  // each host looked up once for the group
    std::vector<Running> running_;
};

// "BriselDaredove/0.3.0 (+<site>)".
std::string launcher_user_agent(const Endpoints& endpoints);

// The launcher's client: its User-Agent, the default limits, host names looked up as `dns` says.
HttpClient http_client(const Endpoints& endpoints, const DnsSettings& dns = {});

}  // namespace daredove
