#include "shell/argument_reader.hpp"

#include <fmt/format.h>

#include <limits>

#include "shell/command_call.hpp"

namespace daredove {

using Json = nlohmann::json;

namespace {

std::string float_text(double value) {
    std::string text = fmt::format("{}", value);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

std::string unexpected_text(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return fmt::format("boolean `{}`", value.get<bool>());
        case Json::value_t::number_integer:
            return fmt::format("integer `{}`", value.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return fmt::format("integer `{}`", value.get<std::uint64_t>());
        case Json::value_t::number_float:
            return fmt::format("floating point `{}`", float_text(value.get<double>()));
        case Json::value_t::string:
            return "string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        default:
            return "value";
    }
}

// An unsigned integer of at most `max`, as the JSON reader checks it.
std::expected<std::uint64_t, std::string> unsigned_value(const Json& value, std::uint64_t max,
                                                         std::string_view name) {
    if (value.is_number_integer()) {
        const bool negative = !value.is_number_unsigned() && value.get<std::int64_t>() < 0;
        if (negative) {
            return std::unexpected(fmt::format("invalid value: integer `{}`, expected {}",
                                               value.get<std::int64_t>(), name));
        }
        const auto number = value.get<std::uint64_t>();
        if (number > max) {
            return std::unexpected(
                fmt::format("invalid value: integer `{}`, expected {}", number, name));
        }
        return number;
    }
    return std::unexpected(invalid_type(value, name));
}

}  // namespace

std::string invalid_type(const Json& value, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", unexpected_text(value), expected);
}

std::string ArgumentReader::error(std::string_view key, std::string_view reason) const {
    return argument_error(command_, key, reason);
}

Arg<const Json*> ArgumentReader::lookup(std::string_view key, bool optional) const {
    const Json* object = arguments_;
    if (object == nullptr) {
        return std::unexpected(error(key, raw_body_reason(command_, key)));
    }
    if (object->is_object()) {
        const auto found = object->find(key);
        if (found != object->end()) return &*found;
    }
    if (optional) return nullptr;
    return std::unexpected(error(key, missing_key_reason(command_, key)));
}

Arg<const Json*> ArgumentReader::value(std::string_view key) const { return lookup(key, false); }

Arg<std::string> ArgumentReader::string(std::string_view key) const {
    const Arg<const Json*> found = lookup(key, false);
    if (!found) return std::unexpected(found.error());
    if (!(*found)->is_string())
        return std::unexpected(error(key, invalid_type(**found, "a string")));
    return (*found)->get<std::string>();
}

Arg<std::optional<std::string>> ArgumentReader::optional_string(std::string_view key) const {
    const Arg<const Json*> found = lookup(key, true);
    if (!found) return std::unexpected(found.error());
    if (*found == nullptr || (*found)->is_null()) return std::optional<std::string>();
    if (!(*found)->is_string())
        return std::unexpected(error(key, invalid_type(**found, "a string")));
    return (*found)->get<std::string>();
}

Arg<bool> ArgumentReader::boolean(std::string_view key) const {
    const Arg<const Json*> found = lookup(key, false);
    if (!found) return std::unexpected(found.error());
    if (!(*found)->is_boolean()) {
        return std::unexpected(error(key, invalid_type(**found, "a boolean")));
    }
    return (*found)->get<bool>();
}

Arg<std::uint64_t> ArgumentReader::u64(std::string_view key) const {
    const Arg<const Json*> found = lookup(key, false);
    if (!found) return std::unexpected(found.error());
    auto number = unsigned_value(**found, std::numeric_limits<std::uint64_t>::max(), "u64");
    if (!number) return std::unexpected(error(key, number.error()));
    return *number;
}

Arg<std::uint32_t> ArgumentReader::u32(std::string_view key) const {
    const Arg<const Json*> found = lookup(key, false);
    if (!found) return std::unexpected(found.error());
    auto number = unsigned_value(**found, std::numeric_limits<std::uint32_t>::max(), "u32");
    if (!number) return std::unexpected(error(key, number.error()));
    return static_cast<std::uint32_t>(*number);
}

Arg<std::vector<std::uint8_t>> ArgumentReader::bytes(std::string_view key) const {
    const Arg<const Json*> found = lookup(key, false);
    if (!found) return std::unexpected(found.error());
    if (!(*found)->is_array()) {
        return std::unexpected(error(key, invalid_type(**found, "a sequence")));
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve((*found)->size());
    for (const Json& element : **found) {
        auto number = unsigned_value(element, 255, "u8");
        if (!number) return std::unexpected(error(key, number.error()));
        bytes.push_back(static_cast<std::uint8_t>(*number));
    }
    return bytes;
}

}  // namespace daredove
