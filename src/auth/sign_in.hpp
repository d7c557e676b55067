// The Microsoft sign-in through the system's browser: OAuth 2.0 authorization code with PKCE
// (S256) and a loopback redirect, then the login chain, then the store and the current session.
//
// Only a redirect that carries our `state` counts, whether it brings a code or an error: any
// other request to the listener is answered and ignored, so no other local program or web page
// can end or fill a sign-in in progress. The browser is told the sign-in worked only once the
// token exchange and the Minecraft login have succeeded.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "auth/auth_services.hpp"
#include "auth/current_session.hpp"
#include "auth/session.hpp"
#include "shell/opener.hpp"
#include "store/live_store.hpp"

namespace daredove {

// The sign-in's text when no browser opens the authorize address (the opener's own words go to
// the "[auth]" line).
inline constexpr std::string_view kNoBrowserText =
    "aucun navigateur ne s'est ouvert pour la connexion. Installe un navigateur web ou choisis-en "
    "un par défaut, puis réessaie.";

// The page the browser shows at the end, in its full HTTP reply.
std::string redirect_reply(bool success);
inline constexpr std::string_view kNotFoundReply =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// The authorize address for one sign-in.
std::string authorize_url(const Endpoints& endpoints, std::string_view redirect_uri,
                          std::string_view code_challenge, std::string_view state);
// The S256 challenge of a verifier: SHA-256 of its ASCII text, unpadded base64url.
std::string pkce_challenge(std::string_view verifier);

// Steps of the browser exchange, the token exchange and the Minecraft login (which writes the
// vault); the new session. `turn` (not yet locked) is locked once the redirect brings a code,
// before the token exchange, and stays locked for the caller.
AuthResult<Session> interactive_login(const AuthServices& services, Opener& opener,
                                      std::unique_lock<AccountTurn>& turn);

// The `login` command: the sign-in, then the account in the store and, when it is the active
// one, in the current session. The answer is the profile's JSON, the error a French text. A
// `login` while another one waits for the browser answers what that one answers.
std::expected<std::string, std::string> login(const AuthServices& services, Opener& opener,
                                              LiveStore& state, CurrentSession& current);

}  // namespace daredove
