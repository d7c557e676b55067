// Conditions of version files: the rules of a library and the conditional launch arguments,
// and their evaluation for one target platform.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "game/common/target_platform.hpp"

namespace daredove {

enum class RuleAction { allow, disallow };

struct OsRule {
    std::optional<std::string> name;
    std::optional<std::string> arch;

    friend bool operator==(const OsRule&, const OsRule&) = default;
};

struct Rule {
    RuleAction action = RuleAction::allow;
    std::optional<OsRule> os;
    std::map<std::string, bool> features;

    friend bool operator==(const Rule&, const Rule&) = default;
};

// One string, or a list of strings (possibly empty), in the document's order.
using OneOrMany = std::variant<std::string, std::vector<std::string>>;

struct Conditional {
    std::vector<Rule> rules;
    OneOrMany value;

    friend bool operator==(const Conditional&, const Conditional&) = default;
};

// A plain argument (taken as written) or a conditional one.
using Argument = std::variant<std::string, Conditional>;

// Whether the rule list allows what it guards: empty allows; otherwise the last rule that
// matches decides; none matching disallows.
bool rules_allow(std::span<const Rule> rules, std::span<const std::string> enabled_features,
                 const TargetPlatform& platform);

// The strings an argument contributes: a plain one itself, an allowed conditional its value.
std::vector<std::string> argument_values(const Argument& argument,
                                         std::span<const std::string> enabled_features,
                                         const TargetPlatform& platform);

}  // namespace daredove
