/*
 * Obtains a usable session for an account and keeps the vault, the store and the current session
 * in step when an account is restored, chosen or removed. The central step is ensure_session,
 * which takes the vault's session while it lasts and otherwise renews it from the refresh token;
 * its empty result, unlike an error, means there is nothing to renew from. The commands that
 * change accounts hold the account turn throughout, whereas session_for_play takes it only when
 * the current session nears its end. The store lock is never held across ensure_session, which may
 * wait on the network.
 */
#include "auth/account_operations.hpp"

#include <algorithm>

#include "auth/login_chain.hpp"
#include "auth/sign_in.hpp"
#include "auth/wiping.hpp"
#include "lib/propagate.hpp"
#include "store/store_file_io.hpp"

namespace daredove {

namespace {

// The two entry names are keys under which older versions wrote; changing one would leave that
// account unfound.
constexpr std::string_view kLegacySession = "minecraft-session";
constexpr std::string_view kLegacyRefreshToken = "microsoft-refresh-token";
constexpr std::string_view kMustSignInAgain = "Ce compte doit se reconnecter.";

// The stored session with its profile read again; the stored one when anything fails.
Session with_profile_read_again(const AuthServices& services, const Session& stored) {
    // Runs as a lambda so that a failing step leaves only the reread, and the fallback to `stored`
    // below still happens.
    auto reread = [&]() -> AuthResult<Session> {
        auto authorized = DAREDOVE_TRY(with_bearer_token(
            auth_get(services.endpoints.minecraft_services + "/minecraft/profile"),
            stored.minecraft_token.view()));
        auto response =
            DAREDOVE_TRY(send_auth_request(services.http_client(), std::move(authorized)));
        auto answer = DAREDOVE_TRY(check_auth_response(response, "profil Minecraft"));
        return refresh_profile_and_session(services.vault, stored, answer);
    }();
    if (!reread) {
        services.diagnostic("[auth] profil non relu : " + reread.error().message());
        return stored;
    }
    return std::move(*reread);
}

// The single account that older versions kept in two one-piece entries, moved to the
// account's own entries.
AuthResult<std::optional<Session>> migrate_legacy_account(const AuthServices& services) {
    Vault& vault = services.vault;
    auto legacy = DAREDOVE_TRY_OR(vault.read_plain_vault_entry(kLegacySession), AuthError::vault);
    if (!legacy) return std::optional<Session>();
    auto session = deserialize_session(*legacy);
    if (!session) return std::optional<Session>();

    // A missing or unreadable refresh token does not stop the move: the session is carried over
    // without one.
    auto refresh_token = vault.read_plain_vault_entry(kLegacyRefreshToken);
    if (refresh_token && *refresh_token) {
        DAREDOVE_TRY_OR(
            vault.write_vault_secret(refresh_entry_name(session->profile.uuid), **refresh_token),
            AuthError::vault);
    }
    DAREDOVE_TRY_OR(save_session(vault, *session), AuthError::vault);
    // The old entries go only after the new ones are written, so a failed write leaves them in
    // place for another attempt.
    for (std::string_view name : {kLegacySession, kLegacyRefreshToken}) {
        DAREDOVE_TRY_OR(vault.delete_plain_vault_entry(name), AuthError::vault);
    }
    return std::optional<Session>(std::move(*session));
}

// A new session from the account's stored refresh token; none without one.
AuthResult<std::optional<Session>> renewed_session(const AuthServices& services,
                                                   std::string_view uuid,
                                                   std::string_view account_name) {
    auto refresh_token = DAREDOVE_TRY_OR(services.vault.read_vault_secret(refresh_entry_name(uuid)),
                                         AuthError::vault);
    if (!refresh_token) return std::optional<Session>();
    // Set up before the exchange, so that this copy is also wiped when the exchange fails and
    // returns early.
    const WipeAtExit wipe_spent_token(*refresh_token);
    auto tokens = DAREDOVE_TRY(
        exchange_microsoft_token(services,
                                 {{"client_id", services.endpoints.microsoft_client_id},
                                  {"grant_type", "refresh_token"},
                                  {"refresh_token", *refresh_token},
                                  {"scope", std::string(kMicrosoftScope)}},
                                 account_name));
    // The vault keeps its own copy of the new refresh token; the access token serves the chain.
    const WipeAtExit wipe_access_token(tokens.access_token);
    const WipeAtExit wipe_refresh_token(tokens.refresh_token);
    // The token endpoint may have retired the stored token with this answer: the new one is
    // kept before anything else can fail, in memory for the rest of the run when the keyring
    // does not take it (the vault writes it again at its next read), never dropped for the
    // spent one.
    if (auto kept = services.vault.write_or_hold_vault_secret(refresh_entry_name(uuid),
                                                              tokens.refresh_token);
        !kept) {
        services.diagnostic("[auth] nouveau jeton de renouvellement gardé en mémoire : " +
                            AuthError::vault(kept.error()).message());
    }
    auto session = DAREDOVE_TRY(complete_minecraft_login(services, tokens, uuid));
    return std::optional<Session>(std::move(session));
}

// A renewal tried before the token's end failed: the token in hand is used, and the failure
// goes to the diagnostic stream only.
void note_early_renewal_missed(const AuthServices& services, const AuthError& error) {
    services.diagnostic("[auth] renouvellement anticipé manqué, le jeton en cours sert : " +
                        error.message());
}

}  // namespace

AuthResult<std::optional<Session>> ensure_session(const AuthServices& services,
                                                  std::string_view uuid) {
    auto secret = DAREDOVE_TRY_OR(services.vault.read_vault_secret(session_entry_name(uuid)),
                                  AuthError::vault);
    std::optional<Session> stored;
    if (secret) {
        // An entry that cannot be parsed counts as absent, which leads to a renewal instead of an
        // error.
        if (auto session = deserialize_session(*secret)) stored = std::move(*session);
    }
    const std::uint64_t now = services.unix_now();
    // The margin keeps a session from ending just after it is handed out. If it were 300 s, with
    // now at 1000, a session ending at 1301 would be returned and one ending at 1300 would go on
    // to renewal.
    if (stored && stored->expires_at > now + kSessionExpiryMargin) {
        // A profile with neither skin nor capes is read again over the network at each call that
        // gets here; when that fails the stored session is returned, so the caller sees no error.
        if (stored->profile.skin || !stored->profile.capes.empty()) return stored;
        return std::optional<Session>(with_profile_read_again(services, *stored));
    }

    auto renewed = renewed_session(
        services, uuid, stored ? std::string_view(stored->profile.name) : std::string_view());
    // A token that has not ended still serves: the renewal was only early.
    if (stored && stored->expires_at > now && !(renewed && *renewed)) {
        // An empty renewal, for want of a refresh token, passes without a note; only a real error
        // is reported.
        if (!renewed) note_early_renewal_missed(services, renewed.error());
        return stored;
    }
    // Either the new session or, with no running session to fall back on, the error or empty
    // result as it came.
    return renewed;
}

std::expected<std::optional<Session>, std::string> session_for_play(const AuthServices& services,
                                                                   CurrentSession& current) {
    // Having no session counts as usable, since there is nothing to renew: the caller gets the
    // empty optional back. Past both checks below, `session` therefore holds a value.
    const auto usable = [&](const std::optional<Session>& session) {
        return !session || session->expires_at > services.unix_now() + kSessionExpiryMargin;
    };
    std::optional<Session> session = current.snapshot();
    // This first check runs without the turn, so a launch with a fresh session does not wait for
    // another account command.
    if (usable(session)) return session;
    std::lock_guard turn(current.account_turn());
    // Another command may have renewed or replaced it while this one waited for the turn.
    session = current.snapshot();
    if (usable(session)) return session;
    auto renewed = ensure_session(services, session->profile.uuid);
    if (renewed && *renewed) {
        // Copied into the current session first, because the next line moves the value out.
        current.replace(**renewed);
        return std::move(*renewed);
    }
    // ensure_session judges only the vault's copy, so the session in memory may still be running
    // when the vault yields nothing or fails. The clock is read again because the renewal attempt
    // may have taken time.
    if (session->expires_at > services.unix_now()) {
        if (!renewed) note_early_renewal_missed(services, renewed.error());
        return session;
    }
    // An error keeps its own message, while an empty result asks the user to sign in again.
    if (!renewed) return std::unexpected(renewed.error().message());
    return std::unexpected(std::string(kMustSignInAgain));
}

CommandAnswer restore_session(const AuthServices& services, LiveStore& state,
                              CurrentSession& current) {
    std::lock_guard turn(current.account_turn());
    const std::optional<std::string> active = stored_snapshot(state).active_account;
    // The entries of older versions are looked at only when the store names no active account.
    auto result = active ? ensure_session(services, *active) : migrate_legacy_account(services);
    if (!result) {
        services.diagnostic("[auth] échec de la reconnexion : " + result.error().message());
        return std::unexpected(result.error().message());
    }
    services.diagnostic("[auth] reconnexion : " +
                        (*result ? (*result)->profile.name : std::string("aucun compte")));
    // Finding no session clears the current one and answers JSON null, whereas the error above
    // leaves the current session as it was.
    if (!*result) {
        current.replace(std::nullopt);
        return std::string("null");
    }
    Session& session = **result;
    {
        // The block releases the store lock before the current session is replaced. A failed save
        // returns from here, with the current session unchanged.
        auto stored = state.lock();
        upsert_account(*stored, account_ref_of(session.profile));
        DAREDOVE_TRY_OR(stored.save(), store_save_error_text);
    }
    // Copied before the session is moved away, because the answer still needs the profile.
    Profile profile = session.profile;
    current.replace(std::move(session));
    return optional_profile_to_json(std::move(profile));
}

CommandAnswer use_account(const AuthServices& services, LiveStore& state, CurrentSession& current,
                          std::string_view uuid) {
    std::lock_guard turn(current.account_turn());
    // The session is obtained before the store is touched, so an account that cannot give one does
    // not become active.
    auto session = DAREDOVE_TRY_OR(ensure_session(services, uuid), message_of);
    if (!session) return std::unexpected(std::string(kMustSignInAgain));
    {
        auto stored = state.lock();
        stored->active_account = std::string(uuid);
        DAREDOVE_TRY_OR(stored.save(), store_save_error_text);
    }
    Profile profile = session->profile;
    current.replace(std::move(session));
    return profile_to_json(std::move(profile));
}

CommandAnswer remove_account(const AuthServices& services, LiveStore& state,
                             CurrentSession& current, std::string_view uuid) {
    std::lock_guard turn(current.account_turn());
    // Whatever the store lists, the uuid's secrets go.
    for (const std::string& name : {session_entry_name(uuid), refresh_entry_name(uuid)}) {
        // Secrets go before the store entry: if a deletion fails, the account stays listed and its
        // removal can be tried again.
        if (auto deleted = services.vault.delete_vault_secret(name); !deleted) {
            return std::unexpected(AuthError::vault(deleted.error()).message());
        }
    }
    std::optional<std::string> active;
    {
        auto stored = state.lock();
        std::erase_if(stored->accounts,
                      [&](const AccountRef& account) { return account.uuid == uuid; });
        // The erase must come first, so that front() cannot be the removed account. With A, B and
        // C listed and A active, removing A makes B active, removing B leaves A active, and
        // removing a sole account leaves none.
        if (stored->active_account == uuid) {
            stored->active_account = stored->accounts.empty()
                                         ? std::nullopt
                                         : std::optional(stored->accounts.front().uuid);
        }
        // Copied out so that the lock can be released before ensure_session runs.
        active = stored->active_account;
        DAREDOVE_TRY_OR(stored.save(), store_save_error_text);
    }
    if (!active) {
        current.replace(std::nullopt);
        return std::string("null");
    }
    // Runs even when the removed account was not the active one, so the answer describes whichever
    // account is active now. The removal is already saved, and an error here does not undo it.
    auto session = DAREDOVE_TRY_OR(ensure_session(services, *active), message_of);
    // The account stays active in the store although it has to sign in again; only the current
    // session is cleared.
    if (!session) {
        current.replace(std::nullopt);
        return std::string("null");
    }
    Profile profile = session->profile;
    current.replace(std::move(session));
    return profile_to_json(std::move(profile));
}

}  // namespace daredove
