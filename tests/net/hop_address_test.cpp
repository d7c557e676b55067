/*
 * Checks the code that predicts what libcurl would do with an address: where it connects, whether
 * it needs a name lookup, which proxy the environment gives it and what request follows a
 * redirect. Addresses, proxies and redirects are checked as tables of input and expected result,
 * with a trace naming the failing row. HopAddress is the shared currency: it is read from a URL,
 * tested for a lookup, written into a resolve entry and returned for a proxy.
 */
#include "net/hop_address.hpp"

#include <gtest/gtest.h>

#include "fakes/scoped_env.hpp"
#include "net/redirect_hop.hpp"

namespace daredove {
namespace {

TEST(HopAddress, ReadsWhereLibcurlConnectsAndWhetherItWouldLookTheHostUp) {
    struct Case {
        std::string url;
        std::optional<HopAddress> where;
        bool lookup;
    };
    const Case cases[] = {
        {"http://site.test/x", HopAddress{"http", "site.test", 80}, true},
        {"HTTPS://Site.TEST/x", HopAddress{"https", "site.test", 443}, true},
        {"https://site.test.:8443/", HopAddress{"https", "site.test", 8443}, true},
        {"http://127.0.0.1:8080/", HopAddress{"http", "127.0.0.1", 8080}, false},
        {"http://127.1/", HopAddress{"http", "127.0.0.1", 80}, false},
        {"http://[::1]:81/", HopAddress{"http", "[::1]", 81}, false},
        {"http://localhost:5/", HopAddress{"http", "localhost", 5}, false},
        {"http://api.localhost/", HopAddress{"http", "api.localhost", 80}, false},
        {"not an address", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::optional<HopAddress> where = hop_address(c.url);
        EXPECT_EQ(where, c.where);
        // An unreadable address has no host to ask about, so the lookup column of that row is not
        // compared.
        if (where) {
            EXPECT_EQ(needs_lookup(where->host), c.lookup);
        }
    }
}

TEST(HopAddress, TheResolveEntryNamesHostPortAndEveryAddressIPv6InBrackets) {
    const HopAddress where{"https", "site.test", 443};
    // The leading plus tells libcurl to let the entry expire like one it looked up itself, instead
    // of keeping it for good.
    EXPECT_EQ(curl_resolve_entry(where, {"192.0.2.1"}), "+site.test:443:192.0.2.1");
    EXPECT_EQ(curl_resolve_entry(where, {"2001:db8::1", "192.0.2.1", "::1"}),
              "+site.test:443:[2001:db8::1],192.0.2.1,[::1]");
}

// libcurl's own rules for the proxy of the environment, variable by variable.
TEST(HopAddress, TheEnvironmentsProxyIsTheOneLibcurlTakes) {
    struct Case {
        std::string scheme;
        std::vector<std::pair<const char*, std::string>> set;
        std::optional<HopAddress> proxy;
    };
    // A proxy value without a scheme counts as http and one without a port gets 1080, so
    // "proxy.test" becomes http, proxy.test, 1080. An https proxy without a port gets 443 instead.
    const Case cases[] = {
        {"http", {}, std::nullopt},
        {"http",
         {{"http_proxy", "http://proxy.test:3128"}},
         HopAddress{"http", "proxy.test", 3128}},
        {"http", {{"http_proxy", "proxy.test"}}, HopAddress{"http", "proxy.test", 1080}},
        {"https", {{"https_proxy", "https://proxy.test"}}, HopAddress{"https", "proxy.test", 443}},
        // Only the lower-case form names the proxy of plain http.
        {"http", {{"HTTP_PROXY", "http://upper.test:1"}}, std::nullopt},
        {"https", {{"HTTPS_PROXY", "http://upper.test:2"}}, HopAddress{"http", "upper.test", 2}},
        {"https", {{"all_proxy", "socks5h://all.test:9"}}, HopAddress{"socks5h", "all.test", 9}},
        {"http", {{"ALL_PROXY", "10.0.0.1:8080"}}, HopAddress{"http", "10.0.0.1", 8080}},
        // The scheme's own variable wins; set empty, it means no proxy at all.
        {"http",
         {{"http_proxy", "http://own.test:1"}, {"all_proxy", "http://all.test:2"}},
         HopAddress{"http", "own.test", 1}},
        {"http", {{"http_proxy", ""}, {"all_proxy", "http://all.test:2"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme + (c.set.empty() ? "" : " " + c.set[0].second));
        // The guards are held here so that they live past the call to environment_proxy. As plain
        // locals of the inner loop they would be destroyed before it.
        std::vector<std::unique_ptr<testing::ScopedEnv>> environment;
        // The loop goes over the whole list of proxy variables, not just those of the case, so
        // that one set on the developer's machine cannot change the result. A variable the case
        // leaves out gets nullopt, which differs from the empty string used in the last row.
        for (const char* name : testing::proxy_variables) {
            std::optional<std::string> value;
            for (const auto& [set_name, set_value] : c.set) {
                if (std::string(set_name) == name) value = set_value;
            }
            environment.push_back(std::make_unique<testing::ScopedEnv>(name, value));
        }
        EXPECT_EQ(environment_proxy(c.scheme), c.proxy);
    }
}

TEST(RedirectHop, EachHopIsTheRequestLibcurlWouldSend) {
    const std::vector<std::pair<std::string, std::string>> headers{
        {"Authorization", "Bearer t"}, {"Cookie", "c=1"}, {"X-Other", "o"}};
    const HttpHop post{"POST", "https://a.test/start", "body", headers};
    const HttpHop put{"PUT", "https://a.test/start", "body", headers};
    const HttpHop head{"HEAD", "https://a.test/start", std::nullopt, headers};
    struct Case {
        const HttpHop& current;
        long status;
        std::string next;
        std::string method;
        std::optional<std::string> body;
        std::size_t headers_kept;
    };
    const Case cases[] = {
        {post, 301, "https://a.test/n", "GET", std::nullopt, 3},
        {post, 302, "https://a.test/n", "GET", std::nullopt, 3},
        {post, 303, "https://a.test/n", "GET", std::nullopt, 3},
        {post, 307, "https://a.test/n", "POST", "body", 3},
        {post, 308, "https://a.test/n", "POST", "body", 3},
        {put, 302, "https://a.test/n", "PUT", "body", 3},
        {put, 303, "https://a.test/n", "GET", std::nullopt, 3},
        {head, 303, "https://a.test/n", "HEAD", std::nullopt, 3},
        // Credentials only to the first request's scheme, host and port.
        {post, 307, "https://b.test/n", "POST", "body", 1},
        {post, 307, "https://a.test:444/n", "POST", "body", 1},
        {post, 307, "http://a.test:443/n", "POST", "body", 1},
        {post, 307, "https://A.TEST:443/n", "POST", "body", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current.method + " " + std::to_string(c.status) + " " + c.next);
        // The first argument is the request that began the chain, against which credentials are
        // judged. It can be post for the PUT and HEAD rows too, because the three share one
        // address and one set of headers.
        const HttpHop hop = next_hop(post, c.current, c.status, c.next);
        EXPECT_EQ(hop.url, c.next);
        EXPECT_EQ(hop.method, c.method);
        EXPECT_EQ(hop.body, c.body);
        // This must stop the test on a mismatch, since back() on an empty list is undefined.
        ASSERT_EQ(hop.headers.size(), c.headers_kept);
        EXPECT_EQ(hop.headers.back().first, "X-Other");
    }
    // Back at the first address after another host, the credentials go again, as libcurl does.
    const HttpHop away = next_hop(post, post, 307, "https://b.test/n");
    // The hop to b.test carries one header, so getting 3 back shows that they are taken from the
    // first request and not from the previous hop.
    EXPECT_EQ(next_hop(post, away, 307, "https://a.test/back").headers.size(), 3u);
}

}  // namespace
}  // namespace daredove
