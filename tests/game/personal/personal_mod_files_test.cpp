/*
 * Drives the storing and deleting of jars in a personal mods folder on real temporary directories,
 * comparing both the returned results and what is left on disk. Uploads go through
 * store_uploaded_mod with a folder, a name and a body that may be null. Deletions go through
 * delete_personal_mod_file, which tells a removed file (true), nothing removed (false) and a
 * refused name (failure) apart. Later tests break a write midway, put a symbolic link in its way,
 * or use names that are not UTF-8.
 */
#include "game/personal/personal_mod_files.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "fakes/failure_of.hpp"
#include "fakes/file_faults.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/zip_builder.hpp"

namespace daredove {
namespace {

namespace fs = std::filesystem;

TEST(PersonalModFiles, Upload) {
    testing::TempDir root;
    const fs::path folder = root / "personal-mods";
    const std::vector<std::uint8_t> jar =
        testing::make_zip({{"fabric.mod.json", R"({"id":"a","version":"1"})"}});
    const std::vector<std::uint8_t> forge = testing::make_zip({{"META-INF/mods.toml", ""}});
    const std::vector<std::uint8_t> plain = testing::make_zip({{"readme.txt", "x"}});
    struct Case {
        std::string name;
        const std::vector<std::uint8_t>* body;
        std::string error;
    };
    // The body is a pointer so that a row can pass none: json.jar does, and gets the same refusal
    // as a zip without mod metadata. The NUL row gives its length, 8, because a plain literal
    // would end at the NUL and leave the name "nul".
    const Case cases[] = {
        {"Mon Mod+.jar", &jar, ""},
        {"forge.jar", &forge, ""},
        {"plain.jar", &plain, "« plain.jar » n'est pas un mod Minecraft (.jar)."},
        {"json.jar", nullptr, "« json.jar » n'est pas un mod Minecraft (.jar)."},
        {"", &jar, "«  » n'est pas un mod Minecraft (.jar)."},
        {"../escape.jar", &jar, "« ../escape.jar » n'est pas un mod Minecraft (.jar)."},
        // A control character of the name is shown as U+FFFD: the text reads as the name does.
        {std::string("nul\0.jar", 8), &jar, "« nul\uFFFD.jar » n'est pas un mod Minecraft (.jar)."},
        {"\u202Eraj.dom.jar", &jar, "« \uFFFDraj.dom.jar » n'est pas un mod Minecraft (.jar)."},
    };
    for (const Case& c : cases) {
        const Result<void> stored = store_uploaded_mod(folder, c.name, c.body);
        EXPECT_EQ(stored ? "" : stored.error().message(), c.error) << c.name;
    }
    EXPECT_TRUE(fs::exists(folder / "Mon Mod+.jar"));
    EXPECT_TRUE(fs::exists(folder / "forge.jar"));
    EXPECT_FALSE(fs::exists(folder / "plain.jar"));
    EXPECT_FALSE(fs::exists(root / "escape.jar"));
    // Two entries are the two accepted jars; a temporary file left behind by a write would make it
    // three.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);

    const Result<fs::path> no_home = fail(DaredoveError::io(IoFailure::custom("unknown path")));
    EXPECT_EQ(testing::failure_of(store_uploaded_mod(no_home, "a.jar", &jar)).message(),
              "Erreur disque : unknown path");
    // Without a body the refusal of the jar wins over the failed folder, while the valid jar above
    // gets as far as the folder's own error. The pair fixes which of the two is reported.
    EXPECT_EQ(testing::failure_of(store_uploaded_mod(no_home, "a.jar", nullptr)).message(),
              "« a.jar » n'est pas un mod Minecraft (.jar).");
}

// The blob does not compress, so the jar is at least about as long as the size asked for. With
// compressible filler, a jar meant to overflow the small disk could shrink enough to fit.
std::vector<std::uint8_t> jar_of(std::size_t size) {
    return testing::make_zip({{"fabric.mod.json", R"({"id":"a","version":"1"})"},
                              {"blob.bin", testing::incompressible_bytes(size)}});
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PersonalModFiles, AnUploadThatCannotFinishLeavesTheOldJarWhole) {
    // 96 * 1024 is 98'304 bytes: a jar of about 20'000 fits, one of about 150'000 cannot, and one
    // of about 40'000 fits beside the first, so the last attempt is stopped by the kill and not by
    // lack of space.
    testing::SmallDisk disk(96 * 1024);
    const fs::path folder = disk / "personal-mods";
    const std::vector<std::uint8_t> old = jar_of(20'000);
    ASSERT_TRUE(store_uploaded_mod(folder, "mod.jar", &old));
    const std::string before = contents(folder / "mod.jar");

    // The disk is full before the new jar is complete.
    const std::vector<std::uint8_t> bigger = jar_of(150'000);
    const Result<void> full = store_uploaded_mod(folder, "mod.jar", &bigger);
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().text(), "No space left on device (os error 28)");
    EXPECT_EQ(contents(folder / "mod.jar"), before);
    EXPECT_EQ(testing::file_names_in(folder), std::vector<std::string>{"mod.jar"});

    // The launcher is killed before the new jar is complete.
    const std::vector<std::uint8_t> other = jar_of(40'000);
    ASSERT_TRUE(testing::killed_while_writing(
        10'000, [&] { (void)store_uploaded_mod(folder, "mod.jar", &other); }));
    EXPECT_EQ(contents(folder / "mod.jar"), before);
}

TEST(PersonalModFiles, AnUploadNeverWritesThroughALink) {
    testing::TempDir outside;
    testing::TempDir root;
    const fs::path folder = root / "personal-mods";
    fs::create_directories(folder);
    std::ofstream(outside / "victim") << "someone else's file";
    // Opening the target path for writing would follow this link and truncate the victim. The
    // store has to put a new file in place of the link itself.
    fs::create_symlink(outside / "victim", folder / "mod.jar");
    const std::vector<std::uint8_t> jar = jar_of(100);
    ASSERT_TRUE(store_uploaded_mod(folder, "mod.jar", &jar));
    EXPECT_EQ(contents(outside / "victim"), "someone else's file");
    EXPECT_FALSE(fs::is_symlink(folder / "mod.jar"));
    EXPECT_EQ(contents(folder / "mod.jar"), std::string(jar.begin(), jar.end()));
}

TEST(PersonalModFiles, Delete) {
    testing::TempDir root;
    const fs::path folder = root / "personal-mods";
    fs::create_directories(folder);
    std::ofstream(folder / "a.jar") << "x";
    std::ofstream(root / "outside.jar") << "x";
    EXPECT_EQ(delete_personal_mod_file(folder, "a.jar"), true);
    EXPECT_FALSE(fs::exists(folder / "a.jar"));
    // A removal that removed nothing says so.
    EXPECT_EQ(delete_personal_mod_file(folder, "absent.jar"), false);
    EXPECT_EQ(delete_personal_mod_file(folder, "a.jar"), false);
    // A name with a path separator is an error rather than a plain false, and the backslash counts
    // as one even where the platform's paths do not use it.
    for (const char* id : {"../outside.jar", "..\\outside.jar", "sub/a.jar"}) {
        EXPECT_EQ(testing::failure_of(delete_personal_mod_file(folder, id)).kind(),
                  DaredoveError::Kind::NotAMod);
    }
    EXPECT_TRUE(fs::exists(root / "outside.jar"));

    // Only a regular file goes: an empty folder or a link named like a jar stays.
    fs::create_directories(folder / "folder.jar");
    fs::create_symlink(root / "outside.jar", folder / "link.jar");
    // std::filesystem::remove would take an empty folder or a link as readily as a file, so the
    // type of the entry has to decide before anything is removed.
    EXPECT_EQ(delete_personal_mod_file(folder, "folder.jar"), false);
    EXPECT_EQ(delete_personal_mod_file(folder, "link.jar"), false);
    EXPECT_TRUE(fs::is_directory(folder / "folder.jar"));
    EXPECT_TRUE(fs::is_symlink(folder / "link.jar"));
    EXPECT_TRUE(fs::exists(root / "outside.jar"));
}

// The listing names a jar whose name is not UTF-8 by its lossy text: that id removes it, and
// only it; an id two such names answer to removes neither.
TEST(PersonalModFiles, DeleteANameThatIsNotUtf8) {
    testing::TempDir root;
    const fs::path folder = root / "personal-mods";
    fs::create_directories(folder);
    std::ofstream(folder / "caf\xe9.jar") << "x";
    // This name and the next differ in one invalid byte, and both read as U+FFFD followed by
    // "-a.jar". The hyphen also ends the hex escape, which would otherwise swallow the a.
    std::ofstream(folder / "\xff-a.jar") << "x";
    std::ofstream(folder / "\xfe-a.jar") << "x";
    std::ofstream(folder / "caf\xc3\xa9.jar") << "kept";
    EXPECT_EQ(delete_personal_mod_file(folder, "caf\xef\xbf\xbd.jar"), true);
    EXPECT_FALSE(fs::exists(folder / "caf\xe9.jar"));
    EXPECT_TRUE(fs::exists(folder / "caf\xc3\xa9.jar"));
    EXPECT_EQ(delete_personal_mod_file(folder, "\xef\xbf\xbd-a.jar"), false);
    EXPECT_TRUE(fs::exists(folder / "\xff-a.jar"));
    EXPECT_TRUE(fs::exists(folder / "\xfe-a.jar"));
    EXPECT_EQ(nothing_removed_text("\xff.jar"),
              "Le mod « \xef\xbf\xbd.jar » n'est pas dans le dossier de tes mods : rien n'a "
              "été supprimé.");
}

}  // namespace
}  // namespace daredove
