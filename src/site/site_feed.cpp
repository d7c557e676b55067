#include "site/site_feed.hpp"

#include <cstdlib>
#include <future>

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

template <class Reply>
std::optional<Reply> fetch_part(const HttpClient& client, const std::string& url) {
    HttpRequest request;
    request.url = url;
    request.max_body_bytes = site_part_max_bytes;
    request.body_too_long = "réponse trop grande";
    const Result<HttpResponse> answer = client.send(request);
    if (!answer) return std::nullopt;  // 400 to 599 fail like any failure
    std::expected<Reply, json::ReadError> reply = json::read<Reply>(answer->body);
    if (!reply) return std::nullopt;
    return std::move(*reply);
}

template <class Item>
std::vector<Item> first_kept(std::vector<Item> items) {
    if (items.size() > site_items_kept) items.resize(site_items_kept);
    return items;
}

// Articles open in the browser and pictures load in the page: only https addresses of either.
std::vector<NewsItem> secure_news(std::vector<NewsItem> items) {
    std::vector<NewsItem> kept;
    for (NewsItem& item : items) {
        if (!item.url.starts_with("https://")) continue;
        if (item.image && !item.image->starts_with("https://")) item.image.reset();
        kept.push_back(std::move(item));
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

    auto news = std::async(std::launch::async, [&] {
        return fetch_part<NewsResponse>(client, api + "news");
    });
    auto status = std::async(std::launch::async, [&] {
        return fetch_part<StatusResponse>(client, api + "status");
    });
    auto votes = std::async(std::launch::async, [&] {
        return fetch_part<VotesResponse>(client, api + "votes");
    });

    SiteFeed feed;
    if (auto reply = news.get()) feed.news = secure_news(std::move(reply->items));
    if (auto reply = status.get()) feed.modes = first_kept(std::move(reply->servers));
    if (auto reply = votes.get()) feed.votes = first_kept(std::move(reply->votes));
    return feed;
}

std::string write_site_feed(const SiteFeed& feed) { return json::write_compact(feed); }

}  // namespace daredove
