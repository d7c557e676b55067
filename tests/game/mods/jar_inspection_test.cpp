/*
 * Builds small archives in memory and on disk and checks what the mod jar code makes of them. The
 * path runs from the file name, which is judged on its text alone, through the listing of a
 * folder, to the descriptor read from an archive's bytes. The in-memory cases go through make_zip
 * into inspect_mod_bytes, and the last test repeats the step with real files. A jar that can't be
 * read yields an empty optional, so the tests compare values and expect no error object.
 */
#include "game/mods/jar_inspection.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "fakes/temp_dir.hpp"
#include "fakes/zip_builder.hpp"
#include "game/mods/mod_file_name.hpp"

namespace daredove {
namespace {

using testing::make_zip;
using testing::ZipEntries;

// Sets the length limit between 200 and 201 bytes and keeps separators, hidden names and control
// characters out, while the extension matches in either case.
TEST(ModFileName, AcceptsAndRefuses) {
    const std::string name200 = std::string(196, 'a') + ".jar";
    // 201 bytes in 103 characters.
    std::string accented201;
    // Each "é" takes two bytes in UTF-8, so 98 of them and "a.jar" make 196 + 5 = 201. A limit
    // counted in characters would see 103 and accept the name.
    for (int i = 0; i < 98; ++i) accented201 += "é";
    accented201 += "a.jar";
    struct Case {
        std::string name;
        bool accepted;
    };
    // Some literals are cut in two because a hex escape takes in each hex digit that follows:
    // "\xA6b" would be read as one escape. The name with a NUL is given its length of 7, or it
    // would end at "a".
    const Case cases[] = {
        {"sodium.jar", true},
        {"Sodium.JAR", true},
        {"mod.Jar", true},
        {"a.jar", true},
        {".jar", false},
        {".hidden.jar", false},
        {"mod.jar ", false},
        {"mod.zip", false},
        {"", false},
        {"dir/mod.jar", false},
        {"dir\\mod.jar", false},
        {"c:mod.jar", false},
        {name200, true},
        {"a" + name200, false},
        {accented201, false},
        {std::string("a\0b.jar", 7), false},
        {"a\nb.jar", false},
        {"a\tb.jar", false},
        {"a\x7f.jar", false},
        // C1 controls and the bidirectional ones, which would show another name than the file's.
        {"a\xC2\x85.jar", false},
        {"\xE2\x80\xAEraj.dom.jar", false},
        {"a\xE2\x80\xAA.jar", false},
        {"a\xE2\x81\xA6" "b\xE2\x81\xA9.jar", false},
        {"a\xE2\x80\x8F.jar", false},
        {"a\xD8\x9C.jar", false},
        // Other characters of the same blocks are names like any.
        {"a\xE2\x80\x94" "b.jar", true},
        {"caf\xC3\xA9\xC2\xA0.jar", true},
        {"Mon Mod+.jar", true},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> result = is_mod_file_name(c.name);
        EXPECT_EQ(result.has_value(), c.accepted) << c.name;
        // An accepted name comes back unchanged, with no trimming or change of case.
        if (result) {
            EXPECT_EQ(*result, c.name);
        }
    }
}

// Lets a table row list archive entries only, with the zip built here.
std::optional<ModJarInfo> inspect(const ZipEntries& entries) {
    const std::vector<std::uint8_t> bytes = make_zip(entries);
    return inspect_mod_bytes(bytes);
}

// Valid metadata with a nested key that the reader must ignore. It has to agree with the expected
// sodium value below, and its length enters into the size limit test.
const char* const kFabric = R"({"id":"sodium","name":"Sodium","version":"0.5.8",
    "depends":{"minecraft":">=1.20"},"extra":[1,2]})";

// Descriptors have a fixed precedence that doesn't follow their order in the archive: the losing
// one is written first in both precedence rows. A fabric.mod.json that is present but unreadable
// ends the search, so the mods.toml beside it doesn't turn the jar into a Forge mod.
TEST(JarInspection, RecognisesLoaders) {
    struct Case {
        const char* what;
        ZipEntries entries;
        std::optional<ModJarInfo> expected;
    };
    const FabricMod sodium{"sodium", "Sodium", "0.5.8", {{"minecraft", ">=1.20"}}};
    const Case cases[] = {
        {"fabric", {{"fabric.mod.json", kFabric}}, ModJarInfo{sodium}},
        {"fabric wins over quilt",
         {{"quilt.mod.json", "{}"}, {"fabric.mod.json", kFabric}},
         ModJarInfo{sodium}},
        {"neoforge before forge",
         {{"META-INF/mods.toml", ""}, {"META-INF/neoforge.mods.toml", ""}},
         ModJarInfo{LoaderMod{"NeoForge"}}},
        {"mcmod.info", {{"mcmod.info", "[]"}}, ModJarInfo{LoaderMod{"Forge"}}},
        {"quilt", {{"quilt.mod.json", "{}"}}, ModJarInfo{LoaderMod{"Quilt"}}},
        {"broken fabric metadata hides the markers",
         {{"fabric.mod.json", R"({"id":"x"})"}, {"META-INF/mods.toml", ""}},
         std::nullopt},
        {"depends null",
         {{"fabric.mod.json", R"({"id":"x","version":"1","depends":null})"}},
         std::nullopt},
        {"duplicate id",
         {{"fabric.mod.json", R"({"id":"x","id":"y","version":"1"})"}},
         std::nullopt},
        {"trailing text", {{"fabric.mod.json", R"({"id":"x","version":"1"} x)"}}, std::nullopt},
        {"byte-order mark",
         {{"fabric.mod.json", "\xEF\xBB\xBF{\"id\":\"x\",\"version\":\"1\"}"}},
         std::nullopt},
        {"invalid UTF-8",
         {{"fabric.mod.json", "{\"id\":\"x\xFF\",\"version\":\"1\"}"}},
         std::nullopt},
        {"marker in a subfolder",
         {{"sub/fabric.mod.json", kFabric}, {"sub/mcmod.info", ""}},
         std::nullopt},
        {"marker in capitals", {{"Fabric.mod.json", kFabric}, {"MCMOD.INFO", ""}}, std::nullopt},
        {"no descriptor", {{"a.class", "x"}}, std::nullopt},
    };
    // An expected std::nullopt equals only an empty result, so one comparison covers recognised
    // and refused jars.
    for (const Case& c : cases) EXPECT_EQ(inspect(c.entries), c.expected) << c.what;
}

// A null name counts as absent and missing depends as empty, whereas a null depends makes the
// metadata unreadable, as the table above shows.
TEST(JarInspection, FabricDefaultsAndIgnoredKeys) {
    const std::optional<ModJarInfo> info =
        inspect({{"fabric.mod.json", R"({"id":"x","name":null,"version":"1","other":{"a":1}})"}});
    ASSERT_TRUE(info);
    const FabricMod& mod = std::get<FabricMod>(*info);
    EXPECT_FALSE(mod.name);
    EXPECT_TRUE(mod.depends.empty());
}

TEST(JarInspection, OversizedMetadataIsUnreadable) {
    // White space compresses to almost nothing: the jar is small, the entry is not.
    const auto with_padding = [](std::size_t padding) {
        return make_zip({{"fabric.mod.json", std::string(padding, ' ') + kFabric}});
    };
    // The padding alone fills the limit, so the entry exceeds it by the length of kFabric.
    const std::vector<std::uint8_t> bomb = with_padding(max_metadata_bytes);
    // With the archive itself this small, the refusal must come from the unpacked size.
    EXPECT_LT(bomb.size(), 64u * 1024);
    EXPECT_FALSE(inspect_mod_bytes(bomb));
    // Padding and JSON together come to exactly max_metadata_bytes, which is still accepted: the
    // limit is inclusive.
    EXPECT_TRUE(inspect_mod_bytes(with_padding(max_metadata_bytes - std::strlen(kFabric))));
}

TEST(JarInspection, BytesThatAreNoArchive) {
    EXPECT_FALSE(inspect_mod_bytes({}));
    const std::string text = "not a zip at all";
    EXPECT_FALSE(inspect_mod_bytes(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
    // A zip keeps its directory of entries at the end, so the first half alone can't be opened.
    std::vector<std::uint8_t> cut = make_zip({{"fabric.mod.json", kFabric}});
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(inspect_mod_bytes(cut));
}

TEST(JarInspection, JarOnDiskAndListing) {
    testing::TempDir dir;
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // anything lists or reads them.
    const auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    };
    // Created in the reverse of the expected order, so the listing has to sort. The zip, the bare
    // ".jar" and the directory named d.jar must all be left out.
    write("b.jar", make_zip({{"fabric.mod.json", kFabric}}));
    write("A.JAR", make_zip({{"mcmod.info", ""}}));
    write("c.zip", {});
    write(".jar", {});
    std::filesystem::create_directory(dir / "d.jar");
    EXPECT_EQ(list_jar_files(dir.path()),
              (std::vector<std::filesystem::path>{dir / "A.JAR", dir / "b.jar"}));
    EXPECT_TRUE(std::holds_alternative<FabricMod>(*inspect_mod_jar(dir / "b.jar")));
    EXPECT_FALSE(inspect_mod_jar(dir / "missing.jar"));
    // A missing folder reads as one without jars, not as an error.
    EXPECT_TRUE(list_jar_files(dir / "missing").empty());
}

}  // namespace
}  // namespace daredove
