/*
 * Reads version files, the version manifest and asset indexes from JSON text, and defines the
 * codecs for rule actions, arguments and one-or-many values. Those codecs choose their alternative
 * by peeking at the next token before consuming it. The parse functions pass their text to
 * json::read_document and return its result unchanged.
 */
#include "game/install/version_json.hpp"

#include "game/install/version_records.hpp"
#include "lib/fs.hpp"
#include "lib/propagate.hpp"

namespace daredove {

namespace json {

bool Codec<RuleAction>::read(Reader& reader, RuleAction& value) {
    // The token is checked first so that a number or object is reported as a wrong type.
    if (reader.peek() != Token::String) return reader.fail_invalid_type("enum RuleAction");
    std::string text;
    if (!reader.read_string(text)) return false;
    if (text == "allow") {
        value = RuleAction::allow;
    } else if (text == "disallow") {
        value = RuleAction::disallow;
    } else {
        // An unknown action fails the read instead of falling back to the record's default, which
        // is allow.
        return reader.fail("unknown variant `" + text + "`, expected `allow` or `disallow`");
    }
    return true;
}

void Codec<RuleAction>::write(Writer& writer, RuleAction value) {
    writer.string(value == RuleAction::allow ? "allow" : "disallow");
}

// `value` is assigned only after its alternative has been read in full, so a failed read leaves it
// as it was.
bool Codec<OneOrMany>::read(Reader& reader, OneOrMany& value) {
    if (reader.peek() == Token::String) {
        std::string one;
        if (!reader.read_string(one)) return false;
        value = std::move(one);
        return true;
    }
    if (reader.peek() == Token::Array) {
        std::vector<std::string> many;
        if (!read_value(reader, many)) return false;
        value = std::move(many);
        return true;
    }
    return reader.fail("data did not match any variant of untagged enum OneOrMany");
}

void Codec<OneOrMany>::write(Writer& writer, const OneOrMany& value) {
    if (const auto* one = std::get_if<std::string>(&value)) {
        writer.string(*one);
    } else {
        write_value(writer, std::get<std::vector<std::string>>(value));
    }
}

bool Codec<Argument>::read(Reader& reader, Argument& value) {
    if (reader.peek() == Token::String) {
        std::string plain;
        if (!reader.read_string(plain)) return false;
        value = std::move(plain);
        return true;
    }
    // Tried on a copy of the reader: a fault inside the element is not its own message, while
    // a fault of JSON syntax still is (the skip below meets it).
    Reader attempt = reader;
    // On success the copy must be assigned back, or the caller's reader would still stand before
    // the element and read it again.
    Conditional conditional;
    if (attempt.peek() == Token::Object && read_value(attempt, conditional)) {
        reader = attempt;
        value = std::move(conditional);
        return true;
    }
    // The original reader still stands before the element. If skipping fails, the syntax error
    // stands; if it succeeds, the element was sound JSON of the wrong shape, such as an object
    // with "rules" but no "value", and gets the general message.
    if (!reader.skip_value()) return false;
    return reader.fail("data did not match any variant of untagged enum Argument");
}

void Codec<Argument>::write(Writer& writer, const Argument& value) {
    if (const auto* plain = std::get_if<std::string>(&value)) {
        writer.string(*plain);
        return;
    }
    write_value(writer, std::get<Conditional>(value));
}

}  // namespace json

Result<VersionJson> parse_version_json(std::string_view text) {
    return json::read_document<VersionJson>(text);
}

Result<VersionJson> read_version_json(const std::filesystem::path& path) {
    auto text = DAREDOVE_TRY(read_file(path));
    return parse_version_json(text);
}

Result<VersionManifest> parse_version_manifest(std::string_view text) {
    return json::read_document<VersionManifest>(text);
}

Result<AssetIndex> parse_asset_index(std::string_view text) {
    return json::read_document<AssetIndex>(text);
}

}  // namespace daredove
