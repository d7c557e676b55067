/*
 * Runs the whole Java runtime install against a local fake server, after testing the two document
 * readers on their own. An install reads the runtime index, picks the entry for the platform and
 * component, fetches the manifest it points to, creates the listed folders, files and links, and
 * returns the path of the Java program. Each test adjusts the fake's documents first and then
 * calls publish, because the server hands out what was published. The refusal cases check the kind
 * of error and, where it matters, that nothing was requested or written.
 */
#include "game/java/ensure_java.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <barrier>
#include <fstream>
#include <thread>

#include "fakes/fake_mojang.hpp"
#include "fakes/temp_dir.hpp"
#include "game/download/http_fetch.hpp"
#include "game/java/runtime_manifest.hpp"

namespace daredove {
namespace {

using testing::FakeMojang;
using testing::FakeServer;
using testing::TempDir;

TEST(RuntimeManifest, TaggedEntriesReadWhereverTheTagStands) {
    // In bin/java the type comes after the other keys, so an entry cannot be judged until all of
    // it has been read. Unknown keys such as "extra" are ignored.
    auto read = parse_runtime_manifest(R"({"files":{
        "bin": {"type":"directory","extra":1},
        "bin/java": {"downloads":{"raw":{"url":"u","sha1":"s","size":3},"lzma":{}},
                     "executable":true,"type":"file"},
        "lib/x": {"type":"file","downloads":{"raw":{"url":"u","sha1":"s","size":0}}},
        "lib/l": {"target":"x","type":"link"}}})");
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->files.at("bin").type, RuntimeFile::Type::Directory);
    EXPECT_TRUE(read->files.at("bin/java").executable);
    // The size comes from the raw download; the empty lzma object beside it is no fault.
    EXPECT_EQ(read->files.at("bin/java").raw.size, 3u);
    // Without the key a file counts as not executable.
    EXPECT_FALSE(read->files.at("lib/x").executable);
    EXPECT_EQ(read->files.at("lib/l").target, "x");

    // One text for each way to fail: an unknown type, a link without target, a file without
    // downloads, a repeated type, a negative size, no type, a list in place of the files object,
    // and no files at all.
    for (
        const char* bad : {
            R"({"files":{"a":{"type":"socket"}}})",
            R"({"files":{"a":{"type":"link"}}})",
            R"({"files":{"a":{"type":"file"}}})",
            R"({"files":{"a":{"type":"file","type":"file","downloads":{}}}})",
            R"({"files":{"a":{"type":"file","downloads":{"raw":{"url":"u","sha1":"s","size":-1}}}}})",
            R"({"files":{"a":{}}})",
            R"({"files":[]})",
            R"({})",
        }) {
        EXPECT_FALSE(parse_runtime_manifest(bad)) << bad;
    }
}

TEST(RuntimeIndex, EveryEntryMustRead) {
    // A platform without components is fine, and so is a manifest reference that gives only its
    // address.
    EXPECT_TRUE(parse_runtime_index(R"({"linux":{"c":[{"manifest":{"url":"u"}}]},"mac-os":{}})"));
    // The Linux part is valid, yet the entry without a manifest under another platform refuses the
    // whole index.
    EXPECT_FALSE(
        parse_runtime_index(R"({"linux":{"c":[]},"gamecore":{"c":[{"availability":1}]}})"));
    EXPECT_FALSE(parse_runtime_index(R"([])"));
    // "1." is not a JSON number, so this is a fault of syntax and is not kept for later like a
    // value of the wrong type.
    EXPECT_FALSE(parse_runtime_index(R"({"linux":{"c":[{"manifest":{"url":"u","size":1.}}]}})"));

    // Beside the address, ill-typed values are kept as faults, not refused here.
    auto lenient = parse_runtime_index(
        R"({"linux":{"c":[{"manifest":{"url":"u","sha1":5,"size":"big"}}]}})");
    ASSERT_TRUE(lenient) << lenient.error().text();
    const RuntimeManifestRef& reference = lenient->at("linux").at("c").front().manifest;
    // Value and fault are stored side by side: a wrong type leaves the value empty and keeps the
    // reader's message, position included, for whoever uses the entry.
    EXPECT_FALSE(reference.sha1.value);
    ASSERT_TRUE(reference.sha1.fault);
    EXPECT_EQ(reference.sha1.fault->text(),
              "invalid type: integer `5`, expected a string at line 1 column 46");
    EXPECT_TRUE(reference.size.fault);
}

// Members are destroyed in reverse order, so the client closes before the server stops, and the
// fake that holds the server goes before it too.
struct EnsureJavaTest : ::testing::Test {
    TempDir dir;
    FakeServer server;
    FakeMojang mojang{server};
    HttpClient client;
    std::vector<InstallProgress> reports;
    FileSystemSync written;

    // Uses the same folder on each call, so a second run meets what the first one installed.
    // Progress is appended and not cleared between runs.
    Result<std::filesystem::path> run(const TargetPlatform& platform = host_platform()) {
        return ensure_java(
            dir / "runtimes", mojang.component, body_fetch(client),
            [&](const InstallProgress& p) { reports.push_back(p); },
            JavaSource{server.base_url(), platform}, written);
    }
};

TEST_F(EnsureJavaTest, InstallsARunnableRuntime) {
    mojang.publish();
    auto java = run();
    ASSERT_TRUE(java) << java.error().message();
    const auto runtime = dir / "runtimes" / mojang.component;
    EXPECT_EQ(*java, runtime / "bin" / "java");
    struct stat info {};
    // stat follows links and works on the returned path itself, so this also proves that the path
    // exists.
    ASSERT_EQ(::stat(java->c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IXUSR, 0u);
    EXPECT_TRUE(std::filesystem::is_symlink(runtime / "bin" / "libjli.so"));
    // file_size follows the link, so 400 is the size of the file it points to; a dangling link
    // would throw here.
    EXPECT_EQ(std::filesystem::file_size(runtime / "bin" / "libjli.so"), 400u);
    ASSERT_FALSE(reports.empty());
    // Progress starts with a report at 0 of 3, before anything is done, and ends exactly at 3 of
    // 3.
    EXPECT_EQ(reports.front(), (InstallProgress{"java", 0, 3}));
    EXPECT_EQ(reports.back(), (InstallProgress{"java", 3, 3}));

    // A second run: the two documents again, no file.
    const auto before = server.requests().size();
    ASSERT_TRUE(run());
    EXPECT_EQ(server.requests().size(), before + 2);
}

TEST_F(EnsureJavaTest, InstallsIntoOneFolderAtOnceAllSucceed) {
    // The many links stretch the time in which all installs create the same names, so that they
    // really collide.
    for (int i = 0; i < 2000; ++i) {
        mojang.runtime_manifest["files"]["lib/link-" + std::to_string(i)] = {
            {"type", "link"}, {"target", "libjli.so"}};
    }
    mojang.publish();
    constexpr int kInstalls = 4;
    // Holds every thread until all four have arrived, so no install is finished before the others
    // begin.
    std::barrier start(kInstalls);
    std::vector<std::string> errors(kInstalls);
    std::vector<std::thread> installs;
    for (int n = 0; n < kInstalls; ++n) {
        installs.emplace_back([&, n] {
            start.arrive_and_wait();
            // Each thread has its own record and ignores progress, because the fixture's record
            // and report list would be shared without a lock.
            FileSystemSync noted;
            auto java = ensure_java(
                dir / "runtimes", mojang.component, body_fetch(client),
                [](const InstallProgress&) {}, JavaSource{server.base_url(), host_platform()},
                noted);
            // Each thread writes only to its own slot of a vector sized beforehand, so no lock is
            // needed, and the assertions stay on the main thread.
            if (!java) errors[n] = java.error().message();
        });
    }
    for (auto& install : installs) install.join();
    // A slot left empty means success; otherwise the comparison shows which install failed and
    // with what message.
    EXPECT_EQ(errors, std::vector<std::string>(kInstalls));
    const auto runtime = dir / "runtimes" / mojang.component;
    EXPECT_EQ(std::filesystem::file_size(runtime / "lib" / "link-1999"), 400u);
}

TEST_F(EnsureJavaTest, WindowsValuesLookUpTheirOwnPlatform) {
    // The fake now publishes its runtime under the Windows key alone, so the Windows values find
    // it while the later Linux run finds no entry.
    mojang.platform_key = "windows-x64";
    mojang.publish();
    auto java = run(windows_x64_platform());
    ASSERT_TRUE(java) << java.error().message();
    EXPECT_EQ(java->filename(), "javaw.exe");
    auto on_linux = run();
    ASSERT_FALSE(on_linux);
    EXPECT_EQ(on_linux.error().message(),
              "Système non pris en charge : linux, " + mojang.component + ".");
}

TEST_F(EnsureJavaTest, AManifestNotMatchingItsPublishedDigestIsRefused) {
    // The body served is itself a valid manifest with no files, so the refusal can only come from
    // comparing digests, not from parsing.
    mojang.runtime_manifest_served_instead = R"({"files":{}})";
    mojang.publish();
    auto java = run();
    ASSERT_FALSE(java);
    EXPECT_EQ(java.error().kind(), DaredoveError::Kind::Corrupted);
}

TEST_F(EnsureJavaTest, UnreadableDocumentsAreNetworkFailures) {
    // The Linux entry is intact, but one entry without a manifest makes the index unreadable. The
    // error is reported as a network failure, not as a JSON one.
    mojang.runtime_index_extra = {{"gamecore", {{"c", {{{"availability", 1}}}}}}};
    mojang.publish();
    auto java = run();
    ASSERT_FALSE(java);
    EXPECT_EQ(java.error().kind(), DaredoveError::Kind::Network);
}

TEST_F(EnsureJavaTest, OnlyTheUsedEntryMustGiveItsDigestAndSizeInTheirTypes) {
    // Wrong types and values under platforms that are not used must not stop the install.
    mojang.runtime_index_extra = {
        {"gamecore", {{"c", {{{"manifest", {{"url", "u"}, {"sha1", 5}, {"size", "big"}}}}}}}},
        {"mac-os", {{"c", {{{"manifest", {{"url", "u"}, {"sha1", nullptr}, {"size", -1}}}}}}}}};
    mojang.publish();
    auto java = run();
    ASSERT_TRUE(java) << java.error().message();

    // The same kinds of bad value, now on the entry that is used, must each stop it.
    for (const auto& [key, value] : std::vector<std::pair<std::string, nlohmann::ordered_json>>{
             {"sha1", 5}, {"size", "big"}, {"size", -1}}) {
        SCOPED_TRACE(key);
        FakeServer fresh_server;
        FakeMojang fresh{fresh_server};
        fresh.runtime_reference_extra[key] = value;
        fresh.publish();
        const HttpClient fresh_client;
        ::testing::internal::CaptureStderr();
        // Installs into another folder, so the runtime installed above cannot satisfy the request.
        auto refused = ensure_java(dir / "other-runtimes", fresh.component,
                                   body_fetch(fresh_client), [](const InstallProgress&) {},
                                   JavaSource{fresh_server.base_url(), host_platform()}, written);
        // Ends the capture before the first assertion that can leave the test, since stderr would
        // otherwise stay redirected.
        const std::string logged = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind(), DaredoveError::Kind::Network);
        EXPECT_EQ(refused.error().message(),
                  "Erreur réseau : réponse inattendue de 127.0.0.1 : un portail Wi-Fi demande "
                  "peut-être une connexion");
        // The reader's own words are for the log.
        EXPECT_THAT(logged, ::testing::HasSubstr("[réseau] 127.0.0.1 : réponse inattendue : "));
        EXPECT_THAT(logged, ::testing::HasSubstr(", expected "));
        // The entry is refused before its manifest is requested, so no download starts without a
        // usable digest and size.
        EXPECT_EQ(fresh_server.request_count("/v1/packages/runtime/manifest.json"), 0u);
    }
}

TEST_F(EnsureJavaTest, NamesLeavingTheRuntimeFolderAreRefusedAndNothingIsWrittenOutside) {
    struct Case {
        const char* key;
        nlohmann::ordered_json entry;
    };
    // The first three names leave the runtime folder by climbing, by being absolute, and by
    // climbing after a normal folder. The last two are links with harmless names but outside
    // targets: from bin, three steps up lead past the component and the runtimes folder into the
    // temporary one.
    const Case cases[] = {
        {"../escape", {{"type", "directory"}}},
        {"/tmp/escape", {{"type", "directory"}}},
        {"bin/../../escape", {{"type", "directory"}}},
        {"bin/evil", {{"type", "link"}, {"target", "../../../escape"}}},
        {"bin/abs", {{"type", "link"}, {"target", "/etc/passwd"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        FakeServer fresh_server;
        FakeMojang fresh{fresh_server};
        fresh.runtime_manifest["files"][c.key] = c.entry;
        fresh.publish();
        const HttpClient fresh_client;  // closed before its server stops
        auto java = ensure_java(
            dir / "runtimes", fresh.component, body_fetch(fresh_client),
            [](const InstallProgress&) {}, JavaSource{fresh_server.base_url(), host_platform()},
            written);
        ASSERT_FALSE(java);
        EXPECT_EQ(java.error().kind(), DaredoveError::Kind::InvalidVersion);
        // Both places are checked because the cases climb to different depths: ../escape ends
        // inside runtimes, the link target one level higher.
        EXPECT_FALSE(std::filesystem::exists(dir / "escape"));
        EXPECT_FALSE(std::filesystem::exists(dir / "runtimes" / "escape"));
    }
    // The component name is joined to the runtimes folder as well, so a name that climbs has to be
    // refused in the same way.
    mojang.component = "../escape";
    mojang.publish();
    auto java = run();
    ASSERT_FALSE(java);
    EXPECT_FALSE(std::filesystem::exists(dir / "escape"));
}

}  // namespace
}  // namespace daredove
