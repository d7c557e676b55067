// Strict JSON records: declare once which keys a C++ struct has, then read and write it.
//
//   struct Mode {
//       std::string id;
//       std::string name;
//       std::optional<std::string> image;
//       std::optional<std::string> host;
//   };
//
//   // Beside the struct, in its namespace (found by argument-dependent lookup):
//   constexpr auto json_record(json::Of<Mode>) {
//       return json::record("Mode",
//                           json::required("id", &Mode::id),
//                           json::required("name", &Mode::name),
//                           json::optional("image", &Mode::image),
//                           json::defaulted("host", &Mode::host).omitted_when_none());
//   }
//
//   Result<Mode> mode = json::read_document<Mode>(bytes);  // DaredoveError::Json on a fault
//   std::string answer = json::write_compact(*mode);      // {"id":"a","name":"A","image":null}
//   std::string file = json::write_pretty(*mode);         // two-space indented form
//
// Kinds of field:
//   required   the key must be there ("missing field `id`"); null only if the member is a
//              std::optional.
//   optional   the member is a std::optional; a missing key or null gives none. In the array
//              form its position must still be there (null allowed).
//   defaulted  a missing key (or a missing tail position in the array form) keeps the value the
//              member has in a default-constructed struct, so put the default in the struct:
//              `std::uint32_t memory_gb = 4;`.
// On writing every key is written in declared order, none as null, except fields marked
// `.omitted_when_none()` (left out when none) or `.never_written()`. A field marked
// `.written_as("otherKey")` is written under that key (a service's record answered to the page
// in the page's own names); one marked `.never_read()` (a defaulted field) is only written: its
// key is skipped on reading as an unknown key is, and it takes no position in the array form.
//
// Reading rules, the same for every record at every depth:
// - Keys in any order, matched exactly; an unknown key is skipped with its whole value (without
//   recursion, whatever its depth); a declared key twice: "duplicate field `x`"; after the
//   object, the first missing required key in declared order: "missing field `x`".
// - A record may also be written as a JSON array of its values in declared order; only a tail
//   of defaulted fields may be left off ("invalid length 2, expected struct Mode with 4
//   elements"); a longer array gives "trailing characters".
// - Strict types: "invalid type: floating point `8.0`, expected u32", "invalid value: integer
//   `-1`, expected u32"; unsigned integers only from integer literals.
// - Only JSON white space around the document ("trailing characters"; a byte-order mark gives
//   "expected value"). Every message ends with " at line {} column {}" (ReadError::text()).
//
// Supported member types: bool, integers, double, std::string, std::optional<T>,
// std::vector<T>, std::map<std::string, T> (an object with free keys) and other records. For
// a value of another shape specialise `json::Codec<T>`, built from the Reader and Writer
// primitives; a read returns false once the reader has failed:
//
//   struct Names { std::vector<std::string> items; };  // "a" or ["a", "b"]
//   template <>
//   struct json::Codec<Names> {
//       static bool read(json::Reader& reader, Names& value) {
//           if (reader.peek() == json::Token::String) {
//               return reader.read_string(value.items.emplace_back());
//           }
//           return json::read_value(reader, value.items);
//       }
//       static void write(json::Writer& writer, const Names& value) {
//           json::write_value(writer, value.items);
//       }
//   };
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/reader.hpp"
#include "json/writer.hpp"
#include "lib/error.hpp"

namespace daredove::json {

template <class T>
struct Codec;

template <class T>
struct Of {};

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

enum class Presence { Required, Optional, Defaulted };

template <class T, class M>
struct Field {
    using Record = T;
    using Member = M;

    std::string_view key;
    M T::*member;
    Presence presence;
    bool omit_none = false;
    bool written = true;
    bool read = true;
    std::string_view written_key = {};  // none: the key that is read

    // The key the field is written under.
    constexpr std::string_view key_written() const {
        return written_key.empty() ? key : written_key;
    }

    // Left out of the written object when the value is none.
    constexpr Field omitted_when_none() const {
        static_assert(is_optional_v<M>, "only an optional member can be left out when none");
        Field copy = *this;
        copy.omit_none = true;
        return copy;
    }
    // Read but never written.
    constexpr Field never_written() const {
        Field copy = *this;
        copy.written = false;
        return copy;
    }
    // Written under another key than the one read.
    constexpr Field written_as(std::string_view other) const {
        Field copy = *this;
        copy.written_key = other;
        return copy;
    }
    // Written but never read: the member keeps its default whatever the document holds.
    constexpr Field never_read() const {
        Field copy = *this;
        copy.read = false;
        copy.presence = Presence::Defaulted;
        return copy;
    }
};

template <class T, class M>
constexpr Field<T, M> required(std::string_view key, M T::*member) {
    return {key, member, Presence::Required};
}

template <class T, class M>
constexpr Field<T, M> optional(std::string_view key, M T::*member) {
    static_assert(is_optional_v<M>, "an optional field needs a std::optional member");
    return {key, member, Presence::Optional};
}

template <class T, class M>
constexpr Field<T, M> defaulted(std::string_view key, M T::*member) {
    return {key, member, Presence::Defaulted};
}

template <class T, class... F>
struct RecordType {
    std::string_view name;
    std::tuple<F...> fields;
};

template <class F0, class... F>
constexpr RecordType<typename F0::Record, F0, F...> record(std::string_view name, F0 first,
                                                           F... rest) {
    static_assert((std::is_same_v<typename F::Record, typename F0::Record> && ...),
                  "every field of a record belongs to the same struct");
    return {name, {first, rest...}};
}

template <class T>
concept Record = requires {
    json_record(Of<T>{});
};

// The key of each field of the record, in declared order.
template <Record T>
constexpr auto record_keys() {
    constexpr auto type = json_record(Of<T>{});
    return std::apply(
        [](const auto&... field) {
            return std::array<std::string_view, sizeof...(field)>{field.key...};
        },
        type.fields);
}

namespace detail {

template <class Tuple, class F>
constexpr void for_each_field(const Tuple& fields, F&& f) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (f(std::integral_constant<std::size_t, I>{}, std::get<I>(fields)), ...);
    }
    (std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

// `,"key":`, a key that needs no escape as the compact form writes it after another member.
template <std::size_t Size>
constexpr std::array<char, Size + 4> key_after_comma(std::string_view key) {
    std::array<char, Size + 4> text{',', '"'};
    for (std::size_t at = 0; at < Size; ++at) text[2 + at] = key[at];
    text[Size + 2] = '"';
    text[Size + 3] = ':';
    return text;
}

std::string struct_text(std::string_view name);
std::string length_text(std::string_view name, std::size_t fields);

template <class T>
bool read_record_array(Reader& reader, T& value) {
    static constexpr auto type = json_record(Of<T>{});
    // The fields that are read, each at its position.
    constexpr std::size_t count = std::apply(
        [](const auto&... field) { return (std::size_t{0} + ... + (field.read ? 1 : 0)); },
        type.fields);
    if (!reader.begin_array({})) return false;
    Reader::Cursor cursor;
    std::size_t position = 0;
    std::size_t missing = count;
    for_each_field(type.fields, [&](auto, const auto& field) {
        if (reader.failed() || missing != count || !field.read) return;
        const std::size_t here = position++;
        bool has = false;
        if (!reader.next_element(cursor, has)) return;
        if (!has) {
            if (field.presence != Presence::Defaulted) missing = here;
            return;
        }
        Codec<typename std::remove_cvref_t<decltype(field)>::Member>::read(reader,
                                                                           value.*field.member);
    });
    if (reader.failed() || !reader.end_array()) return false;
    if (missing != count) {
        return reader.fail_invalid_length(missing, length_text(type.name, count));
    }
    return true;
}

template <class T>
bool read_record_object(Reader& reader, T& value) {
    static constexpr auto type = json_record(Of<T>{});
    static constexpr auto keys = record_keys<T>();
    Members<keys.size()> members;
    const bool whole = read_members(reader, keys, members, [&](std::size_t wanted) {
        for_each_field(type.fields, [&](auto index, const auto& field) {
            if (index != wanted) return;
            if (!field.read) {
                // As an unknown key: skipped, however often it comes.
                members.seen[index] = false;
                reader.skip_value();
                return;
            }
            Codec<typename std::remove_cvref_t<decltype(field)>::Member>::read(reader,
                                                                               value.*field.member);
        });
        return !reader.failed();
    });
    if (!whole) return false;
    for_each_field(type.fields, [&](auto index, const auto& field) {
        if (reader.failed() || members.seen[index]) return;
        using Member = typename std::remove_cvref_t<decltype(field)>::Member;
        if (field.presence == Presence::Required) {
            reader.fail_missing_field(field.key);
        } else if constexpr (is_optional_v<Member>) {
            if (field.presence == Presence::Optional) (value.*field.member).reset();
        }
    });
    return !reader.failed();
}

}  // namespace detail

// Reads one value of T from the reader (for use inside a custom Codec).
template <class T>
bool read_value(Reader& reader, T& value) {
    return Codec<T>::read(reader, value);
}

template <class T>
void write_value(Writer& writer, const T& value) {
    Codec<T>::write(writer, value);
}

// The whole text as one T, with only white space around it.
template <class T>
std::expected<T, ReadError> read(std::string_view text) {
    Reader reader(text);
    T value{};
    if (!Codec<T>::read(reader, value) || !reader.finish()) {
        return std::unexpected(reader.error());
    }
    return value;
}

// As `read`, with a fault as the launcher's Json error.
template <class T>
Result<T> read_document(std::string_view text) {
    auto value = read<T>(text);
    if (!value) return fail(value.error().to_error());
    return std::move(*value);
}

template <class T>
std::string write(const T& value, Style style) {
    Writer writer(style);
    Codec<T>::write(writer, value);
    return writer.take();
}

template <class T>
std::string write_compact(const T& value) {
    return write(value, Style::Compact);
}

template <class T>
std::string write_pretty(const T& value) {
    return write(value, Style::Pretty);
}

// The codecs of the supported types.

template <>
struct Codec<bool> {
    static bool read(Reader& reader, bool& value) { return reader.read_bool(value); }
    static void write(Writer& writer, bool value) { writer.boolean(value); }
};

template <std::unsigned_integral T>
requires(!std::same_as<T, bool>) struct Codec<T> {
    static constexpr std::string_view name = sizeof(T) == 1   ? "u8"
                                             : sizeof(T) == 2 ? "u16"
                                             : sizeof(T) == 4 ? "u32"
                                                              : "u64";
    static bool read(Reader& reader, T& value) {
        std::uint64_t raw = 0;
        if (!reader.read_unsigned(raw, std::numeric_limits<T>::max(), name)) return false;
        value = static_cast<T>(raw);
        return true;
    }
    static void write(Writer& writer, T value) { writer.unsigned_integer(value); }
};

template <std::signed_integral T>
struct Codec<T> {
    static constexpr std::string_view name = sizeof(T) == 1   ? "i8"
                                             : sizeof(T) == 2 ? "i16"
                                             : sizeof(T) == 4 ? "i32"
                                                              : "i64";
    static bool read(Reader& reader, T& value) {
        std::int64_t raw = 0;
        if (!reader.read_signed(raw, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                                name)) {
            return false;
        }
        value = static_cast<T>(raw);
        return true;
    }
    static void write(Writer& writer, T value) { writer.signed_integer(value); }
};

template <>
struct Codec<double> {
    static bool read(Reader& reader, double& value) { return reader.read_double(value); }
    static void write(Writer& writer, double value) { writer.floating(value); }
};

template <>
struct Codec<std::string> {
    static bool read(Reader& reader, std::string& value) { return reader.read_string(value); }
    static void write(Writer& writer, const std::string& value) { writer.string(value); }
};

template <class T>
struct Codec<std::optional<T>> {
    static bool read(Reader& reader, std::optional<T>& value) {
        bool is_null = false;
        if (!reader.read_null_if_present(is_null)) return false;
        if (is_null) {
            value.reset();
            return true;
        }
        T inner{};
        if (!Codec<T>::read(reader, inner)) return false;
        value = std::move(inner);
        return true;
    }
    static void write(Writer& writer, const std::optional<T>& value) {
        if (value) {
            Codec<T>::write(writer, *value);
        } else {
            writer.null();
        }
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static bool read(Reader& reader, std::vector<T>& value) {
        if (!reader.begin_array("a sequence")) return false;
        value.clear();
        Reader::Cursor cursor;
        for (;;) {
            bool has = false;
            if (!reader.next_element(cursor, has)) return false;
            if (!has) break;
            T item{};
            if (!Codec<T>::read(reader, item)) return false;
            value.push_back(std::move(item));
        }
        return reader.end_array();
    }
    static void write(Writer& writer, const std::vector<T>& value) {
        writer.begin_array();
        for (const auto& item : value) Codec<T>::write(writer, item);
        writer.end_array();
    }
};

template <class T>
struct Codec<std::map<std::string, T>> {
    static bool read(Reader& reader, std::map<std::string, T>& value) {
        value.clear();
        return read_object(reader, "a map", [&](const std::string& key) {
            T item{};
            if (!Codec<T>::read(reader, item)) return false;
            value.insert_or_assign(key, std::move(item));
            return true;
        });
    }
    static void write(Writer& writer, const std::map<std::string, T>& value) {
        writer.begin_object();
        for (const auto& [key, item] : value) {
            writer.key(key);
            Codec<T>::write(writer, item);
        }
        writer.end_object();
    }
};

template <Record T>
struct Codec<T> {
    static bool read(Reader& reader, T& value) {
        switch (reader.peek()) {
            case Token::Array:
                return detail::read_record_array(reader, value);
            case Token::Object:
                return detail::read_record_object(reader, value);
            default: {
                static constexpr auto type = json_record(Of<T>{});
                return reader.fail_invalid_type(detail::struct_text(type.name));
            }
        }
    }
    static void write(Writer& writer, const T& value) {
        static constexpr auto type = json_record(Of<T>{});
        writer.begin_object();
        detail::for_each_field(type.fields, [&](auto index, const auto& field) {
            if (!field.written) return;
            using Member = typename std::remove_cvref_t<decltype(field)>::Member;
            if constexpr (is_optional_v<Member>) {
                if (field.omit_none && !(value.*field.member).has_value()) return;
            }
            // Nearly every key needs no escape, which is known here once and for all: it is then
            // written from a text made as the record is compiled.
            constexpr std::string_view key = std::get<decltype(index)::value>(type.fields).key_written();
            if constexpr (is_plain_text(key)) {
                static constexpr auto written = detail::key_after_comma<key.size()>(key);
                writer.plain_key(std::string_view(written.data(), written.size()));
            } else {
                writer.key(key);
            }
            Codec<Member>::write(writer, value.*field.member);
        });
        writer.end_object();
    }
};

}  // namespace daredove::json
