/*
 * Decides whether a jar suits the game version by reading the "minecraft" constraint in its Fabric
 * metadata. The entries of a constraint are alternatives, and the terms within one entry must all
 * hold. Each term is split into operator and version, tried as a wildcard, then parsed and
 * compared with the game's numbers. The outcome is a status variant, which the writer turns into a
 * JSON object for the page.
 */
#include "game/mods/version_constraints.hpp"

#include <charconv>
#include <limits>

#include "lib/white_space.hpp"

namespace daredove {

namespace {

// One or more digits and nothing else, within 64 bits.
std::optional<std::uint64_t> read_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The digits are already checked, so what fails here is a number too large:
    // 18446744073709551616 is one past the limit.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Missing positions read as zero, which makes "1.21" and "1.21.0" equal.
std::uint64_t number_at(const ModVersion& version, std::size_t position) {
    return position < version.numbers.size() ? version.numbers[position] : 0;
}

// Turns ">=1.21-" into a comparison with 1.21. With the dash left on, the version would carry an
// empty pre-release and sort below the release.
std::string_view strip_trailing_dashes(std::string_view text) {
    while (!text.empty() && text.back() == '-') text.remove_suffix(1);
    return text;
}

enum class Operator { None, Equal, Less, LessEqual, Greater, GreaterEqual, Caret, Tilde };

struct Term {
    Operator op = Operator::None;
    // A view into the constraint text, which must outlive the term.
    std::string_view rest;
};

Term split_operator(std::string_view term) {
    // The two-character operators come first: otherwise ">=1.20" would split into ">" and "=1.20",
    // which is not a version.
    if (term.size() >= 2 && term.starts_with(">=")) return {Operator::GreaterEqual, term.substr(2)};
    if (term.size() >= 2 && term.starts_with("<=")) return {Operator::LessEqual, term.substr(2)};
    if (term.empty()) return {Operator::None, term};
    switch (term.front()) {
        case '<': return {Operator::Less, term.substr(1)};
        case '=': return {Operator::Equal, term.substr(1)};
        case '>': return {Operator::Greater, term.substr(1)};
        case '^': return {Operator::Caret, term.substr(1)};
        case '~': return {Operator::Tilde, term.substr(1)};
        default: return {Operator::None, term};
    }
}

bool is_wildcard(std::string_view piece) { return piece == "x" || piece == "X" || piece == "*"; }

// A wildcard term ("1.21.x"): the pieces before the first wildcard must equal the game's numbers
// at their positions; its pre-release is not looked at. Only a plain or "=" operator may hold.
std::optional<bool> wildcard_holds(Operator op, std::string_view rest, const ModVersion& game) {
    // None means that no piece is a wildcard, and the caller goes on to an ordinary comparison.
    // For "1.21.x", a game at 1.21.4 matches on 1 and 21 and holds, while 1.20.6 fails at the
    // second piece. Pieces after the first wildcard are ignored.
    const std::vector<std::string_view> pieces = split_collect(rest, '.');
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (!is_wildcard(pieces[i])) continue;
        for (std::size_t j = 0; j < i; ++j) {
            std::string_view piece = pieces[j];
            if (piece.starts_with('+')) piece.remove_prefix(1);
            const std::optional<std::uint64_t> number = read_number(piece);
            if (!number || *number != number_at(game, j)) return false;
        }
        return op == Operator::None || op == Operator::Equal;
    }
    return std::nullopt;
}

// The first version above the range of "^" or "~"; none when it would not fit in 64 bits, in
// which case every version lies below it.
std::optional<ModVersion> upper_bound(Operator op, const ModVersion& version) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    // Needs at least one number, which `parse_mod_version` guarantees. "^1.20.1" gives 2,
    // "~1.20.1" gives 1.21, and "~1" gives 2 for lack of a second number.
    const std::uint64_t first = version.numbers.front();
    if (op == Operator::Caret || version.numbers.size() == 1) {
        if (first == kMax) return std::nullopt;
        return ModVersion{{first + 1}, std::nullopt};
    }
    const std::uint64_t second = version.numbers[1];
    if (second == kMax) return std::nullopt;
    return ModVersion{{first, second + 1}, std::nullopt};
}

bool term_holds(std::string_view text, const ModVersion& game) {
    if (text == "*") return true;
    const auto [op, raw_rest] = split_operator(text);
    const std::string_view rest = strip_trailing_dashes(raw_rest);
    // Must precede parsing, which refuses any piece that is not a number and would make every
    // wildcard term fail.
    if (const std::optional<bool> wildcard = wildcard_holds(op, rest, game)) return *wildcard;
    const std::optional<ModVersion> version = parse_mod_version(rest);
    if (!version) return false;
    // The sign is the game's place relative to the constraint: positive when the game is newer.
    const int order = compare_mod_versions(game, *version);
    switch (op) {
        case Operator::None:
        case Operator::Equal: return order == 0;
        case Operator::Greater: return order > 0;
        case Operator::GreaterEqual: return order >= 0;
        case Operator::Less: return order < 0;
        case Operator::LessEqual: return order <= 0;
        case Operator::Caret:
        case Operator::Tilde: {
            if (order < 0) return false;
            const std::optional<ModVersion> bound = upper_bound(op, *version);
            // The bound itself is outside the range. For "~1.20.1", game 1.20.4 is above the start
            // and below 1.21, so it holds; game 1.21 equals the bound and does not.
            return !bound || compare_mod_versions(game, *bound) < 0;
        }
    }
    return false;
}

bool entry_holds(std::string_view entry, const std::optional<ModVersion>& game,
                 std::string_view game_text) {
    // A game version that is not plain numbers, such as a snapshot name, cannot be ordered, so
    // only "*" or the identical text matches.
    if (!game) {
        const std::string_view trimmed = trim_unicode(entry);
        return trimmed == "*" || trimmed == game_text;
    }
    // ">=1.20 <1.21" holds for 1.20.4 because both terms do. An entry without terms sets no
    // condition and holds.
    for (const std::string_view term : split_unicode_words(entry)) {
        if (!term_holds(term, *game)) return false;
    }
    return true;
}

// What the first entry says it was made for: its first term without its operator.
std::string built_for(std::string_view entry) {
    const std::vector<std::string_view> terms = split_unicode_words(entry);
    std::string_view text = terms.empty() ? entry : terms.front();
    if (text.starts_with(">=") || text.starts_with("<=")) {
        text.remove_prefix(2);
    } else if (!text.empty() && std::string_view("<=>^~").find(text.front()) != std::string_view::npos) {
        text.remove_prefix(1);
    }
    // ">=1.20.1 <1.21" gives "1.20.1".
    return std::string(strip_trailing_dashes(text));
}

PersonalModStatus judge_fabric(const FabricMod& mod, std::string_view game_version) {
    const auto found = mod.depends.find("minecraft");
    // A mod that states no Minecraft constraint is taken as compatible.
    if (found == mod.depends.end()) return mod_status::Ok{};
    const nlohmann::json& constraint = found->second;
    // Views into the strings held by `mod`, so nothing here may outlive it; the status returned
    // holds its own text.
    std::vector<std::string_view> entries;
    if (constraint.is_string()) {
        entries.push_back(constraint.get_ref<const std::string&>());
    } else if (constraint.is_array()) {
        for (const nlohmann::json& element : constraint) {
            if (element.is_string()) entries.push_back(element.get_ref<const std::string&>());
        }
        // An array without a single string can match nothing, and there is no version to show.
        // This return also keeps `entries.front()` below valid.
        if (entries.empty()) return mod_status::Outdated{""};
    } else {
        // Any other JSON type is treated like a missing constraint.
        return mod_status::Ok{};
    }
    const std::optional<ModVersion> game = parse_mod_version(game_version);
    for (const std::string_view entry : entries) {
        if (entry_holds(entry, game, game_version)) return mod_status::Ok{};
    }
    return mod_status::Outdated{built_for(entries.front())};
}

// Writes only the members, "kind" first; the caller must have opened the object and closes it
// afterwards. An outdated mod gives "kind" as "outdated", then "builtFor".
struct StatusWriter {
    json::Writer& writer;

    void operator()(const mod_status::Ok&) const { kind("ok"); }
    void operator()(const mod_status::Update& update) const {
        kind("update");
        field("builtFor", update.built_for);
        field("version", update.version);
    }
    void operator()(const mod_status::Outdated& outdated) const {
        kind("outdated");
        field("builtFor", outdated.built_for);
    }
    void operator()(const mod_status::Loader& loader) const {
        kind("loader");
        field("loader", loader.loader);
    }

    void kind(std::string_view name) const { field("kind", name); }
    void field(std::string_view key, std::string_view value) const {
        writer.key(key);
        writer.string(value);
    }
};

}  // namespace

// Keeps empty pieces, so "1..2" gives "1", "" and "2", and an empty text gives one empty piece:
// the result is never empty. The pieces are views into the caller's text.
std::vector<std::string_view> split_collect(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    while (true) {
        const std::size_t at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return pieces;
        text.remove_prefix(at + 1);
    }
}

std::optional<ModVersion> parse_mod_version(std::string_view text) {
    // The build part is cut off before the dash is looked for, so a dash inside it does not start
    // a pre-release. "1.21-rc1+b-2" becomes the numbers 1 and 21 with pre-release "rc1".
    const std::string_view core = text.substr(0, text.find('+'));
    const std::size_t dash = core.find('-');
    ModVersion version;
    if (dash != std::string_view::npos) version.pre_release = std::string(core.substr(dash + 1));
    for (const std::string_view piece : split_collect(core.substr(0, dash), '.')) {
        const std::optional<std::uint64_t> number = read_number(piece);
        // One bad piece refuses the whole version, an empty one included: "1." and "" both give
        // none.
        if (!number) return std::nullopt;
        version.numbers.push_back(*number);
    }
    return version;
}

int compare_mod_versions(const ModVersion& a, const ModVersion& b) {
    const std::size_t positions = std::max(a.numbers.size(), b.numbers.size());
    for (std::size_t i = 0; i < positions; ++i) {
        const std::uint64_t left = number_at(a, i);
        const std::uint64_t right = number_at(b, i);
        if (left != right) return left < right ? -1 : 1;
    }
    if (!a.pre_release || !b.pre_release) {
        // With equal numbers, a version without a pre-release is the higher one: 1.21 against
        // 1.21-rc1 gives 1 - 0 = 1. Two versions without one give 0.
        return static_cast<int>(!a.pre_release) - static_cast<int>(!b.pre_release);
    }
    // Pre-releases are ordered as plain text, so "pre1" comes before "rc1".
    const int order = a.pre_release->compare(*b.pre_release);
    return (order > 0) - (order < 0);
}

// Gives Ok, Outdated or Loader; the Update status is not decided here.
PersonalModStatus mod_compatibility(const ModJarInfo& info, std::string_view game_version) {
    if (const auto* loader = std::get_if<LoaderMod>(&info)) return mod_status::Loader{loader->loader};
    return judge_fabric(std::get<FabricMod>(info), game_version);
}

void write_personal_mod_status(json::Writer& writer, const PersonalModStatus& status) {
    writer.begin_object();
    std::visit(StatusWriter{writer}, status);
    writer.end_object();
}

}  // namespace daredove
