/*
 * Checks fetch_site_feed and write_site_feed against a loopback server that plays the site. A feed
 * has three parts, news, modes and votes, fetched from three paths. Each part is an optional: a
 * bad reply leaves that part empty, and write_site_feed writes it as null. The fixture points
 * BRISEL_SITE_URL at its server before any fetch; tests that need another base put a further
 * ScopedEnv over it for one scope.
 */
#include "site/site_feed.hpp"

#include <gtest/gtest.h>

#include <future>

#include "fakes/fake_server.hpp"
#include "fakes/loopback_endpoints.hpp"
#include "fakes/scoped_env.hpp"

namespace daredove {
namespace {

using testing::FakeServer;
using testing::ScopedEnv;
using namespace std::chrono_literals;

constexpr auto quick = 2s;

const char* const news_body =
    R"({"items":[)"
    R"({"title":"A","excerpt":"a","image":"https://img/a.png","url":"https://site/a","publishedAt":"2026-01-01"},)"
    R"({"title":"B","excerpt":"b","url":"http://site/b","publishedAt":"x"},)"
    R"({"title":"C","excerpt":"c","image":"http://img/c.png","url":"https://","publishedAt":"y","extra":[1,{}]},)"
    R"({"title":"D","excerpt":"d","image":null,"url":"HTTPS://site/d","publishedAt":"z"},)"
    R"(["E","e",null,"https://site/e","w"]],"page":2})";
// The second server has only an id: its online and players come out as null, and the part stays
// valid.
const char* const status_body =
    R"({"servers":[{"id":"survie","online":true,"players":12},{"id":"lobby"}]})";
const char* const votes_body = R"({"votes":[{"player":"Steve","votedAt":"2026-12-16T10:00:00Z"}]})";

struct SiteFeedTest : ::testing::Test {
    FakeServer site;
    // Declared after `site` because it needs that server's address, and members are built in order
    // of declaration.
    ScopedEnv base{"BRISEL_SITE_URL", site.base_url()};

    void serve_all() {
        site.serve("/api/daredove/news", news_body, "application/json");
        site.serve("/api/daredove/status", status_body, "application/json");
        site.serve("/api/daredove/votes", votes_body, "application/json");
    }
    SiteFeed fetch(std::chrono::milliseconds limit = quick) {
        // The endpoints name a host that cannot resolve, so a fetch that succeeds must have taken
        // its base from the environment variable. The same address still appears in the
        // User-Agent, which is built from the endpoints.
        return fetch_site_feed(testing::loopback_endpoints("https://brisel.invalid"), limit);
    }
};

TEST_F(SiteFeedTest, AnswersTheThreePartsWithOnlyHttpsNews) {
    serve_all();
    const std::string answer = write_site_feed(fetch());
    EXPECT_EQ(answer,
              R"({"news":[)"
              R"({"title":"A","excerpt":"a","image":"https://img/a.png","url":"https://site/a","publishedAt":"2026-01-01"},)"
              R"({"title":"C","excerpt":"c","image":null,"url":"https://","publishedAt":"y"},)"
              R"({"title":"E","excerpt":"e","image":null,"url":"https://site/e","publishedAt":"w"}],)"
              R"("modes":[{"id":"survie","online":true,"players":12},{"id":"lobby","online":null,"players":null}],)"
              R"("votes":[{"player":"Steve","votedAt":"2026-12-16T10:00:00Z"}]})");
    for (const auto& request : site.requests()) {
        EXPECT_EQ(request.header("User-Agent"), "BriselDaredove/0.3.0 (+https://brisel.invalid)");
    }
}

TEST_F(SiteFeedTest, OneBadReplyEmptiesOnlyItsPart) {
    struct Case {
        const char* why;
        std::string news;
    };
    // One faulty item is enough to lose all the news. The wrong-length array has four values where
    // item E of news_body has five.
    const Case cases[] = {
        {"an item without excerpt", R"({"items":[{"title":"A","url":"https://a","publishedAt":"x"}]})"},
        {"a key given twice", R"({"items":[],"items":[]})"},
        {"a null title", R"({"items":[{"title":null,"excerpt":"","url":"https://a","publishedAt":"x"}]})"},
        {"text after the JSON", R"({"items":[]} x)"},
        {"an array of the wrong length", R"({"items":[["A","a","https://a","x"]]})"},
        {"no JSON", "<html>"},
    };
    for (const Case& c : cases) {
        FakeServer other;
        // Covers the fixture's base for this turn of the loop, so each case talks to a server of
        // its own.
        const ScopedEnv here("BRISEL_SITE_URL", other.base_url());
        other.serve("/api/daredove/news", c.news);
        other.serve("/api/daredove/status", status_body);
        other.serve("/api/daredove/votes", votes_body);
        const SiteFeed feed = fetch();
        EXPECT_EQ(feed.news, std::nullopt) << c.why;
        EXPECT_TRUE(feed.modes && feed.votes) << c.why;
    }

    // White space after the JSON is accepted, unlike the "x" above, and an empty list is a value,
    // not a missing part.
    site.serve("/api/daredove/news", R"({"items":[]}  )");
    site.serve("/api/daredove/status", R"({"servers":[{"id":"a","players":-1}]})");
    // The body is valid, so the status alone makes this part empty.
    site.respond_status("/api/daredove/votes", 404, votes_body);
    SiteFeed feed = fetch();
    EXPECT_EQ(feed.news, std::vector<NewsItem>{});
    EXPECT_EQ(feed.modes, std::nullopt);
    EXPECT_EQ(feed.votes, std::nullopt);

    FakeServer fractional;
    const ScopedEnv here("BRISEL_SITE_URL", fractional.base_url());
    // A player count must be a whole number, not below zero. News is not served here at all, which
    // is why all three parts end up null.
    fractional.serve("/api/daredove/status", R"({"servers":[{"id":"a","players":1.5}]})");
    fractional.serve("/api/daredove/votes", R"(["x"])");
    feed = fetch();
    EXPECT_EQ(feed.modes, std::nullopt);
    EXPECT_EQ(feed.votes, std::nullopt);
    EXPECT_EQ(write_site_feed(feed), R"({"news":null,"modes":null,"votes":null})");
}

TEST_F(SiteFeedTest, KeepsTheFirstItemsOfEachListOnly) {
    // This http item comes before all the others. If the limit were applied before the filter, it
    // would take up a place and the last title kept would be site_items_kept - 2.
    std::string news = R"({"items":[{"title":"plain","excerpt":"","url":"http://s/","publishedAt":""})";
    std::string servers = R"({"servers":[)";
    std::string votes = R"({"votes":[)";
    const std::size_t sent = site_items_kept + 50;
    for (std::size_t i = 0; i < sent; ++i) {
        const std::string n = std::to_string(i);
        news += R"(,{"title":")" + n + R"(","excerpt":"","url":"https://s/","publishedAt":""})";
        servers += (i ? "," : "") + std::string(R"({"id":")") + n + R"("})";
        votes += (i ? "," : "") + std::string(R"({"player":")") + n + R"(","votedAt":""})";
    }
    site.serve("/api/daredove/news", news + "]}");
    site.serve("/api/daredove/status", servers + "]}");
    site.serve("/api/daredove/votes", votes + "]}");

    const SiteFeed feed = fetch();

    ASSERT_TRUE(feed.news && feed.modes && feed.votes);
    ASSERT_EQ(feed.news->size(), site_items_kept);
    ASSERT_EQ(feed.modes->size(), site_items_kept);
    ASSERT_EQ(feed.votes->size(), site_items_kept);
    EXPECT_EQ(feed.news->front().title, "0");  // the filter runs first
    EXPECT_EQ(feed.news->back().title, std::to_string(site_items_kept - 1));
    EXPECT_EQ(feed.modes->back().id, std::to_string(site_items_kept - 1));
    EXPECT_EQ(feed.votes->back().player, std::to_string(site_items_kept - 1));
}

TEST_F(SiteFeedTest, APartPastItsSizeBoundIsNone) {
    const std::string votes = R"({"votes":[]})";
    // The padding brings the body to exactly site_part_max_bytes, the largest size still read. The
    // news body is 12 bytes past it. Spaces after JSON are allowed, so size alone decides here.
    const std::string whole = votes + std::string(site_part_max_bytes - votes.size(), ' ');
    site.serve("/api/daredove/news", R"({"items":[]})" + std::string(site_part_max_bytes, ' '));
    site.serve("/api/daredove/status", R"({"servers":[]})" + std::string(8 << 20, ' '));
    site.serve("/api/daredove/votes", whole);

    const SiteFeed feed = fetch();

    EXPECT_EQ(feed.news, std::nullopt);
    EXPECT_EQ(feed.modes, std::nullopt);
    EXPECT_EQ(feed.votes, std::vector<RecentVote>{});  // exactly at the bound: read
}

TEST_F(SiteFeedTest, RunsTheRequestsTogetherAndBoundsEachOne) {
    site.serve_gated("/api/daredove/news", news_body);
    site.serve_gated("/api/daredove/status", status_body);
    site.serve_stalled("/api/daredove/votes", R"({"votes":[)", 100);
    // Fetched on another thread, because this one has to open the gate while the fetch waits for
    // its answers.
    auto feed = std::async(std::launch::async, [&] { return fetch(1500ms); });
    ASSERT_TRUE(site.wait_until_held(2, 5s));  // both held while the third stalls
    site.open_gate();
    // Timed from the opening of the gate: what remains is at most the 1500 ms limit on the stalled
    // request, so 3 s leaves room for a slow machine.
    const auto started = std::chrono::steady_clock::now();
    const SiteFeed answer = feed.get();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);  // not the server's own end
    EXPECT_TRUE(answer.news && answer.modes);
    EXPECT_EQ(answer.votes, std::nullopt);
}

TEST_F(SiteFeedTest, TakesTheBaseAsItIs) {
    serve_all();
    {
        // The path is appended without tidying the base, so a final slash gives
        // "//api/daredove/...".
        const ScopedEnv slash("BRISEL_SITE_URL", site.base_url() + "/");
        (void)fetch();
        const auto requests = site.requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().path.substr(0, 6), "//api/");
    }
    // A base that is no http address raises no error of its own: each part is simply null.
    for (const char* bad : {"pas une adresse", "", "file:///etc", "ftp://127.0.0.1"}) {
        const ScopedEnv here("BRISEL_SITE_URL", bad);
        EXPECT_EQ(write_site_feed(fetch()), R"({"news":null,"modes":null,"votes":null})") << bad;
    }
    const Endpoints endpoints = testing::loopback_endpoints(site.base_url());
    // The fixture's variable holds this same address, so it must be unset to show that the
    // endpoints' base is the fallback.
    const ScopedEnv unset("BRISEL_SITE_URL", std::nullopt);
    EXPECT_EQ(site_feed_base(endpoints), site.base_url());
    // The byte 0xFF cannot occur in UTF-8; such a value counts as if the variable were not set.
    const ScopedEnv not_utf8("BRISEL_SITE_URL", "http://\xFF");
    EXPECT_EQ(site_feed_base(endpoints), site.base_url());
}

}  // namespace
}  // namespace daredove
