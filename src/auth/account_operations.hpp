// The account operations behind the account commands: restore the active account at start,
// switch to a known account, forget one. They share `ensure_session`, which turns an account's
// uuid into a usable session: the stored one while it is good for more than an hour, otherwise
// a new one from the stored Microsoft refresh token; when that early renewal fails, the stored
// one while its token has not ended (the failure goes to a "[auth]" diagnostic line). Each operation runs in the accounts' turn
// (`CurrentSession::account_turn`), one at a time with the others and with a sign-in's login;
// inside it, network and vault work is done before the store lock is taken, and the store lock
// and the current session's lock are never held together.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "auth/auth_services.hpp"
#include "auth/current_session.hpp"
#include "auth/session.hpp"
#include "store/live_store.hpp"

namespace daredove {

// A stored session is used while it expires more than this many seconds from now.
inline constexpr std::uint64_t kSessionExpiryMargin = 3600;

// The account's session: the stored one, one with its profile read again, or a refreshed
// one (the stored one still, when the refresh fails before its token has ended); none when the
// account has neither a usable session nor a refresh token.
AuthResult<std::optional<Session>> ensure_session(const AuthServices& services,
                                                  std::string_view uuid);

// Answers: a profile's JSON (or "null"); errors: French texts.
using CommandAnswer = std::expected<std::string, std::string>;

// The session a game starts with: the current one, renewed first through `ensure_session`
// when its token has no more than the margin left; the renewed session replaces the current
// one. A renewal that fails before the current token has ended leaves it in use (the failure
// on a diagnostic line): only an ended token is refused. None when no account is signed in; the
// error is the renewal's French text, or the sign-in-again text when the account has no
// refresh token left.
std::expected<std::optional<Session>, std::string> session_for_play(const AuthServices& services,
                                                                   CurrentSession& current);

CommandAnswer restore_session(const AuthServices& services, LiveStore& state,
                              CurrentSession& current);
// Any uuid with a usable session or refresh token can be chosen, listed in the store or not;
// it becomes the active account without being added to the list.
CommandAnswer use_account(const AuthServices& services, LiveStore& state, CurrentSession& current,
                          std::string_view uuid);
// Deletes the uuid's vault entries whether or not the store lists it, then forgets it there.
CommandAnswer remove_account(const AuthServices& services, LiveStore& state,
                             CurrentSession& current, std::string_view uuid);

}  // namespace daredove
