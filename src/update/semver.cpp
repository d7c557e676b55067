/*
 * Reads semantic versions strictly and orders them. Parsing peels the text from its tail: the
 * build metadata goes first, then the pre-release, and what remains must be three plain numbers.
 * Comparison walks the same parts from the front and stops at the first difference. It relies on
 * what parsing has checked, notably that numeric identifiers carry no leading zero.
 */
#include "update/semver.hpp"

#include <algorithm>
#include <charconv>

namespace daredove {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// True for an empty text as well, so callers must rule that out themselves.
bool all_digits(std::string_view text) { return std::ranges::all_of(text, is_digit); }

// A numeric part: digits only, no leading zero, fitting in 64 bits.
std::optional<std::uint64_t> numeric(std::string_view text) {
    if (text.empty() || !all_digits(text) || (text.size() > 1 && text[0] == '0')) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone can still overflow: 18446744073709551615 is accepted, while one more makes
    // from_chars report an error and the part is refused.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    // Empty pieces are kept, which lets callers refuse them: "1..2" gives "1", "" and "2", and an
    // empty text gives one empty piece. Without a dot, substr takes the whole rest. The views
    // point into the caller's text.
    while (true) {
        const std::size_t dot = text.find('.');
        parts.push_back(text.substr(0, dot));
        if (dot == std::string_view::npos) return parts;
        text.remove_prefix(dot + 1);
    }
}

bool valid_identifier(std::string_view identifier) {
    return !identifier.empty() && std::ranges::all_of(identifier, is_identifier_char);
}

// Numeric identifiers rank below alphanumeric ones; numbers compare by value.
std::strong_ordering compare_identifier(const std::string& left, const std::string& right) {
    const bool left_numeric = all_digits(left);
    const bool right_numeric = all_digits(right);
    if (left_numeric && right_numeric) {
        // Comparing lengths first avoids any conversion, so identifiers too big for 64 bits still
        // rank properly: "9" is below "10" because it is shorter. With equal lengths, text order
        // is number order.
        if (left.size() != right.size()) return left.size() <=> right.size();  // no leading zeros
        return left.compare(right) <=> 0;
    }
    if (left_numeric != right_numeric) return left_numeric ? std::strong_ordering::less
                                                           : std::strong_ordering::greater;
    // Character order, where capitals come before small letters: "Beta" ranks below "alpha".
    return left.compare(right) <=> 0;
}

}  // namespace

std::string SemVer::text() const {
    std::string out =
        std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    for (std::size_t i = 0; i < pre_release.size(); ++i) {
        out += (i == 0 ? "-" : ".");
        out += pre_release[i];
    }
    if (!build.empty()) out += "+" + build;
    return out;
}

std::strong_ordering compare_precedence(const SemVer& left, const SemVer& right) {
    if (auto order = left.major <=> right.major; order != 0) return order;
    if (auto order = left.minor <=> right.minor; order != 0) return order;
    if (auto order = left.patch <=> right.patch; order != 0) return order;
    // A release ranks above any of its pre-releases.
    if (left.pre_release.empty() != right.pre_release.empty()) {
        return left.pre_release.empty() ? std::strong_ordering::greater
                                        : std::strong_ordering::less;
    }
    const std::size_t common = std::min(left.pre_release.size(), right.pre_release.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (auto order = compare_identifier(left.pre_release[i], right.pre_release[i]);
            order != 0) {
            return order;
        }
    }
    // When the shared identifiers are all equal, the longer list wins: 1.0.0-alpha ranks below
    // 1.0.0-alpha.1. Two releases, both with empty lists, end here as equal.
    return left.pre_release.size() <=> right.pre_release.size();
}

std::optional<SemVer> parse_semver(std::string_view text) {
    SemVer version;
    // The "+" must be handled before the "-", because build metadata may hold hyphens: in
    // "1.0.0+a-b" the hyphen starts no pre-release.
    if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
        const std::string_view build = text.substr(plus + 1);
        if (!std::ranges::all_of(split_dots(build), valid_identifier)) return std::nullopt;
        version.build = std::string(build);
        text = text.substr(0, plus);
    }
    // Only the first hyphen separates; later ones belong to the identifiers, so "1.0.0-x-y" has
    // the single identifier "x-y".
    if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
        for (std::string_view identifier : split_dots(text.substr(dash + 1))) {
            if (!valid_identifier(identifier)) return std::nullopt;
            // Numeric identifiers have no leading zero; their size is free.
            if (identifier.size() > 1 && identifier[0] == '0' && all_digits(identifier)) {
                return std::nullopt;
            }
            version.pre_release.emplace_back(identifier);
        }
        text = text.substr(0, dash);
    }
    const std::vector<std::string_view> core = split_dots(text);
    if (core.size() != 3) return std::nullopt;
    const auto major = numeric(core[0]);
    const auto minor = numeric(core[1]);
    const auto patch = numeric(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

std::string_view without_leading_v(std::string_view text) {
    while (text.starts_with('v')) text.remove_prefix(1);
    return text;
}

std::optional<SemVer> parse_release_version(std::string_view text) {
    return parse_semver(without_leading_v(text));
}

}  // namespace daredove
