/*
 * Turns JSON text into a nlohmann::json tree and back, one case for each kind of value. Reading
 * picks its case from the reader's next token, writing from the type held in the tree, and both
 * call themselves for the items of arrays and objects. A failed read returns false up through each
 * level at once, and the value may then be partly filled.
 */
#include "json/any_value.hpp"

namespace daredove::json {

bool Codec<nlohmann::json>::read(Reader& reader, nlohmann::json& value) {
    switch (reader.peek()) {
        case Token::Null: {
            bool is_null = false;
            value = nullptr;
            // The token is already known to be null, so is_null is not looked at; the call is
            // there to consume it.
            return reader.read_null_if_present(is_null);
        }
        case Token::Bool: {
            bool flag = false;
            if (!reader.read_bool(flag)) return false;
            value = flag;
            return true;
        }
        case Token::Number: {
            Reader::Number number;
            if (!reader.read_number(number, "any value")) return false;
            // The kind decides the type held in the tree, and write picks its call by that type: 5
            // is held as unsigned and -5 as signed, so neither passes through a double.
            switch (number.kind) {
                case Reader::Number::Kind::Unsigned:
                    value = number.u;
                    break;
                case Reader::Number::Kind::Signed:
                    value = number.i;
                    break;
                case Reader::Number::Kind::Float:
                    value = number.f;
                    break;
            }
            return true;
        }
        case Token::String: {
            std::string text;
            if (!reader.read_string(text)) return false;
            value = std::move(text);
            return true;
        }
        case Token::Array: {
            if (!reader.begin_array("any value")) return false;
            value = nlohmann::json::array();
            Reader::Cursor cursor;
            // Two results steer the loop: a false return is an error, while a true one with `has`
            // false is the end of the array. An empty array leaves on the first pass.
            for (bool has = true;;) {
                if (!reader.next_element(cursor, has)) return false;
                if (!has) break;
                nlohmann::json item;
                if (!read(reader, item)) return false;
                value.push_back(std::move(item));
            }
            return reader.end_array();
        }
        case Token::Object: {
            if (!reader.begin_object("any value")) return false;
            value = nlohmann::json::object();
            Reader::Cursor cursor;
            std::string key;
            for (bool has = true;;) {
                if (!reader.next_key(cursor, key, has)) return false;
                if (!has) break;
                nlohmann::json item;
                if (!read(reader, item)) return false;
                // Assigning through operator[] replaces an earlier entry, so {"a":1,"a":2} ends
                // with a as 2.
                value[key] = std::move(item);
            }
            return reader.end_object();
        }
        default:
            return reader.fail_invalid_type("any value");
    }
}

void Codec<nlohmann::json>::write(Writer& writer, const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::boolean:
            writer.boolean(value.get<bool>());
            return;
        case nlohmann::json::value_t::number_unsigned:
            writer.unsigned_integer(value.get<std::uint64_t>());
            return;
        case nlohmann::json::value_t::number_integer:
            writer.signed_integer(value.get<std::int64_t>());
            return;
        case nlohmann::json::value_t::number_float:
            writer.floating(value.get<double>());
            return;
        case nlohmann::json::value_t::string:
            writer.string(value.get_ref<const std::string&>());
            return;
        case nlohmann::json::value_t::array:
            writer.begin_array();
            for (const nlohmann::json& item : value) write(writer, item);
            writer.end_array();
            return;
        case nlohmann::json::value_t::object:
            writer.begin_object();
            // nlohmann::json keeps its keys sorted by default, not in the order read:
            // {"b":1,"a":2} is written with a first.
            for (const auto& [key, item] : value.items()) {
                writer.key(key);
                write(writer, item);
            }
            writer.end_object();
            return;
        // Takes null, and also the library's binary and discarded types, which have no JSON form.
        default:
            writer.null();
            return;
    }
}

}  // namespace daredove::json
