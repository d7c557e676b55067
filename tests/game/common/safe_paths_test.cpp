/*
 * Checks the functions that turn names from version data into places on disk and parts of
 * addresses. An accepted name or path comes back joined to its folder; a refused one comes back as
 * an error result, never as a repaired path. The encoding functions refuse none of the input here
 * and escape what would change an address's meaning.
 */
#include "game/common/safe_paths.hpp"

#include <gtest/gtest.h>

#include "fakes/failure_of.hpp"

namespace daredove {
namespace {

TEST(SafePaths, SingleNamesStayOneLevelDeep) {
    const std::filesystem::path folder = "/data/versions";
    EXPECT_EQ(*child_named(folder, "1.21.1"), folder / "1.21.1");
    EXPECT_EQ(*child_named(folder, "fabric-loader-0.16.9-1.21.1"),
              folder / "fabric-loader-0.16.9-1.21.1");
    // The last name is given its length, 3: built from the literal alone it would stop at the zero
    // byte and be "a", a valid name.
    for (const std::string_view bad : std::initializer_list<std::string_view>{
             "", ".", "..", "../x", "a/b", "/etc", "a\\b", std::string_view("a\0b", 3)}) {
        const auto result = child_named(folder, bad);
        ASSERT_FALSE(result) << bad;
        EXPECT_EQ(result.error().kind(), DaredoveError::Kind::InvalidVersion);
    }
}

TEST(SafePaths, RelativePathsStayInsideTheirFolder) {
    const std::filesystem::path folder = "/data/libraries";
    EXPECT_EQ(*relative_inside(folder, "a/b/c-1.0.jar"), folder / "a" / "b" / "c-1.0.jar");
    EXPECT_EQ(*relative_inside(folder, "./a//b"), folder / "a" / "b");
    // Two dots inside a longer name are not a step to the parent.
    EXPECT_EQ(*relative_inside(folder, "a..b/c"), folder / "a..b" / "c");
    for (const std::string_view bad : std::initializer_list<std::string_view>{
             "", "/", ".", "/etc/passwd", "../x", "a/../../x", "a/..", "a\\..\\x", "./"}) {
        EXPECT_FALSE(relative_inside(folder, bad)) << bad;
    }
    EXPECT_EQ(testing::failure_of(relative_inside(folder, "../x")).message(),
              "Données de version invalides : chemin hors de son dossier « ../x ».");
}

TEST(SafePaths, AssetHashesAreFortyLowerCaseHexDigits) {
    EXPECT_TRUE(is_sha1_hex("2aae6c35c94fcfb415dbe95f408b9ce91ee846ed"));
    EXPECT_FALSE(is_sha1_hex("2AAE6C35C94FCFB415DBE95F408B9CE91EE846ED"));
    EXPECT_FALSE(is_sha1_hex("2aae6c35c94fcfb415dbe95f408b9ce91ee846e"));
    // Ten times "../" and "etc/passwd" make 30 + 10 = 40 characters, so the length alone cannot
    // refuse this one.
    EXPECT_FALSE(is_sha1_hex("../../../../../../../../../../etc/passwd"));
    EXPECT_FALSE(is_sha1_hex(""));
}

TEST(SafePaths, AddressPartsArePercentEncoded) {
    EXPECT_EQ(percent_encode_segment("1.21.1"), "1.21.1");
    EXPECT_EQ(percent_encode_segment("0.16.9+build.1"), "0.16.9+build.1");
    // The slash is encoded here, as the input is one segment; percent_encode_path below keeps it
    // as the separator.
    EXPECT_EQ(percent_encode_segment("../a b?c#d/e%"), "..%2Fa%20b%3Fc%23d%2Fe%25");
    EXPECT_EQ(percent_encode_segment("é"), "%C3%A9");
    EXPECT_EQ(percent_encode_path("net/fabricmc/x y/1.0/x y-1.0.jar"),
              "net/fabricmc/x%20y/1.0/x%20y-1.0.jar");
}

}  // namespace
}  // namespace daredove
