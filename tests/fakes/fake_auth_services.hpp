// Loopback fakes of the services of a Microsoft sign-in, each registering its routes on a
// FakeServer: the Microsoft identity platform (authorize, token), Xbox Live user
// authentication, XSTS and the Minecraft services (login, profile). Each takes only what the
// real service takes: the exact form or JSON body with its Content-Type, the launcher's client
// id and scope, Xbox Live's own site name and relying parties, the PKCE verifier, the issued
// tokens, the bearer token; anything else is refused as the real service refuses it. They
// answer a consistent chain; every answer can be replaced to play a fault.
// `FakeAuthServices` puts all four on one server.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fakes/fake_server.hpp"
#include "net/endpoints.hpp"

namespace daredove::testing {

// An answer that replaces a fake's own: its status and body, sent after `delay`; with
// `location`, that header too (a redirect); `endless`: a body that never ends. `on_request`
// runs when the request arrives (a test plays the launcher killed there).
struct FakeReply {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::chrono::milliseconds delay{0};
    std::optional<std::string> location{};
    bool endless = false;
    std::function<void()> on_request{};
};

// Holds a fake's replaceable answer, for its handler and the test at once.
class ReplySlot {
  public:
    void set(FakeReply reply);
    void clear();
    // Answers with the replacement when there is one (true).
    bool answer(httplib::Response& response) const;

  private:
    mutable std::mutex mutex_;
    std::optional<FakeReply> reply_;
};

// The public constants the real Xbox Live services take, and the client id the fakes know.
inline constexpr const char* kXboxSiteName = "user.auth.xboxlive.com";
inline constexpr const char* kXboxRelyingParty = "http://auth.xboxlive.com";
inline constexpr const char* kMinecraftRelyingParty = "rp://api.minecraftservices.com/";
inline constexpr const char* kFakeClientId = "11111111-2222-3333-4444-555555555555";

class FakeMicrosoftIdentity {
  public:
    explicit FakeMicrosoftIdentity(FakeServer& server);

    // The authorize page redirects to the redirect address with this code and the state; with
    // `authorize_error` set, with error (and `authorize_error_description`) and the state.
    std::string code = "M.code-1";
    std::optional<std::string> authorize_error;
    std::optional<std::string> authorize_error_description;
    ReplySlot token_reply;

    // Refresh tokens that no longer work (revoked): the token endpoint answers invalid_grant.
    void revoke(const std::string& refresh_token);
    // Issues a refresh token that the token endpoint accepts, as a sign-in would have.
    void accept_refresh_token(const std::string& refresh_token);
    // While held, token requests wait before they are answered; `wait_until_token_held` waits
    // until one does.
    void hold_token_answers();
    void release_token_answers();
    void wait_until_token_held();
    // The Microsoft access token issued by the last token answer.
    std::string last_access_token() const;
    // Every refresh token the token endpoint ever issued (by a sign-in or a refresh).
    std::vector<std::string> issued_refresh_tokens() const;

  private:
    void pass_token_gate();

    std::mutex gate_mutex_;
    std::condition_variable gate_changed_;
    bool gate_held_ = false;
    std::size_t at_gate_ = 0;

    mutable std::mutex mutex_;
    std::map<std::string, std::string> challenges_;  // code -> challenge
    std::map<std::string, std::string> redirects_;   // code -> redirect address
    std::set<std::string> refresh_tokens_;
    std::vector<std::string> every_refresh_token_;
    std::set<std::string> access_tokens_;
    std::string last_access_token_;
    int issued_ = 0;

    friend class FakeXboxUserAuth;
    bool issued_access_token(const std::string& token) const;
    static bool authorize_request_valid(const httplib::Request& request);
    // Whether the token form is a grant the platform takes (called under the lock).
    bool grant_accepted(const std::map<std::string, std::string>& form);
};

class FakeXboxUserAuth {
  public:
    FakeXboxUserAuth(FakeServer& server, const FakeMicrosoftIdentity& identity);
    std::string user_hash = "uhs-1234";
    std::string token = "xbl-token";
    ReplySlot reply;
};

class FakeXsts {
  public:
    FakeXsts(FakeServer& server, const FakeXboxUserAuth& user_auth);
    std::string token = "xsts-token";
    ReplySlot reply;
};

class FakeMinecraftServices {
  public:
    FakeMinecraftServices(FakeServer& server, const FakeXboxUserAuth& user_auth,
                          const FakeXsts& xsts);

    std::string access_token = "mc-access-token";
    std::uint64_t expires_in = 86400;
    ReplySlot login_reply;
    ReplySlot profile_reply;
    // The profile changes. An upload (multipart "file" and "variant") makes
    // `uploaded_skin_url` the active skin; a cape request shows one of the profile's capes or
    // hides them all. Each answers the profile as it now is.
    ReplySlot skin_reply;
    ReplySlot cape_reply;
    std::string uploaded_skin_url = "http://textures.test/new";
    std::vector<httplib::Request> skin_uploads() const;

    // The profile document; its `id` is 32 hexadecimal digits.
    nlohmann::json profile() const;
    void set_profile(nlohmann::json profile);
    // True when the request carries "Authorization: Bearer <access_token>".
    bool authorized(const httplib::Request& request) const;

  private:
    void add_profile_change_routes(FakeServer& server);
    // Answers the profile after `change` edited it, for an authorized request.
    void change_profile(const httplib::Request& request, httplib::Response& response,
                        const ReplySlot& reply, const std::function<void(nlohmann::json&)>& change);

    mutable std::mutex mutex_;
    nlohmann::json profile_;
    std::vector<httplib::Request> skin_uploads_;
};

// The four fakes on one loopback server.
class FakeAuthServices {
  public:
    FakeAuthServices();
    // Lets a held token request go, so that the server can stop.
    ~FakeAuthServices();

    // Loopback endpoints with every auth service on this server.
    Endpoints endpoints() const;

    FakeServer server;
    FakeMicrosoftIdentity microsoft{server};
    FakeXboxUserAuth xbox{server, microsoft};
    FakeXsts xsts{server, xbox};
    FakeMinecraftServices minecraft{server, xbox, xsts};
};

// The profile id the Minecraft services fake answers by default, and its hyphenated form.
inline constexpr const char* kFakeProfileId = "0123456789abcdef0123456789abcdef";
inline constexpr const char* kFakeProfileUuid = "01234567-89ab-cdef-0123-456789abcdef";

}  // namespace daredove::testing
