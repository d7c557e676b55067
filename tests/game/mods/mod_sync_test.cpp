/*
 * Runs the mod synchronisation against a temporary game folder and a local server, then looks at
 * the files left, the requests made and the progress reported. A test fills the manifest with mods
 * whose jars the server offers, calls sync with the enabled ids, and reads the mods folder back.
 * Catalogue jars are downloaded and personal jars copied into that same folder, where leftover
 * jars are removed. The last test leaves the fixture aside, as it needs a sync killed midway and
 * no server.
 */
#include "game/mods/mod_sync.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "crypto/digest.hpp"
#include "fakes/failure_of.hpp"
#include "fakes/fake_server.hpp"
#include "fakes/file_faults.hpp"
#include "fakes/launch_world.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/zip_builder.hpp"
#include "game/download/http_fetch.hpp"
#include "net/http_client.hpp"

namespace daredove {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// The id and the Minecraft constraint go into the JSON unescaped, so they must hold no quotes or
// backslashes.
std::string jar(const std::string& id, const std::string& minecraft = "1.21.1") {
    const std::vector<std::uint8_t> bytes = testing::make_zip(
        {{"fabric.mod.json", R"({"id":")" + id + R"(","version":"1.0","depends":{"minecraft":")" +
                                 minecraft + R"("}})"}});
    return std::string(bytes.begin(), bytes.end());
}

void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Directory iteration has no defined order, hence the sort before names are compared.
Names jar_names(const fs::path& folder) {
    Names names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class ModSync : public ::testing::Test {
  protected:
    // Serves a jar and describes it from the same bytes, so its size and digest match the download
    // unless a test alters them. Without a file, the mod has nothing to fetch but can still
    // require others.
    Mod mod(const std::string& id, Names requires_mods = {}, bool with_file = true) {
        Mod m;
        m.id = id;
        m.available = true;
        m.requires_mods = std::move(requires_mods);
        if (with_file) {
            const std::string bytes = jar(id);
            server.serve("/mods/" + id + ".jar", bytes);
            m.file = ModFile{id + ".jar", server.url("/mods/" + id + ".jar"), sha512_hex(bytes),
                             bytes.size()};
        }
        return m;
    }
    // Progress is cleared first, so front() and back() speak of the latest run alone, even when a
    // test syncs several times.
    Result<void> sync(const std::set<std::string>& enabled, std::vector<fs::path> personal = {}) {
        progress.clear();
        const ModSyncInputs inputs{dir.path(), manifest, enabled, personal};
        return sync_mods(body_fetch(client), inputs, [this](std::uint64_t done, std::uint64_t total) {
            progress.emplace_back(done, total);
        });
    }
    std::size_t fetched(const std::string& id) { return server.request_count("/mods/" + id + ".jar"); }

    // Has to stay above the two folder paths, which are built from it when the members are
    // initialised.
    testing::TempDir dir;
    fs::path mods_folder = dir / "game" / "mods";
    fs::path personal_folder = dir / "personal-mods";
    testing::FakeServer server;
    HttpClient client{HttpClientOptions{}};
    Manifest manifest;
    // Pairs of done and total, in the order reported by the latest sync.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
};

// The last root comes out first and each mod precedes what it requires: c brings d, then a brings
// b, which brings hidden-lib. The cycle between a and b ends because a mod is taken once, and
// "ghost", absent from the catalogue, is skipped. hidden-lib is neither visible nor available, yet
// it is needed by b and so selected.
TEST_F(ModSync, RequirementsDepthFirstOnceEachWhateverTheirFlags) {
    Mod a = mod("a", {"b", "ghost"});
    Mod b = mod("b", {"a", "hidden-lib"});
    Mod hidden = mod("hidden-lib");
    hidden.hidden = true;
    hidden.available = false;
    // Without a file of its own, c is still selected and still pulls in d.
    Mod c = mod("c", {}, false);
    c.requires_mods = {"d"};
    Mod d = mod("d");
    manifest.mods = {a, b, hidden, c, d};
    std::vector<std::string> order;
    for (const Mod* m : select_catalogue_mods(manifest, {"a", "c", "hidden-lib"})) order.push_back(m->id);
    EXPECT_EQ(order, (Names{"c", "d", "a", "b", "hidden-lib"}));

    ASSERT_TRUE(sync({"a"}));
    EXPECT_EQ(jar_names(mods_folder), (Names{"a.jar", "b.jar", "hidden-lib.jar"}));
    // The total counts files, not bytes: a, b and hidden-lib make 3.
    EXPECT_EQ(progress.front(), (std::pair<std::uint64_t, std::uint64_t>{0, 3}));
    EXPECT_EQ(progress.back(), (std::pair<std::uint64_t, std::uint64_t>{3, 3}));
}

// Only names ending in lower-case ".jar" are cleaned up, so CAPS.JAR stays although the jar
// listing elsewhere would accept it.
TEST_F(ModSync, CleanupKeepsOnlyWantedJarsAndLeavesOtherNames) {
    manifest.mods = {mod("a"), mod("hidden")};
    manifest.mods[1].hidden = true;
    write(mods_folder / "stale-0.9.jar", "old");
    write(mods_folder / "CAPS.JAR", "kept");
    write(mods_folder / "notes.jar.disabled", "kept");
    write(mods_folder / "options.txt", "kept");
    ASSERT_TRUE(sync({"hidden"}));  // a hidden mod is never a root: nothing is wanted
    EXPECT_EQ(jar_names(mods_folder), (Names{"CAPS.JAR", "notes.jar.disabled", "options.txt"}));
    // With nothing to do, progress is still reported once, as 0 of 0.
    EXPECT_EQ(progress, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 0}}));

    // A directory with a jar's name makes the sync fail with an Io error; it isn't skipped.
    fs::create_directories(mods_folder / "folder.jar");
    EXPECT_EQ(testing::failure_of(sync({"a"})).kind(), DaredoveError::Kind::Io);
}

TEST_F(ModSync, AJarInPlaceIsKeptOnlyWhenItsDigestMatches) {
    manifest.mods = {mod("a")};
    ASSERT_TRUE(sync({"a"}));
    ASSERT_TRUE(sync({"a"}));
    EXPECT_EQ(fetched("a"), 1u);  // verified in place, not fetched again
    // Same size, other bytes: fetched again and put right.
    std::string tampered = testing::file_bytes(mods_folder / "a.jar");
    // XOR with a non-zero value always changes the byte and leaves the size alone, so only the
    // digest can reveal the difference.
    tampered.back() ^= 0x55;
    write(mods_folder / "a.jar", tampered);
    ASSERT_TRUE(sync({"a"}));
    EXPECT_EQ(fetched("a"), 2u);
    EXPECT_EQ(sha512_hex(testing::file_bytes(mods_folder / "a.jar")), manifest.mods[0].file->sha512);
}

TEST_F(ModSync, TwoModsNamingOneFileAreOneDownload) {
    Mod a = mod("a");
    Mod twin = mod("twin");
    // The same name, address and digest under two ids. They are merged before the total is worked
    // out, which is why progress starts at 0 of 1.
    twin.file = a.file;
    manifest.mods = {a, twin};
    ASSERT_TRUE(sync({"a", "twin"}));
    EXPECT_EQ(fetched("a"), 1u);
    EXPECT_EQ(progress.front(), (std::pair<std::uint64_t, std::uint64_t>{0, 1}));
}

TEST_F(ModSync, CatalogueFileNamesMustBePlainModFileNames) {
    for (const char* name : {"../evil.jar", "sub/a.jar", "a\\b.jar", ".hidden.jar", "", "c:a.jar",
                             "tab\t.jar", "notajar.txt"}) {
        manifest.mods = {mod("a")};
        // The address and digest remain valid, so the name is the only reason to refuse.
        manifest.mods[0].file->filename = name;
        // No enabled mod wants this jar, so a cleanup would delete it. Its survival shows that
        // names are checked before the folder is touched.
        write(mods_folder / "keep-me.jar", "x");
        EXPECT_EQ(testing::failure_of(sync({"a"})),
                  DaredoveError::invalid_version("nom de fichier de mod invalide"))
            << name;
        EXPECT_TRUE(fs::exists(mods_folder / "keep-me.jar")) << name;  // nothing deleted yet
    }
}

// Two filters in turn. Selection drops the disabled jar, the one for 1.20.1, the Forge one and the
// unreadable one. The sync then drops same-id.jar, which carries the id of catalogue mod a, and
// the personal a.jar, which has the file name of that mod.
TEST_F(ModSync, PersonalJarsSelectedAndCopied) {
    write(personal_folder / "mine.jar", jar("mine"));
    write(personal_folder / "off.jar", jar("off"));
    write(personal_folder / "old.jar", jar("old", "1.20.1"));
    write(personal_folder / "forge.jar", [] {
        const auto bytes = testing::make_zip({{"META-INF/mods.toml", ""}});
        return std::string(bytes.begin(), bytes.end());
    }());
    write(personal_folder / "same-id.jar", jar("a"));
    write(personal_folder / "a.jar", jar("other"));
    write(personal_folder / "broken.jar", "not a zip");
    const std::vector<fs::path> selected =
        select_personal_jars(personal_folder, Names{"off.jar"}, "1.21.1");
    Names selected_names;
    for (const fs::path& p : selected) selected_names.push_back(p.filename());
    EXPECT_EQ(selected_names, (Names{"a.jar", "mine.jar", "same-id.jar"}));

    manifest.mods = {mod("a")};
    write(mods_folder / "off.jar", jar("off"));  // copied by an earlier launch
    ASSERT_TRUE(sync({"a"}, selected));
    EXPECT_EQ(jar_names(mods_folder), (Names{"a.jar", "mine.jar"}));
    // Both jars are called a.jar, so the digest tells that the catalogue's won.
    EXPECT_EQ(sha512_hex(testing::file_bytes(mods_folder / "a.jar")), manifest.mods[0].file->sha512);
}

// After the kill, whatever ends in ".jar" must be complete; an unfinished copy may remain only
// under another extension.
TEST(ModSyncCopies, AKilledSyncLeavesNoPartialJarInTheModsFolder) {
    testing::TempDir dir;
    const fs::path mods = dir / "game" / "mods";
    const fs::path personal = dir / "personal-mods" / "mine.jar";
    // Incompressible content keeps the jar above 60'000 bytes however it is packed, well beyond
    // the 20'000 given to the kill.
    const std::vector<std::uint8_t> bytes = testing::make_zip(
        {{"fabric.mod.json", R"({"id":"mine","version":"1.0"})"},
         {"blob.bin", testing::incompressible_bytes(60'000)}});
    const std::string jar_bytes(bytes.begin(), bytes.end());
    write(personal, jar_bytes);
    // The manifest is empty, so a fetch would be a mistake and makes the sync fail.
    const BodyFetch no_downloads = [](const std::string&, const PieceSink&) -> Result<void> {
        return fail(DaredoveError::network({"no download expected"}));
    };
    Manifest manifest;
    const std::set<std::string> enabled;
    const std::vector<fs::path> personal_jars{personal};
    const ModSyncInputs inputs{dir.path(), manifest, enabled, personal_jars};
    const auto no_progress = [](std::uint64_t, std::uint64_t) {};

    ASSERT_TRUE(testing::killed_while_writing(
        20'000, [&] { (void)sync_mods(no_downloads, inputs, no_progress); }));
    for (const auto& entry : fs::directory_iterator(mods)) {
        if (entry.path().extension() == ".jar") {
            EXPECT_EQ(testing::file_bytes(entry.path()), jar_bytes) << entry.path();
        }
    }

    // A second run on the same folder must finish the copy and leave nothing else beside it.
    ASSERT_TRUE(sync_mods(no_downloads, inputs, no_progress));
    EXPECT_EQ(jar_names(mods), Names{"mine.jar"});
    EXPECT_EQ(testing::file_bytes(mods / "mine.jar"), jar_bytes);
}

}  // namespace
}  // namespace daredove
