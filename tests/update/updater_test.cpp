/*
 * Tests the updater's check: from a list of endpoints to a release, to no update, or to a French
 * error text. Most tests set the fake server's answer, build an updater from fresh settings, run
 * one check and compare the outcome, and some also compare the log on stderr or the requests the
 * server recorded. No installer is downloaded here, so the addresses inside the manifests are only
 * compared as text. A few tests call the helpers for platform keys, installer entries, production
 * settings and endpoint addresses directly.
 */
#include "update/updater.hpp"

#include <gtest/gtest.h>

#include <tuple>

#include "fakes/failure_of.hpp"
#include "fakes/fake_update_server.hpp"
#include "fakes/temp_dir.hpp"

namespace daredove {
namespace {

using testing::FakeUpdateServer;
using testing::TempDir;

// Each call of settings() returns a new object, so a test can change its copy without affecting
// later checks. The running version is 0.3.0 throughout, which is the value that published
// versions have to exceed.
class UpdateCheck : public ::testing::Test {
  protected:
    UpdaterSettings settings() const {
        UpdaterSettings settings;
        settings.endpoints = {server.manifest_url()};
        // A check finds a release without verifying its signature, so this text never has to be a
        // real key.
        settings.public_key = "unused";
        settings.current_version = "0.3.0";
        settings.target = UpdateTarget{"linux", "x86_64", "setup"};
        settings.launcher_arguments = {"--minimized"};
        settings.http.user_agent = "daredove-updater/0.3.0";
        settings.http.trusted_certificates = server.certificate();
        return settings;
    }

    UpdateResult<std::optional<UpdateRelease>> check(const UpdaterSettings& with) const {
        auto updater = Updater::build(with);
        // A refusal at build time is passed on as the check's own error, so callers see one kind
        // of failure whether or not a request was made.
        if (!updater) return std::unexpected(updater.error());
        return updater->check();
    }
    UpdateResult<std::optional<UpdateRelease>> check() const { return check(settings()); }

    // The found version, "none" without an update, or the failure's text.
    std::string outcome(std::string manifest, int status = 200) {
        server.answer_manifest(status, std::move(manifest));
        auto found = check();
        if (!found) return "error: " + found.error();
        return *found ? (*found)->version : "none";
    }

    TempDir folder;
    FakeUpdateServer server{folder.path()};
};

TEST_F(UpdateCheck, OnlyAStrictlyGreaterVersionIsAnUpdate) {
    // The comparison is against 0.3.0. A pre-release such as 0.3.1-beta.1 is greater and is
    // offered, while 0.3.0-beta.1 is lower and 0.3.0+build.9 is equal, so both give none. 0.10.0
    // is greater because 10 exceeds 3 as a number, and a leading v is gone from the reported
    // version.
    const std::pair<const char*, const char*> cases[] = {
        {"0.3.0", "none"},         {"v0.3.1", "0.3.1"},        {"0.3.1-beta.1", "0.3.1-beta.1"},
        {"0.3.0-beta.1", "none"},  {"0.3.0+build.9", "none"},  {"0.2.9", "none"},
        {"vv1.0.0", "1.0.0"},      {"0.10.0", "0.10.0"},
    };
    for (const auto& [version, expected] : cases) {
        EXPECT_EQ(outcome(std::string(R"({"version":")") + version +
                          R"(","url":"https://h/i","signature":"c2ln"})"),
                  expected)
            << version;
    }
}

TEST_F(UpdateCheck, TheInstallerComesFromTheFirstPlatformKeyOrTheTopLevel) {
    // All three sources are present at once: the long key, the short key and the top level. The
    // short key is written first in the text, so finding the long one shows that the choice
    // follows the order of the target's keys and not that of the manifest.
    server.answer_manifest(200, R"({"version":"0.3.1","notes":"n","pub_date":"2026-12-01T10:00:00Z",
        "platforms":{"linux-x86_64":{"url":"https://h/short","signature":"c2hvcnQ="},
                     "linux-x86_64-setup":{"url":"https://h/long","signature":"bG9uZw=="},
                     "windows-x86_64-nsis":{"url":"https://h/win","signature":"d2lu"}},
        "url":"https://h/top","signature":"dG9w"})");
    auto found = check();
    // Two conditions are needed: the check did not fail, and it holds a release. Without both, the
    // accesses below would read an empty value.
    ASSERT_TRUE(found && *found);
    EXPECT_EQ((*found)->download_url, "https://h/long");
    EXPECT_EQ((*found)->signature, "bG9uZw==");
    EXPECT_EQ((*found)->notes, "n");
    // The release carries the settings it was found with, so the launcher arguments remain
    // available from the release alone.
    EXPECT_EQ((*found)->settings.launcher_arguments, std::vector<std::string>{"--minimized"});

    server.answer_manifest(200, R"({"version":"0.3.1",
        "platforms":{"linux-x86_64":{"url":"https://h/short","signature":"c2hvcnQ="}}})");
    found = check();
    ASSERT_TRUE(found && *found);
    EXPECT_EQ((*found)->download_url, "https://h/short");

    server.answer_manifest(200, R"({"version":"0.3.1","url":"https://h/top","signature":"dG9w"})");
    found = check();
    ASSERT_TRUE(found && *found);
    EXPECT_EQ((*found)->download_url, "https://h/top");
    EXPECT_EQ((*found)->signature, "dG9w");
}

// Said in French; the updater's own words go to the log.
TEST_F(UpdateCheck, AManifestWithoutAnInstallerForThisPlatformFails) {
    const std::string incomplete =
        "error: la mise à jour publiée est incomplète (adresse ou signature du fichier absente). "
        "Réessaie plus tard.";
    // Each case holds the manifest, the text given to the player and the text expected in the log.
    // In the first one a platforms object exists but lacks both keys, which is reported as an
    // unsupported system; the other two lack one field of the top-level form and share the answer
    // about an incomplete update.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {R"({"version":"0.3.1",
        "platforms":{"windows-x86_64":{"url":"https://h/w","signature":"d2lu"}}})",
         "error: aucune mise à jour n'est publiée pour ce système (linux-x86_64). Réessaie plus "
         "tard.",
         "None of the fallback platforms `[\"linux-x86_64-setup\", \"linux-x86_64\"]` were found "
         "in the response `platforms` object"},
        {R"({"version":"0.3.1","signature":"c2ln"})", incomplete,
         "the `url` field was not set on the updater response"},
        {R"({"version":"0.3.1","url":"https://h/i"})", incomplete,
         "the `signature` field was not set on the updater response"},
    };
    for (const auto& [manifest, answer, logged] : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(outcome(manifest), answer);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[update] " + logged + "\n");
    }
    // No update: nothing else of the manifest matters.
    EXPECT_EQ(outcome(R"({"version":"0.3.0"})"), "none");
}

TEST_F(UpdateCheck, TheWindowsBuildUsesItsOwnKeys) {
    // The more specific key comes first, and the short one serves as fallback once the first is
    // erased below.
    EXPECT_EQ(platform_keys(windows_update_target()),
              (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
    UpdateManifest manifest;
    manifest.platforms = std::map<std::string, PlatformEntry>{
        {"windows-x86_64", {"https://h/short", "s"}}, {"windows-x86_64-nsis", {"https://h/nsis", "n"}}};
    EXPECT_EQ(installer_entry(manifest, windows_update_target())->url, "https://h/nsis");
    manifest.platforms->erase("windows-x86_64-nsis");
    EXPECT_EQ(installer_entry(manifest, windows_update_target())->url, "https://h/short");
}

// A manifest that does not read (a Wi-Fi portal's page, say) is an unexpected answer of its host;
// the reader's exact text goes to the log.
TEST_F(UpdateCheck, ManifestFaultsAreUnexpectedAnswersWithTheReadersTextsInTheLog) {
    // Columns count from 1 and point at the character where reading stopped. In the first case the
    // brace is column 1, the quoted name takes 2 to 10, the colon is 11 and the quoted 0.3 takes
    // 12 to 16, so the error is at its closing quote. A missing field is noticed at the closing
    // brace of its object: column 21 for version, column 55 for the signature of the inner entry.
    // Empty input gives column 0, as no character was read.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"version":"0.3"})", "invalid semantic version `0.3` at line 1 column 16"},
        {R"({"version":3})", "invalid type: integer `3`, expected a string at line 1 column 12"},
        {R"({"url":"https://h/i"})", "missing field `version` at line 1 column 21"},
        {R"({"version":"0.3.1","platforms":{"x":{"url":"https://h"}}})",
         "missing field `signature` at line 1 column 55"},
        {"<html>", "expected value at line 1 column 1"},
        {"", "EOF while parsing a value at line 1 column 0"},
    };
    for (const auto& [manifest, reader_text] : cases) {
        SCOPED_TRACE(manifest);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(outcome(manifest),
                  "error: réponse inattendue de 127.0.0.1 : un portail Wi-Fi demande peut-être "
                  "une connexion");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  std::string("[réseau] 127.0.0.1 : réponse inattendue : ") + reader_text + "\n");
    }
}

TEST_F(UpdateCheck, StatusesEndOrSkipTheEndpoint) {
    EXPECT_EQ(outcome("", 204), "none");
    EXPECT_EQ(outcome("{}", 404), "error: 127.0.0.1 a répondu 404 (introuvable), réessaie plus tard");
    // The body is a valid manifest for a newer version, yet the 500 status decides: the body is
    // not used as an update.
    EXPECT_EQ(outcome(R"({"version":"0.3.1","url":"https://h/i","signature":"c2ln"})", 500),
              "error: 127.0.0.1 a répondu 500 (problème du serveur), réessaie plus tard");
}

TEST_F(UpdateCheck, TheNextEndpointIsTriedAfterAFailure) {
    server.server().serve("/elsewhere.json",
                          R"({"version":"0.3.2","url":"https://h/i","signature":"c2ln"})",
                          "application/json");
    const std::string good = server.url("/elsewhere.json");
    UpdaterSettings with = settings();

    // A status outside 2xx is skipped; a manifest ends the loop.
    server.answer_manifest(404, "");
    // The third endpoint should not be reached, since the second one gives a manifest. The request
    // count at the end of the test confirms it.
    with.endpoints = {server.manifest_url(), good, server.url("/never.json")};
    auto found = check(with);
    ASSERT_TRUE(found && *found);
    EXPECT_EQ((*found)->version, "0.3.2");

    // A manifest that cannot be read is remembered and the next endpoint is tried.
    server.answer_manifest(200, R"({"version":"x"})");
    with.endpoints = {server.manifest_url(), good};
    found = check(with);
    ASSERT_TRUE(found && *found);
    // With the good endpoint removed, the remembered error has nothing to replace it and becomes
    // the answer.
    with.endpoints = {server.manifest_url()};
    EXPECT_EQ(testing::failure_of(check(with)),
              "réponse inattendue de 127.0.0.1 : un portail Wi-Fi demande peut-être une connexion");

    // A body that is not JSON ends the check at once.
    server.answer_manifest(200, "not json");
    with.endpoints = {server.manifest_url(), good};
    EXPECT_FALSE(check(with));

    // A request that cannot be made (an untrusted certificate) is the last error when no
    // later endpoint gives a manifest.
    TempDir other_folder;
    // This second server has its own folder and is not among the trusted certificates of the
    // settings, so the connection fails before its valid manifest can be read.
    FakeUpdateServer untrusted(other_folder.path());
    untrusted.answer_manifest(200, R"({"version":"0.3.2","url":"https://h/i","signature":"c2ln"})");
    server.answer_manifest(404, "");
    // The 404 comes last but does not take the place of the earlier connection error, which is the
    // one reported.
    with.endpoints = {untrusted.manifest_url(), server.manifest_url()};
    found = check(with);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error(), "connexion sécurisée impossible avec 127.0.0.1");
    with.endpoints = {untrusted.manifest_url(), good};
    EXPECT_TRUE(check(with));
    EXPECT_EQ(server.server().request_count("/never.json"), 0u);
}

TEST_F(UpdateCheck, AStalledOrEndlessManifestEndsTheCheckWithTheClientsText) {
    using namespace std::chrono_literals;
    // The launcher's own rule: nothing for 30 s is a stall, and a manifest has 30 s in all.
    const UpdaterSettings launcher = updater_settings({"https://u.example"}, "k", {"prog"});
    EXPECT_EQ(launcher.http.limits.low_speed_bytes, 1);
    EXPECT_EQ(launcher.http.limits.low_speed_time, 30s);
    EXPECT_EQ(launcher.manifest_time_limit, 30s);

    // The same rule with shorter times: a manifest that stops after 10 bytes, and one that
    // trickles on without end.
    server.server().serve_stalled("/stalled.json", R"({"version")", 1000);
    server.server().serve_trickled("/endless.json", 1 << 20, 16, 50ms);
    UpdaterSettings with = settings();
    // The production limits are copied and only their times shortened, so the one-byte threshold
    // under test stays the launcher's own.
    with.http.limits = launcher.http.limits;
    with.http.limits.low_speed_time = 1s;
    // The stalled manifest falls under the low-speed rule after 1 s without data. The endless one
    // keeps sending bytes and so escapes that rule; the overall limit of 2 s is what ends it.
    with.manifest_time_limit = 2s;
    for (const char* path : {"/stalled.json", "/endless.json"}) {
        with.endpoints = {server.url(path)};
        const auto start = std::chrono::steady_clock::now();
        const auto found = check(with);
        // The bound of 10 s leaves room above the limits of 1 s and 2 s, yet stays below 30 s, so
        // a check that still used the launcher's own times would fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << path;
        ASSERT_FALSE(found) << path;
        EXPECT_EQ(found.error(), "127.0.0.1 ne répond pas (délai dépassé)") << path;
    }
}

TEST_F(UpdateCheck, TheRequestAsksForJsonWithTheUpdatersOwnAgent) {
    // The result is ignored: a 204 ends the check after a single request, which is the one
    // examined below.
    outcome("", 204);
    const auto requests = server.server().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    EXPECT_EQ(requests[0].header("User-Agent"), "daredove-updater/0.3.0");
}

TEST_F(UpdateCheck, OnlyHttpsEndpointsAreAccepted) {
    // Endpoints are examined when the updater is built, so an empty list or a plain http address
    // fails without any check being run.
    UpdaterSettings with = settings();
    with.endpoints = {};
    EXPECT_EQ(testing::failure_of(Updater::build(with)), "aucune adresse de mise à jour n'est configurée.");
    with.endpoints = {"http://127.0.0.1:1/latest.json"};
    EXPECT_EQ(testing::failure_of(Updater::build(with)),
              "l'adresse de la mise à jour (http://127.0.0.1:1/latest.json) n'est pas en https : "
              "elle a été refusée. Réessaie plus tard ; si ça continue, télécharge le launcher "
              "depuis le site de Brisel Games.");
    // The first argument is the program itself and is left out of the launcher arguments, so only
    // --minimized remains to be passed on at relaunch.
    const UpdaterSettings production = updater_settings(
        {"https://content.example/daredove/prod/latest.json"}, "key", {"/usr/bin/x", "--minimized"});
    EXPECT_TRUE(Updater::build(production));
    EXPECT_EQ(production.launcher_arguments, std::vector<std::string>{"--minimized"});
    EXPECT_EQ(production.http.limits.low_speed_bytes, 1);  // a stall ends; a slow download goes on
    EXPECT_EQ(production.current_version, "0.3.0");
}

TEST_F(UpdateCheck, AManifestRedirectedToPlainHttpIsNeverFetched) {
    testing::FakeServer plain;
    // The plain server offers a valid, newer manifest, so following the redirect would give an
    // update instead of an error. Its empty request list shows that the refusal comes before the
    // second address is contacted.
    plain.serve(FakeUpdateServer::kManifestPath,
                R"({"version":"0.3.2","url":"https://h/i","signature":"c2ln"})", "application/json");
    server.server().redirect("/moved.json", plain.url(FakeUpdateServer::kManifestPath));
    UpdaterSettings with = settings();
    with.endpoints = {server.url("/moved.json")};

    const auto found = check(with);

    ASSERT_FALSE(found);
    EXPECT_EQ(found.error(), "redirection de https vers http refusée");
    EXPECT_TRUE(plain.requests().empty());
}

TEST_F(UpdateCheck, EndpointPlaceholdersAreFilledIn) {
    // Placeholders are recognised both as plain braces and in percent-encoded form, where %7B and
    // %7D stand for the opening and closing brace. With the fixture's settings the four segments
    // become linux, x86_64, setup and 0.3.0.
    EXPECT_EQ(endpoint_address(
                  "https://h/{{target}}/{{arch}}/%7B%7Bbundle_type%7D%7D/{{current_version}}",
                  settings()),
              "https://h/linux/x86_64/setup/0.3.0");
}

}  // namespace
}  // namespace daredove
