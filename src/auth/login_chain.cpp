/*
 * Trades a Microsoft grant for tokens, then walks them through the Xbox Live, XSTS and Minecraft
 * logins to a session stored in the vault. `exchange_microsoft_token` does the first part, for a
 * sign-in or a refresh, and `complete_minecraft_login` the rest, each step needing the answer of
 * the one before. Requests are built by `auth_get` or `auth_post` and go through
 * `send_auth_request`, which returns error statuses as ordinary answers, so that each step can
 * give its own meaning to a 401, 403 or 404 before the common check. The first failure ends the
 * chain and is passed up as an `AuthError`.
 */
#include "auth/login_chain.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <limits>

#include <fmt/format.h>

#include "auth/wiping.hpp"
#include "json/any_value.hpp"
#include "lib/propagate.hpp"
#include "lib/utf8.hpp"
#include "net/failure_text.hpp"

namespace daredove {

namespace {

// Seconds, one day: the token's lifetime when the Minecraft answer gives no usable "expires_in".
constexpr std::uint64_t kDefaultLifetime = 86400;

// The 2xx body as JSON; a body that is not JSON (a Wi-Fi portal's page, say) is an unexpected
// answer of the service's host.
AuthResult<nlohmann::json> read_json_body(const HttpResponse& response) {
    auto value = json::read<nlohmann::json>(response.body);
    if (!value) {
        return fail(AuthError::network(unexpected_answer(response.url, value.error().text())));
    }
    return std::move(*value);
}

// What a JSON pointer ("/a/0/b") leads to, or nothing; a number token indexes an array.
const nlohmann::json* at_pointer(const nlohmann::json& value, std::string_view pointer) {
    // Each turn drops a slash, takes the token up to the next slash and goes one level down:
    // "/DisplayClaims/xui/0/uhs" passes through two object members, index 0 of an array, then the
    // member "uhs". The result points into `value`, so it is valid only as long as `value` is. An
    // empty pointer gives `value` itself.
    const nlohmann::json* here = &value;
    while (!pointer.empty()) {
        pointer.remove_prefix(1);
        const std::string token(pointer.substr(0, pointer.find('/')));
        pointer.remove_prefix(std::min(pointer.size(), token.size()));
        if (here->is_object()) {
            auto found = here->find(token);
            if (found == here->end()) return nullptr;
            here = &*found;
        } else if (here->is_array() && !token.empty() &&
                   token.find_first_not_of("0123456789") == std::string::npos &&
                   token.size() < 10 && std::stoul(token) < here->size()) {
            // The size test above limits the index to nine digits, at most 999999999, so `stoul`
            // cannot overflow and throw.
            here = &(*here)[std::stoul(token)];
        } else {
            return nullptr;
        }
    }
    return here;
}

// The text at the pointer, or HttpStatus {step, 200}.
AuthResult<std::string> required_text(const nlohmann::json& answer, std::string_view pointer,
                                      std::string_view step) {
    const nlohmann::json* found = at_pointer(answer, pointer);
    // The request itself succeeded, so the 200 is a fixed number that tells the player which step
    // gave an answer without the expected field: "Échec à l'étape XSTS (HTTP 200)."
    if (!found || !found->is_string()) return fail(AuthError::http_status(step, 200));
    return found->get<std::string>();
}

// The member `key` of a JSON object body when it is a text.
std::optional<std::string> body_text(const HttpResponse& response, const char* key) {
    auto value = json::read<nlohmann::json>(response.body);
    if (!value || !value->is_object()) return std::nullopt;
    auto found = value->find(key);
    if (found == value->end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// Prefers the longer "error_description" to the bare "error" code, and falls back to a fixed text
// when the body is not a JSON object or has neither as a text.
std::string refusal_text(const HttpResponse& response) {
    for (const char* key : {"error_description", "error"}) {
        if (auto text = body_text(response, key)) return first_line(std::move(*text));
    }
    return std::string(kUnreadableAnswer);
}

// A token endpoint's answer outside 200 to 299. An outage (5xx, 429) is no refusal of the player;
// a refresh token that is spent or revoked ("invalid_grant") asks the player to sign in to that
// account again. Where the player's sentence leaves the service's words out, they go to the
// "[auth]" line.
AuthError token_endpoint_failure(const AuthServices& services, const HttpResponse& response,
                                 bool refresh, std::string_view account) {
    const std::string refusal = refusal_text(response);
    const std::string host = url_host(response.url.c_str());
    // Logs the service's own words, then hands the error back unchanged, so that it can wrap a
    // return value.
    const auto hidden = [&](AuthError error) {
        services.diagnostic(fmt::format("[auth] point de jeton Microsoft : HTTP {} : {}",
                                        response.status, refusal));
        return error;
    };
    // Tested before the body is looked at, so a 503 is reported as a network failure even if its
    // body carries an "error" member.
    if (response.status == 429 || response.status >= 500) {
        return hidden(AuthError::network(HttpFailure{status_failure_text(host, response.status)}));
    }
    // Needs both conditions: the same code in answer to a first sign-in falls through to the plain
    // refusal, since no stored refresh token is involved. A body without an "error" text gives an
    // empty optional, which equals no string.
    if (refresh && body_text(response, "error") == "invalid_grant") {
        return hidden(AuthError::microsoft_refused(spent_refresh_token_text(account)));
    }
    return AuthError::microsoft_refused(refusal);
}

// Gives 0 when the body is not a JSON object or its "XErr" is absent, negative or a text;
// `xsts_error_text` then answers with its unknown-code sentence.
std::uint64_t xerr_of(const HttpResponse& response) {
    auto value = json::read<nlohmann::json>(response.body);
    if (!value || !value->is_object()) return 0;
    auto found = value->find("XErr");
    if (found == value->end() || !found->is_number_unsigned()) return 0;
    return found->get<std::uint64_t>();
}

// Stops at the largest value instead of wrapping, since a wrapped sum would turn a huge lifetime
// into a time long past. The test subtracts rather than adds so that it cannot wrap itself: with
// `a` 10 below the maximum, a `b` of 10 is still added and 11 gives the maximum.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

std::uint16_t status_of(const HttpResponse& response) {
    return static_cast<std::uint16_t>(response.status);
}

}  // namespace

// Shortens a service's text for display: "refused\r\nTrace" becomes "refused". The limit counts
// the bytes before the ellipsis, so a cut text can end up slightly longer than
// `kServiceTextBytes`.
std::string first_line(std::string text) {
    text = text.substr(0, text.find('\n'));
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.size() > kServiceTextBytes) {
        text.resize(utf8_cut_length(text, kServiceTextBytes));
        text += "…";
    }
    return text;
}

// Starts in lower case because it is placed after the colon of the MicrosoftRefused sentence. An
// empty account name gives "de ce compte".
std::string spent_refresh_token_text(std::string_view account) {
    const std::string named = account.empty() ? std::string("de ce compte")
                                              : "du compte " + std::string(account);
    return "la connexion " + named +
           " n'est plus valable. Reconnecte-toi à ce compte avec « Ajouter un compte ».";
}

std::uint64_t unix_now_seconds() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // A negative count cast to unsigned would become an enormous time and make every session look
    // ended.
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

void write_diagnostic_line(const std::string& line) {
    // The line is passed as an argument, not as the format, so a percent sign in a service's text
    // is printed as it is.
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

HttpRequest auth_get(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    // Lets 4xx and 5xx answers come back as responses; the steps read their status and body to
    // choose the error.
    request.error_status_is_failure = false;
    request.max_body_bytes = kAuthAnswerLimit;
    return request;
}

HttpRequest auth_post(std::string url) {
    HttpRequest request = auth_get(std::move(url));
    request.method = "POST";
    // A redirect is not followed with the credentials in the body. It comes back as a 3xx, which
    // the callers treat as a failure because it is outside 200 to 299.
    request.follow_redirects = false;
    return request;
}

AuthResult<HttpResponse> send_auth_request(const HttpClient& client, HttpRequest request) {
    auto response = client.send(request);
    // Done before the result is looked at, so a failed send wipes the body and header values too.
    // This reaches the request's own strings; a caller must move its request in, or its copy
    // stays, and must wipe the JSON or form values it was built from itself.
    if (request.body) wipe(*request.body);
    for (auto& header : request.headers) wipe(header.second);
    if (!response) return fail(AuthError::network(HttpFailure{response.error().text()}));
    return std::move(*response);
}

AuthResult<HttpRequest> with_bearer_token(HttpRequest request, std::string_view token) {
    for (char c : token) {
        // Without the cast, a byte such as 0xC3 would be negative where `char` is signed and be
        // refused as a control character.
        const auto byte = static_cast<unsigned char>(c);
        // A control character has no place in a header value: a line feed, for instance, would end
        // the header early. Tab is let through.
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            return fail(AuthError::network(HttpFailure{
                "le jeton de ce compte est abîmé. Reconnecte-toi à ce compte avec « Ajouter un "
                "compte »."}));
        }
    }
    request.headers.emplace_back("Authorization", "Bearer " + std::string(token));
    return request;
}

HttpRequest with_json_body(HttpRequest request, const nlohmann::json& value) {
    request.body = json::write_compact(value);
    // Compares names without regard to case, so a "content-type" set by the caller is kept and not
    // sent twice.
    const bool has_type = std::ranges::any_of(request.headers, [](const auto& header) {
        return std::ranges::equal(header.first, std::string_view("content-type"),
                                  [](char a, char b) { return std::tolower(a) == b; });
    });
    if (!has_type) request.headers.emplace_back("Content-Type", "application/json");
    return request;
}

nlohmann::json json_string_value(std::string_view text) { return nlohmann::json(std::string(text)); }

AuthResult<nlohmann::json> check_auth_response(const HttpResponse& response,
                                               std::string_view step) {
    // Status codes with a special meaning for one step, such as XSTS's 401, must be handled by the
    // caller before this, or they become the general HttpStatus sentence.
    if (response.status == 429) return fail(AuthError::rate_limited());
    if (response.status >= 200 && response.status <= 299) return read_json_body(response);
    return fail(AuthError::http_status(step, status_of(response)));
}

// The codes are above 2147483647, the largest signed 32-bit value, hence the 64-bit parameter. A
// code not listed is shown by its number.
std::string xsts_error_text(std::uint64_t xerr, std::string_view xbox_web_site) {
    switch (xerr) {
        case 2148916227:
            return "Le compte Xbox est banni.";
        case 2148916229:
            return "Le compte Xbox ne peut pas jouer dans ce pays.";
        case 2148916233:
            return fmt::format(
                "Aucun compte Xbox associé à ce compte Microsoft. Le compte doit être configuré "
                "sur {}.",
                xbox_web_site);
        case 2148916234:
            return "Le compte n'a pas accepté les conditions d'utilisation Xbox.";
        case 2148916235:
            return "Xbox Live n'est pas disponible dans ce pays.";
        case 2148916236:
            return "Une vérification d'âge adulte est requise (Corée du Sud).";
        case 2148916237:
            return "Une vérification d'âge adulte est requise.";
        case 2148916238:
            return "Compte enfant : doit être ajouté à une famille Xbox par un adulte.";
        default:
            return fmt::format("Erreur XSTS inconnue (XErr : {}).", xerr);
    }
}

// Serves both grants: `pairs` decides which one is asked for, and `account` is used just to name
// the account when a refresh token turns out to be spent.
AuthResult<MicrosoftTokens> exchange_microsoft_token(const AuthServices& services,
                                                     const FormPairs& pairs,
                                                     std::string_view account) {
    const HttpClient client = services.http_client();
    HttpRequest request =
        auth_post(services.endpoints.microsoft_login + "/consumers/oauth2/v2.0/token");
    request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    request.body = form_encode(pairs);
    auto response = DAREDOVE_TRY(send_auth_request(client, std::move(request)));
    // Declared after `response`, so it is destroyed first and wipes the body while it still
    // exists, on the error returns as well.
    const WipeAtExit wipe_answer(response.body);
    if (response.status < 200 || response.status > 299) {
        // The grant type is read back from the form itself, so callers need no separate flag for a
        // refresh.
        const bool refresh = std::ranges::any_of(pairs, [](const auto& pair) {
            return pair.first == "grant_type" && pair.second == "refresh_token";
        });
        return fail(token_endpoint_failure(services, response, refresh, account));
    }
    auto tokens = json::read<MicrosoftTokens>(response.body);
    if (!tokens) {
        return fail(AuthError::network(unexpected_answer(response.url, tokens.error().text())));
    }
    return std::move(*tokens);
}

namespace {

// Xbox Live's user token and the user hash that goes with it.
struct XboxUser {
    std::string token;
    // Goes with the XSTS token into the Minecraft login's identity token, so both fields must come
    // from the same answer.
    std::string user_hash;
};

// The Minecraft services' token and when it ends (Unix seconds).
struct MinecraftToken {
    std::string token;
    std::uint64_t expires_at = 0;
};

// Xbox Live user authentication with the Microsoft access token.
AuthResult<XboxUser> authenticate_xbox_user(const HttpClient& client, const Endpoints& endpoints,
                                            const std::string& access_token) {
    nlohmann::json user_auth = {
        {"Properties",
         {{"AuthMethod", "RPS"},
          {"RpsTicket", "d=" + access_token},
          {"SiteName", endpoints.xbox_site_name}}},
        {"RelyingParty", endpoints.xbox_relying_party},
        {"TokenType", "JWT"},
    };
    // The JSON value holds its own copy of the access token, apart from the serialised body that
    // `send_auth_request` wipes.
    const WipeAtExit wipe_request(user_auth);
    auto response = DAREDOVE_TRY(send_auth_request(
        client,
        with_json_body(auth_post(endpoints.xbox_user_auth + "/user/authenticate"), user_auth)));
    const WipeAtExit wipe_response(response.body);
    auto answer = DAREDOVE_TRY(check_auth_response(response, "Xbox Live"));
    const WipeAtExit wipe_answer(answer);
    auto token = DAREDOVE_TRY(required_text(answer, "/Token", "Xbox Live"));
    auto user_hash = DAREDOVE_TRY(required_text(answer, "/DisplayClaims/xui/0/uhs", "Xbox Live"));
    return XboxUser{std::move(token), std::move(user_hash)};
}

// XSTS authorisation for Minecraft; a 401 is the refusal its XErr code explains.
AuthResult<std::string> authorize_xsts(const HttpClient& client, const Endpoints& endpoints,
                                       const XboxUser& user) {
    nlohmann::json authorize = {
        {"Properties",
         {{"SandboxId", "RETAIL"}, {"UserTokens", nlohmann::json::array({user.token})}}},
        {"RelyingParty", endpoints.minecraft_relying_party},
        {"TokenType", "JWT"},
    };
    const WipeAtExit wipe_request(authorize);
    auto response = DAREDOVE_TRY(send_auth_request(
        client, with_json_body(auth_post(endpoints.xsts_auth + "/xsts/authorize"), authorize)));
    const WipeAtExit wipe_response(response.body);
    // Must come before the common check, which would reduce the 401 to a step name and a status
    // and lose the XErr code.
    if (response.status == 401) {
        return fail(AuthError::xsts(xsts_error_text(xerr_of(response), endpoints.xbox_web_site)));
    }
    auto answer = DAREDOVE_TRY(check_auth_response(response, "XSTS"));
    const WipeAtExit wipe_answer(answer);
    return required_text(answer, "/Token", "XSTS");
}

// The Minecraft login with the XSTS token; a 403 is an account not allowed to play.
AuthResult<MinecraftToken> login_to_minecraft(const HttpClient& client, const Endpoints& endpoints,
                                              const XboxUser& user, const std::string& xsts_token,
                                              const std::function<std::uint64_t()>& unix_now) {
    nlohmann::json identity = {
        {"identityToken", "XBL3.0 x=" + user.user_hash + ";" + xsts_token},
    };
    auto response = DAREDOVE_TRY(send_auth_request(
        client,
        with_json_body(auth_post(endpoints.minecraft_services + "/authentication/login_with_xbox"),
                       identity)));
    const WipeAtExit wipe_response(response.body);
    if (response.status == 403) return fail(AuthError::not_allowed());
    auto answer = DAREDOVE_TRY(check_auth_response(response, "Minecraft"));
    const WipeAtExit wipe_answer(answer);
    auto token = DAREDOVE_TRY(required_text(answer, "/access_token", "Minecraft"));
    // "expires_in" counts only as an unsigned number; absent, negative or a text, it leaves the
    // default of a day. `answer` is known to be an object here, since a member has just been read
    // from it.
    std::uint64_t lifetime = kDefaultLifetime;
    if (auto found = answer.find("expires_in");
        found != answer.end() && found->is_number_unsigned()) {
        lifetime = found->get<std::uint64_t>();
    }
    // The clock is read once the answer is in, so the lifetime counts from then: at 1700000000
    // with 86400 seconds, the token ends at 1700086400.
    return MinecraftToken{std::move(token), saturating_add(unix_now(), lifetime)};
}

// The profile of the account the token belongs to; a 404 is an account without the game.
AuthResult<Profile> fetch_minecraft_profile(const HttpClient& client, const Endpoints& endpoints,
                                            const std::string& minecraft_token) {
    auto authorized = DAREDOVE_TRY(with_bearer_token(
        auth_get(endpoints.minecraft_services + "/minecraft/profile"), minecraft_token));
    auto response = DAREDOVE_TRY(send_auth_request(client, std::move(authorized)));
    // Caught before the common check so that the player is told the account lacks the game, not
    // that a step failed.
    if (response.status == 404) return fail(AuthError::no_minecraft());
    auto answer = DAREDOVE_TRY(check_auth_response(response, "profil Minecraft"));
    return parse_minecraft_profile(answer);
}

// The refresh token (unless it is kept already), then the session, into the vault.
AuthResult<void> keep_in_vault(Vault& vault, const Session& session,
                               const std::string& refresh_token, bool refresh_kept) {
    // The refresh token goes first: if saving the session then fails, the account can still be
    // renewed from the vault. If this first write fails, the session is not written at all.
    if (!refresh_kept) {
        DAREDOVE_TRY_OR(
            vault.write_vault_secret(refresh_entry_name(session.profile.uuid), refresh_token),
            AuthError::vault);
    }
    DAREDOVE_TRY_OR(save_session(vault, session), AuthError::vault);
    return {};
}

}  // namespace

// `refresh_kept_for` is the uuid whose vault entry already holds this refresh token, or nothing.
// The vault is written last, so a failure in any network step leaves it as it was.
AuthResult<Session> complete_minecraft_login(const AuthServices& services,
                                             const MicrosoftTokens& tokens,
                                             std::optional<std::string_view> refresh_kept_for) {
    const Endpoints& endpoints = services.endpoints;
    const HttpClient client = services.http_client();
    auto user = DAREDOVE_TRY(authenticate_xbox_user(client, endpoints, tokens.access_token));
    // The chain's intermediate tokens go once the Minecraft login has used them.
    const WipeAtExit wipe_user_token(user.token);
    auto xsts_token = DAREDOVE_TRY(authorize_xsts(client, endpoints, user));
    const WipeAtExit wipe_xsts_token(xsts_token);
    auto minecraft =
        DAREDOVE_TRY(login_to_minecraft(client, endpoints, user, xsts_token, services.unix_now));
    // The session keeps the token in locked memory; this copy goes when the chain ends.
    const WipeAtExit wipe_minecraft_token(minecraft.token);
    auto profile = DAREDOVE_TRY(fetch_minecraft_profile(client, endpoints, minecraft.token));

    // The token is copied, not moved, into the session, because the guard above wipes the source
    // when the function ends.
    Session session{
        .profile = std::move(profile),
        .minecraft_token = minecraft.token,
        .expires_at = minecraft.expires_at,
    };
    // Checked before the first write, so a session too large for the vault does not leave a
    // refresh token stored without it.
    DAREDOVE_TRY(check_session_fits_vault(session));
    // An empty optional equals no uuid, so the token is then written. It is also written when the
    // profile turns out to belong to another uuid than the one it was kept for.
    const bool refresh_kept = refresh_kept_for == session.profile.uuid;
    DAREDOVE_TRY(keep_in_vault(services.vault, session, tokens.refresh_token, refresh_kept));
    return session;
}

}  // namespace daredove
