/*
 * Runs the HTTP client against servers on the loopback address and checks what callers get back: a
 * response, or an error with a kind and a French text. A test sets up paths on a FakeServer, sends
 * a request through the fixture's client or one with its own options, then looks at the result and
 * often at what the server received. Limits, redirects, cancelling, streaming, files, proxies and
 * threads are covered this way. The failure texts are also checked directly, without a server.
 */
#include "net/http_client.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

#include "fakes/endless_body.hpp"
#include "fakes/fake_server.hpp"
#include "fakes/loopback_endpoints.hpp"
#include "fakes/scoped_env.hpp"
#include "fakes/self_signed.hpp"
#include "fakes/temp_dir.hpp"
#include "net/abandon.hpp"
#include "net/failure_text.hpp"

namespace daredove {
namespace {

using testing::FakeServer;
using ::testing::HasSubstr;

// No proxy from the developer's environment may divert loopback requests.
class HttpClientTest : public ::testing::Test {
  protected:
    // Declared first so that it is in place before the server and the client are built, and is
    // destroyed after them.
    testing::NoProxyFromEnvironment no_proxy_;
    FakeServer server_;
    HttpClient client_;
};

TEST_F(HttpClientTest, LauncherClientSendsItsUserAgent) {
    server_.serve("/file", "contents");
    // The User-Agent carries an address taken from the endpoints. Here that is the loopback
    // server's own, which is why the expected header below is built from base_url().
    Endpoints endpoints = testing::loopback_endpoints(server_.base_url());
    HttpClient client = http_client(endpoints);

    auto response = client.get(server_.url("/file"));

    ASSERT_TRUE(response.has_value()) << response.error().message();
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, "contents");
    // Stops the test when nothing arrived, because the next line reads element 0.
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].header("User-Agent"),
              "BriselDaredove/0.3.0 (+" + server_.base_url() + ")");
}

// A host that no resolver is ever asked about: a label longer than DNS allows (63 bytes) under
// the reserved .invalid, so the system's resolver refuses it before sending any query.
const std::string kUnknownHost = std::string(64, 'a') + ".invalid";

TEST_F(HttpClientTest, FailuresAreSaidInFrenchByKindWithCurlsWordsInTheLog) {
    std::string refused;
    {
        // The server lives just for this block. Its port was real, but nothing listens there once
        // the block ends, so connecting is refused at once.
        FakeServer gone;
        refused = gone.url("/x");
    }
    server_.respond_status("/missing", 404, "ignored");
    server_.respond_status("/down", 503, "ignored");
    server_.serve_gated("/held", "late");
    // The body has 9 bytes while 1000 are announced, so the connection ends in the middle of the
    // answer.
    server_.serve_short("/short", "only part", 1000);
    // Declared before the TLS server so that the certificate files are still there for as long as
    // it runs.
    testing::TempDir temp;
    FakeServer tls_server(testing::make_self_signed_certificate(temp.path()));
    tls_server.serve("/file", "secret");
    struct Case {
        std::string url;
        std::string text;  // after "Erreur réseau : "
        // Just a piece of the log line, because the rest of the wording comes from libcurl and the
        // TLS library.
        std::string logged;
    };
    const Case cases[] = {
        {refused, "connexion refusée par 127.0.0.1", "[réseau] 127.0.0.1 : Failed to connect"},
        {"http://" + kUnknownHost + ":8080/x", kUnknownHost + " introuvable, vérifie ta connexion Internet",
         "[réseau] " + kUnknownHost + " : Could not resolve host"},
        {server_.url("/missing"), "127.0.0.1 a répondu 404 (introuvable), réessaie plus tard",
         "[réseau] 127.0.0.1 : The requested URL returned error: 404"},
        {server_.url("/down"), "127.0.0.1 a répondu 503 (problème du serveur), réessaie plus tard",
         "[réseau] 127.0.0.1 : The requested URL returned error: 503"},
        {server_.url("/held"), "127.0.0.1 ne répond pas (délai dépassé)", "[réseau] 127.0.0.1 : Operation timed out"},
        {server_.url("/short"), "connexion coupée par 127.0.0.1", "bytes remaining"},
        {tls_server.url("/file"), "connexion sécurisée impossible avec 127.0.0.1", "certificate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        HttpRequest request;
        request.url = c.url;
        // Only the held answer needs a bound: the others fail by themselves.
        if (c.url == server_.url("/held")) request.timeout = std::chrono::milliseconds(500);
        ::testing::internal::CaptureStderr();
        auto response = client_.send(request);
        // The capture is ended before the first assertion that can leave the test. GoogleTest
        // allows one stderr capture at a time, so one left open would break the next test that
        // starts its own.
        const std::string logged = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(response.has_value());
        EXPECT_EQ(response.error().kind(), DaredoveError::Kind::Network);
        EXPECT_EQ(response.error().message(), "Erreur réseau : " + c.text);
        EXPECT_THAT(logged, HasSubstr(c.logged));
        // One newline means the failure was logged once, on a single line.
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
    }
    // The handshake failed before the request was sent, so the server has no record of it.
    EXPECT_EQ(tls_server.request_count("/file"), 0u);
}

// A status says which server answered it and what the player can do; an answer that came but is
// not what was asked for is told apart from a server that cannot be reached.
TEST(FailureText, StatusesNameTheServerAndUnexpectedAnswersPointToAPortal) {
    // The words in brackets depend on the status: 500, 502 and 503 share one explanation, 404 and
    // 429 have their own, and 403 has none. Only 429 changes the advice, to waiting a few minutes.
    // An empty host becomes "le serveur".
    const std::tuple<const char*, long, const char*> statuses[] = {
        {"api.modrinth.com", 500,
         "api.modrinth.com a répondu 500 (problème du serveur), réessaie plus tard"},
        {"api.modrinth.com", 503,
         "api.modrinth.com a répondu 503 (problème du serveur), réessaie plus tard"},
        {"api.modrinth.com", 429,
         "api.modrinth.com a répondu 429 (trop de demandes), réessaie dans quelques minutes"},
        {"api.modrinth.com", 404, "api.modrinth.com a répondu 404 (introuvable), réessaie plus tard"},
        {"api.modrinth.com", 403, "api.modrinth.com a répondu 403, réessaie plus tard"},
        {"", 502, "le serveur a répondu 502 (problème du serveur), réessaie plus tard"},
    };
    for (const auto& [host, status, text] : statuses) {
        EXPECT_EQ(status_failure_text(host, status), text);
    }
    EXPECT_EQ(unexpected_answer_text("login.live.com"),
              "réponse inattendue de login.live.com : un portail Wi-Fi demande peut-être une "
              "connexion");
    EXPECT_EQ(unexpected_answer_text(""),
              "réponse inattendue du serveur : un portail Wi-Fi demande peut-être une connexion");

    ::testing::internal::CaptureStderr();
    // The call does two things: it writes the parser's detail to the log and returns a text for
    // the player without it. Both name the host alone, not the path of the URL.
    const HttpFailure failure =
        unexpected_answer("https://api.modrinth.com/v2/search", "expected value at line 1 column 1");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[réseau] api.modrinth.com : réponse inattendue : expected value at line 1 column 1\n");
    EXPECT_EQ(failure.text, unexpected_answer_text("api.modrinth.com"));
}

TEST_F(HttpClientTest, ErrorStatusCanBeReadWhenAsked) {
    server_.respond_status("/missing", 404, "not here");
    HttpRequest request;
    request.url = server_.url("/missing");
    // By default a 404 becomes an error and its body is lost to the caller. With this off, the
    // status and the body come back as an ordinary response.
    request.error_status_is_failure = false;

    auto response = client_.send(request);

    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 404);
    EXPECT_EQ(response->body, "not here");
}

TEST_F(HttpClientTest, FollowsRedirectsAndReportsTheAnsweringAddress) {
    server_.serve("/final", "arrived");
    server_.redirect("/start", server_.url("/middle"), 301);
    // This target is relative while the one before is absolute. The address reported at the end
    // must be the full one, so the client has to resolve "/final" against the server that sent it.
    server_.redirect("/middle", "/final", 302);

    auto response = client_.get(server_.url("/start"));

    ASSERT_TRUE(response.has_value()) << response.error().message();
    EXPECT_EQ(response->body, "arrived");
    EXPECT_EQ(response->url, server_.url("/final"));
}

TEST_F(HttpClientTest, ARequestThatFollowsNoRedirectGetsTheRedirectItself) {
    server_.on_post("/final", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("moved body", "text/plain");
    });
    server_.on_post("/start", [&](const httplib::Request&, httplib::Response& response) {
        // A followed 307 repeats the method and the body, so "secret=1" would be posted again to
        // /final. The count of 0 below shows that it was not.
        response.status = 307;
        response.set_header("Location", server_.url("/final"));
    });
    HttpRequest request;
    request.method = "POST";
    request.url = server_.url("/start");
    request.body = "secret=1";
    request.error_status_is_failure = false;
    request.follow_redirects = false;

    auto response = client_.send(request);

    ASSERT_TRUE(response.has_value()) << response.error().message();
    EXPECT_EQ(response->status, 307);
    EXPECT_EQ(server_.request_count("/final"), 0u);
}

TEST_F(HttpClientTest, ABodyOverTheRequestsBoundIsANetworkFailure) {
    server_.serve("/exact", std::string(1000, 'x'));
    server_.serve("/over", std::string(1001, 'x'));
    server_.on_get("/endless", [](const httplib::Request&, httplib::Response& response) {
        testing::send_endless_body(response);
    });
    HttpRequest request;
    // The bound is inclusive: a body of 1000 bytes passes and one of 1001 fails.
    request.max_body_bytes = 1000;

    request.url = server_.url("/exact");
    auto exact = client_.send(request);
    ASSERT_TRUE(exact.has_value()) << exact.error().message();
    EXPECT_EQ(exact->body.size(), 1000u);

    for (const char* path : {"/over", "/endless"}) {
        SCOPED_TRACE(path);
        request.url = server_.url(path);
        auto response = client_.send(request);
        ASSERT_FALSE(response.has_value());
        EXPECT_EQ(response.error().kind(), DaredoveError::Kind::Network);
        EXPECT_EQ(response.error().text(), "réponse trop longue");
    }

    // The request may name the failure; the head is seen first, and nothing past the bound
    // reaches the sink: nothing at all when the length announced is over it.
    request.body_too_long = "réponse trop longue";
    // The second value is the most that may reach the sink. The 1001 bytes of /over are announced,
    // so it is refused before any of the body is passed on. The endless body is found out while it
    // arrives, so up to 1000 bytes may have been delivered by then.
    for (const auto& [path, most_received] :
         {std::pair<const char*, std::size_t>{"/over", 0}, {"/endless", 1000}}) {
        SCOPED_TRACE(path);
        request.url = server_.url(path);
        long status_seen = 0;
        // The request outlives this iteration but status_seen does not. The callback is therefore
        // replaced on each pass before sending, or it would write to a variable that is gone.
        request.on_head = [&status_seen](const HttpResponseHead& head) -> Result<void> {
            status_seen = head.status;
            return {};
        };
        std::size_t received = 0;
        auto head = client_.send_streamed(request, [&received](std::string_view piece) {
            received += piece.size();
            return Result<void>{};
        });
        ASSERT_FALSE(head.has_value());
        EXPECT_EQ(head.error(), DaredoveError::network(HttpFailure{"réponse trop longue"}));
        EXPECT_EQ(status_seen, 200);
        EXPECT_LE(received, most_received);
    }
}

TEST_F(HttpClientTest, RefusesEverySchemeButHttpAndHttpsAlsoOnRedirect) {
    testing::TempDir temp;
    // The temporary stream is closed at the end of this statement, so the file is complete and
    // readable. A failure to fetch it then comes from the scheme and not from a missing file.
    std::ofstream(temp / "secret") << "local file";
    std::string local = "file://" + (temp / "secret").string();
    server_.redirect("/to-file", local);
    server_.redirect("/to-ftp", "ftp://127.0.0.1:1/x");

    for (const std::string& url : {local, server_.url("/to-file"), server_.url("/to-ftp"),
                                   std::string("gopher://127.0.0.1:1/")}) {
        SCOPED_TRACE(url);
        auto response = client_.get(url);
        ASSERT_FALSE(response.has_value());
        EXPECT_EQ(response.error().kind(), DaredoveError::Kind::Network);
        // The exact text matters: nothing is expected to listen on port 1, so an attempt to
        // connect would fail too, but with the words for a refused connection.
        EXPECT_EQ(response.error().text(), "adresse non prise en charge");
    }
}

TEST_F(HttpClientTest, NeverFollowsARedirectFromHttpsToHttp) {
    testing::TempDir temp;
    const testing::TlsFiles tls = testing::make_self_signed_certificate(temp.path());
    FakeServer tls_server(tls);
    HttpClientOptions options;
    // The client has to accept this certificate, or the requests below would fail in the handshake
    // and say nothing about redirects.
    options.trusted_certificates = tls.certificate;
    const HttpClient client(options);

    const std::string plain = server_.url("/plain");
    // The plain address does answer, so following the redirect would succeed and the refusal must
    // come from the client itself.
    server_.serve("/plain", "in the clear");
    server_.redirect("/up", tls_server.url("/final"));
    tls_server.serve("/final", "secure");
    tls_server.redirect("/to-plain", plain);
    tls_server.redirect("/to-plain-upper", "HTTP" + plain.substr(4));
    // Goes from https to https and then to http, so that the rule is checked on a later hop as
    // well as on the first.
    tls_server.redirect("/secure-hop", "/to-plain");
    tls_server.redirect("/to-final", "/final");

    for (const char* path : {"/to-plain", "/to-plain-upper", "/secure-hop"}) {
        SCOPED_TRACE(path);
        auto response = client.get(tls_server.url(path));
        ASSERT_FALSE(response.has_value());
        EXPECT_EQ(response.error().kind(), DaredoveError::Kind::Network);
        EXPECT_EQ(response.error().text(), "redirection de https vers http refusée");
    }
    // Refusing has to happen before the request goes out, not after the answer is in.
    EXPECT_EQ(server_.request_count("/plain"), 0u);

    // Within https, and from http up to https, redirects are followed as before.
    for (const std::string& url : {tls_server.url("/to-final"), server_.url("/up")}) {
        SCOPED_TRACE(url);
        auto response = client.get(url);
        ASSERT_TRUE(response.has_value()) << response.error().message();
        EXPECT_EQ(response->body, "secure");
    }
}

TEST_F(HttpClientTest, UnparsableAddressIsANetworkFailure) {
    auto response = client_.get("not an address");
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().kind(), DaredoveError::Kind::Network);
    // Just some text is required here; its wording is left open.
    EXPECT_FALSE(response.error().text().empty());
}

TEST_F(HttpClientTest, BodyThatBreaksOffIsANetworkFailure) {
    server_.serve_short("/short", "only part", 1000);
    auto response = client_.get(server_.url("/short"));
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().kind(), DaredoveError::Kind::Network);
    EXPECT_EQ(response.error().text(), "connexion coupée par 127.0.0.1");
}

TEST_F(HttpClientTest, StalledBodyIsCutByTheLowSpeedLimit) {
    server_.serve_stalled("/stall", "", 1000);
    HttpClientOptions options;
    // One second in place of the default, so that the test ends quickly. The server announces 1000
    // bytes and sends none of them.
    options.limits.low_speed_time = std::chrono::seconds(1);
    HttpClient client(options);

    auto response = client.get(server_.url("/stall"));

    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().kind(), DaredoveError::Kind::Network);
    EXPECT_EQ(response.error().text(), "127.0.0.1 ne répond pas (délai dépassé)");
}

TEST_F(HttpClientTest, ATrickleIsAStallToo) {
    // A few bytes every tenth of a second, for as long as the client listens.
    server_.raw().Get("/trickle", [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider(
            "text/plain", [](std::size_t, httplib::DataSink& sink) {
                // Four bytes every 100 ms make about 40 bytes a second. The connection is not
                // silent, so the limit must look at the rate and not merely at whether something
                // arrived.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return sink.write("abcd", 4);
            });
    });
    HttpClientOptions options;
    options.limits.low_speed_time = std::chrono::seconds(1);
    HttpClient client(options);
    auto response = client.get(server_.url("/trickle"));
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().text(), "127.0.0.1 ne répond pas (délai dépassé)");
}

TEST_F(HttpClientTest, AnExchangeStopsWhenItShouldNotGoOn) {
    server_.serve_stalled("/stall", "", 1000);
    // Atomic because the stopper thread writes it while the exchange reads it through keep_going.
    std::atomic<bool> stop{false};
    HttpRequest request;
    request.url = server_.url("/stall");
    request.keep_going = [&] { return !stop.load(); };
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    const auto started = std::chrono::steady_clock::now();
    auto head = client_.send_streamed(request, [](std::string_view) -> Result<void> { return {}; });
    // Joined before the assertions, since a failed ASSERT returns from the test and destroying a
    // thread that was not joined ends the whole program.
    stopper.join();
    ASSERT_FALSE(head.has_value());
    EXPECT_EQ(head.error().kind(), DaredoveError::Kind::Network);
    // The server would hold the exchange until the low-speed limit, so ending well before that
    // shows that keep_going was asked during the transfer.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST_F(HttpClientTest, ExchangesOfAnAbandonedCallerEnd) {
    server_.serve_stalled("/stall", "", 1000);
    // Shared ownership lets the thread and the test both hold the flag without either having to
    // outlive the other.
    auto gone = std::make_shared<std::atomic<bool>>(false);
    std::thread leaver([gone] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        gone->store(true);
    });
    const auto started = std::chrono::steady_clock::now();
    // Declared outside the block because the answer is looked at after the abandon scope has
    // ended.
    Result<HttpResponse> response;
    {
        const AbandonWhen abandon(gone);
        // The call itself is told nothing about the flag: the exchange finds it through the
        // AbandonWhen object, which must be alive while the request runs.
        response = client_.get(server_.url("/stall"));
    }
    leaver.join();
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().kind(), DaredoveError::Kind::Network);
    // libcurl looks at least once a second; the low-speed limit would take a minute.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // Outside the scope the flag no longer counts.
    EXPECT_EQ(AbandonWhen::current(), nullptr);
    server_.serve("/ok", "fine");
    // The flag is still true at this point. The request succeeds because the scope has ended, not
    // because the flag was reset.
    EXPECT_TRUE(client_.get(server_.url("/ok")).has_value());
}

TEST_F(HttpClientTest, RefusedConnectionIsANetworkFailure) {
    std::string url;
    {
        FakeServer gone;
        url = gone.url("/x");
    }
    auto response = client_.get(url);
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().kind(), DaredoveError::Kind::Network);
    EXPECT_EQ(response.error().text(), "connexion refusée par 127.0.0.1");
}

TEST_F(HttpClientTest, UntrustedCertificateIsRefused) {
    testing::TempDir temp;
    FakeServer tls_server(testing::make_self_signed_certificate(temp.path()));
    tls_server.serve("/file", "secret");

    // The fixture's client was built without trusted certificates, so a self-signed one has no
    // authority behind it that the client knows.
    auto response = client_.get(tls_server.url("/file"));

    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().kind(), DaredoveError::Kind::Network);
    EXPECT_EQ(response.error().text(), "connexion sécurisée impossible avec 127.0.0.1");
    EXPECT_EQ(tls_server.request_count("/file"), 0u);
}

TEST_F(HttpClientTest, StreamsTheBodyWithProgress) {
    // Large enough to arrive in several pieces, so that more than one progress report can be
    // expected.
    std::string body(300000, 'x');
    server_.serve("/big", body);
    std::string received;
    // The total is optional because an answer need not announce its length. Here it does, so the
    // last report must show 300000 of 300000.
    std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> reports;

    auto head = client_.get_streamed(
        server_.url("/big"),
        [&](std::string_view piece) -> Result<void> {
            received.append(piece);
            return {};
        },
        [&](std::uint64_t done, std::optional<std::uint64_t> total) {
            reports.emplace_back(done, total);
        });

    ASSERT_TRUE(head.has_value()) << head.error().message();
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(received, body);
    ASSERT_GT(reports.size(), 1u);
    EXPECT_EQ(reports.back().first, body.size());
    EXPECT_EQ(reports.back().second, std::optional<std::uint64_t>(body.size()));
}

TEST_F(HttpClientTest, SinkFailureStopsTheExchangeAndIsReturned) {
    server_.serve("/big", std::string(300000, 'x'));
    int pieces = 0;
    auto head = client_.get_streamed(server_.url("/big"), [&](std::string_view) -> Result<void> {
        ++pieces;
        return fail(DaredoveError::io(IoFailure::custom("disque plein")));
    });
    ASSERT_FALSE(head.has_value());
    // The sink's own error comes back unchanged, with its Io kind. It is not replaced by the
    // network error that libcurl's aborted transfer would suggest.
    EXPECT_EQ(head.error(), DaredoveError::io(IoFailure::custom("disque plein")));
    // A body of this size needs many calls, so a count of 1 shows that the sink is not called
    // again after it has failed.
    EXPECT_EQ(pieces, 1);
}

TEST_F(HttpClientTest, WritesTheBodyToAFileThatReplacesTheOldOneWholeOrNotAtAll) {
    testing::TempDir temp;
    const auto out = temp / "out";
    // Opens the file anew on every call, so it sees the file now at that path even when the old
    // one was replaced rather than rewritten.
    const auto contents = [&] {
        std::stringstream text;
        text << std::ifstream(out).rdbuf();
        return text.str();
    };
    std::ofstream(out) << "earlier body";
    server_.respond_status("/missing", 404, "not found page");
    // The 404 comes with a body of its own. That page must not end up in the file, and the earlier
    // contents must stay.
    auto missing = client_.get_to_file(server_.url("/missing"), out);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(contents(), "earlier body");

    server_.serve("/file", "file body");
    auto head = client_.get_to_file(server_.url("/file"), out);
    ASSERT_TRUE(head.has_value()) << head.error().message();
    EXPECT_EQ(contents(), "file body");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
        names.push_back(entry.path().filename().string());
    }
    // After one failed and one successful download the directory holds nothing but the target, so
    // no partial or temporary file was left behind.
    EXPECT_EQ(names, std::vector<std::string>{"out"});

    // The parent directory does not exist. The server would answer this request, so the error must
    // be told as a file error and not a network one.
    auto unwritable = client_.get_to_file(server_.url("/file"), temp / "missing" / "out");
    ASSERT_FALSE(unwritable.has_value());
    EXPECT_EQ(unwritable.error().kind(), DaredoveError::Kind::Io);
}

TEST_F(HttpClientTest, SendsMethodHeadersAndBody) {
    std::string seen_body, seen_type, seen_auth;
    // The handler stores what it received before it answers, so the values can be compared once
    // send has returned successfully.
    server_.on_post("/token", [&](const httplib::Request& request, httplib::Response& response) {
        seen_body = request.body;
        seen_type = request.get_header_value("Content-Type");
        seen_auth = request.get_header_value("Authorization");
        response.set_content("{\"ok\":true}", "application/json");
    });
    HttpRequest request;
    request.method = "POST";
    request.url = server_.url("/token");
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                       {"Authorization", "Bearer abc"}};
    request.body = "a=1&b=2";

    auto response = client_.send(request);

    ASSERT_TRUE(response.has_value()) << response.error().message();
    EXPECT_EQ(response->body, "{\"ok\":true}");
    EXPECT_EQ(seen_body, "a=1&b=2");
    EXPECT_EQ(seen_type, "application/x-www-form-urlencoded");
    EXPECT_EQ(seen_auth, "Bearer abc");
}

TEST_F(HttpClientTest, ProxyComesFromTheEnvironment) {
    FakeServer proxy;
    proxy.on_get(".*", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("via proxy", "text/plain");
    });
    testing::ScopedEnv use_proxy("http_proxy", proxy.base_url());
    // An exception list in either spelling could exempt the host and send the request past the
    // proxy, so both are cleared.
    testing::ScopedEnv no_exceptions("no_proxy", std::nullopt);
    testing::ScopedEnv no_exceptions_upper("NO_PROXY", std::nullopt);
    // A client of its own, built after the variables are set. The fixture's client was built while
    // they were not.
    HttpClient client;

    auto response = client.get("http://content.brisel.example/file");

    ASSERT_TRUE(response.has_value()) << response.error().message();
    EXPECT_EQ(response->body, "via proxy");
    ASSERT_EQ(proxy.requests().size(), 1u);
    // The host name is passed on to the proxy and is not looked up here, so it does not have to
    // exist.
    EXPECT_EQ(proxy.requests()[0].header("Host"), "content.brisel.example");
}

// One client, many threads: the exchanges really run at the same time (all are held by the
// server together) and each gets its own answer.
TEST_F(HttpClientTest, OneClientServesSeveralThreadsAtOnce) {
    constexpr int count = 20;
    for (int i = 0; i < count; ++i)
        server_.serve_gated("/f" + std::to_string(i), std::string(50000, 'a' + i));
    // Sized before the threads start: each writes its own element, so the vector does not move and
    // no lock is needed.
    std::vector<std::string> bodies(count);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&, i] {
            auto response = client_.get(server_.url("/f" + std::to_string(i)));
            // On failure the error text takes the place of the body, so the comparison at the end
            // shows what went wrong.
            bodies[i] = response ? response->body : response.error().message();
        });
    }
    // Does not stop the test on failure: the gate must still be opened and the threads joined, or
    // they would be destroyed while running and end the program.
    EXPECT_TRUE(server_.wait_until_held(count, std::chrono::seconds(20)));
    server_.open_gate();
    for (auto& thread : threads) thread.join();
    // The letters run from 'a' for 0 to 't' for 19, so an answer given to the wrong thread would
    // show.
    for (int i = 0; i < count; ++i) EXPECT_EQ(bodies[i], std::string(50000, 'a' + i));
}

TEST(HttpResponseText, ReplacesInvalidUtf8) {
    // The bytes ff and fe can start no character and give one replacement each. The pair e2 82 is
    // the start of a three-byte character cut short, and gives one replacement for both bytes.
    HttpResponse response{200, "", "ok \xff\xfe \xc3\xa9 \xe2\x82"};
    EXPECT_EQ(response.text(), "ok \xef\xbf\xbd\xef\xbf\xbd \xc3\xa9 \xef\xbf\xbd");
}

}  // namespace
}  // namespace daredove
