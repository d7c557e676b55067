/*
 * Pins down how version texts are parsed, ordered and printed back, using tables of literals with
 * no shared state. A helper turns text into a version for the ordering tests, while the refusal
 * test calls the parsers directly.
 */
#include <gtest/gtest.h>

#include "update/semver.hpp"

namespace daredove {
namespace {

// A text that does not parse is reported as a failure but does not stop the test: a default
// version is returned instead of reading an empty result.
SemVer version(std::string_view text) {
    auto parsed = parse_release_version(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(SemVer{});
}

TEST(SemVer, PrecedenceFollowsTheSemanticVersioningOrder) {
    // Each version ranks strictly below the next one (the list of the standard, and more).
    const char* ascending[] = {
        "0.2.9",          "0.3.0-0",        "0.3.0-1",       "0.3.0-2",       "0.3.0-10",
        "0.3.0-alpha",    "0.3.0-alpha.1",  "0.3.0-alpha.beta", "0.3.0-beta",  "0.3.0-beta.2",
        "0.3.0-beta.11",  "0.3.0-rc.1",     "0.3.0",         "0.3.1-beta.1",  "0.3.1",
        "0.10.0",         "1.0.0",          "18446744073709551615.0.0",
    };
    // Neighbours are compared in both directions, so a comparison that ignores its argument order
    // fails. Numeric identifiers compare as numbers, hence 0.3.0-2 before 0.3.0-10, and
    // 18446744073709551615 is the largest 64-bit value.
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        EXPECT_TRUE(compare_precedence(version(ascending[i]), version(ascending[i + 1])) < 0)
            << ascending[i] << " < " << ascending[i + 1];
        EXPECT_TRUE(compare_precedence(version(ascending[i + 1]), version(ascending[i])) > 0);
    }
}

TEST(SemVer, BuildMetadataAndLeadingVDoNotChangeTheOrder) {
    EXPECT_TRUE(compare_precedence(version("0.3.0+build.7"), version("0.3.0")) == 0);
    EXPECT_TRUE(compare_precedence(version("0.3.1+a"), version("0.3.1+b")) == 0);
    EXPECT_TRUE(compare_precedence(version("v0.3.1"), version("0.3.1")) == 0);
    // Leading v letters are dropped from the text, even two of them, but build metadata stays in
    // it although the ordering ignores it.
    EXPECT_EQ(version("vv1.2.0").text(), "1.2.0");
    EXPECT_EQ(version("v1.2.3-beta.1+exp.sha.5114f85").text(), "1.2.3-beta.1+exp.sha.5114f85");
}

TEST(SemVer, RefusesWhatIsNotOneSemanticVersion) {
    for (const char* text :
         {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "1.2.3-", "1.2.3-01",
          "1.2.3-a..b", "1.2.3+", "1.2.3+a..b", "1.2.3-a_b", " 1.2.3", "1.2.3 ", "V1.2.3",
          "1.2.-3", "18446744073709551616.0.0", "1.2.3-beta+", "a.b.c"}) {
        EXPECT_FALSE(parse_release_version(text)) << '"' << text << '"';
    }
    // A numeric pre-release identifier may be larger than 64 bits; only its leading zero is
    // refused.
    EXPECT_TRUE(parse_semver("1.0.0-123456789012345678901234567890"));
    // A leading zero is accepted here because the letter makes each identifier alphanumeric,
    // whereas the purely numeric 01 is refused above.
    EXPECT_TRUE(parse_semver("1.0.0-0a.00a"));
}

}  // namespace
}  // namespace daredove
