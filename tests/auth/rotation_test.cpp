// The refresh token that the token endpoint rotates, against a keyring that goes away at each
// call of its write: the launcher killed there, or the keyring's daemon killed there while the
// launcher lives on. The fake endpoint retires each refresh token once it has answered it.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "auth/account_operations.hpp"
#include "auth_fixture.hpp"

namespace daredove {
namespace {

using testing::MemorySecretStore;

const std::string kRotatingUuid = testing::kFakeProfileUuid;

class Rotation : public testing::AuthFixture {
  protected:
    // The fixture's services over another vault.
    AuthServices services_over(Vault& other) {
        AuthServices made = services();
        return AuthServices{made.endpoints, other, made.timings, made.unix_now, made.diagnostic};
    }

    // An account whose session has ended, with a refresh token the endpoint takes.
    void keep_ended_account(Vault& over, const std::string& refresh_token) {
        ASSERT_TRUE(save_session(over, Session{{kRotatingUuid, "Brisel", SkinInfo{"https://t/s", "slim"}, {}},
                                               "ended-token", now - 10}));
        ASSERT_TRUE(over.write_vault_secret(refresh_entry_name(kRotatingUuid), refresh_token));
        fakes.microsoft.accept_refresh_token(refresh_token);
        auto stored = state.lock();
        stored->active_account = kRotatingUuid;
        ASSERT_TRUE(stored.save());
    }

    // A restore whose keyring stops answering `cut` calls after the token answer.
    void restore_cut_after_token_answer(Vault& over, MemorySecretStore& store, std::size_t cut) {
        fakes.microsoft.hold_token_answers();
        std::thread restoring([&] { (void)restore_session(services_over(over), state, current); });
        fakes.microsoft.wait_until_token_held();
        store.crash_after(cut);
        fakes.microsoft.release_token_answers();
        restoring.join();
    }

    // How many times each refresh token was sent to the token endpoint.
    std::map<std::string, int> refresh_tokens_sent() const {
        std::map<std::string, int> sent;
        for (const auto& request : fakes.server.requests()) {
            const auto at = request.body.find("refresh_token=");
            if (at == std::string::npos) continue;
            const auto start = at + std::string_view("refresh_token=").size();
            ++sent[request.body.substr(start, request.body.find('&', start) - start)];
        }
        return sent;
    }
    void expect_no_token_sent_twice() const {
        for (const auto& [token, times] : refresh_tokens_sent()) EXPECT_EQ(times, 1) << token;
    }
};

// The launcher killed at each keyring call after the token answer, then started again: only a
// kill during the first call of the write loses the new token (the next start sends the spent
// one and is refused); from the second call on, the next start renews with the new one.
TEST_F(Rotation, AKillLosesTheNewTokenOnlyDuringTheWritesFirstCall) {
    for (std::size_t cut = 0; cut < 10; ++cut) {
        SCOPED_TRACE(cut);
        MemorySecretStore store;
        store.take_whole_secrets();
        Vault before_kill(store);
        keep_ended_account(before_kill, "start-" + std::to_string(cut));
        restore_cut_after_token_answer(before_kill, store, cut);

        store.crash_after(std::nullopt);
        Vault after_start(store);
        auto restored = restore_session(services_over(after_start), state, current);
        if (cut == 0) {
            ASSERT_FALSE(restored);
            EXPECT_EQ(testing::failure_of(restored),
                      "Microsoft a refusé la connexion : la connexion du compte Brisel n'est plus "
                      "valable. Reconnecte-toi à ce compte avec « Ajouter un compte ».");
            continue;
        }
        ASSERT_TRUE(restored) << restored.error();
        EXPECT_EQ(current.snapshot()->minecraft_token, "mc-access-token");
        EXPECT_EQ(after_start.read_vault_secret(refresh_entry_name(kRotatingUuid)).value(),
                  fakes.microsoft.issued_refresh_tokens().back());
    }
}

// The keyring's daemon killed at each keyring call after the token answer and started again
// while the launcher runs: the new token is held in memory, the next renewal sends it (never
// the spent one) and the keyring has the newest token once it answers again; with a keyring
// that takes pieces too.
TEST_F(Rotation, ADaemonKilledDuringTheWriteNeverMakesTheLauncherSendASpentToken) {
    for (const bool whole : {true, false}) {
        for (std::size_t cut = 0; cut < 16; ++cut) {
            SCOPED_TRACE(::testing::Message() << (whole ? "whole" : "pieces") << " " << cut);
            MemorySecretStore store;
            if (whole) store.take_whole_secrets();
            Vault running(store);
            keep_ended_account(running, "start-" + std::string(whole ? "w" : "p") +
                                            std::to_string(cut));
            restore_cut_after_token_answer(running, store, cut);
            store.crash_after(std::nullopt);  // the daemon is back

            auto restored = restore_session(services_over(running), state, current);
            ASSERT_TRUE(restored) << restored.error();
            EXPECT_EQ(current.snapshot()->minecraft_token, "mc-access-token");
            Vault next_start(store);
            EXPECT_EQ(next_start.read_vault_secret(refresh_entry_name(kRotatingUuid)).value(),
                      fakes.microsoft.issued_refresh_tokens().back());
        }
    }
    expect_no_token_sent_twice();
}

// While the keyring stays away, the held token serves every renewal of the run, and the line
// says the token is only in memory.
TEST_F(Rotation, AHeldTokenServesEveryRenewalWhileTheKeyringIsAway) {
    keep_ended_account(vault, "start");
    fakes.microsoft.hold_token_answers();
    std::thread restoring([&] { (void)restore_session(services(), state, current); });
    fakes.microsoft.wait_until_token_held();
    secrets.set_unavailable("The name :1.0 was not provided by any .service files");
    fakes.microsoft.release_token_answers();
    restoring.join();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("[auth] nouveau jeton de renouvellement gardé en mémoire : ");
    }));
    // A game with an ended token, its renewals failing on the vault, each with the held token.
    current.replace(Session{{kRotatingUuid, "Brisel", {}, {}}, "ended-token", now - 10});
    for (int attempt = 0; attempt < 3; ++attempt) EXPECT_FALSE(session_for_play(services(), current));
    secrets.set_unavailable(std::nullopt);
    auto played = session_for_play(services(), current);
    ASSERT_TRUE(played) << played.error();
    EXPECT_EQ((*played)->minecraft_token, "mc-access-token");
    EXPECT_EQ(refresh_tokens_sent().size(), 2u);  // "start", then the rotated one once
    expect_no_token_sent_twice();
}

}  // namespace
}  // namespace daredove
