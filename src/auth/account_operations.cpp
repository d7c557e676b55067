#include "auth/account_operations.hpp"

#include <algorithm>

#include "auth/login_chain.hpp"
#include "auth/sign_in.hpp"
#include "auth/wiping.hpp"
#include "store/store_file_io.hpp"

namespace daredove {

namespace {

constexpr std::string_view kLegacySession = "minecraft-session";
constexpr std::string_view kLegacyRefreshToken = "microsoft-refresh-token";
constexpr std::string_view kMustSignInAgain = "Ce compte doit se reconnecter.";

// The stored session with its profile read again; the stored one when anything fails.
Session with_profile_read_again(const AuthServices& services, const Session& stored) {
    auto reread = [&]() -> AuthResult<Session> {
        auto authorized = with_bearer_token(
            auth_get(services.endpoints.minecraft_services + "/minecraft/profile"),
            stored.minecraft_token.view());
        if (!authorized) return fail(authorized.error());
        auto response = send_auth_request(services.http_client(), std::move(*authorized));
        if (!response) return fail(response.error());
        auto answer = check_auth_response(*response, "profil Minecraft");
        if (!answer) return fail(answer.error());
        return refresh_profile_and_session(services.vault, stored, *answer);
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
    auto legacy = vault.read_plain_vault_entry(kLegacySession);
    if (!legacy) return fail(AuthError::vault(legacy.error()));
    if (!*legacy) return std::optional<Session>();
    auto session = deserialize_session(**legacy);
    if (!session) return std::optional<Session>();

    auto refresh_token = vault.read_plain_vault_entry(kLegacyRefreshToken);
    if (refresh_token && *refresh_token) {
        if (auto written = vault.write_vault_secret(refresh_entry_name(session->profile.uuid),
                                                    **refresh_token);
            !written) {
            return fail(AuthError::vault(written.error()));
        }
    }
    if (auto saved = save_session(vault, *session); !saved) {
        return fail(AuthError::vault(saved.error()));
    }
    for (std::string_view name : {kLegacySession, kLegacyRefreshToken}) {
        if (auto deleted = vault.delete_plain_vault_entry(name); !deleted) {
            return fail(AuthError::vault(deleted.error()));
        }
    }
    return std::optional<Session>(std::move(*session));
}

// A new session from the account's stored refresh token; none without one.
AuthResult<std::optional<Session>> renewed_session(const AuthServices& services,
                                                   std::string_view uuid,
                                                   std::string_view account_name) {
    auto refresh_token = services.vault.read_vault_secret(refresh_entry_name(uuid));
    if (!refresh_token) return fail(AuthError::vault(refresh_token.error()));
    if (!*refresh_token) return std::optional<Session>();
    const WipeAtExit wipe_spent_token(**refresh_token);
    auto tokens = exchange_microsoft_token(
        services, {{"client_id", services.endpoints.microsoft_client_id},
                   {"grant_type", "refresh_token"},
                   {"refresh_token", **refresh_token},
                   {"scope", std::string(kMicrosoftScope)}},
        account_name);
    if (!tokens) return fail(tokens.error());
    // The vault keeps its own copy of the new refresh token; the access token serves the chain.
    const WipeAtExit wipe_access_token(tokens->access_token);
    const WipeAtExit wipe_refresh_token(tokens->refresh_token);
    // The token endpoint may have retired the stored token with this answer: the new one is
    // kept before anything else can fail, in memory for the rest of the run when the keyring
    // does not take it (the vault writes it again at its next read), never dropped for the
    // spent one.
    if (auto kept = services.vault.write_or_hold_vault_secret(refresh_entry_name(uuid),
                                                              tokens->refresh_token);
        !kept) {
        services.diagnostic("[auth] nouveau jeton de renouvellement gardé en mémoire : " +
                            AuthError::vault(kept.error()).message());
    }
    auto session = complete_minecraft_login(services, *tokens, uuid);
    if (!session) return fail(session.error());
    return std::optional<Session>(std::move(*session));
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
    auto secret = services.vault.read_vault_secret(session_entry_name(uuid));
    if (!secret) return fail(AuthError::vault(secret.error()));
    std::optional<Session> stored;
    if (*secret) {
        if (auto session = deserialize_session(**secret)) stored = std::move(*session);
    }
    const std::uint64_t now = services.unix_now();
    if (stored && stored->expires_at > now + kSessionExpiryMargin) {
        if (stored->profile.skin || !stored->profile.capes.empty()) return stored;
        return std::optional<Session>(with_profile_read_again(services, *stored));
    }

    auto renewed = renewed_session(
        services, uuid, stored ? std::string_view(stored->profile.name) : std::string_view());
    // A token that has not ended still serves: the renewal was only early.
    if (stored && stored->expires_at > now && !(renewed && *renewed)) {
        if (!renewed) note_early_renewal_missed(services, renewed.error());
        return stored;
    }
    return renewed;
}

std::expected<std::optional<Session>, std::string> session_for_play(const AuthServices& services,
                                                                   CurrentSession& current) {
    const auto usable = [&](const std::optional<Session>& session) {
        return !session || session->expires_at > services.unix_now() + kSessionExpiryMargin;
    };
    std::optional<Session> session = current.snapshot();
    if (usable(session)) return session;
    std::lock_guard turn(current.account_turn());
    // Another command may have renewed or replaced it while this one waited for the turn.
    session = current.snapshot();
    if (usable(session)) return session;
    auto renewed = ensure_session(services, session->profile.uuid);
    if (renewed && *renewed) {
        current.replace(**renewed);
        return std::move(*renewed);
    }
    if (session->expires_at > services.unix_now()) {
        if (!renewed) note_early_renewal_missed(services, renewed.error());
        return session;
    }
    if (!renewed) return std::unexpected(renewed.error().message());
    return std::unexpected(std::string(kMustSignInAgain));
}

CommandAnswer restore_session(const AuthServices& services, LiveStore& state,
                              CurrentSession& current) {
    std::lock_guard turn(current.account_turn());
    const std::optional<std::string> active = stored_snapshot(state).active_account;
    auto result = active ? ensure_session(services, *active) : migrate_legacy_account(services);
    if (!result) {
        services.diagnostic("[auth] échec de la reconnexion : " + result.error().message());
        return std::unexpected(result.error().message());
    }
    services.diagnostic("[auth] reconnexion : " +
                        (*result ? (*result)->profile.name : std::string("aucun compte")));
    if (!*result) {
        current.replace(std::nullopt);
        return std::string("null");
    }
    Session& session = **result;
    {
        auto stored = state.lock();
        upsert_account(*stored, account_ref_of(session.profile));
        if (auto saved = stored.save(); !saved) {
            return std::unexpected(store_save_error_text(saved.error()));
        }
    }
    Profile profile = session.profile;
    current.replace(std::move(session));
    return optional_profile_to_json(std::move(profile));
}

CommandAnswer use_account(const AuthServices& services, LiveStore& state, CurrentSession& current,
                          std::string_view uuid) {
    std::lock_guard turn(current.account_turn());
    auto session = ensure_session(services, uuid);
    if (!session) return std::unexpected(session.error().message());
    if (!*session) return std::unexpected(std::string(kMustSignInAgain));
    {
        auto stored = state.lock();
        stored->active_account = std::string(uuid);
        if (auto saved = stored.save(); !saved) {
            return std::unexpected(store_save_error_text(saved.error()));
        }
    }
    Profile profile = (*session)->profile;
    current.replace(std::move(*session));
    return profile_to_json(std::move(profile));
}

CommandAnswer remove_account(const AuthServices& services, LiveStore& state,
                             CurrentSession& current, std::string_view uuid) {
    std::lock_guard turn(current.account_turn());
    // Whatever the store lists, the uuid's secrets go.
    for (const std::string& name : {session_entry_name(uuid), refresh_entry_name(uuid)}) {
        if (auto deleted = services.vault.delete_vault_secret(name); !deleted) {
            return std::unexpected(AuthError::vault(deleted.error()).message());
        }
    }
    std::optional<std::string> active;
    {
        auto stored = state.lock();
        std::erase_if(stored->accounts,
                      [&](const AccountRef& account) { return account.uuid == uuid; });
        if (stored->active_account == uuid) {
            stored->active_account = stored->accounts.empty()
                                         ? std::nullopt
                                         : std::optional(stored->accounts.front().uuid);
        }
        active = stored->active_account;
        if (auto saved = stored.save(); !saved) {
            return std::unexpected(store_save_error_text(saved.error()));
        }
    }
    if (!active) {
        current.replace(std::nullopt);
        return std::string("null");
    }
    auto session = ensure_session(services, *active);
    if (!session) return std::unexpected(session.error().message());
    if (!*session) {
        current.replace(std::nullopt);
        return std::string("null");
    }
    Profile profile = (*session)->profile;
    current.replace(std::move(*session));
    return profile_to_json(std::move(profile));
}

}  // namespace daredove
