// From Microsoft tokens to a Minecraft session: the token endpoint (code or refresh grant), then
// Xbox Live user authentication, XSTS, the Minecraft login and the profile. Once all four
// answers are accepted, the refresh token (unless its caller has kept it already) and then the
// session are written to the vault. A refresh keeps the new refresh token as soon as the token
// endpoint answers: the endpoint may have made the old one useless.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "auth/auth_error.hpp"
#include "auth/auth_services.hpp"
#include "auth/session.hpp"
#include "json/record.hpp"
#include "lib/form.hpp"
#include "net/http_client.hpp"

namespace daredove {

inline constexpr std::string_view kMicrosoftScope = "XboxLive.signin offline_access";

// No answer of the sign-in's services comes near this size; a longer one is refused.
inline constexpr std::uint64_t kAuthAnswerLimit = 1024 * 1024;

struct MicrosoftTokens {
    std::string access_token;
    std::string refresh_token;
};

constexpr auto json_record(json::Of<MicrosoftTokens>) {
    return json::record("MicrosoftTokens",
                        json::required("access_token", &MicrosoftTokens::access_token),
                        json::required("refresh_token", &MicrosoftTokens::refresh_token));
}

// POSTs the form to "<microsoft_login>/consumers/oauth2/v2.0/token". `account` names the
// account a refresh grant renews, for the sentence that asks to sign in to it again.
AuthResult<MicrosoftTokens> exchange_microsoft_token(const AuthServices& services,
                                                     const FormPairs& pairs,
                                                     std::string_view account = {});

// The four requests on one client, then the vault; the new session. `refresh_kept_for` names
// the account whose entry already holds `tokens.refresh_token`; for that account only the
// session is written.
AuthResult<Session> complete_minecraft_login(const AuthServices& services,
                                             const MicrosoftTokens& tokens,
                                             std::optional<std::string_view> refresh_kept_for = {});

// 429: RateLimited; 2xx: the body as JSON (Network when it is not); else HttpStatus {step}.
AuthResult<nlohmann::json> check_auth_response(const HttpResponse& response,
                                               std::string_view step);

// The refusal's text when the service said nothing readable.
inline constexpr std::string_view kUnreadableAnswer = "réponse illisible";

// A service's text shown to the player or logged keeps to this many bytes.
inline constexpr std::size_t kServiceTextBytes = 300;

// The text before the first line feed, without a carriage return that ends it, cut to
// `kServiceTextBytes` on a character boundary (and "…" then): a refusal's text keeps to one
// short line of the message and of the "[auth]" log.
std::string first_line(std::string text);

// The refusal of a refresh token the token endpoint no longer takes ("invalid_grant"), naming
// the account when it is known.
std::string spent_refresh_token_text(std::string_view account);

// The sentence of an XSTS refusal for its XErr code.
std::string xsts_error_text(std::uint64_t xerr, std::string_view xbox_web_site);

// The request with "Authorization: Bearer <token>"; Network when the token holds a byte that
// cannot stand in a header (it could otherwise add headers of its own).
AuthResult<HttpRequest> with_bearer_token(HttpRequest request, std::string_view token);
// The value's compact JSON as the body; Content-Type "application/json" unless one is set.
HttpRequest with_json_body(HttpRequest request, const nlohmann::json& value);
nlohmann::json json_string_value(std::string_view text);

// A request to one of the sign-in's services: its status read as data, its answer bounded by
// `kAuthAnswerLimit`. The POSTs follow no redirect: they carry codes, tokens and verifiers that
// go to the service they were meant for or nowhere.
HttpRequest auth_get(std::string url);
HttpRequest auth_post(std::string url);

// Sends the request; a failure to send or receive is Network. Statuses are the caller's.
// The request's body and header values (a token among them) are wiped once it is sent.
AuthResult<HttpResponse> send_auth_request(const HttpClient& client, HttpRequest request);

}  // namespace daredove
