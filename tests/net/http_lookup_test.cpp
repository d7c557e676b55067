// The client's own name lookups and its own following of redirects, against loopback fakes: a
// name server (dnsmasq) that knows the test's hosts, or one that never answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "fakes/black_hole.hpp"
#include "fakes/fake_minecraft.hpp"
#include "fakes/fake_server.hpp"
#include "fakes/scoped_env.hpp"
#include "net/abandon.hpp"
#include "net/http_client.hpp"

namespace daredove {
namespace {

using namespace std::chrono_literals;
using testing::FakeServer;
using ::testing::HasSubstr;

class HttpLookupTest : public ::testing::Test {
  protected:
    HttpClient client_with(const std::string& name_server,
                           std::chrono::milliseconds connect = 30s) {
        HttpClientOptions options;
        options.dns.servers = name_server;
        options.limits.connect = connect;
        return HttpClient(options);
    }
    std::string port_of(const FakeServer& server) { return std::to_string(server.port()); }

    testing::NoProxyFromEnvironment no_proxy_;
    FakeServer first_;
    FakeServer second_;
    testing::Dnsmasq dns_{{}, {"first.test,127.0.0.1", "second.test,127.0.0.1,::1"}};
};

// Each hop's host is asked of the client's name servers (no system resolver knows these names),
// alone and in a group of exchanges.
TEST_F(HttpLookupTest, EveryHopsHostIsLookedUpThroughTheClientsNameServers) {
    second_.serve("/final", "arrived");
    first_.redirect("/start", "http://second.test:" + port_of(second_) + "/final", 302);
    const HttpClient client = client_with(dns_.server());
    const std::string start = "http://first.test:" + port_of(first_) + "/start";

    auto alone = client.get(start);
    ASSERT_TRUE(alone.has_value()) << alone.error().message();
    EXPECT_EQ(alone->body, "arrived");
    EXPECT_EQ(alone->url, "http://second.test:" + port_of(second_) + "/final");

    HttpExchanges group(client);
    std::vector<std::string> bodies(3);
    std::vector<BodySink> sinks;
    for (std::string& body : bodies) {
        sinks.push_back([&body](std::string_view piece) -> Result<void> {
            body.append(piece);
            return {};
        });
    }
    HttpRequest request;
    request.url = start;
    int succeeded = 0;
    for (const BodySink& sink : sinks) {
        group.start(request, sink, [&](Result<HttpHead> head) { succeeded += head.has_value(); });
    }
    group.run();
    EXPECT_EQ(succeeded, 3);
    for (const std::string& body : bodies) EXPECT_EQ(body, "arrived");
    EXPECT_TRUE(dns_.was_queried("first.test"));
    EXPECT_TRUE(dns_.was_queried("second.test"));

    // A hop that libcurl refuses for its scheme is never looked up.
    first_.redirect("/to-ftp", "ftp://elsewhere.test/x");
    auto refused = client.get("http://first.test:" + port_of(first_) + "/to-ftp");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), "Erreur réseau : adresse non prise en charge");
    EXPECT_FALSE(dns_.was_queried("elsewhere.test"));
}

// A name that does not exist, or a name server that never answers within the connection's
// limit, fails as a host that does not resolve always has; an address literal asks nothing.
TEST_F(HttpLookupTest, AHostThatIsNotFoundIsSaidAsBeforeWithinTheConnectionLimit) {
    testing::SilentNameServer silent;
    first_.serve("/here", "here");
    struct Case {
        std::string name_server;
        std::string url;
        std::string text;
    };
    const Case cases[] = {
        {dns_.server(), "http://missing.test/x",
         "missing.test introuvable, vérifie ta connexion Internet"},
        {silent.server(), "http://first.test/x",
         "first.test introuvable, vérifie ta connexion Internet"},
        {silent.server(), "https://second.test/x",
         "second.test introuvable, vérifie ta connexion Internet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const HttpClient client = client_with(c.name_server, 700ms);
        const auto started = std::chrono::steady_clock::now();
        ::testing::internal::CaptureStderr();
        auto response = client.get(c.url);
        const std::string logged = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(response.has_value());
        EXPECT_EQ(response.error().message(), "Erreur réseau : " + c.text);
        EXPECT_THAT(logged, HasSubstr("Could not resolve host"));
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    }
    const HttpClient client = client_with(silent.server(), 700ms);
    const auto started = std::chrono::steady_clock::now();
    auto literal = client.get(first_.url("/here"));
    ASSERT_TRUE(literal.has_value()) << literal.error().message();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);
}

// A caller that goes away ends a lookup that the name server never answers, as it ends an
// exchange.
TEST_F(HttpLookupTest, ALookupOfAnAbandonedCallerEnds) {
    testing::SilentNameServer silent;
    const HttpClient client = client_with(silent.server());
    auto gone = std::make_shared<std::atomic<bool>>(false);
    std::thread leaver([gone] {
        std::this_thread::sleep_for(200ms);
        gone->store(true);
    });
    const auto started = std::chrono::steady_clock::now();
    Result<HttpResponse> response;
    {
        const AbandonWhen abandon(gone);
        response = client.get("http://first.test/x");
    }
    leaver.join();
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().message(), "Erreur réseau : échange abandonné");
    // Looked at every quarter of a second; the name server would hold it for seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
}

// Through a proxy from the environment, the proxy's host is looked up, never the target's: a
// player whose name server knows only the proxy still gets through.
TEST_F(HttpLookupTest, ThroughAProxyOnlyTheProxysNameIsLookedUp) {
    first_.on_get(".*", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("via proxy", "text/plain");
    });
    testing::ScopedEnv use_proxy("http_proxy", "http://first.test:" + port_of(first_));
    testing::ScopedEnv no_exceptions("no_proxy", std::nullopt);
    testing::ScopedEnv no_exceptions_upper("NO_PROXY", std::nullopt);
    const HttpClient client = client_with(dns_.server());

    auto response = client.get("http://content.brisel.example/file");

    ASSERT_TRUE(response.has_value()) << response.error().message();
    EXPECT_EQ(response->body, "via proxy");
    EXPECT_TRUE(dns_.was_queried("first.test"));
    EXPECT_FALSE(dns_.was_queried("content.brisel.example"));
}

// The client follows redirects as libcurl did: the method a status turns it into, the body,
// credentials only to the first address, ten hops at most.
TEST_F(HttpLookupTest, RedirectsAreFollowedAsLibcurlFollowedThem) {
    std::vector<testing::RecordedRequest> seen;
    const auto record = [&seen](const httplib::Request& request, httplib::Response& response) {
        seen.push_back({request.method, request.path, request.body, request.headers, 200, ""});
        response.set_content("end", "text/plain");
    };
    second_.on_get("/end", record);
    second_.on_post("/end", record);
    for (int status : {301, 302, 303, 307, 308}) {
        first_.on_post("/" + std::to_string(status), [&, status](const httplib::Request&,
                                                                 httplib::Response& response) {
            response.status = status;
            response.set_header("Location", "http://localhost:" + port_of(second_) + "/end");
        });
    }
    const HttpClient client;
    struct Case {
        int status;
        std::string method;
        std::string body;
    };
    for (const Case& c : {Case{301, "GET", ""}, Case{302, "GET", ""}, Case{303, "GET", ""},
                          Case{307, "POST", "a=1"}, Case{308, "POST", "a=1"}}) {
        SCOPED_TRACE(c.status);
        seen.clear();
        HttpRequest request;
        request.method = "POST";
        request.url = first_.url("/" + std::to_string(c.status));
        request.body = "a=1";
        request.headers = {{"Authorization", "Bearer t"}, {"Cookie", "c=1"}, {"X-Other", "o"}};
        auto response = client.send(request);
        ASSERT_TRUE(response.has_value()) << response.error().message();
        EXPECT_EQ(response->body, "end");
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, c.method);
        EXPECT_EQ(seen[0].body, c.body);
        EXPECT_EQ(seen[0].header("X-Other"), "o");
        EXPECT_EQ(seen[0].header("Authorization"), "") << "another host got the credentials";
        EXPECT_EQ(seen[0].header("Cookie"), "");
    }

    // Ten redirects are followed, the eleventh is refused.
    for (const auto& [chain, redirects] : {std::pair{"/a", 10}, std::pair{"/b", 11}}) {
        for (int hop = 0; hop < redirects; ++hop) {
            first_.redirect(chain + std::to_string(hop), chain + std::to_string(hop + 1));
        }
        first_.serve(chain + std::to_string(redirects), "arrived");
    }
    auto ten = client.get(first_.url("/a0"));
    ASSERT_TRUE(ten.has_value()) << ten.error().message();
    EXPECT_EQ(ten->body, "arrived");
    ::testing::internal::CaptureStderr();
    auto eleven = client.get(first_.url("/b0"));
    const std::string logged = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(eleven.has_value());
    EXPECT_EQ(eleven.error().message(), "Erreur réseau : trop de redirections");
    EXPECT_THAT(logged, HasSubstr("redirects followed"));
    EXPECT_EQ(first_.request_count("/b11"), 0u);
}

}  // namespace
}  // namespace daredove
