// The fakes of the sign-in's services take only what the real services take: a request that
// differs in its body, its Content-Type or its relying party is refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fakes/fake_auth_services.hpp"
#include "net/http_client.hpp"

namespace daredove {
namespace {

using nlohmann::json;

// GoogleTest builds a new fixture for each test, so the tokens a test registers or spends do not
// reach another one.
class StrictFakes : public ::testing::Test {
  protected:
    // The refresh token must be registered before it is sent. The access token that comes back
    // then goes into the Xbox bodies, so it has to be there before user_auth is called.
    StrictFakes() {
        fakes.microsoft.accept_refresh_token("r-1");
        // A sign-in's Microsoft access token, as the Xbox fake knows it.
        auto tokens = post("/consumers/oauth2/v2.0/token", "application/x-www-form-urlencoded",
                           refresh_form("r-1"));
        // A refused request stops the test here: parse throws on a body that is not JSON, and at
        // throws when the member is absent.
        access_token = json::parse(tokens.body).at("access_token").get<std::string>();
    }

    // Sends one POST and hands back the reply whatever its status. A request that got no reply at
    // all is recorded as a test failure and gives a default HttpResponse, so the caller can go on.
    HttpResponse post(const std::string& path, const std::string& type, const std::string& body) {
        HttpRequest request;
        request.method = "POST";
        request.url = fakes.server.url(path);
        request.headers = {{"Content-Type", type}};
        request.body = body;
        // Without this a 400 would come back as an error, and the refused cases could not compare
        // its status.
        request.error_status_is_failure = false;
        auto response = client.send(request);
        EXPECT_TRUE(response) << response.error().message();
        return response ? *response : HttpResponse{};
    }

    // The token goes in without percent-encoding, so it must hold only characters a form value can
    // carry, as r-1 does. The plus in the scope is a form-encoded space between two scopes.
    static std::string refresh_form(const std::string& token) {
        return "client_id=" + std::string(testing::kFakeClientId) +
               "&grant_type=refresh_token&refresh_token=" + token +
               "&scope=XboxLive.signin+offline_access";
    }

    // The site and the relying party are parameters because the cases get one of them wrong at a
    // time; the rest of the body stays valid.
    json user_auth(const std::string& site, const std::string& party) const {
        return {{"Properties",
                 {{"AuthMethod", "RPS"}, {"RpsTicket", "d=" + access_token}, {"SiteName", site}}},
                {"RelyingParty", party},
                {"TokenType", "JWT"}};
    }

    // json::array keeps UserTokens a list although it holds a single token.
    json authorize(const std::string& party) const {
        return {{"Properties",
                 {{"SandboxId", "RETAIL"}, {"UserTokens", json::array({fakes.xbox.token})}}},
                {"RelyingParty", party},
                {"TokenType", "JWT"}};
    }

    // Declared before the client, so destroyed after it: the client is gone before the servers it
    // talks to.
    testing::FakeAuthServices fakes;
    HttpClient client;
    std::string access_token;
};

TEST_F(StrictFakes, TakeTheRealRequestsOnly) {
    const std::string form = "application/x-www-form-urlencoded";
    const std::string json_type = "application/json";
    // Valid except for the added member, so only that member can explain the refusal.
    json with_extra = user_auth(testing::kXboxSiteName, testing::kXboxRelyingParty);
    with_extra["Extra"] = 1;
    // Read before the table's XSTS request is sent, so it relies on the token the fake already
    // holds and not on that request's reply.
    const std::string identity =
        std::string("XBL3.0 x=") + fakes.xbox.user_hash + ";" + fakes.xsts.token;
    struct Case {
        const char* name;
        const char* path;
        std::string type;
        std::string body;
        int status;
    };
    // The refused cases carry r-2, which is registered, so an unknown token cannot be the cause of
    // their 400. The accepted case has r-3 to itself and does not depend on what the refusals did
    // to r-2.
    fakes.microsoft.accept_refresh_token("r-2");
    fakes.microsoft.accept_refresh_token("r-3");
    // For each path the refused requests come first, then a good one that gets 200. Each refused
    // request departs from the good one in a single respect besides the refresh token: "token as
    // JSON", for instance, sends a proper form under the wrong Content-Type. A new refusal should
    // keep to this, or its 400 proves nothing about the rule it names.
    const Case cases[] = {
        {"token as JSON", "/consumers/oauth2/v2.0/token", json_type, refresh_form("r-2"), 400},
        {"token without scope", "/consumers/oauth2/v2.0/token", form,
         "client_id=" + std::string(testing::kFakeClientId) +
             "&grant_type=refresh_token&refresh_token=r-2",
         400},
        {"token of another client", "/consumers/oauth2/v2.0/token", form,
         "client_id=other&grant_type=refresh_token&refresh_token=r-2&"
         "scope=XboxLive.signin+offline_access",
         400},
        {"token with a key twice", "/consumers/oauth2/v2.0/token", form,
         refresh_form("r-2") + "&scope=XboxLive.signin+offline_access", 400},
        {"token", "/consumers/oauth2/v2.0/token", form, refresh_form("r-3"), 200},
        {"xbox placeholder site", "/user/authenticate", json_type,
         user_auth("user.auth.xbox.example", testing::kXboxRelyingParty).dump(), 400},
        {"xbox placeholder party", "/user/authenticate", json_type,
         user_auth(testing::kXboxSiteName, "http://auth.xbox.example").dump(), 400},
        {"xbox extra member", "/user/authenticate", json_type, with_extra.dump(), 400},
        {"xbox as form", "/user/authenticate", form,
         user_auth(testing::kXboxSiteName, testing::kXboxRelyingParty).dump(), 400},
        {"xbox", "/user/authenticate", json_type,
         user_auth(testing::kXboxSiteName, testing::kXboxRelyingParty).dump(), 200},
        {"xsts placeholder party", "/xsts/authorize", json_type,
         authorize("rp://api.minecraftservices.example/").dump(), 400},
        {"xsts as text", "/xsts/authorize", "text/plain",
         authorize(testing::kMinecraftRelyingParty).dump(), 400},
        {"xsts", "/xsts/authorize", json_type, authorize(testing::kMinecraftRelyingParty).dump(),
         200},
        {"login extra member", "/authentication/login_with_xbox", json_type,
         json{{"identityToken", identity}, {"ensureLegacyEnabled", true}}.dump(), 400},
        {"login", "/authentication/login_with_xbox", json_type,
         json{{"identityToken", identity}}.dump(), 200},
    };
    for (const Case& c : cases) {
        // Names the case in any failure below, including one recorded inside post.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(post(c.path, c.type, c.body).status, c.status);
    }
}

}  // namespace
}  // namespace daredove
