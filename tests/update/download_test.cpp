/*
 * Runs download_installer against a local HTTPS server and checks the bytes it returns, the
 * progress it reports and the French text of its failures. The fixture signs a payload with a new
 * minisign key, describes it in an UpdateRelease and collects the events of the download. Tests
 * set up a path on the server first, then change the release or the response so that one cause
 * explains the refusal. Parsing of Content-Length is checked by itself at the end.
 */
#include <gtest/gtest.h>

#include "fakes/failure_of.hpp"
#include "fakes/fake_update_server.hpp"
#include "fakes/temp_dir.hpp"
#include "update/minisign_signer.hpp"
#include "update/updater.hpp"

namespace daredove {
namespace {

using testing::FakeUpdateServer;
using testing::MinisignSigner;
using testing::TempDir;

class InstallerDownload : public ::testing::Test {
  protected:
    // The key folder has to exist before MinisignSigner is built, because its constructor runs
    // minisign to write both key files there. That is why signer is an optional filled in here.
    InstallerDownload() {
        std::filesystem::create_directory(folder / "keys");
        signer.emplace(folder / "keys");
    }

    // Signs `bytes`, which need not be what the server sends at `path`; passing something else
    // gives a signature mismatch. The version in the signed comment equals release.version, so the
    // version check passes by default.
    UpdateRelease release(const std::string& path, const std::string& bytes) const {
        UpdateRelease release;
        release.version = "0.3.1";
        release.download_url = server.url(path);
        release.signature = signer->sign_base64(bytes, "version:0.3.1");
        release.settings.public_key = signer->public_key_base64();
        release.settings.http.trusted_certificates = server.certificate();
        return release;
    }

    UpdateResult<std::string> download(const UpdateRelease& release) {
        // Without this, a second download in the same test would be judged on the events of the
        // first.
        events.clear();
        return download_installer(release,
                                  [this](const UpdateProgress& event) { events.push_back(event); });
    }

    // Declared before server, whose initializer uses its path, and so destroyed after it.
    TempDir folder;
    FakeUpdateServer server{folder.path()};
    std::optional<MinisignSigner> signer;
    std::vector<UpdateProgress> events;
};

// 307203 bytes: about three times the 102400-byte bound set in the test of oversized installers.
const std::string kInstaller = std::string(300 * 1024, 'i') + "end";

TEST_F(InstallerDownload, WithALengthEveryEventCarriesTheTotal) {
    server.serve_installer("/setup", kInstaller);
    auto bytes = download(release("/setup", kInstaller));
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(*bytes, kInstaller);
    ASSERT_FALSE(events.empty());
    // Starting from zero also makes a first event with nothing received fail.
    std::uint64_t previous = 0;
    for (const UpdateProgress& event : events) {
        EXPECT_GT(event.done, previous);  // one event per received piece, none empty
        EXPECT_EQ(event.total, kInstaller.size());
        previous = event.done;
    }
    EXPECT_EQ(events.back().done, kInstaller.size());
    const auto requests = server.server().requests();
    ASSERT_FALSE(requests.empty());
    // The last request recorded is the one for the installer.
    EXPECT_EQ(requests.back().header("Accept"), "application/octet-stream");
}

TEST_F(InstallerDownload, WithoutALengthTheTotalIsNull) {
    server.serve_installer("/chunked", kInstaller, 4);
    auto bytes = download(release("/chunked", kInstaller));
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_GE(events.size(), 4u);
    for (const UpdateProgress& event : events) EXPECT_EQ(event.total, std::nullopt);
    EXPECT_EQ(events.back().done, kInstaller.size());
    // An unknown total is written as an explicit null; the field is not left out.
    EXPECT_EQ(json::write_compact(events.front()),
              "{\"done\":" + std::to_string(events.front().done) + ",\"total\":null}");
}

// The player reads which server answered and what to do; the updater's own text, with the
// status's reason phrase, goes to the log.
TEST_F(InstallerDownload, AFailedStatusIsSaidInFrenchWithTheUpdatersTextInTheLog) {
    ::testing::internal::CaptureStderr();
    // Nothing is served at /missing, so the server answers 404.
    auto bytes = download(release("/missing", kInstaller));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[update] `Download request failed with status: 404 Not Found`\n");
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), "127.0.0.1 a répondu 404 (introuvable), réessaie plus tard");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(status_with_reason(503), "503 Service Unavailable");
}

TEST_F(InstallerDownload, AnInstallerOverTheBoundIsRefused) {
    server.serve_installer("/setup", kInstaller);
    server.serve_installer("/chunked", kInstaller, 4);
    // The length announced is 307203, over the bound of 102400, so the download ends before a
    // first event.
    UpdateRelease announced = release("/setup", kInstaller);
    announced.settings.max_installer_bytes = 100 * 1024;
    auto bytes = download(announced);
    const std::string too_large =
        "le fichier reçu dépasse les 102400 octets permis pour une mise à jour : ce n'est sans "
        "doute pas le bon fichier. Réessaie plus tard.";
    EXPECT_EQ(testing::failure_of(bytes), too_large);
    EXPECT_TRUE(events.empty());  // refused on its Content-Length

    // With no announced length the bound can only be applied while bytes arrive. Some progress is
    // therefore expected, but no event may report more than 102400.
    UpdateRelease unannounced = release("/chunked", kInstaller);
    unannounced.settings.max_installer_bytes = 100 * 1024;
    bytes = download(unannounced);
    EXPECT_EQ(testing::failure_of(bytes), too_large);
    ASSERT_FALSE(events.empty());
    EXPECT_LE(events.back().done, 100u * 1024);
}

TEST_F(InstallerDownload, ABadSignatureOrAPlainAddressGivesNoBytes) {
    server.serve_installer("/setup", kInstaller);
    // The signature covers 307204 bytes while the server sends the first 307203 of them.
    UpdateRelease tampered = release("/setup", kInstaller + "x");
    EXPECT_EQ(testing::failure_of(download(tampered)),
              "la signature ne correspond pas au fichier téléchargé.");
    UpdateRelease plain = release("/setup", kInstaller);
    // The signature still fits the installer, so the scheme is the one thing wrong. The expected
    // text names the address, not a failed connection.
    plain.download_url = "http://127.0.0.1:1/setup";
    EXPECT_EQ(testing::failure_of(download(plain)),
              "l'adresse de la mise à jour (http://127.0.0.1:1/setup) n'est pas en https : elle a "
              "été refusée. Réessaie plus tard ; si ça continue, télécharge le launcher depuis le "
              "site de Brisel Games.");
}

TEST_F(InstallerDownload, AnInstallerRedirectedToPlainHttpIsNeverFetched) {
    testing::FakeServer plain;
    plain.serve("/setup", kInstaller);
    server.server().redirect("/moved", plain.url("/setup"));

    // The release is signed for the very bytes the plain server holds: following the redirect
    // would have succeeded. The empty request list below shows that the refusal comes before the
    // second server is contacted.
    const auto bytes = download(release("/moved", kInstaller));

    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), "redirection de https vers http refusée");
    EXPECT_TRUE(plain.requests().empty());
}

TEST_F(InstallerDownload, AStalledInstallerEndsAndASlowOneThatMovesCompletes) {
    using namespace std::chrono_literals;
    // The launcher's stall rule, with a shorter time.
    HttpLimits limits = updater_settings({"https://u.example"}, "k", {"prog"}).http.limits;
    // Only the time is shortened; the other limits stay those of updater_settings.
    limits.low_speed_time = 1s;

    const std::string installer(16592, 'x');
    // 4096 of the 16592 announced bytes are sent, then nothing more.
    server.server().serve_stalled("/stalled.bin", installer.substr(0, 4096), installer.size());
    UpdateRelease stalled = release("/stalled.bin", installer);
    stalled.settings.http.limits = limits;
    const auto start = std::chrono::steady_clock::now();
    const auto cut = download(stalled);
    // libcurl measures the speed over its last few seconds: the 4 KiB that came first count
    // for about five more.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error(), "127.0.0.1 ne répond pas (délai dépassé)");

    // 2 KiB every 300 ms: slow, but never a second without a byte.
    server.server().serve_trickled("/slow.bin", installer.size(), 2048, 300ms);
    UpdateRelease slow = release("/slow.bin", installer);
    slow.settings.http.limits = limits;
    // 16592 bytes in pieces of 2048 make nine pieces, so about 2.4 s pass between the first and
    // the last. That is longer than the one-second low_speed_time, which shows that it limits
    // slowness and not the whole duration.
    const auto done = download(slow);
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(*done, installer);
}

TEST(ContentLength, OnlyAPlainDecimalNumberCounts) {
    // Zero is a length like another, distinct from nullopt, which stands for no usable length.
    EXPECT_EQ(plain_content_length("0"), 0u);
    EXPECT_EQ(plain_content_length("+42"), 42u);
    // The largest 64-bit value is accepted; the last text of the list below is one more and must
    // give nullopt instead of wrapping to 0.
    EXPECT_EQ(plain_content_length("18446744073709551615"), 18446744073709551615ull);
    for (const char* text : {"", "+", "-1", " 1", "1 ", "0x10", "1.0", "18446744073709551616"}) {
        EXPECT_EQ(plain_content_length(text), std::nullopt) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace daredove
