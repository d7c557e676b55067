/*
 * Adapts the HTTP client to the downloader's fetch interface, as one request that returns when it
 * is over or as a group driven together. In both forms a FetchExchange turns the caller's sink
 * into the request's callbacks, and fetch_result turns the client's outcome into the downloader's
 * result. A group keeps the entry of each started fetch until its outcome has been passed on. The
 * client and the sinks are captured by reference, so they must outlive the transfers.
 */
#include "game/download/http_fetch.hpp"

#include <list>
#include <memory>

#include "game/download/downloader.hpp"

namespace daredove {

namespace {

// The text of the client's failure for a body past the fetch's bound, told from the others.
constexpr std::string_view body_past_bound = "corps plus long que permis";

// The exchange of one fetch: the request and the body's way to the fetch's sink.
struct FetchExchange {
    HttpRequest request;
    BodySink body;

    FetchExchange(const std::string& url, const PieceSink& sink,
                  std::optional<std::chrono::milliseconds> time_limit,
                  std::optional<std::uint64_t> max_body_bytes = std::nullopt) {
        request.url = url;
        request.timeout = time_limit;
        request.max_body_bytes = max_body_bytes;
        request.body_too_long = std::string(body_past_bound);
        // An empty piece asks the sink whether to go on, so a sink must not take one for the end
        // of the body.
        request.keep_going = [&sink] { return sink({}); };
        body = [&sink](std::string_view piece) -> Result<void> {
            if (!sink(piece)) return fail(DaredoveError::network({"transfer abandoned"}));
            return {};
        };
    }
};

FetchResult fetch_result(Result<HttpHead> head, const std::string& url) {
    if (head) return {};
    const DaredoveError& error = head.error();
    // Both kind and text must match: a body past its bound becomes Corrupted with the url, while
    // other failures, network ones included, pass through unchanged.
    if (error.kind() == DaredoveError::Kind::Network && error.text() == body_past_bound) {
        return fail(DaredoveError::corrupted(url));
    }
    return fail(std::move(head.error()));
}

// Fetches driven together through one multi handle of the client.
class HttpFetchGroup final : public FetchGroup {
  public:
    HttpFetchGroup(const HttpClient& client, std::optional<std::chrono::milliseconds> time_limit)
        : exchanges_(client), time_limit_(time_limit) {}

    void start(const std::string& url, const PieceSink& sink,
               std::function<void(FetchResult)> ended) override {
        auto& exchange = fetches_.emplace_back(url, sink, time_limit_);
        // A list keeps this iterator and the exchange's address valid while other fetches are
        // added or erased; a vector could move them.
        auto place = std::prev(fetches_.end());
        exchanges_.start(exchange.request, exchange.body,
                         [this, place, ended = std::move(ended)](Result<HttpHead> head) {
                             ended(fetch_result(std::move(head), place->request.url));
                             // Erased last, since the line above still reads the url from this
                             // entry.
                             fetches_.erase(place);
                         });
    }

    void run() override { exchanges_.run(); }

  private:
    std::list<FetchExchange> fetches_;
    // Declared after fetches_, so destroyed before it: the requests and sinks' callbacks are still
    // there while the exchanges are torn down.
    HttpExchanges exchanges_;
    std::optional<std::chrono::milliseconds> time_limit_;
};

}  // namespace

BodyFetch body_fetch(const HttpClient& client,
                     std::optional<std::chrono::milliseconds> time_limit) {
    auto one = [&client, time_limit](const std::string& url, const PieceSink& sink,
                                     std::optional<std::uint64_t> max_body_bytes) {
        const FetchExchange exchange(url, sink, time_limit, max_body_bytes);
        return fetch_result(client.send_streamed(exchange.request, exchange.body), url);
    };
    auto groups = [&client, time_limit]() -> std::unique_ptr<FetchGroup> {
        return std::make_unique<HttpFetchGroup>(client, time_limit);
    };
    return BodyFetch(std::move(one), std::move(groups));
}

Result<void> download_one(const HttpClient& client, const DownloadItem& item) {
    return download_one(body_fetch(client), item);
}

Result<void> download_all(std::vector<DownloadItem> items, const HttpClient& client,
                          const DownloadProgress& progress) {
    return download_all(std::move(items), body_fetch(client), progress);
}

}  // namespace daredove
