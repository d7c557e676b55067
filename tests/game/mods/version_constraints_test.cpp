/*
 * Checks how a personal mod's Minecraft constraint is judged against a game version, and the
 * version parsing and ordering beneath it. The main table wraps each constraint in a Fabric mod,
 * passes it to mod_compatibility and compares the status as JSON, so the judgement and its written
 * form are tested together. The later tests take the pieces singly: other loaders, the JSON forms,
 * parsing, comparison and splitting.
 */
#include "game/mods/version_constraints.hpp"

#include <gtest/gtest.h>

namespace daredove {
namespace {

using Json = nlohmann::json;

// An absent constraint leaves the key out, which differs from an empty one. The fabricloader entry
// must not count: ">=0.16" can't hold for game "24w14a", yet " * " on that game is expected to be
// ok.
ModJarInfo fabric_with(std::optional<Json> minecraft) {
    FabricMod mod{"sodium", "Sodium", "0.6.0", {}};
    if (minecraft) mod.depends.emplace("minecraft", std::move(*minecraft));
    mod.depends.emplace("fabricloader", ">=0.16");
    return mod;
}

std::string describe(const PersonalModStatus& status) {
    json::Writer writer(json::Style::Compact);
    write_personal_mod_status(writer, status);
    return writer.take();
}

struct Case {
    std::string game;
    std::optional<Json> constraint;  // none: no "minecraft" key
    std::string expected;            // the status as JSON
};

constexpr const char* kOk = R"({"kind":"ok"})";
// Inserts the text unescaped, which is enough for constraints without quotes.
std::string outdated(std::string_view built_for) {
    return R"({"kind":"outdated","builtFor":")" + std::string(built_for) + R"("})";
}

// When no entry holds, builtFor is the version of the first term of the first text entry, even if
// a later term failed: ">=1.20 <1.21" on 1.21.4 gives "1.20". A value that is neither text nor a
// list restricts nothing, but a list without text entries offers no alternative that could hold.
TEST(ModCompatibility, ConstraintTable) {
    // Wildcards work bare or after "=", and what follows one is ignored, so "1.x.5" accepts
    // 1.21.4. "^1.5" stops below 2.0: 2.0.0-pre1 sorts before that release and passes, while 2.0
    // doesn't. "~1.21" likewise stops below 1.22. The caret on 18446744073709551615, the largest
    // 64-bit number, shows that the upper bound must not wrap round to 0.
    const Case cases[] = {
        // What there is to read.
        {"1.21.4", std::nullopt, kOk},
        {"1.21.4", Json(42), kOk},
        {"1.21.4", Json::object(), kOk},
        {"1.21.4", Json(""), kOk},
        {"1.21.4", Json("   "), kOk},
        {"1.21.4", Json::array(), outdated("")},
        {"1.21.4", Json::array({1, 2}), outdated("")},
        // Every operator.
        {"1.21.4", Json(">=1.21"), kOk},
        {"1.21.4", Json(">=1.21.5"), outdated("1.21.5")},
        {"1.21.4", Json(">1.21.3"), kOk},
        {"1.21.4", Json(">1.21.4"), outdated("1.21.4")},
        {"1.21.4", Json("<1.22"), kOk},
        {"1.21.4", Json("<1.21.4"), outdated("1.21.4")},
        {"1.21.4", Json("<=1.21.4"), kOk},
        {"1.21.4", Json("<=1.21.3"), outdated("1.21.3")},
        {"1.21.4", Json("=1.21.4"), kOk},
        {"1.21.4", Json("1.21.3"), outdated("1.21.3")},
        {"1.21.4", Json(">="), outdated("")},
        {"1.21.4", Json("~"), outdated("")},
        // Wildcards.
        {"1.21.4", Json("1.21.x"), kOk},
        {"1.21.4", Json("1.21.X"), kOk},
        {"1.21.4", Json("1.21.*"), kOk},
        {"1.21.4", Json("x"), kOk},
        {"1.21.4", Json("*"), kOk},
        {"1.21.4", Json("=1.21.x"), kOk},
        {"1.21.4", Json(">=1.21.x"), outdated("1.21.x")},
        {"1.21.4", Json("1.20.x"), outdated("1.20.x")},
        {"1.21.4", Json("1.x.5"), kOk},
        {"1.21.4", Json("+1.+21.x"), kOk},
        {"1.21", Json("1.21.0.x"), kOk},
        // "1.20" is "1.20.0"; build metadata and trailing dashes do not count.
        {"1.21.4", Json("1.21.4.0"), kOk},
        {"1.21.4", Json("1.21.4+build.7"), kOk},
        {"1.21.4", Json("1.21.4-"), kOk},
        {"1.20", Json("1.20.0"), kOk},
        {"1.20.0", Json("=1.20"), kOk},
        // Tilde and caret ranges.
        {"1.21.4", Json("~1.21.2"), kOk},
        {"1.21.4", Json("~1.20"), outdated("1.20")},
        {"1.21.4", Json("~1"), kOk},
        {"1.21.4", Json("^1.20"), kOk},
        {"1.21.4", Json("^2.0"), outdated("2.0")},
        {"2.0.0-pre1", Json("^1.5"), kOk},
        {"2.0", Json("^1.5"), outdated("1.5")},
        {"1.22-rc1", Json("~1.21"), kOk},
        {"18446744073709551615.1", Json("^18446744073709551615"), kOk},
        // Terms of one entry all hold; entries are alternatives.
        {"1.21.4", Json(">=1.20 <1.21"), outdated("1.20")},
        {"1.21.4", Json(">=1.20 <1.22"), kOk},
        {"1.21.4", Json(">=1.20\xC2\xA0<1.21"), outdated("1.20")},
        {"1.21.4", Json::array({"1.20.1", "1.21.4"}), kOk},
        {"1.21.4", Json::array({"1.20.1", "1.20.4"}), outdated("1.20.1")},
        {"1.21.4", Json::array({7, "1.20.1"}), outdated("1.20.1")},
        // Pre-releases.
        {"1.21.4", Json(">1.21.4-alpha"), kOk},
        {"1.21.4", Json("<1.21.4-rc.1"), outdated("1.21.4-rc.1")},
        {"1.21.5-pre1", Json("1.21.x"), kOk},
        {"1.21.5-pre1", Json(">=1.21.5"), outdated("1.21.5")},
        {"1.21.5-pre1", Json(">1.21.4"), kOk},
        {"1.0-rc1", Json(">1.0-pre2"), kOk},
        {"1.0-rc1", Json("<1.0-pre2"), outdated("1.0-pre2")},
        {"1.0-rc", Json("<1.0-rc1"), kOk},
        // A game version that does not read as numbers falls back to text equality.
        {"24w14a", Json(">=1.0"), outdated("1.0")},
        {"24w14a", Json(" * "), kOk},
        {"24w14a", Json(" 24w14a "), kOk},
        {"24w14a", Json("24w14*"), outdated("24w14*")},
    };
    for (const Case& c : cases) {
        const std::string constraint = c.constraint ? c.constraint->dump() : "(absent)";
        // The constraint goes into the failure message because many rows share a game version.
        EXPECT_EQ(describe(mod_compatibility(fabric_with(c.constraint), c.game)), c.expected)
            << "game " << c.game << ", constraint " << constraint;
    }
}

// Another loader is reported whatever the game version, and a Fabric mod with no dependencies at
// all is ok.
TEST(ModCompatibility, ModOfAnotherLoaderIsSetAside) {
    EXPECT_EQ(mod_compatibility(LoaderMod{"Quilt"}, "1.21.4"),
              PersonalModStatus(mod_status::Loader{"Quilt"}));
    EXPECT_EQ(mod_compatibility(FabricMod{"a", std::nullopt, "1", {}}, "1.21.4"),
              PersonalModStatus(mod_status::Ok{}));
}

TEST(ModCompatibility, StatusJsonForms) {
    EXPECT_EQ(describe(mod_status::Update{"1.20.1", "0.6.1"}),
              R"({"kind":"update","builtFor":"1.20.1","version":"0.6.1"})");
    EXPECT_EQ(describe(mod_status::Loader{"NeoForge"}), R"({"kind":"loader","loader":"NeoForge"})");
    // Quotes inside a value must come out escaped, which the helper for expected texts above
    // doesn't do.
    EXPECT_EQ(describe(mod_status::Outdated{"1.20 \"beta\""}),
              R"({"kind":"outdated","builtFor":"1.20 \"beta\""})");
}

// The first dash opens the pre-release and "+" starts build metadata, which is dropped.
TEST(ModVersionParse, NumbersPreReleaseAndOrder) {
    EXPECT_EQ(parse_mod_version("1.21.4-rc.1+build.7"),
              (ModVersion{{1, 21, 4}, std::string("rc.1")}));
    // A trailing dash gives an empty pre-release, which is kept distinct from none.
    EXPECT_EQ(parse_mod_version("2-"), (ModVersion{{2}, std::string("")}));
    EXPECT_EQ(parse_mod_version("18446744073709551615"),
              (ModVersion{{18446744073709551615ULL}, std::nullopt}));
    // Empty pieces, signs and letters make a version unreadable, and so does 18446744073709551616,
    // one more than 64 bits can hold. "+1" is refused here although the wildcard pattern
    // "+1.+21.x" is accepted above.
    for (const char* unreadable : {"", "1..2", "1.a", "+1", "1.", "18446744073709551616", "-rc"}) {
        EXPECT_FALSE(parse_mod_version(unreadable)) << unreadable;
    }
    // Dereferences both results unchecked, so it may be given readable versions only.
    auto order = [](const char* a, const char* b) {
        return compare_mod_versions(*parse_mod_version(a), *parse_mod_version(b));
    };
    // Missing numbers count as 0, and a pre-release comes before its release. Numbers compare by
    // value: as text, "1.9" would come after "1.10".
    EXPECT_EQ(order("1.20", "1.20.0"), 0);
    EXPECT_LT(order("1.20-pre1", "1.20"), 0);
    EXPECT_LT(order("1.20-pre", "1.20-pre1"), 0);
    EXPECT_GT(order("1.20.1", "1.20"), 0);
    EXPECT_LT(order("1.9", "1.10"), 0);
}

// One more piece than there are separators, so "." gives two empty pieces and empty text gives
// one.
TEST(SplitCollect, KeepsEmptyPieces) {
    using Pieces = std::vector<std::string_view>;
    EXPECT_EQ(split_collect("a..b", '.'), (Pieces{"a", "", "b"}));
    EXPECT_EQ(split_collect("", '.'), (Pieces{""}));
    EXPECT_EQ(split_collect("abc", '.'), (Pieces{"abc"}));
    EXPECT_EQ(split_collect(".", '.'), (Pieces{"", ""}));
}

}  // namespace
}  // namespace daredove
