#include "fakes/fake_auth_services.hpp"

#include <algorithm>
#include <cctype>
#include <thread>

#include "auth/form.hpp"
#include "crypto/base64.hpp"
#include "crypto/digest.hpp"
#include "fakes/loopback_endpoints.hpp"

namespace daredove::testing {

namespace {

void send_json(httplib::Response& response, int status, const nlohmann::json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

nlohmann::json parsed_body(const httplib::Request& request) {
    return nlohmann::json::parse(request.body, nullptr, false);
}

std::string s256(const std::string& verifier) {
    return base64url_encode_unpadded(digest(DigestAlgorithm::Sha256, verifier));
}

}  // namespace

void ReplySlot::set(FakeReply reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
}

void ReplySlot::clear() {
    std::lock_guard lock(mutex_);
    reply_.reset();
}

bool ReplySlot::answer(httplib::Response& response) const {
    std::optional<FakeReply> reply;
    {
        std::lock_guard lock(mutex_);
        reply = reply_;
    }
    if (!reply) return false;
    if (reply->delay.count() > 0) std::this_thread::sleep_for(reply->delay);
    response.status = reply->status;
    response.set_content(reply->body, reply->content_type);
    return true;
}

FakeMicrosoftIdentity::FakeMicrosoftIdentity(FakeServer& server) {
    server.on_get(FakeServer::exact("/consumers/oauth2/v2.0/authorize"),
                  [this](const httplib::Request& request, httplib::Response& response) {
                      const std::string redirect = request.get_param_value("redirect_uri");
                      FormPairs query;
                      std::lock_guard lock(mutex_);
                      if (authorize_error) {
                          query.emplace_back("error", *authorize_error);
                          if (authorize_error_description) {
                              query.emplace_back("error_description", *authorize_error_description);
                          }
                      } else {
                          query.emplace_back("code", code);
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
                       if (token_reply.answer(response)) return;
                       const std::string grant = request.get_param_value("grant_type");
                       std::lock_guard lock(mutex_);
                       bool accepted = false;
                       if (grant == "authorization_code") {
                           const std::string given = request.get_param_value("code");
                           auto challenge = challenges_.find(given);
                           accepted = challenge != challenges_.end() &&
                                      s256(request.get_param_value("code_verifier")) ==
                                          challenge->second &&
                                      redirects_[given] == request.get_param_value("redirect_uri");
                           if (accepted) challenges_.erase(challenge);
                       } else if (grant == "refresh_token") {
                           accepted = refresh_tokens_.erase(request.get_param_value("refresh_token")) > 0;
                       }
                       if (!accepted || request.get_param_value("client_id").empty()) {
                           send_json(response, 400,
                                     {{"error", "invalid_grant"},
                                      {"error_description",
                                       "AADSTS70000: The provided grant is invalid.\r\nTrace ID: 1"}});
                           return;
                       }
                       ++issued_;
                       const std::string access = "ms-access-" + std::to_string(issued_);
                       const std::string refresh = "ms-refresh-" + std::to_string(issued_);
                       access_tokens_.insert(access);
                       refresh_tokens_.insert(refresh);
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

void FakeMicrosoftIdentity::revoke(const std::string& refresh_token) {
    std::lock_guard lock(mutex_);
    refresh_tokens_.erase(refresh_token);
}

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
                       const nlohmann::json body = parsed_body(request);
                       if (!body.is_object()) {
                           response.status = 400;
                           return;
                       }
                       const std::string ticket =
                           body.value("/Properties/RpsTicket"_json_pointer, std::string());
                       if (ticket.rfind("d=", 0) != 0 ||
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
                       const nlohmann::json body = parsed_body(request);
                       if (!body.is_object()) {
                           response.status = 400;
                           return;
                       }
                       const nlohmann::json users =
                           body.value("/Properties/UserTokens"_json_pointer, nlohmann::json());
                       if (!users.is_array() || users.size() != 1 || users[0] != user_auth.token) {
                           response.status = 400;
                           return;
                       }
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
            const nlohmann::json body = parsed_body(request);
            if (!body.is_object() || body.value("identityToken", std::string()) !=
                "XBL3.0 x=" + user_auth.user_hash + ";" + xsts.token) {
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
                      send_json(response, 200, profile());
                  });
    add_profile_change_routes(server);
}

void FakeMinecraftServices::add_profile_change_routes(FakeServer& server) {
    server.on_post(
        FakeServer::exact("/minecraft/profile/skins"),
        [this](const httplib::Request& request, httplib::Response& response) {
            change_profile(request, response, skin_reply, [&](nlohmann::json& profile) {
                skin_uploads_.push_back(request);
                std::string variant = request.get_file_value("variant").content;
                std::ranges::transform(variant, variant.begin(), [](unsigned char c) {
                    return static_cast<char>(std::toupper(c));
                });
                profile["skins"] = nlohmann::json::array(
                    {{{"state", "ACTIVE"}, {"url", uploaded_skin_url}, {"variant", variant}}});
            });
        });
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
    server.on_delete(FakeServer::exact("/minecraft/profile/capes/active"),
                     [this, show_only](const httplib::Request& request, httplib::Response& response) {
                         change_profile(request, response, cape_reply,
                                        [&](nlohmann::json& profile) { show_only(profile, ""); });
                     });
}

void FakeMinecraftServices::change_profile(const httplib::Request& request,
                                           httplib::Response& response, const ReplySlot& reply,
                                           const std::function<void(nlohmann::json&)>& change) {
    if (reply.answer(response)) return;
    if (!authorized(request)) {
        response.status = 401;
        return;
    }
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

Endpoints FakeAuthServices::endpoints() const { return loopback_endpoints(server.base_url()); }

}  // namespace daredove::testing
