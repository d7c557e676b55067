// The network web site's launcher feed: the news, the live status of the play modes and the
// latest votes, fetched together from "{base}/api/daredove/{news,status,votes}". A part that
// cannot be fetched or read is none; the feed itself never fails and keeps nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/endpoints.hpp"
#include "net/http_client.hpp"

namespace daredove {

struct NewsItem {
    std::string title;
    std::string excerpt;
    std::optional<std::string> image;
    std::string url;
    std::string published_at;  // as the site writes it
    bool operator==(const NewsItem&) const = default;
};

struct ModeStatus {
    std::string id;  // a play mode of the catalogue
    std::optional<bool> online;
    std::optional<std::uint64_t> players;
    bool operator==(const ModeStatus&) const = default;
};

struct RecentVote {
    std::string player;
    std::string voted_at;  // as the site writes it
    bool operator==(const RecentVote&) const = default;
};

struct SiteFeed {
    std::optional<std::vector<NewsItem>> news;  // only https articles
    std::optional<std::vector<ModeStatus>> modes;
    std::optional<std::vector<RecentVote>> votes;
};

// Each request's bound, from its start until its body is read.
inline constexpr std::chrono::milliseconds site_request_limit = std::chrono::seconds(10);
// A part's body past this size is not read: the part is none.
inline constexpr std::size_t site_part_max_bytes = 1024 * 1024;
// Each list keeps at most its first so many entries (the news after the https filter).
inline constexpr std::size_t site_items_kept = 100;

// `BRISEL_SITE_URL` when set to valid UTF-8 (used exactly as set), else the network's site.
std::string site_feed_base(const Endpoints& endpoints);

// The three requests run at the same time, each bounded by `request_limit`.
SiteFeed fetch_site_feed(const Endpoints& endpoints,
                         std::chrono::milliseconds request_limit = site_request_limit);

// {"news":…,"modes":…,"votes":…}, every record with all its keys.
std::string write_site_feed(const SiteFeed& feed);

}  // namespace daredove
