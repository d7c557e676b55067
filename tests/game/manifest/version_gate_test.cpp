/*
 * Pins down how leniently a dotted version is read and which minimum versions in a manifest make
 * the launcher count as outdated. Both tests walk a table and print the input of a failing row.
 */
#include "game/manifest/version_gate.hpp"

#include <gtest/gtest.h>

namespace daredove {
namespace {

TEST(ParseDottedVersion, Table) {
    struct Case {
        std::string_view text;
        VersionTriple triple;
    };
    // A part that is not a plain number counts as zero and leaves the others alone, as does one
    // past 64 bits. Text is cut at the first plus or hyphen, so "+1.2.3" has nothing left to read.
    const Case cases[] = {
        {"0.3.0", {0, 3, 0}},
        {"1.2", {1, 2, 0}},
        {"", {0, 0, 0}},
        {"1.x.3", {1, 0, 3}},
        {"2.0.0-rc.1", {2, 0, 0}},
        {"1.2.3+7", {1, 2, 3}},
        {"1.2.3.4", {1, 2, 3}},
        {" 1.2.3", {0, 2, 3}},
        {"r1.2.3", {0, 2, 3}},
        {"18446744073709551615.1", {18446744073709551615u, 1, 0}},
        {"18446744073709551616.1", {0, 1, 0}},
        {"+1.2.3", {0, 0, 0}},
        {"1..3", {1, 0, 3}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_dotted_version(c.text), c.triple) << c.text;
}

TEST(LauncherVersionGate, Table) {
    struct Case {
        std::string minimum;
        bool passes;
    };
    // These rows hold while the launcher itself is 0.3.0. Refusing "0.10.0" shows that parts are
    // compared as numbers, not as text.
    const Case cases[] = {
        {"0.3.0", true},   {"0.2.9", true},  {"0.3", true},    {"0.3.0-beta", true},
        {"", true},        {"abc", true},    {"0.3.1", false}, {"0.4", false},
        {"0.10.0", false}, {"1.0.0", false}, {"1", false},
    };
    for (const auto& c : cases) {
        Manifest manifest;
        manifest.min_daredove_version = c.minimum;
        auto gate = check_launcher_version(manifest);
        EXPECT_EQ(gate.has_value(), c.passes) << c.minimum;
        if (!gate) {
            EXPECT_EQ(gate.error().kind(), DaredoveError::Kind::DaredoveOutdated);
        }
    }
}

}  // namespace
}  // namespace daredove
