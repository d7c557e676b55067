/*
 * Looks up a command's arguments in its JSON body and converts them to C++ types, or words the
 * reason why one does not fit. The typed readers start from value, which returns a pointer into
 * the caller's JSON, valid only while that JSON lives unchanged. Failures pass through error,
 * which supplies the command, and come back as std::unexpected.
 */
#include "shell/argument_reader.hpp"

#include <fmt/format.h>

#include "lib/propagate.hpp"
#include "shell/command_call.hpp"

namespace daredove {

namespace {

std::string float_text(double value) {
    std::string text = fmt::format("{}", value);
    // A whole number printed as 3 becomes 3.0, so it does not read as an integer; 1.5, 1e+20, inf
    // and nan each contain a searched character and stay as they are.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

std::string unexpected_text(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return fmt::format("boolean `{}`", value.get<bool>());
        case nlohmann::json::value_t::number_integer:
            return fmt::format("integer `{}`", value.get<std::int64_t>());
        case nlohmann::json::value_t::number_unsigned:
            return fmt::format("integer `{}`", value.get<std::uint64_t>());
        case nlohmann::json::value_t::number_float:
            return fmt::format("floating point `{}`", float_text(value.get<double>()));
        case nlohmann::json::value_t::string:
            // With replace, invalid UTF-8 becomes U+FFFD; the default handler would throw while
            // the error is being worded.
            return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        case nlohmann::json::value_t::array:
            return "sequence";
        case nlohmann::json::value_t::object:
            return "map";
        default:
            return "value";
    }
}

}  // namespace

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", unexpected_text(value), expected);
}

std::string ArgumentReader::error(std::string_view key, std::string_view reason) const {
    return argument_error(command_, key, reason);
}

Arg<const nlohmann::json*> ArgumentReader::value(std::string_view key) const {
    const nlohmann::json* object = arguments_;
    // A null pointer gets its own reason, while JSON that is not an object is reported below like
    // a missing key.
    if (object == nullptr) return std::unexpected(error(key, raw_body_reason(command_, key)));
    if (object->is_object()) {
        const auto found = object->find(key);
        // A key holding null counts as found, so string then reports "invalid type: null, expected
        // a string".
        if (found != object->end()) return &*found;
    }
    return std::unexpected(error(key, missing_key_reason(command_, key)));
}

Arg<std::string> ArgumentReader::string(std::string_view key) const {
    const nlohmann::json* found = DAREDOVE_TRY(value(key));
    if (!found->is_string()) return std::unexpected(error(key, invalid_type(*found, "a string")));
    return found->get<std::string>();
}

Arg<std::uint64_t> ArgumentReader::u64(std::string_view key) const {
    const nlohmann::json& number = *DAREDOVE_TRY(value(key));
    // True for signed and unsigned storage but not for floats, so 5.0 is refused.
    if (!number.is_number_integer()) return std::unexpected(error(key, invalid_type(number, "u64")));
    // A signed value may still be positive, so only its sign decides: 5 passes, -1 is an invalid
    // value rather than an invalid type.
    if (!number.is_number_unsigned() && number.get<std::int64_t>() < 0) {
        return std::unexpected(error(key, fmt::format("invalid value: integer `{}`, expected u64",
                                                      number.get<std::int64_t>())));
    }
    return number.get<std::uint64_t>();
}

}  // namespace daredove
