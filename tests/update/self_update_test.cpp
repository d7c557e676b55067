/*
 * Drives the check and install answers of the self-update end to end against a local manifest
 * server, with a signing key made for each test. A check stores the release it finds in the
 * fixture's pending update, and a later install reads that same object, so a test publishes,
 * checks, then installs. Progress payloads gather in one list, and the starter and exiter write to
 * one shared journal, which makes the order of start and exit visible. The tests then compare
 * answers, stderr text, the journal and the cache folder to show what each failure leaves behind.
 */
#include "update/self_update.hpp"

#include <gtest/gtest.h>

#include "fakes/failure_of.hpp"
#include "fakes/fake_update_server.hpp"
#include "fakes/scoped_env.hpp"
#include "fakes/temp_dir.hpp"
#include "update/install_attempt.hpp"
#include "update/install_probes.hpp"
#include "update/minisign_signer.hpp"

namespace daredove {
namespace {

namespace fs = std::filesystem;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;
using testing::FakeUpdateServer;
using testing::TempDir;

// Members are built in declaration order before the constructor body runs: the folder must come
// before the server that takes its path, and the journal before the starter and exiter that are
// given it. Moving these declarations would hand over objects not yet constructed.
class SelfUpdate : public ::testing::Test {
  protected:
    SelfUpdate() {
        fs::create_directory(folder / "keys");
        // The signer is optional because its folder has to exist first, and that folder is only
        // created in the constructor body. The public key in the settings comes from this signer,
        // so signatures made by publish() can match it.
        signer.emplace(folder / "keys");
        settings.endpoints = {server.manifest_url()};
        settings.public_key = signer->public_key_base64();
        settings.current_version = "0.3.0";
        settings.target = UpdateTarget{"linux", "x86_64", "setup"};
        settings.launcher_arguments = {"--minimized"};
        settings.http.trusted_certificates = server.certificate();
    }

    // Publishes 0.3.1 with the given installer, signed (or not) for it.
    void publish(const std::string& installer, const std::string& signed_bytes) {
        server.serve_installer("/setup-0.3.1", installer);
        server.answer_manifest(
            200, R"({"version":"0.3.1","platforms":{"linux-x86_64-setup":{"url":")" +
                     server.url("/setup-0.3.1") + R"(","signature":")" +
                     signer->sign_base64(signed_bytes, "version:0.3.1") + R"("}}})");
    }

    CommandAnswer check(bool packaged = false) {
        return check_update_answer({settings, packaged, pending, cache});
    }

    // Events are cleared on entry, so they describe the latest install alone. The journal is not
    // cleared and grows across several installs in one test.
    CommandAnswer install(bool running = false, bool packaged = false) {
        events.clear();
        return install_update_answer({running, packaged, pending,
                                      [this](std::string_view payload) {
                                          events.emplace_back(payload);
                                      },
                                      cache, starter, exiter});
    }

    bool is_pending() {
        // The update is read under the mutex that PendingUpdate carries beside it.
        std::lock_guard lock(pending.mutex);
        return pending.update.has_value();
    }

    // The bytes are read from disk at the first call and shared by later calls in the process.
    // They are const, so a test that wants to alter them works on a copy.
    const std::string& installer() {
        static const std::string bytes = testing::read_whole_file(DAREDOVE_TEST_INSTALLER);
        return bytes;
    }

    TempDir folder;
    FakeUpdateServer server{folder.path()};
    std::optional<testing::MinisignSigner> signer;
    UpdaterSettings settings;
    PendingUpdate pending;
    fs::path cache = folder / "cache" / "brisel-daredove";
    std::vector<std::string> journal;
    testing::NotingStarter starter{journal};
    testing::NotingExiter exiter{journal};
    std::vector<std::string> events;
};

TEST_F(SelfUpdate, ACheckReplacesThePendingUpdateAndA204EmptiesIt) {
    publish(installer(), installer());
    EXPECT_EQ(check(), R"({"version":"0.3.1"})");
    EXPECT_TRUE(is_pending());

    // A failing check keeps it.
    server.answer_manifest(404, "");
    CaptureStderr();
    EXPECT_EQ(testing::failure_of(check()),
              "Impossible de vérifier les mises à jour du launcher : 127.0.0.1 a répondu 404 "
              "(introuvable), réessaie plus tard");
    EXPECT_EQ(GetCapturedStderr(),
              "[update] Impossible de vérifier les mises à jour du launcher : 127.0.0.1 a répondu "
              "404 (introuvable), réessaie plus tard\n");
    EXPECT_TRUE(is_pending());

    // A 204 is a successful answer meaning no update, so unlike the 404 it empties the pending
    // update. The install that follows then has nothing to work on.
    server.answer_manifest(204, "");
    EXPECT_EQ(check(), "null");
    EXPECT_FALSE(is_pending());
    EXPECT_EQ(testing::failure_of(install()), "Aucune mise à jour à installer.");
}

TEST_F(SelfUpdate, APackagedCopyNeverAsksNorInstalls) {
    publish(installer(), installer());
    CaptureStderr();
    EXPECT_EQ(check(/*packaged=*/true), "null");
    EXPECT_EQ(GetCapturedStderr(), "");
    // The null answer alone could also mean that no newer version exists. The count of zero
    // requests shows that the packaged check stopped before asking the server, although 0.3.1 was
    // published.
    EXPECT_EQ(server.manifest_requests(), 0u);

    // An unpackaged check first fills the pending update, so the refusal below can only come from
    // the packaged flag and not from a lack of anything to install.
    ASSERT_EQ(check(), R"({"version":"0.3.1"})");
    EXPECT_EQ(testing::failure_of(install(false, /*packaged=*/true)),
              "Les mises à jour passent par le Microsoft Store.");
    EXPECT_TRUE(journal.empty());
}

// Nothing is published here, so the first call meets all three reasons for refusal at once: game
// running, packaged copy, no pending update. Each following call removes the reason just reported,
// which reveals the next one in order.
TEST_F(SelfUpdate, RefusalsComeInTheirOrder) {
    CaptureStderr();
    EXPECT_EQ(testing::failure_of(install(/*running=*/true, /*packaged=*/true)),
              "Ferme Minecraft avant de mettre à jour le launcher.");
    EXPECT_EQ(GetCapturedStderr(), "");  // this refusal prints nothing
    CaptureStderr();
    EXPECT_EQ(testing::failure_of(install(false, true)),
              "Les mises à jour passent par le Microsoft Store.");
    EXPECT_EQ(testing::failure_of(install(false, false)), "Aucune mise à jour à installer.");
    EXPECT_EQ(GetCapturedStderr(),
              "[update] Les mises à jour passent par le Microsoft Store.\n"
              "[update] Aucune mise à jour à installer.\n");
}

TEST_F(SelfUpdate, TheUpdaterThatCannotBeBuiltAnswersItsText) {
    settings.endpoints = {"http://127.0.0.1:1/latest.json"};
    CaptureStderr();
    const std::string refused =
        "Impossible de vérifier les mises à jour du launcher : l'adresse de la mise à jour "
        "(http://127.0.0.1:1/latest.json) n'est pas en https : elle a été refusée. Réessaie plus "
        "tard ; si ça continue, télécharge le launcher depuis le site de Brisel Games.";
    EXPECT_EQ(testing::failure_of(check()), refused);
    EXPECT_EQ(GetCapturedStderr(), "[update] " + refused + "\n");
}

TEST_F(SelfUpdate, ABadSignatureNeverStartsNorWritesTheInstaller) {
    std::string tampered = installer();
    // Flipping one bit in the middle byte keeps the size equal, so the download itself completes
    // and only the signature comparison can tell the files apart.
    tampered[tampered.size() / 2] ^= 0x20;
    publish(tampered, installer());
    ASSERT_EQ(check(), R"({"version":"0.3.1"})");
    EXPECT_EQ(testing::failure_of(install()),
              "Téléchargement de la mise à jour impossible : la signature ne correspond pas au "
              "fichier téléchargé.");
    // Progress was reported, so the download ran before the refusal. The absent cache folder shows
    // that the signature is checked before anything is written there.
    EXPECT_FALSE(events.empty());
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_TRUE(is_pending());
}

TEST_F(SelfUpdate, AFailedDownloadKeepsThePendingUpdateForAnotherTry) {
    // The manifest uses the top-level url and signature form, and its address is not served yet.
    // The check still succeeds because it does not fetch the installer, and the 404 appears only
    // at install time.
    server.answer_manifest(200, R"({"version":"0.3.1","url":")" + server.url("/later") +
                                    R"(","signature":")" +
                                    signer->sign_base64(installer(), "version:0.3.1") + R"("})");
    ASSERT_EQ(check(), R"({"version":"0.3.1"})");
    CaptureStderr();
    EXPECT_EQ(testing::failure_of(install()),
              "Téléchargement de la mise à jour impossible : 127.0.0.1 a répondu 404 (introuvable), "
              "réessaie plus tard");
    EXPECT_NE(GetCapturedStderr().find(
                  "[update] `Download request failed with status: 404 Not Found`\n"),
              std::string::npos);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(is_pending());

    // Published now: the next try downloads again from zero, without a new check.
    const testing::ScopedEnv record("DAREDOVE_INSTALLER_RECORD", (folder / "record").string());
    server.serve_installer("/later", installer(), 3);
    EXPECT_EQ(install(), "null");
    ASSERT_FALSE(events.empty());
    // Served this way, the download gives no total, so the last event carries null there while
    // done still reaches the full size.
    EXPECT_EQ(events.back(), "{\"done\":" + std::to_string(installer().size()) + ",\"total\":null}");
    // Still one manifest request after two installs: the second try used the pending update kept
    // from the first.
    EXPECT_EQ(server.manifest_requests(), 1u);
    EXPECT_TRUE(testing::wait_for_recorded_arguments(folder / "record"));
}

TEST_F(SelfUpdate, AGoodInstallerIsStartedThenTheLauncherExits) {
    const testing::ScopedEnv record("DAREDOVE_INSTALLER_RECORD", (folder / "record").string());
    publish(installer(), installer());
    ASSERT_EQ(check(), R"({"version":"0.3.1"})");
    EXPECT_EQ(install(), "null");
    EXPECT_EQ(journal, (std::vector<std::string>{"started", "exit 0"}));
    ASSERT_FALSE(starter.arguments.empty());
    // The installer's path is not known in advance, so the first argument is taken from what the
    // starter noted. The remaining ones are fixed, with the launcher's own arguments placed after
    // --relaunch-args.
    const std::vector<std::string> expected = {starter.arguments[0], "--passive", "--update",
                                               "--relaunch", "--relaunch-args", "--minimized"};
    EXPECT_EQ(starter.arguments, expected);
    EXPECT_EQ(testing::wait_for_recorded_arguments(folder / "record"), expected);
    // Going up two levels from the installer must give the cache, so the file sits in a subfolder
    // of it and not directly inside.
    EXPECT_EQ(fs::path(expected[0]).parent_path().parent_path(), cache);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "{\"done\":" + std::to_string(installer().size()) + ",\"total\":" +
                                 std::to_string(installer().size()) + "}");
    EXPECT_TRUE(is_pending());  // whatever the outcome
}

TEST_F(SelfUpdate, AnInstallerThatLeftTheVersionAsItWasIsOfferedAgainOnlyForTheClick) {
    const testing::ScopedEnv record("DAREDOVE_INSTALLER_RECORD", (folder / "record").string());
    publish(installer(), installer());
    ASSERT_EQ(check(), R"({"version":"0.3.1"})");
    ASSERT_EQ(install(), "null");
    testing::wait_for_recorded_arguments(folder / "record");

    // The next start still runs 0.3.0: the offer says the installer ran already, so the page
    // does not start it by itself; the player's click still does.
    EXPECT_EQ(check(), R"({"version":"0.3.1","triedBefore":true})");
    EXPECT_EQ(install(), "null");
    EXPECT_EQ(journal, (std::vector<std::string>{"started", "exit 0", "started", "exit 0"}));

    // Another running version (the installer did its work, or the player put another one in
    // place), or an unreadable record: a plain offer.
    settings.current_version = "0.2.9";
    EXPECT_EQ(check(), R"({"version":"0.3.1"})");
    settings.current_version = "0.3.0";
    // The version is back to 0.3.0, which would bring triedBefore back, so the plain offer can
    // only come from the damaged record. The temporary stream closes at the end of this statement,
    // before the check reads the file.
    std::ofstream(install_attempt_file(cache)) << "{not json";
    EXPECT_EQ(check(), R"({"version":"0.3.1"})");
}

}  // namespace
}  // namespace daredove
