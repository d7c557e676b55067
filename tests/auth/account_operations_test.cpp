/*
 * Exercises restoring, refreshing, switching and removing accounts against a fake vault and fake
 * Microsoft, Xbox and Minecraft services. An account is spread over three places that must agree:
 * secrets in the vault under its uuid, the account list and active account in the store file, and
 * the current session in memory. Each test seeds the first two with keep, runs an operation, then
 * checks all the places it could have touched, the requests sent and the log lines. The fixture's
 * now is the clock against which expiry is judged, so tests move time by changing it.
 */
#include "auth/account_operations.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "auth_fixture.hpp"
#include "fakes/failure_of.hpp"

namespace daredove {
namespace {

// The uuid of the profile served by the fake, so that a refreshed session lands on the same vault
// entries as the seeded one.
const std::string kUuid = testing::kFakeProfileUuid;

// A session without a skin makes the code read the profile again, so the skin is on by default to
// keep that request out of tests that are not about it.
Session session_of(std::string uuid, std::string name, std::uint64_t expires_at,
                   bool with_skin = true) {
    Profile profile{std::move(uuid), std::move(name), std::nullopt, {}};
    if (with_skin) profile.skin = SkinInfo{"https://t/s", "classic"};
    return Session{std::move(profile), "stored-token", expires_at};
}

class Accounts : public testing::AuthFixture {
  protected:
    // Seeds an account: the session in the vault, optionally a refresh token that the fake is also
    // told to accept, and optionally an entry in the store's list. Listing the first account also
    // makes it the active one, which the restore tests rely on. An assertion failing in here
    // leaves only this function, and the test goes on.
    void keep(const Session& session, std::optional<std::string> refresh_token = std::nullopt,
              bool listed = true) {
        ASSERT_TRUE(save_session(vault, session));
        if (refresh_token) {
            ASSERT_TRUE(vault.write_vault_secret("refresh:" + session.profile.uuid, *refresh_token));
            fakes.microsoft.accept_refresh_token(*refresh_token);
        }
        if (listed) {
            auto stored = state.lock();
            upsert_account(*stored, account_ref_of(session.profile));
            ASSERT_TRUE(stored.save());
        }
    }
    // Gives nothing in three cases alike: the vault cannot be read, it has no such entry, or the
    // text does not parse as a session. The vault's answer is a result around an optional, hence
    // the double dereference.
    std::optional<Session> stored_session(const std::string& uuid) {
        auto secret = vault.read_vault_secret("session:" + uuid);
        if (!secret || !*secret) return std::nullopt;
        auto session = deserialize_session(**secret);
        return session ? std::optional(*session) : std::nullopt;
    }
};

TEST_F(Accounts, AFreshSessionWithASkinIsRestoredWithoutAnyRequest) {
    // One second more than an hour left: the session is still fresh. The next test takes exactly
    // 3600 seconds and expects a refresh, so the two pin the limit from both sides.
    keep(session_of(kUuid, "Brisel", now + 3601));
    auto answer = restore_session(services(), state, current);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, R"({"uuid":")" + kUuid +
                           R"(","name":"Brisel","skin":{"url":"https://t/s","model":"classic"},"capes":[]})");
    // Nothing was sent, so the answer above comes entirely from the vault.
    EXPECT_TRUE(fakes.server.requests().empty());
    EXPECT_EQ(current.snapshot()->minecraft_token, "stored-token");
    EXPECT_EQ(lines, std::vector<std::string>{"[auth] reconnexion : Brisel"});
}

TEST_F(Accounts, ASessionExpiringWithinTheHourIsRefreshedThroughTheRefreshToken) {
    keep(session_of(kUuid, "Old name", now + 3600), "stored-refresh");
    auto answer = restore_session(services(), state, current);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(current.snapshot()->minecraft_token, "mc-access-token");
    EXPECT_EQ(current.snapshot()->profile.name, "Brisel");
    // The new expiry is counted from the fixture's clock, 86400 seconds ahead, and has to be in
    // the vault as well as in memory.
    EXPECT_EQ(stored_session(kUuid)->expires_at, now + 86400);
    // The used token has been replaced by the one in the answer; keeping the old one would make
    // the next refresh fail.
    EXPECT_EQ(vault.read_vault_secret("refresh:" + kUuid).value(), "ms-refresh-1");
    const Stored stored = stored_snapshot(state);
    ASSERT_EQ(stored.accounts.size(), 1u);
    // The refresh also corrects the list: the seeded name was "Old name", and the name read from
    // the service replaces it without adding a second account.
    EXPECT_EQ(stored.accounts[0].name, "Brisel");
    const auto requests = fakes.server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].body,
              "client_id=11111111-2222-3333-4444-555555555555&grant_type=refresh_token&"
              "refresh_token=stored-refresh&scope=XboxLive.signin+offline_access");
}

TEST_F(Accounts, ARevokedRefreshTokenIsReportedAndChangesNothing) {
    keep(session_of(kUuid, "Brisel", now - 10), "stored-refresh");
    fakes.microsoft.revoke("stored-refresh");
    // The whole text of the store file is compared later, so a change to any part of it would be
    // noticed.
    const std::string before = store_file_text();
    auto answer = restore_session(services(), state, current);
    ASSERT_FALSE(answer);
    // The account is named and the player told what to do; the service's words are logged.
    EXPECT_EQ(answer.error(), "Microsoft a refusé la connexion : la connexion du compte Brisel n'est "
                              "plus valable. Reconnecte-toi à ce compte avec « Ajouter un compte ».");
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "[auth] point de jeton Microsoft : HTTP 400 : AADSTS70000: The provided "
                         "grant is invalid.",
                         "[auth] échec de la reconnexion : " + answer.error()}));
    EXPECT_EQ(store_file_text(), before);
    EXPECT_FALSE(current.snapshot());
    // Even a refused token stays in the vault, since the failure must leave the account as it was.
    EXPECT_EQ(vault.read_vault_secret("refresh:" + kUuid).value(), "stored-refresh");
}

// The token endpoint retires a refresh token once it has answered it (as the fake does). A
// refresh cut off in any later request (the launcher killed there, a 5xx, a 429, an answer
// past its bound) leaves the new token in the vault, and the next start renews with it.
TEST_F(Accounts, ARefreshCutOffAfterTheTokenAnswerKeepsTheNewRefreshToken) {
    using Services = testing::FakeAuthServices;
    using Slot = testing::ReplySlot& (*)(Services&);
    // The four requests that follow the token answer, in the order of the sign-in chain. Each
    // entry gives access to the reply slot of one service, so the same loop can break any of them.
    const std::pair<const char*, Slot> points[] = {
        {"xbox", [](Services& f) -> testing::ReplySlot& { return f.xbox.reply; }},
        {"xsts", [](Services& f) -> testing::ReplySlot& { return f.xsts.reply; }},
        {"login", [](Services& f) -> testing::ReplySlot& { return f.minecraft.login_reply; }},
        {"profile", [](Services& f) -> testing::ReplySlot& { return f.minecraft.profile_reply; }},
    };
    testing::FakeReply killed{500, ""};
    // Arms the crash of the secret store when the request arrives. The next start can then count
    // only on what was written earlier, so the new refresh token has to be stored before this
    // request is made.
    killed.on_request = [this] { secrets.crash_after(0); };
    testing::FakeReply endless;
    endless.endless = true;
    const std::pair<const char*, testing::FakeReply> faults[] = {
        {"killed", killed},
        {"503", testing::FakeReply{503, ""}},
        {"429", testing::FakeReply{429, ""}},
        {"endless", endless},
    };
    keep(session_of(kUuid, "Brisel", now - 10), "stored-refresh");
    // Four points times four faults make sixteen rounds. They share one vault, and each starts
    // with the refresh token left by the previous one, so a single lost token would break the
    // rounds after it.
    for (const auto& [point, slot] : points) {
        for (const auto& [fault, reply] : faults) {
            SCOPED_TRACE(::testing::Message() << fault << " at " << point);
            slot(fakes).set(reply);
            ASSERT_FALSE(restore_session(services(), state, current));
            slot(fakes).clear();
            secrets.crash_after(std::nullopt);  // the next start

            auto restored = restore_session(services(), state, current);
            ASSERT_TRUE(restored) << restored.error();
            EXPECT_EQ(current.snapshot()->minecraft_token, "mc-access-token");
            EXPECT_EQ(vault.read_vault_secret("refresh:" + kUuid).value(),
                      fakes.microsoft.issued_refresh_tokens().back());
            // Puts an expired session back. Without it the session just restored would still be
            // fresh, and the next round would send no request to break.
            ASSERT_TRUE(save_session(vault, session_of(kUuid, "Brisel", now - 10)));
        }
    }
}

// An early renewal that fails keeps the token that has not ended, for the restore and for a
// game, and says why on a diagnostic line; once the token has ended, the failure is the answer.
TEST_F(Accounts, AnEarlyRenewalThatFailsKeepsTheTokenInHand) {
    // Half an hour left: inside the hour, so a renewal is attempted, but the token itself still
    // works.
    keep(session_of(kUuid, "Brisel", now + 1800), "stored-refresh");
    fakes.microsoft.token_reply.set(testing::FakeReply{503, ""});
    auto restored = restore_session(services(), state, current);
    ASSERT_TRUE(restored) << restored.error();
    EXPECT_EQ(current.snapshot()->minecraft_token, "stored-token");
    const std::string missed = "[auth] renouvellement anticipé manqué, le jeton en cours sert : ";
    // The token endpoint's own words come first on a line of their own, each time it answers.
    const std::string service_words = "[auth] point de jeton Microsoft : HTTP 503 : réponse illisible";
    // Drops the endpoint's own line so the counts below cover only what the launcher says. It
    // reads the fixture's lines at each call, which is why it can be reused after they are
    // cleared.
    const auto launcher_lines = [&] {
        std::vector<std::string> kept;
        for (const auto& line : lines)
            if (line != service_words) kept.push_back(line);
        return kept;
    };
    EXPECT_EQ(std::ranges::count(lines, service_words), 1);
    auto said = launcher_lines();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_TRUE(said[0].starts_with(missed)) << said[0];
    EXPECT_EQ(said[1], "[auth] reconnexion : Brisel");

    lines.clear();
    // Starting a game takes the same path as the restore: one failed attempt, one line saying so,
    // and the token in hand.
    auto played = session_for_play(services(), current);
    ASSERT_TRUE(played) << played.error();
    EXPECT_EQ((*played)->minecraft_token, "stored-token");
    said = launcher_lines();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].starts_with(missed)) << said[0];

    // Now equals the expiry exactly, 1800 seconds after the start, and that already counts as
    // ended.
    now += 1800;  // the token has ended
    lines.clear();
    played = session_for_play(services(), current);
    ASSERT_FALSE(played);
    EXPECT_FALSE(played.error().empty());
    // The line about using the token in hand would be untrue here, so it must not appear; the
    // error is returned instead.
    EXPECT_TRUE(launcher_lines().empty());
    EXPECT_FALSE(restore_session(services(), state, current));
    fakes.microsoft.token_reply.clear();
    // The 503 answers did not use up the refresh token, so the renewal works as soon as the
    // service is back.
    played = session_for_play(services(), current);
    ASSERT_TRUE(played) << played.error();
    EXPECT_EQ((*played)->minecraft_token, "mc-access-token");
}

TEST_F(Accounts, TheRefreshGrantFollowsNoRedirectAndItsAnswerIsBounded) {
    // The target would hand out usable-looking tokens, so following the redirect would change the
    // outcome and raise the request count checked at the end.
    fakes.server.on_post("/elsewhere", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"access_token":"a","refresh_token":"r"})", "application/json");
    });
    // A 307 asks the client to repeat the POST with its body, which would send the refresh token
    // on to the other address.
    testing::FakeReply moved{307, ""};
    moved.location = fakes.server.url("/elsewhere");
    testing::FakeReply endless;
    endless.endless = true;
    // The redirect is treated as an unreadable answer from Microsoft, while the endless body
    // counts as a network error once it passes the bound.
    const std::pair<testing::FakeReply, std::string> cases[] = {
        {moved, "Microsoft a refusé la connexion : réponse illisible"},
        {endless, "Erreur réseau : réponse trop longue"},
    };
    keep(session_of(kUuid, "Brisel", now - 10), "stored-refresh");
    for (const auto& [reply, error] : cases) {
        SCOPED_TRACE(error);
        fakes.microsoft.token_reply.set(reply);
        auto answer = restore_session(services(), state, current);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), error);
        // Neither failure may cost the player the stored token, and the second case needs it
        // again.
        EXPECT_EQ(vault.read_vault_secret("refresh:" + kUuid).value(), "stored-refresh");
    }
    EXPECT_EQ(fakes.server.request_count("/elsewhere"), 0u);
}

// The bound is written out: a test that read the constant would follow it wherever it went.
TEST_F(Accounts, AnAnswerOfOneMebibyteIsTakenAndOneByteMoreIsNot) {
    constexpr std::size_t kMebibyte = 1024 * 1024;
    // Trailing spaces are valid after a JSON document, so only the size changes and not what is
    // parsed. The size asked for must be at least that of the profile, or the unsigned subtraction
    // would wrap.
    const auto padded_profile = [this](std::size_t size) {
        std::string body = fakes.minecraft.profile().dump();
        body.append(size - body.size(), ' ');
        return testing::FakeReply{200, body};
    };
    keep(session_of(kUuid, "Brisel", now - 10), "stored-refresh");
    // 1048577 bytes: refused for its length although the JSON is sound.
    fakes.minecraft.profile_reply.set(padded_profile(kMebibyte + 1));
    auto refused = restore_session(services(), state, current);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Erreur réseau : réponse trop longue");

    // 1048576 bytes are accepted. This attempt works with the refresh token saved during the
    // refused one, whose token answer had already been received.
    fakes.minecraft.profile_reply.set(padded_profile(kMebibyte));
    auto taken = restore_session(services(), state, current);
    ASSERT_TRUE(taken) << taken.error();
    EXPECT_EQ(current.snapshot()->profile.name, "Brisel");
}

TEST_F(Accounts, AProfileWithoutSkinOrCapeIsReadAgainAndAFailedReadKeepsTheStoredOne) {
    // Two hours left, so no refresh is due; the missing skin and cape alone cause the profile to
    // be read.
    keep(session_of(kUuid, "Brisel", now + 7200, false));
    // The fake has to recognise the stored token, because the profile is read with it and no new
    // one is issued.
    fakes.minecraft.access_token = "stored-token";
    auto reread = ensure_session(services(), kUuid);
    ASSERT_TRUE(reread && *reread);
    EXPECT_TRUE((*reread)->profile.skin);
    EXPECT_EQ((*reread)->minecraft_token, "stored-token");
    // The profile read again is also written to the vault, so the next start does not have to
    // fetch it.
    EXPECT_TRUE(stored_session(kUuid)->profile.skin);

    // Seeds the skinless session anew, since the first half has just stored one with a skin.
    keep(session_of(kUuid, "Brisel", now + 7200, false));
    fakes.minecraft.profile_reply.set(testing::FakeReply{429, ""});
    auto kept = ensure_session(services(), kUuid);
    ASSERT_TRUE(kept && *kept);
    // The failed read is only logged. The session is still valid, so it is returned with the
    // profile it had.
    EXPECT_FALSE((*kept)->profile.skin);
    EXPECT_EQ(lines.back(), "[auth] profil non relu : Trop de connexions à Minecraft en peu de "
                            "temps, réessaie dans quelques minutes.");
}

TEST_F(Accounts, NothingToRestoreAnswersNull) {
    auto answer = restore_session(services(), state, current);
    ASSERT_TRUE(answer);
    // Having no account is a success whose answer is the JSON text null, not an error.
    EXPECT_EQ(*answer, "null");
    EXPECT_EQ(lines, std::vector<std::string>{"[auth] reconnexion : aucun compte"});

    // An active account whose entries are gone stays in the store.
    {
        auto stored = state.lock();
        // Listed and active, but with neither a session nor a refresh token in the vault.
        upsert_account(*stored, AccountRef{"gone", "Gone", std::nullopt});
        ASSERT_TRUE(stored.save());
    }
    EXPECT_EQ(restore_session(services(), state, current).value(), "null");
    EXPECT_EQ(stored_snapshot(state).active_account, "gone");
}

TEST_F(Accounts, TheOlderSingleAccountIsMigratedOnce) {
    // It ended 100 seconds ago, yet the restore that migrates it answers with it as it stands and
    // sends no request, as the last check confirms.
    const Session legacy = session_of(kUuid, "Ancien", now - 100);
    // Written straight into the fake store under the older names, which carry no uuid.
    secrets.put("minecraft-session", serialize_session(legacy));
    secrets.put("microsoft-refresh-token", "legacy-refresh");
    auto answer = restore_session(services(), state, current);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_NE(answer->find("\"Ancien\""), std::string::npos);
    // The old entries have to disappear once copied, otherwise the next start would migrate them
    // again.
    EXPECT_FALSE(secrets.entry("minecraft-session"));
    EXPECT_FALSE(secrets.entry("microsoft-refresh-token"));
    EXPECT_EQ(stored_session(kUuid), legacy);
    EXPECT_EQ(vault.read_vault_secret("refresh:" + kUuid).value(), "legacy-refresh");
    EXPECT_EQ(stored_snapshot(state).active_account, kUuid);
    EXPECT_EQ(current.snapshot(), legacy);
    EXPECT_TRUE(fakes.server.requests().empty());
}

TEST_F(Accounts, UseAccountSwitchesToAnAccountThatCanSignInListedOrNot) {
    // With 9000 seconds left and a skin, these sessions need no network, so only the switching
    // itself is tested.
    keep(session_of("first", "First", now + 9000));
    keep(session_of("second", "Second", now + 9000));
    keep(session_of("unlisted", "Unlisted", now + 9000), std::nullopt, false);
    {
        auto stored = state.lock();
        // Listed, but with nothing in the vault to sign in with. The other refused uuid is not
        // even listed, and both get the same answer.
        upsert_account(*stored, AccountRef{"empty", "Empty", std::nullopt});
        ASSERT_TRUE(stored.save());
    }
    auto answer = use_account(services(), state, current, "second");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_NE(answer->find("\"Second\""), std::string::npos);
    EXPECT_EQ(stored_snapshot(state).active_account, "second");
    EXPECT_EQ(current.snapshot()->profile.uuid, "second");

    for (const char* uuid : {"empty", "nobody"}) {
        auto refused = use_account(services(), state, current, uuid);
        ASSERT_FALSE(refused) << uuid;
        EXPECT_EQ(refused.error(), "Ce compte doit se reconnecter.");
        // A refused switch must leave both the saved active account and the session in memory on
        // the previous one.
        EXPECT_EQ(stored_snapshot(state).active_account, "second");
        EXPECT_EQ(current.snapshot()->profile.uuid, "second");
    }

    // A stored session makes an account usable even when the list does not name it; the list
    // stays as it was.
    auto unlisted = use_account(services(), state, current, "unlisted");
    ASSERT_TRUE(unlisted) << unlisted.error();
    EXPECT_NE(unlisted->find("\"Unlisted\""), std::string::npos);
    EXPECT_EQ(stored_snapshot(state).active_account, "unlisted");
    EXPECT_EQ(current.snapshot()->profile.uuid, "unlisted");
    // The three are first, second and empty: becoming active did not add the unlisted account.
    EXPECT_EQ(stored_snapshot(state).accounts.size(), 3u);
}

TEST_F(Accounts, RemovingAccountsMovesTheActiveOneAndTheLastLeavesNone) {
    for (const char* uuid : {"a", "b", "c"}) keep(session_of(uuid, uuid, now + 9000), "r-" + std::string(uuid));
    {
        auto stored = state.lock();
        // Chosen explicitly so that the first removal hits the active account, with one neighbour
        // on each side of it in the list.
        stored->active_account = "b";
        ASSERT_TRUE(stored.save());
    }
    auto answer = remove_account(services(), state, current, "b");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_NE(answer->find("\"uuid\":\"a\""), std::string::npos);
    // With a and c remaining, the first of the list takes over.
    EXPECT_EQ(stored_snapshot(state).active_account, "a");
    // The raw store is inspected here, where keys carry a v2: prefix that callers of the vault
    // leave out.
    EXPECT_FALSE(secrets.entry("v2:session:b"));
    EXPECT_FALSE(secrets.entry("v2:refresh:b"));

    // Removing one that is not active keeps the active one and ensures its session again.
    ASSERT_TRUE(remove_account(services(), state, current, "c"));
    EXPECT_EQ(stored_snapshot(state).active_account, "a");
    EXPECT_EQ(current.snapshot()->profile.uuid, "a");

    // Removing it again finds nothing left and keeps the active account.
    auto again = remove_account(services(), state, current, "b");
    ASSERT_TRUE(again) << again.error();
    EXPECT_NE(again->find("\"uuid\":\"a\""), std::string::npos);
    EXPECT_TRUE(secrets.entry("v2:session:a"));

    // With nobody left to take over, the answer is null, and the list, the active account, the
    // session in memory and the secrets all have to be empty.
    EXPECT_EQ(remove_account(services(), state, current, "a").value(), "null");
    EXPECT_TRUE(stored_snapshot(state).accounts.empty());
    EXPECT_FALSE(stored_snapshot(state).active_account);
    EXPECT_FALSE(current.snapshot());
    EXPECT_TRUE(secrets.entries().empty());
}

TEST_F(Accounts, RemovingAnUnlistedAccountDeletesItsSecrets) {
    keep(session_of("active", "Active", now + 9000), "r-active");
    // Has secrets but no place in the list, so the removal cannot depend on finding the account
    // there.
    keep(session_of("stray", "Stray", now + 9000), "r-stray", false);
    auto answer = remove_account(services(), state, current, "stray");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_NE(answer->find("\"Active\""), std::string::npos);
    EXPECT_FALSE(stored_session("stray"));
    // The outer result succeeds and holds no value, which tells an entry that is gone from a vault
    // that could not be read.
    EXPECT_EQ(vault.read_vault_secret("refresh:stray").value(), std::nullopt);
    EXPECT_EQ(stored_snapshot(state).accounts.size(), 1u);
}

// A removal that arrives while a refresh of the same account waits for Microsoft runs after it,
// so the refresh cannot write the removed account back.
TEST_F(Accounts, ARemovalDuringARefreshOfTheSameAccountWins) {
    // Already expired, so the restore has to go to the token endpoint, where it can be held.
    keep(session_of(kUuid, "Brisel", now - 10), "stored-refresh");
    fakes.microsoft.hold_token_answers();
    CommandAnswer restored, removed;
    std::thread restoring([&] { restored = restore_session(services(), state, current); });
    // Makes sure the refresh is really under way before the removal starts; otherwise the removal
    // could run first and the test would prove nothing.
    fakes.microsoft.wait_until_token_held();
    std::thread removing = start_removal(kUuid, removed);
    // The answers are let go only once the removal has been started, so the two operations
    // overlap. Both results are read after the joins, when no thread writes to them any more.
    fakes.microsoft.release_token_answers();
    restoring.join();
    removing.join();

    // The refresh is not cancelled: it completes normally, and the removal then takes away what it
    // stored.
    ASSERT_TRUE(restored) << restored.error();
    expect_only_account_removed(removed);
}

TEST_F(Accounts, AnUnavailableVaultIsTheVaultError) {
    keep(session_of(kUuid, "Brisel", now + 9000));
    // Set after seeding, since keep needs a working vault. The reason given here has to come back
    // word for word behind the launcher's own prefix.
    secrets.set_unavailable("org.freedesktop.secrets was not provided by any .service files");
    const std::string expected =
        "Coffre du système indisponible : org.freedesktop.secrets was not provided by any "
        ".service files";
    EXPECT_EQ(testing::failure_of(restore_session(services(), state, current)), expected);
    EXPECT_EQ(testing::failure_of(use_account(services(), state, current, kUuid)), expected);
    EXPECT_EQ(testing::failure_of(remove_account(services(), state, current, kUuid)), expected);
    // The removal failed before touching the list; an account dropped from it while its secrets
    // remained could no longer be seen by the player.
    EXPECT_EQ(stored_snapshot(state).accounts.size(), 1u);
}

}  // namespace
}  // namespace daredove
