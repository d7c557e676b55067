/*
 * Pins how colon-separated library coordinates turn into replacement keys and jar paths, and how a
 * vanilla and a Fabric version document merge into one classpath and download list. The string
 * helpers are tested alone first, then the fixture cases run the whole merge on values built by
 * hand. The fixture stands in for the network with a map from address to body and notes each
 * address asked for, so a test can show that a digest was fetched or that no request was made at
 * all.
 */
#include "game/install/libraries.hpp"

#include <gtest/gtest.h>

#include <map>

namespace daredove {
namespace {

TEST(LibraryKey, VersionIsNeverPartOfTheIdentity) {
    // The third piece is dropped and the fourth kept, so two versions of a library share a key
    // while its natives jar has a key of its own.
    EXPECT_EQ(library_key("org.ow2.asm:asm:9.7"), "org.ow2.asm:asm");
    EXPECT_EQ(library_key("org.ow2.asm:asm"), "org.ow2.asm:asm");
    EXPECT_EQ(library_key("org.lwjgl:lwjgl:3.3.3:natives-windows"),
              "org.lwjgl:lwjgl:natives-windows");
    // Pieces after the fourth are ignored: of a, b, c, d and e, only a, b and d remain.
    EXPECT_EQ(library_key("a:b:c:d:e"), "a:b:d");
    EXPECT_EQ(library_key("plain"), "plain");
    // An empty piece still counts as a piece: a, nothing, c gives "a" and an empty second part,
    // hence the trailing colon.
    EXPECT_EQ(library_key("a::c"), "a:");
}

TEST(MavenPath, CoordinatesOfThreeOrFourPieces) {
    EXPECT_EQ(maven_path("a.b:c:1.0"), "a/b/c/1.0/c-1.0.jar");
    // The fourth piece follows the version in the file name, and what stands after "@" replaces
    // the jar extension: version 1.0 with d@zip ends in c-1.0-d.zip.
    EXPECT_EQ(maven_path("a.b:c:1.0:d@zip"), "a/b/c/1.0/c-1.0-d.zip");
    EXPECT_EQ(maven_path("net.fabricmc:fabric-loader:0.16.9"),
              "net/fabricmc/fabric-loader/0.16.9/fabric-loader-0.16.9.jar");
    EXPECT_EQ(maven_path("a:b:1.2.3"), "a/b/1.2.3/b-1.2.3.jar");
    // Too few or too many pieces give no path at all, even though library_key still returns a key
    // for the same strings.
    EXPECT_EQ(maven_path("a:b"), std::nullopt);
    EXPECT_EQ(maven_path("a:b:c:d:e"), std::nullopt);
}

TEST(FirstWord, SkipsLeadingWhiteSpaceAndStopsAtTheNext) {
    EXPECT_EQ(first_word("abc123  file.jar\n"), "abc123");
    EXPECT_EQ(first_word("\n\n  \tabc\n"), "abc");
    // White space includes the UTF-8 forms of the no-break space and the em space. The literal is
    // split because "abc" right after \xA0 would be read as more hex digits of the escape.
    EXPECT_EQ(first_word("\xC2\xA0"
                         "abc\xE2\x80\x83rest"),
              "abc");
    EXPECT_EQ(first_word("   "), "");
    EXPECT_EQ(first_word(""), "");
}

// Sets neither downloads nor sha1, so the resolver has to build the path from the name and look
// for the digest elsewhere unless the test fills it in.
Library maven_library(std::string name, std::string url = "https://maven.example/") {
    Library library;
    library.name = std::move(name);
    library.url = std::move(url);
    return library;
}

// Carries its own path, digest and size, so resolving it needs no request.
Library mojang_library(std::string name, std::string path, std::string sha1) {
    Library library;
    library.name = std::move(name);
    library.downloads = LibraryDownloads{
        Artifact{std::move(path), "https://libraries.example/x.jar", std::move(sha1), 42}};
    return library;
}

struct ResolveTest : ::testing::Test {
    std::map<std::string, std::string> sha1_bodies;
    std::vector<std::string> requested;
    // The address is noted before the lookup, so failed requests are counted too. The lambda reads
    // the fixture's map at call time, which lets a test change the bodies between two resolves.
    BodyFetch fetch = [this](const std::string& url, const PieceSink& sink) -> Result<void> {
        requested.push_back(url);
        auto found = sha1_bodies.find(url);
        if (found == sha1_bodies.end()) return fail(DaredoveError::network({"HTTP 404"}));
        sink(found->second);
        return {};
    };
    const std::filesystem::path folder = "/data/libraries";
};

TEST_F(ResolveTest, FabricReplacesVanillaByKeyAndKeepsTheOrder) {
    VersionJson vanilla;
    vanilla.libraries = {
        mojang_library("org.ow2.asm:asm:9.3", "org/ow2/asm/asm/9.3/asm-9.3.jar", "v1"),
        mojang_library("com.a:keep:1", "com/a/keep/1/keep-1.jar", "v2"),
        mojang_library("org.lwjgl:lwjgl:3.3.3:natives", "n.jar", "v3")};
    VersionJson fabric;
    // The extra slashes at the end must not reach the joined address, which is checked below with
    // a single one.
    auto asm_lib = maven_library("org.ow2.asm:asm:9.7", "https://maven.example///");
    // With the digests given here no companion file is needed, which is why the list of requests
    // must stay empty at the end.
    asm_lib.sha1 = "f1";
    auto lwjgl = maven_library("org.lwjgl:lwjgl:3.3.4");
    lwjgl.sha1 = "f2";
    fabric.libraries = {asm_lib, lwjgl};

    auto resolved = resolve_libraries(vanilla, fabric, folder, fetch, windows_x64_platform());
    ASSERT_TRUE(resolved);
    // Fabric's libraries come first in their own order, then the vanilla ones that were not
    // replaced. asm 9.3 is gone because asm 9.7 has the same key.
    const std::vector<std::filesystem::path> expected{
        folder / "org/ow2/asm/asm/9.7/asm-9.7.jar",
        folder / "org/lwjgl/lwjgl/3.3.4/lwjgl-3.3.4.jar", folder / "com/a/keep/1/keep-1.jar",
        folder / "n.jar",  // a classifier is only replaced by the same classifier
    };
    EXPECT_EQ(resolved->classpath_entries, expected);
    ASSERT_EQ(resolved->items.size(), 4u);
    EXPECT_EQ(resolved->items[0].url, "https://maven.example/org/ow2/asm/asm/9.7/asm-9.7.jar");
    // A library known only by name and repository address has no size to expect, while the vanilla
    // one keeps its 42.
    EXPECT_EQ(resolved->items[0].size, std::nullopt);
    EXPECT_EQ(resolved->items[2].size, 42u);
    EXPECT_EQ(resolved->items[2].expected_hash, ExpectedHash::sha1("v2"));
    EXPECT_TRUE(requested.empty());
}

TEST_F(ResolveTest, RulesAndPlacementDropLibrariesSilently) {
    VersionJson vanilla;
    auto windows_only = mojang_library("w:w:1", "w.jar", "s");
    windows_only.rules = {Rule{RuleAction::allow, OsRule{"windows", std::nullopt}, {}}};
    Library natives_only;  // neither artifact nor url
    natives_only.name = "n:n:1";
    natives_only.downloads = LibraryDownloads{};
    // maven_path has no answer for five pieces, and the library is then left out instead of
    // failing the whole resolve.
    auto five_pieces = maven_library("a:b:c:d:e");
    vanilla.libraries = {windows_only, natives_only, five_pieces};
    // A vanilla library whose Fabric replacement is itself filtered out is still left out.
    auto replaced = mojang_library("r:r:1", "r.jar", "s");
    vanilla.libraries.push_back(replaced);
    VersionJson fabric;
    auto fabric_r = maven_library("r:r:2");
    fabric_r.rules = {Rule{RuleAction::allow, OsRule{"osx", std::nullopt}, {}}};
    fabric.libraries = {fabric_r};

    // Only w.jar is left. r:r:1 stays out although r:r:2 is for osx alone, so a replacement counts
    // by its key even when its own rules reject it.
    auto on_windows = resolve_libraries(vanilla, fabric, folder, fetch, windows_x64_platform());
    ASSERT_TRUE(on_windows);
    EXPECT_EQ(on_windows->classpath_entries, std::vector<std::filesystem::path>{folder / "w.jar"});
    auto on_linux = resolve_libraries(vanilla, fabric, folder, fetch, host_platform());
    ASSERT_TRUE(on_linux);
    EXPECT_TRUE(on_linux->classpath_entries.empty());
}

TEST_F(ResolveTest, MissingDigestsComeFromTheSha1Companion) {
    VersionJson vanilla;
    VersionJson fabric;
    fabric.libraries = {maven_library("a:b:1")};
    const std::string url = "https://maven.example/a/b/1/b-1.jar";
    // The digest is the first word of the body: the blank start is skipped and the file name after
    // it is ignored.
    sha1_bodies[url + ".sha1"] = "\n  0123abcd  b-1.jar\n";
    auto resolved = resolve_libraries(vanilla, fabric, folder, fetch, host_platform());
    ASSERT_TRUE(resolved);
    EXPECT_EQ(requested, std::vector<std::string>{url + ".sha1"});
    EXPECT_EQ(resolved->items.at(0).expected_hash, ExpectedHash::sha1("0123abcd"));

    // With no body to find, the same resolve gets a 404, and the network error is passed on rather
    // than an item without a digest.
    sha1_bodies.clear();
    auto missing = resolve_libraries(vanilla, fabric, folder, fetch, host_platform());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), DaredoveError::Kind::Network);
}

TEST_F(ResolveTest, PathsLeavingTheLibrariesFolderAreRefused) {
    // Three ways out: climbing from the start, an absolute path, which would replace the folder
    // when joined to it, and a climb hidden behind a normal name, where a/../../b.jar ends one
    // level above.
    for (const std::string path : {"../../../etc/cron.d/x.jar", "/etc/passwd", "a/../../b.jar"}) {
        VersionJson vanilla;
        vanilla.libraries = {mojang_library("x:x:1", path, "s")};
        auto resolved = resolve_libraries(vanilla, VersionJson{}, folder, fetch, host_platform());
        ASSERT_FALSE(resolved) << path;
        EXPECT_EQ(resolved.error().kind(), DaredoveError::Kind::InvalidVersion);
    }
    VersionJson fabric;
    // Coordinates can climb as well: group x, then ".." as artifact and as version, ends above the
    // folder. The library has no digest, so the empty request list also shows that the refusal
    // comes before any fetch.
    fabric.libraries = {maven_library("x:..:..")};
    EXPECT_FALSE(resolve_libraries(VersionJson{}, fabric, folder, fetch, host_platform()));
    EXPECT_TRUE(requested.empty());
}

TEST_F(ResolveTest, AddressPartsFromCoordinatesAreEncoded) {
    VersionJson fabric;
    // A raw "?" would start the query part of the address and cut the path short, so the space
    // becomes %20 and the question mark %3F, in the folders and in the file name alike.
    auto odd = maven_library("g:a b:1?x");
    odd.sha1 = "s";
    fabric.libraries = {odd};
    auto resolved = resolve_libraries(VersionJson{}, fabric, folder, fetch, host_platform());
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->items.at(0).url, "https://maven.example/g/a%20b/1%3Fx/a%20b-1%3Fx.jar");
}

}  // namespace
}  // namespace daredove
