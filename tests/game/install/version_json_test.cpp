/*
 * Checks the readers for the version document, the version manifest and the asset index, and the
 * step that turns an asset index into download items. Most cases feed short JSON texts and compare
 * either the values read or the exact fault message, so the wording of the faults is part of what
 * is fixed here. The last test builds an index directly and follows its hashes into addresses and
 * paths on disk.
 */
#include "game/install/version_json.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "fakes/temp_dir.hpp"
#include "game/install/asset_index.hpp"

namespace daredove {
namespace {

// The reader's message without its position.
std::string fault(std::string_view text) {
    auto read = parse_version_json(text);
    // Success is reported as a plain word, so one table can hold both accepted and refused texts.
    if (read) return "read";
    EXPECT_EQ(read.error().kind(), DaredoveError::Kind::Json);
    const std::string& payload = read.error().text();
    // Searches from the end because the message may quote input that holds the same words. Without
    // a position the whole message is returned.
    return payload.substr(0, payload.rfind(" at line "));
}

TEST(VersionJson, AFileWithOnlyAnIdReads) {
    auto read = parse_version_json(R"({"id":"1.21.1"})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id, "1.21.1");
    // Absent optional fields stay unset, while absent lists simply read as empty.
    EXPECT_FALSE(read->main_class);
    EXPECT_TRUE(read->arguments.game.empty());
    EXPECT_TRUE(read->arguments.jvm.empty());
    EXPECT_TRUE(read->libraries.empty());
    EXPECT_FALSE(read->asset_index || read->downloads || read->java_version || read->logging ||
                 read->type);
}

// Covers what is required, what may be null, what may repeat and how each wrong type is worded.
TEST(VersionJson, FaultsAndTheirTexts) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Null counts as absent for optional fields such as mainClass or a library's size, but is a
    // fault where a list, map or the arguments object is expected. A known key may not appear
    // twice, an unknown one may. Sizes must be whole and not negative, so 1.5, -1 and "1" each
    // fail with a message of their own. Whatever goes wrong inside a single argument, even a bad
    // action deep in its rules, gives the one message about no variant matching.
    const Case cases[] = {
        {"{}", "missing field `id`"},
        {R"({"id":"a","mainClass":null,"assetIndex":null,"type":null})", "read"},
        {R"({"id":"a","libraries":null})", "invalid type: null, expected a sequence"},
        {R"({"id":"a","arguments":null})", "invalid type: null, expected struct Arguments"},
        {R"({"id":"a","id":"a"})", "duplicate field `id`"},
        {R"({"id":"a","x":1,"x":[{}]})", "read"},
        {R"({"id":"a","libraries":[{"name":"n","downloads":{"artifact":null}}]})", "read"},
        {R"({"id":"a","libraries":[{"name":"n","size":1.5}]})",
         "invalid type: floating point `1.5`, expected u64"},
        {R"({"id":"a","libraries":[{"name":"n","size":-1}]})",
         "invalid value: integer `-1`, expected u64"},
        {R"({"id":"a","libraries":[{"name":"n","size":"1"}]})",
         "invalid type: string \"1\", expected u64"},
        {R"({"id":"a","libraries":[{"name":"n","size":null}]})", "read"},
        {R"({"id":"a","downloads":{"client":{"sha1":"s"}}})", "missing field `url`"},
        {R"({"id":"a","downloads":{"client":{"url":"u"}}})", "read"},
        {R"({"id":"a","assetIndex":{"id":"i","size":1}})", "missing field `url`"},
        {R"({"id":"a","logging":{"client":null}})", "read"},
        {R"({"id":"a","logging":{"client":{"argument":"x"}}})", "missing field `file`"},
        {"{\"id\":\"a\"} \t\r\n", "read"},
        {R"({"id":"a"} x)", "trailing characters"},
        {"", "EOF while parsing a value"},
        {R"("1.21")", "invalid type: string \"1.21\", expected struct VersionJson"},
        {R"({"id":"a","libraries":[{"name":"n","rules":[{}]}]})", "missing field `action`"},
        {R"({"id":"a","libraries":[{"name":"n","rules":[{"action":"maybe"}]}]})",
         "unknown variant `maybe`, expected `allow` or `disallow`"},
        {R"({"id":"a","libraries":[{"name":"n","rules":[{"action":"allow","features":null}]}]})",
         "invalid type: null, expected a map"},
        {R"({"id":"a","libraries":[{"name":"n","rules":[{"action":"allow","os":null}]}]})", "read"},
        {R"({"id":"a","arguments":{"game":[1]}})",
         "data did not match any variant of untagged enum Argument"},
        {R"({"id":"a","arguments":{"game":[{"rules":[],"value":1}]}})",
         "data did not match any variant of untagged enum Argument"},
        {R"({"id":"a","arguments":{"jvm":[{"value":"x"}]}})",
         "data did not match any variant of untagged enum Argument"},
        {R"({"id":"a","arguments":{"jvm":[{"rules":[{"action":"nope"}],"value":"x"}]}})",
         "data did not match any variant of untagged enum Argument"},
        {R"({"id":"a","arguments":"--old"})",
         "invalid type: string \"--old\", expected struct Arguments"},
    };
    for (const auto& c : cases) EXPECT_EQ(fault(c.text), c.message) << c.text;
    // A UTF-8 byte order mark before the object is not skipped; the text is refused as JSON.
    EXPECT_EQ(fault("\xEF\xBB\xBF{\"id\":\"a\"}").find("read"), std::string::npos);
}

TEST(VersionJson, RulesAndArgumentsReadAsWritten) {
    auto read = parse_version_json(R"({
        "id": "a",
        "arguments": {
            "game": ["--demo", {"rules": [], "value": "--plain"},
                     {"rules": [{"action": "allow", "features": {"A": false, "A": true}}],
                      "value": ["-x", "-y"]},
                     {"rules": [], "value": []}],
            "jvm": [{"rules": [{"action": "disallow", "os": {"name": "osx", "version": "^10"}}],
                     "value": "-XstartOnFirstThread"}]
        },
        "libraries": [{"name": "g:a:1", "rules": [{"action": "allow", "os": {"arch": "x86"}}]}]
    })");
    ASSERT_TRUE(read) << read.error().text();
    const auto& game = read->arguments.game;
    ASSERT_EQ(game.size(), 4u);
    EXPECT_EQ(std::get<std::string>(game[0]), "--demo");
    // A lone string stays a string and is not turned into a list of one, so the two written forms
    // remain distinct.
    EXPECT_EQ(std::get<Conditional>(game[1]).value, OneOrMany("--plain"));
    const auto& features = std::get<Conditional>(game[2]).rules.at(0).features;
    EXPECT_EQ(features.at("A"), true);  // the later value of a repeated name
    // An empty list is a valid value and keeps its list form.
    EXPECT_TRUE(std::get<std::vector<std::string>>(std::get<Conditional>(game[3]).value).empty());
    const auto& jvm = std::get<Conditional>(read->arguments.jvm.at(0));
    // The version pattern in the rule is not kept: only the name survives, with no architecture.
    EXPECT_EQ(jvm.rules.at(0).os, (OsRule{"osx", std::nullopt}));
    // The parts of an os rule are independent, so an architecture can stand without a name.
    EXPECT_EQ(read->libraries.at(0).rules.at(0).os->arch, "x86");
}

// Tells a file that cannot be opened from one that opens but holds no JSON.
TEST(VersionJson, FilesThatCannotBeReadGiveIo) {
    testing::TempDir dir;
    auto missing = read_version_json(dir / "missing.json");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), DaredoveError::Kind::Io);
    // Opening the stream creates the file and closing it at once leaves it with no bytes, so the
    // fault comes from the parser and not from the disk.
    std::ofstream(dir / "empty.json").close();
    auto empty = read_version_json(dir / "empty.json");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().kind(), DaredoveError::Kind::Json);
}

TEST(VersionManifest, OnlyVersionsAndTheirThreeKeysAreRead) {
    auto read = parse_version_manifest(
        R"({"latest":{},"versions":[{"id":"1","url":"u","sha1":"s","type":"release"}]})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->versions.at(0).url, "u");
    auto without = parse_version_manifest(R"({"latest":{}})");
    ASSERT_FALSE(without);
    // Searching backwards from position 0 can only match at the start, so this tests the prefix
    // and leaves the position after it open.
    EXPECT_EQ(without.error().text().rfind("missing field `versions`", 0), 0u);
}

TEST(AssetIndex, ObjectsByNameWithTheLaterOfRepeatedNames) {
    auto read = parse_asset_index(
        R"({"virtual":false,"objects":{"b":{"hash":"h1","size":1},"a":{"hash":"h2","size":2},)"
        R"("b":{"hash":"h3","size":3}}})");
    ASSERT_TRUE(read);
    // Three entries were written but "b" appears twice, so two remain and the later hash, h3, is
    // the one kept.
    ASSERT_EQ(read->objects.size(), 2u);
    EXPECT_EQ(read->objects.at("b").hash, "h3");
    // A negative size and text after the closing brace both refuse the whole index.
    EXPECT_FALSE(parse_asset_index(R"({"objects":{"a":{"hash":"h","size":-2}}})"));
    EXPECT_FALSE(parse_asset_index(R"({"objects":{}} trailing)"));
}

TEST(AssetIndex, OneItemPerHashInHashOrderAndOnlyHexHashes) {
    // The hash made of "a" sorts before the one made of "b", so the expected order follows neither
    // the order of insertion nor that of the names.
    const std::string h1(40, 'b');
    const std::string h2(40, 'a');
    AssetIndex index;
    index.objects["z"] = {h2, 5};
    index.objects["m"] = {h1, 7};
    index.objects["a"] = {h2, 9};  // same hash; "z" sorts last, its size wins
    auto items = asset_download_items(index, "/data/assets/objects", "http://res");
    ASSERT_TRUE(items);
    // Three names share two hashes, and each hash is downloaded once.
    ASSERT_EQ(items->size(), 2u);
    // The first two characters of the hash name the subfolder, in the address and on disk alike: a
    // hash starting with "aa" lies under aa/.
    EXPECT_EQ((*items)[0].url, "http://res/aa/" + h2);
    EXPECT_EQ((*items)[0].size, 5u);
    EXPECT_EQ((*items)[0].dest, std::filesystem::path("/data/assets/objects/aa") / h2);
    EXPECT_EQ((*items)[1].size, 7u);

    // The hash becomes part of a path, so its form is checked before it is used. The four values
    // are a climbing path, one that is too short, 40 characters in upper case, and 40 characters
    // of which the first is a slash, which a check of the length alone would let through.
    for (const std::string& bad : {std::string("../../../../etc/passwd"), std::string("a"),
                                   std::string(40, 'A'), std::string("/") + std::string(39, 'a')}) {
        AssetIndex hostile;
        hostile.objects["x"] = {bad, 1};
        auto refused = asset_download_items(hostile, "/data/assets/objects", "http://res");
        ASSERT_FALSE(refused) << bad;
        EXPECT_EQ(refused.error().kind(), DaredoveError::Kind::InvalidVersion);
        EXPECT_EQ(refused.error().message(),
                  "Données de version invalides : empreinte d'objet « " + bad +
                      " » : il faut 40 chiffres hexadécimaux en minuscules.");
    }
}

}  // namespace
}  // namespace daredove
