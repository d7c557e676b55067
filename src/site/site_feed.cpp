/*
 * Fetches three JSON replies side by side on the calling thread and folds them into one
 * `SiteFeed`, which can be written out again as compact JSON. Each reply belongs to a `FeedPart`,
 * which holds its request, the body as it arrives and whether the exchange succeeded; the
 * exchanges work through pointers into it. The parts are read once the exchanges have run, one
 * independently of the other, and their lists are filtered or cut on the way into the feed.
 */
#include "site/site_feed.hpp"

#include <cstdlib>

#include "json/record.hpp"
#include "lib/utf8.hpp"

namespace daredove {

constexpr auto json_record(json::Of<NewsItem>) {
    using N = NewsItem;
    return json::record("NewsItem", json::required("title", &N::title),
                        json::required("excerpt", &N::excerpt), json::optional("image", &N::image),
                        json::required("url", &N::url),
                        json::required("publishedAt", &N::published_at));
}

constexpr auto json_record(json::Of<ModeStatus>) {
    using M = ModeStatus;
    return json::record("ModeStatus", json::required("id", &M::id),
                        json::optional("online", &M::online),
                        json::optional("players", &M::players));
}

constexpr auto json_record(json::Of<RecentVote>) {
    return json::record("RecentVote", json::required("player", &RecentVote::player),
                        json::required("votedAt", &RecentVote::voted_at));
}

constexpr auto json_record(json::Of<SiteFeed>) {
    return json::record("SiteFeed", json::optional("news", &SiteFeed::news),
                        json::optional("modes", &SiteFeed::modes),
                        json::optional("votes", &SiteFeed::votes));
}

namespace {

// Each reply wraps its list in an object under its own key, so "servers" on the wire becomes
// `modes` in the feed.
struct NewsResponse {
    std::vector<NewsItem> items;
};
struct StatusResponse {
    std::vector<ModeStatus> servers;
};
struct VotesResponse {
    std::vector<RecentVote> votes;
};

constexpr auto json_record(json::Of<NewsResponse>) {
    return json::record("NewsResponse", json::required("items", &NewsResponse::items));
}
constexpr auto json_record(json::Of<StatusResponse>) {
    return json::record("StatusResponse", json::required("servers", &StatusResponse::servers));
}
constexpr auto json_record(json::Of<VotesResponse>) {
    return json::record("VotesResponse", json::required("votes", &VotesResponse::votes));
}

// One part of the feed, fetched with the others on the calling thread.
struct FeedPart {
    HttpRequest request;
    std::string body;
    // Captures `this`, so the part must stay at one address from `start` until the exchanges are
    // gone.
    BodySink sink = [this](std::string_view piece) -> Result<void> {
        body.append(piece);
        return {};
    };
    bool answered = false;  // 400 to 599 fail like any failure

    explicit FeedPart(std::string url) {
        request.url = std::move(url);
        request.max_body_bytes = site_part_max_bytes;
        // This text is not shown from here: `start` keeps only whether a head came back, and drops
        // the error.
        request.body_too_long = "réponse trop grande";
    }
    // A copy's sink would still append to the first part's body. Declaring these also leaves the
    // type without a move.
    FeedPart(const FeedPart&) = delete;
    FeedPart& operator=(const FeedPart&) = delete;

    void start(HttpExchanges& exchanges) {
        exchanges.start(request, sink,
                        [this](Result<HttpHead> head) { answered = head.has_value(); });
    }

    template <class Reply>
    std::optional<Reply> read() {
        // A failed exchange may have left a piece of a body behind; it must not be parsed as a
        // reply.
        if (!answered) return std::nullopt;
        std::expected<Reply, json::ReadError> reply = json::read<Reply>(body);
        if (!reply) return std::nullopt;
        return std::move(*reply);
    }
};

template <class Item>
std::vector<Item> first_kept(std::vector<Item> items) {
    // Only ever shrinks: 120 entries become the first 100, while 40 stay as they are.
    if (items.size() > site_items_kept) items.resize(site_items_kept);
    return items;
}

// Articles open in the browser and pictures load in the page: only https addresses of either.
std::vector<NewsItem> secure_news(std::vector<NewsItem> items) {
    std::vector<NewsItem> kept;
    for (NewsItem& item : items) {
        // An article without an https address is dropped whole, but one with only its picture
        // elsewhere stays and loses the picture.
        if (!item.url.starts_with("https://")) continue;
        if (item.image && !item.image->starts_with("https://")) item.image.reset();
        kept.push_back(std::move(item));
        // Counted after the filter: of 150 articles whose first 60 are refused, the other 90 are
        // all kept, where cutting to 100 first would leave 40.
        if (kept.size() == site_items_kept) break;
    }
    return kept;
}

}  // namespace

std::string site_feed_base(const Endpoints& endpoints) {
    const char* value = std::getenv("BRISEL_SITE_URL");
    if (value != nullptr && is_valid_utf8(value)) return value;
    return endpoints.site;
}

SiteFeed fetch_site_feed(const Endpoints& endpoints, std::chrono::milliseconds request_limit) {
    HttpClientOptions options;
    options.user_agent = launcher_user_agent(endpoints);
    options.limits.total = request_limit;
    const HttpClient client(std::move(options));
    const std::string api = site_feed_base(endpoints) + "/api/daredove/";

    // The three parts at once, driven by this thread: no thread of their own.
    FeedPart news(api + "news");
    FeedPart status(api + "status");
    FeedPart votes(api + "votes");
    {
        // Declared after the client and the parts and closed before the parts are read, so that
        // nothing still points into them by then.
        HttpExchanges exchanges(client);
        for (FeedPart* part : {&news, &status, &votes}) part->start(exchanges);
        exchanges.run();
    }

    SiteFeed feed;
    // A reply with an empty list sets an empty vector, which stays distinct from the none of a
    // part that failed.
    if (auto reply = news.read<NewsResponse>()) feed.news = secure_news(std::move(reply->items));
    if (auto reply = status.read<StatusResponse>()) {
        feed.modes = first_kept(std::move(reply->servers));
    }
    if (auto reply = votes.read<VotesResponse>()) feed.votes = first_kept(std::move(reply->votes));
    return feed;
}

std::string write_site_feed(const SiteFeed& feed) { return json::write_compact(feed); }

}  // namespace daredove
