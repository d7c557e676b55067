/*
 * Decides whether the parts of a version file that carry rules apply to a platform and a set of
 * enabled features. argument_values consults rules_allow, which tests each rule with os_matches
 * and features_match.
 */
#include "game/install/rules.hpp"

#include <algorithm>

namespace daredove {

namespace {

// A missing name or arch sets no condition; those present must match exactly.
bool os_matches(const std::optional<OsRule>& os, const TargetPlatform& platform) {
    if (!os) return true;
    if (os->name && *os->name != platform.os_name) return false;
    if (os->arch && *os->arch != platform.arch) return false;
    return true;
}

// A feature listed as false must not be enabled, so {"demo": false} matches an empty list. An
// empty map matches too.
bool features_match(const std::map<std::string, bool>& features,
                    std::span<const std::string> enabled) {
    return std::ranges::all_of(features, [&](const auto& entry) {
        const bool is_enabled = std::ranges::find(enabled, entry.first) != enabled.end();
        return entry.second == is_enabled;
    });
}

}  // namespace

bool rules_allow(std::span<const Rule> rules, std::span<const std::string> enabled_features,
                 const TargetPlatform& platform) {
    if (rules.empty()) return true;
    // Walking backwards makes the first match the last rule: "allow", then "disallow" for one
    // system, refuses that system and allows others.
    for (auto rule = rules.rbegin(); rule != rules.rend(); ++rule) {
        if (os_matches(rule->os, platform) && features_match(rule->features, enabled_features)) {
            return rule->action == RuleAction::allow;
        }
    }
    return false;
}

std::vector<std::string> argument_values(const Argument& argument,
                                         std::span<const std::string> enabled_features,
                                         const TargetPlatform& platform) {
    if (const auto* plain = std::get_if<std::string>(&argument)) return {*plain};
    const auto& conditional = std::get<Conditional>(argument);
    if (!rules_allow(conditional.rules, enabled_features, platform)) return {};
    if (const auto* one = std::get_if<std::string>(&conditional.value)) return {*one};
    return std::get<std::vector<std::string>>(conditional.value);
}

}  // namespace daredove
