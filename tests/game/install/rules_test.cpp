/*
 * Fixes how a list of allow and disallow rules decides for a platform and a set of enabled
 * features, and how that decision filters launch arguments. Small builders compose the rules, a
 * table runs each list against a Windows and a Linux target, and the argument cases reuse the same
 * builders inside conditional values.
 */
#include "game/install/rules.hpp"

#include <gtest/gtest.h>

namespace daredove {
namespace {

Rule allow() { return Rule{RuleAction::allow, std::nullopt, {}}; }
Rule disallow() { return Rule{RuleAction::disallow, std::nullopt, {}}; }
// Takes the rule by value and returns it, so builders can be nested. An absent name or arch puts
// no condition on that part.
Rule with_os(Rule rule, std::optional<std::string> name, std::optional<std::string> arch = {}) {
    rule.os = OsRule{std::move(name), std::move(arch)};
    return rule;
}
// The value is the state the feature must be in: true asks for it to be enabled, false for it not
// to be.
Rule with_feature(Rule rule, std::string name, bool value) {
    rule.features[std::move(name)] = value;
    return rule;
}

// One rule list with the features enabled for it, and the answer expected on each of the two
// platforms.
struct RuleCase {
    const char* what;
    std::vector<Rule> rules;
    std::vector<std::string> features;
    bool on_windows;
    bool on_linux;
};

TEST(RulesAllow, WorkedCasesOnWindowsAndLinux) {
    const std::vector<std::string> none;
    const std::vector<std::string> a{"A"};
    // The last rule that matches decides, an empty list allows, and a list where nothing matches
    // refuses. For "allow; disallow windows", both rules match on Windows and the second wins,
    // giving false; on Linux only the first matches, giving true. A rule whose feature condition
    // fails is passed over, so the answer of the rule before it stands.
    const RuleCase cases[] = {
        {"no rules", {}, none, true, true},
        {"no rules, features enabled", {}, a, true, true},
        {"allow", {allow()}, none, true, true},
        {"allow; disallow windows", {allow(), with_os(disallow(), "windows")}, none, false, true},
        {"allow; disallow osx", {allow(), with_os(disallow(), "osx")}, none, true, true},
        {"allow osx only", {with_os(allow(), "osx")}, none, false, false},
        {"allow windows only", {with_os(allow(), "windows")}, none, true, false},
        {"allow linux only", {with_os(allow(), "linux")}, none, false, true},
        {"case matters", {with_os(allow(), "Windows")}, none, false, false},
        {"allow x86_64", {with_os(allow(), std::nullopt, "x86_64")}, none, true, true},
        {"allow x86", {with_os(allow(), std::nullopt, "x86")}, none, false, false},
        {"os with only a version", {with_os(allow(), std::nullopt)}, none, true, true},
        {"feature A true, not enabled", {with_feature(allow(), "A", true)}, none, false, false},
        {"feature A true, enabled", {with_feature(allow(), "A", true)}, a, true, true},
        {"feature A false, not enabled", {with_feature(allow(), "A", false)}, none, true, true},
        {"feature A false, enabled", {with_feature(allow(), "A", false)}, a, false, false},
        {"disallow feature A", {with_feature(disallow(), "A", true)}, a, false, false},
        {"disallow; allow: later decides", {disallow(), allow()}, none, true, true},
        {"unmatched feature falls back to the rule before",
         {allow(), with_feature(disallow(), "A", true)},
         none,
         true,
         true},
    };
    // Spelled out instead of using the host's values, since the x86_64 and x86 rows depend on a
    // known architecture.
    const auto linux_x64 = TargetPlatform{"linux", "x86_64", "linux", "bin/java"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rules_allow(c.rules, c.features, windows_x64_platform()), c.on_windows);
        EXPECT_EQ(rules_allow(c.rules, c.features, linux_x64), c.on_linux);
    }
}

// The architecture differs between machines, so it only has to be present; the other values are
// fixed.
TEST(RulesAllow, HostPlatformIsLinux) {
    const auto host = host_platform();
    EXPECT_EQ(host.os_name, "linux");
    EXPECT_EQ(host.runtime_platform, "linux");
    EXPECT_EQ(host.java_program, std::filesystem::path("bin/java"));
    EXPECT_FALSE(host.arch.empty());
}

TEST(ArgumentValues, PlainAndAllowedConditionalContribute) {
    const auto windows = windows_x64_platform();
    const std::vector<std::string> none;
    EXPECT_EQ(argument_values(Argument{"--demo"}, none, windows),
              std::vector<std::string>{"--demo"});
    // No rules means allowed, and a list contributes its values one by one in order.
    const Argument many = Conditional{{}, std::vector<std::string>{"-a", "-b"}};
    EXPECT_EQ(argument_values(many, none, windows), (std::vector<std::string>{"-a", "-b"}));
    // An allowed but empty list adds nothing, not an empty argument.
    const Argument empty = Conditional{{}, std::vector<std::string>{}};
    EXPECT_TRUE(argument_values(empty, none, windows).empty());
    // A single string behaves like a list of one once its rules pass.
    const Argument windows_only = Conditional{{with_os(allow(), "windows")}, std::string("-w")};
    EXPECT_EQ(argument_values(windows_only, none, windows), std::vector<std::string>{"-w"});
    EXPECT_TRUE(argument_values(windows_only, none, host_platform()).empty());
}

}  // namespace
}  // namespace daredove
