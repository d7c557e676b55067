/*
 * Plays the whole sign-in chain over HTTP: the Microsoft authorize and token steps, Xbox user
 * authentication, XSTS, then the Minecraft login and profile. Each step accepts only what an
 * earlier one handed out, so a client has to carry the real values from answer to answer. Where a
 * route has a ReplySlot, a reply set there is sent before the request is checked and leaves the
 * normal state alone. Handlers run on the server's threads while the test calls the accessors, so
 * issued tokens and the profile are kept under a mutex; a separate gate can hold token requests in
 * flight.
 */
#include "fakes/fake_auth_services.hpp"

#include <algorithm>
#include <cctype>
#include <thread>

#include "crypto/base64.hpp"
#include "crypto/digest.hpp"
#include "fakes/endless_body.hpp"
#include "fakes/loopback_endpoints.hpp"
#include "lib/form.hpp"

namespace daredove::testing {

namespace {

void send_json(httplib::Response& response, int status, const nlohmann::json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

// Malformed JSON gives a discarded value instead of an exception, and is_object() is false for it.
nlohmann::json parsed_body(const httplib::Request& request) {
    return nlohmann::json::parse(request.body, nullptr, false);
}

// The media type of the request's Content-Type, without parameters.
std::string media_type(const httplib::Request& request) {
    // "application/json; charset=utf-8" becomes "application/json"; without a semicolon, find
    // returns npos and the whole value is kept.
    std::string type = request.get_header_value("Content-Type");
    type = type.substr(0, type.find(';'));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    return type;
}

// The JSON body of a request the Xbox and Minecraft services take: "application/json", an
// object; null otherwise.
nlohmann::json json_request_body(const httplib::Request& request) {
    if (media_type(request) != "application/json") return nullptr;
    nlohmann::json body = parsed_body(request);
    return body.is_object() ? body : nlohmann::json(nullptr);
}

// The form of a token request, each key once; none when it is not a form the platform reads.
std::optional<std::map<std::string, std::string>> token_form(const httplib::Request& request) {
    if (media_type(request) != "application/x-www-form-urlencoded") return std::nullopt;
    std::map<std::string, std::string> form;
    std::string_view rest = request.body;
    while (!rest.empty()) {
        const std::string_view pair = rest.substr(0, rest.find('&'));
        // The last pair has no "&" after it, hence the min. With "a=1&b=2", the first turn drops 4
        // characters and leaves "b=2"; the second would drop 4 of 3, which remove_prefix does not
        // allow.
        rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
        const auto equals = pair.find('=');
        // A piece without "=" refuses the whole form, as does the empty piece in "a=1&&b=2".
        if (equals == std::string_view::npos) return std::nullopt;
        // Keys are compared after decoding, so one key written in two encodings still counts as a
        // duplicate and refuses the form.
        if (!form.emplace(form_decode(pair.substr(0, equals)), form_decode(pair.substr(equals + 1)))
                 .second) {
            return std::nullopt;
        }
    }
    return form;
}

// Equal sizes plus every key present means no extra key either, since map keys are unique and the
// callers list each key once.
bool has_exactly(const std::map<std::string, std::string>& form,
                 std::initializer_list<const char*> keys) {
    if (form.size() != keys.size()) return false;
    return std::ranges::all_of(keys, [&](const char* key) { return form.contains(key); });
}

// The S256 challenge of PKCE. A SHA-256 digest is 32 bytes, which makes 43 base64url characters
// without padding, the length authorize_request_valid asks for.
std::string s256(const std::string& verifier) {
    return base64url_encode_unpadded(digest(DigestAlgorithm::Sha256, verifier));
}

}  // namespace

// The reply is not used up by a request: it answers each one until it is replaced or cleared.
void ReplySlot::set(FakeReply reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
}

void ReplySlot::clear() {
    std::lock_guard lock(mutex_);
    reply_.reset();
}

// Returns false when no reply is set, which tells the handler to go on with its normal checks.
bool ReplySlot::answer(httplib::Response& response) const {
    std::optional<FakeReply> reply;
    {
        std::lock_guard lock(mutex_);
        // Copied so that the callback and the delay run without the lock: on_request may itself
        // set or clear this slot, and a slow reply does not block other requests. A change made
        // meanwhile applies from the next request.
        reply = reply_;
    }
    if (!reply) return false;
    if (reply->on_request) reply->on_request();
    if (reply->delay.count() > 0) std::this_thread::sleep_for(reply->delay);
    response.status = reply->status;
    if (reply->location) response.set_header("Location", *reply->location);
    if (reply->endless) {
        send_endless_body(response);
    } else {
        response.set_content(reply->body, reply->content_type);
    }
    return true;
}

// The handlers keep a pointer to this object, so it must stay at its address for as long as the
// server can call them.
FakeMicrosoftIdentity::FakeMicrosoftIdentity(FakeServer& server) {
    server.on_get(FakeServer::exact("/consumers/oauth2/v2.0/authorize"),
                  [this](const httplib::Request& request, httplib::Response& response) {
                      const std::string redirect = request.get_param_value("redirect_uri");
                      if (!authorize_request_valid(request)) {
                          // The platform shows its own error page and sends nobody back.
                          response.status = 400;
                          response.set_content("<html>AADSTS900144</html>", "text/html");
                          return;
                      }
                      FormPairs query;
                      std::lock_guard lock(mutex_);
                      // With an error configured, the browser is still sent back to the client,
                      // but no code is recorded, so this request gives nothing to redeem.
                      if (authorize_error) {
                          query.emplace_back("error", *authorize_error);
                          if (authorize_error_description) {
                              query.emplace_back("error_description", *authorize_error_description);
                          }
                      } else {
                          query.emplace_back("code", code);
                          // The challenge and the redirect are stored under the code for
                          // grant_accepted to compare. A second authorization with the same code
                          // replaces both.
                          challenges_[code] = request.get_param_value("code_challenge");
                          redirects_[code] = redirect;
                      }
                      query.emplace_back("state", request.get_param_value("state"));
                      response.status = 302;
                      response.set_header("Location",
                                          redirect + "/?" + form_encode(query));
                  });

    server.on_post(FakeServer::exact("/consumers/oauth2/v2.0/token"),
                   [this](const httplib::Request& request, httplib::Response& response) {
                       // The gate comes before the canned reply, so it holds those answers too,
                       // and before mutex_ is taken, so the authorize route and the accessors
                       // still work while a token request waits.
                       pass_token_gate();
                       if (token_reply.answer(response)) return;
                       const auto form = token_form(request);
                       std::lock_guard lock(mutex_);
                       // Checking a grant also uses it up, so the check and the issue of new
                       // tokens happen under one lock: two requests with the same refresh token
                       // cannot both succeed.
                       const bool accepted = form && grant_accepted(*form);
                       if (!accepted) {
                           send_json(response, 400,
                                     {{"error", "invalid_grant"},
                                      {"error_description",
                                       "AADSTS70000: The provided grant is invalid.\r\nTrace ID: 1"}});
                           return;
                       }
                       // The counter makes each pair distinct and predictable: the first grant
                       // gives "ms-access-1" and "ms-refresh-1", the next one "ms-access-2" and
                       // "ms-refresh-2".
                       ++issued_;
                       const std::string access = "ms-access-" + std::to_string(issued_);
                       const std::string refresh = "ms-refresh-" + std::to_string(issued_);
                       access_tokens_.insert(access);
                       refresh_tokens_.insert(refresh);
                       // This list keeps the order of issue and still holds tokens that were
                       // redeemed or revoked; refresh_tokens_ holds only those that can still be
                       // used.
                       every_refresh_token_.push_back(refresh);
                       last_access_token_ = access;
                       send_json(response, 200,
                                 {{"token_type", "Bearer"},
                                  {"scope", "XboxLive.signin offline_access"},
                                  {"expires_in", 3600},
                                  {"access_token", access},
                                  {"refresh_token", refresh}});
                   });
}

bool FakeMicrosoftIdentity::authorize_request_valid(const httplib::Request& request) {
    // The query as the platform reads it: httplib keeps a "+" as it is, the form reads a space.
    const auto value = [&request](const char* key) {
        std::string text = request.get_param_value(key);
        std::ranges::replace(text, '+', ' ');
        return text;
    };
    const std::string redirect = value("redirect_uri");
    const std::string loopback = "http://localhost:";
    return value("client_id") == kFakeClientId && value("response_type") == "code" &&
           value("scope") == "XboxLive.signin offline_access" &&
           value("code_challenge_method") == "S256" && value("code_challenge").size() == 43 &&
           !value("state").empty() && redirect.rfind(loopback, 0) == 0 &&
           redirect.size() > loopback.size() &&
           redirect.find_first_not_of("0123456789", loopback.size()) == std::string::npos;
}

// The caller holds mutex_, since this reads and changes the stored challenges and refresh tokens.
bool FakeMicrosoftIdentity::grant_accepted(const std::map<std::string, std::string>& form) {
    // A missing key reads as an empty string, so it fails the comparisons below like a wrong
    // value.
    const auto value = [&form](const char* key) {
        auto found = form.find(key);
        return found == form.end() ? std::string() : found->second;
    };
    if (value("client_id") != kFakeClientId || value("scope") != "XboxLive.signin offline_access") {
        return false;
    }
    if (value("grant_type") == "authorization_code" &&
        has_exactly(form, {"client_id", "grant_type", "code", "redirect_uri", "code_verifier",
                           "scope"})) {
        auto challenge = challenges_.find(value("code"));
        // The verifier must hash to the challenge sent at authorization, and the redirect must be
        // the same one. The lookup in redirects_ comes last, so it is reached only for a code
        // whose redirect was stored.
        const bool accepted = challenge != challenges_.end() &&
                              s256(value("code_verifier")) == challenge->second &&
                              redirects_[value("code")] == value("redirect_uri");
        // A code works once. A failed attempt leaves it in place, so a later request with the
        // right verifier can still redeem it.
        if (accepted) challenges_.erase(challenge);
        return accepted;
    }
    if (value("grant_type") == "refresh_token" &&
        has_exactly(form, {"client_id", "grant_type", "refresh_token", "scope"})) {
        // Refresh tokens rotate: erase returns 1 the first time and 0 for a token already
        // redeemed, revoked or unknown.
        return refresh_tokens_.erase(value("refresh_token")) > 0;
    }
    return false;
}

// Call this before the request is sent; one that has already passed the gate is not held back.
void FakeMicrosoftIdentity::hold_token_answers() {
    std::lock_guard lock(gate_mutex_);
    gate_held_ = true;
}

void FakeMicrosoftIdentity::release_token_answers() {
    std::lock_guard lock(gate_mutex_);
    gate_held_ = false;
    gate_changed_.notify_all();
}

void FakeMicrosoftIdentity::wait_until_token_held() {
    std::unique_lock lock(gate_mutex_);
    // This needs the gate held. With it open, pass_token_gate raises and lowers at_gate_ without
    // letting go of the mutex, so the count is never seen above zero here and the wait goes on.
    gate_changed_.wait(lock, [&] { return at_gate_ > 0; });
}

void FakeMicrosoftIdentity::pass_token_gate() {
    std::unique_lock lock(gate_mutex_);
    ++at_gate_;
    // One condition variable serves both the test waiting for an arrival and the requests waiting
    // for release, so everyone is woken and checks their own condition.
    gate_changed_.notify_all();
    gate_changed_.wait(lock, [&] { return !gate_held_; });
    --at_gate_;
}

// Only later refreshes fail: access tokens already issued are still recognised, and the token
// stays in issued_refresh_tokens().
void FakeMicrosoftIdentity::revoke(const std::string& refresh_token) {
    std::lock_guard lock(mutex_);
    refresh_tokens_.erase(refresh_token);
}

// Lets a test start from a token that no sign-in here produced; it is not added to
// issued_refresh_tokens().
void FakeMicrosoftIdentity::accept_refresh_token(const std::string& refresh_token) {
    std::lock_guard lock(mutex_);
    refresh_tokens_.insert(refresh_token);
}

std::vector<std::string> FakeMicrosoftIdentity::issued_refresh_tokens() const {
    std::lock_guard lock(mutex_);
    return every_refresh_token_;
}

std::string FakeMicrosoftIdentity::last_access_token() const {
    std::lock_guard lock(mutex_);
    return last_access_token_;
}

bool FakeMicrosoftIdentity::issued_access_token(const std::string& token) const {
    std::lock_guard lock(mutex_);
    return access_tokens_.contains(token);
}

FakeXboxUserAuth::FakeXboxUserAuth(FakeServer& server, const FakeMicrosoftIdentity& identity) {
    server.on_post(FakeServer::exact("/user/authenticate"),
                   [this, &identity](const httplib::Request& request, httplib::Response& response) {
                       if (reply.answer(response)) return;
                       nlohmann::json body = json_request_body(request);
                       const std::string ticket =
                           body.is_object()
                               ? body.value("/Properties/RpsTicket"_json_pointer, std::string())
                               : std::string();
                       // The expected body is built around the ticket that was received, so this
                       // comparison checks everything else, extra members included. The ticket
                       // itself is checked next.
                       const nlohmann::json expected = {
                           {"Properties",
                            {{"AuthMethod", "RPS"},
                             {"RpsTicket", ticket},
                             {"SiteName", kXboxSiteName}}},
                           {"RelyingParty", kXboxRelyingParty},
                           {"TokenType", "JWT"},
                       };
                       // The order matters: substr(2) is reached only once the "d=" prefix is
                       // known to be there. "d=ms-access-1" is looked up as "ms-access-1".
                       if (body != expected || ticket.rfind("d=", 0) != 0 ||
                           !identity.issued_access_token(ticket.substr(2))) {
                           response.status = 400;
                           return;
                       }
                       send_json(response, 200,
                                 {{"IssueInstant", "2026-12-16T10:00:00Z"},
                                  {"Token", token},
                                  {"DisplayClaims", {{"xui", {{{"uhs", user_hash}}}}}}});
                   });
}

FakeXsts::FakeXsts(FakeServer& server, const FakeXboxUserAuth& user_auth) {
    server.on_post(FakeServer::exact("/xsts/authorize"),
                   [this, &user_auth](const httplib::Request& request, httplib::Response& response) {
                       if (reply.answer(response)) return;
                       // Built for each request, so it follows the user token as it stands at that
                       // moment. A body of the wrong media type or shape reads as null and never
                       // matches.
                       const nlohmann::json expected = {
                           {"Properties",
                            {{"SandboxId", "RETAIL"},
                             {"UserTokens", nlohmann::json::array({user_auth.token})}}},
                           {"RelyingParty", kMinecraftRelyingParty},
                           {"TokenType", "JWT"},
                       };
                       if (json_request_body(request) != expected) {
                           response.status = 400;
                           return;
                       }
                       // The user hash is the one from the user authentication step, which the
                       // Minecraft login then expects next to the XSTS token.
                       send_json(response, 200,
                                 {{"Token", token},
                                  {"DisplayClaims", {{"xui", {{{"uhs", user_auth.user_hash}}}}}}});
                   });
}

FakeMinecraftServices::FakeMinecraftServices(FakeServer& server, const FakeXboxUserAuth& user_auth,
                                             const FakeXsts& xsts)
    : profile_({{"id", kFakeProfileId},
                {"name", "Brisel"},
                {"skins",
                 {{{"id", "s1"},
                   {"state", "ACTIVE"},
                   {"url", "http://textures.test/texture/abc"},
                   {"variant", "CLASSIC"}}}},
                {"capes", nlohmann::json::array()}}) {
    server.on_post(
        FakeServer::exact("/authentication/login_with_xbox"),
        [this, &user_auth, &xsts](const httplib::Request& request, httplib::Response& response) {
            if (login_reply.answer(response)) return;
            const nlohmann::json body = json_request_body(request);
            // A body of the wrong shape is answered with 400, and a well-formed one with the wrong
            // identity with 401, so a test can tell the two apart.
            if (!body.is_object() || body.size() != 1 || !body.contains("identityToken")) {
                response.status = 400;
                return;
            }
            if (body["identityToken"] != "XBL3.0 x=" + user_auth.user_hash + ";" + xsts.token) {
                response.status = 401;
                return;
            }
            send_json(response, 200,
                      {{"username", "00000000-0000-0000-0000-000000000000"},
                       {"access_token", access_token},
                       {"token_type", "Bearer"},
                       {"expires_in", expires_in}});
        });
    server.on_get(FakeServer::exact("/minecraft/profile"),
                  [this](const httplib::Request& request, httplib::Response& response) {
                      if (profile_reply.answer(response)) return;
                      if (!authorized(request)) {
                          response.status = 401;
                          return;
                      }
                      // profile() takes mutex_ itself, so this handler must not hold it.
                      send_json(response, 200, profile());
                  });
    add_profile_change_routes(server);
}

void FakeMinecraftServices::add_profile_change_routes(FakeServer& server) {
    server.on_post(
        FakeServer::exact("/minecraft/profile/skins"),
        [this](const httplib::Request& request, httplib::Response& response) {
            change_profile(request, response, skin_reply, [&](nlohmann::json& profile) {
                // This runs inside change_profile with mutex_ held, which guards the list as well.
                // Uploads that got a canned reply or a 401 are not recorded.
                skin_uploads_.push_back(request);
                std::string variant = request.get_file_value("variant").content;
                // "slim" is stored as "SLIM", the letter case the profile uses. The unsigned char
                // parameter matters because toupper is undefined for negative values.
                std::ranges::transform(variant, variant.begin(), [](unsigned char c) {
                    return static_cast<char>(std::toupper(c));
                });
                // The uploaded skin replaces the whole list, so the profile then has exactly one
                // skin, the active one.
                profile["skins"] = nlohmann::json::array(
                    {{{"state", "ACTIVE"}, {"url", uploaded_skin_url}, {"variant", variant}}});
            });
        });
    // At most the cape with this id becomes active and the others are switched off; an unknown id
    // switches off every cape that has an id, and the answer is still 200. The handlers copy this
    // lambda because it is local to the function.
    const auto show_only = [](nlohmann::json& profile, const std::string& cape_id) {
        for (nlohmann::json& cape : profile["capes"]) {
            cape["state"] = cape.value("id", std::string()) == cape_id ? "ACTIVE" : "INACTIVE";
        }
    };
    server.on_put(FakeServer::exact("/minecraft/profile/capes/active"),
                  [this, show_only](const httplib::Request& request, httplib::Response& response) {
                      const std::string cape_id = parsed_body(request).value("capeId", std::string());
                      change_profile(request, response, cape_reply,
                                     [&](nlohmann::json& profile) { show_only(profile, cape_id); });
                  });
    // Removal shares cape_reply with the PUT route, so one canned reply covers both.
    server.on_delete(FakeServer::exact("/minecraft/profile/capes/active"),
                     [this, show_only](const httplib::Request& request, httplib::Response& response) {
                         change_profile(request, response, cape_reply,
                                        [&](nlohmann::json& profile) { show_only(profile, ""); });
                     });
}

// A canned reply wins over the authorization check, and neither it nor a 401 changes the profile.
void FakeMinecraftServices::change_profile(const httplib::Request& request,
                                           httplib::Response& response, const ReplySlot& reply,
                                           const std::function<void(nlohmann::json&)>& change) {
    if (reply.answer(response)) return;
    if (!authorized(request)) {
        response.status = 401;
        return;
    }
    // Held through the change and the answer, so the client gets the profile as its own change
    // left it. The callback must not call profile(), set_profile() or skin_uploads(), which take
    // the same mutex.
    std::lock_guard lock(mutex_);
    change(profile_);
    send_json(response, 200, profile_);
}

std::vector<httplib::Request> FakeMinecraftServices::skin_uploads() const {
    std::lock_guard lock(mutex_);
    return skin_uploads_;
}

nlohmann::json FakeMinecraftServices::profile() const {
    std::lock_guard lock(mutex_);
    return profile_;
}

void FakeMinecraftServices::set_profile(nlohmann::json profile) {
    std::lock_guard lock(mutex_);
    profile_ = std::move(profile);
}

bool FakeMinecraftServices::authorized(const httplib::Request& request) const {
    return request.get_header_value("Authorization") == "Bearer " + access_token;
}

FakeAuthServices::FakeAuthServices() = default;

// The body runs before any member is destroyed, so a token request still held at the gate is let
// go first; otherwise its handler would wait with nobody left to release it.
FakeAuthServices::~FakeAuthServices() { microsoft.release_token_answers(); }

// One server plays every service, which works because each route has its own path.
Endpoints FakeAuthServices::endpoints() const { return loopback_endpoints(server.base_url()); }

}  // namespace daredove::testing
