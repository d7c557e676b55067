/*
 * Checks a JSON reader and writer that are driven by per-type field descriptions, mainly by
 * comparing exact error texts and exact output. Sample structs are each paired with a json_record
 * overload that lists their keys, while Names goes through its own json::Codec specialization
 * instead. error_of turns a read into one string, so many tests are tables of an input and the
 * text it must give. Error texts end in a line and column, so changing one character of an input
 * can shift the expected column. The tests share constants and helpers but no mutable state, so
 * they do not depend on their order.
 */
#include "json/record.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/utf8.hpp"

namespace daredove {
namespace {

// Shapes like those of the catalogue: required, optional and defaulted fields, nesting, lists.
struct Target {
    std::string version;
};
// The json_record overloads differ in their json::Of tag alone, and the type inside the tag
// selects the description. They stand after the header's include, so its templates can find them
// only by argument-dependent lookup, which means an overload must stay in the namespace of its
// struct.
constexpr auto json_record(json::Of<Target>) {
    return json::record("Target", json::required("version", &Target::version));
}

// Covers the three kinds of field in four positions. An object may leave out image and host, but
// an array must reach image: ["a","b"] is refused with length 2, while ["a","b","c"] is accepted
// because host has a default.
struct Mode {
    std::string id;
    std::string name;
    std::optional<std::string> image;
    std::optional<std::string> host;
    // Lets the tests compare whole values and vectors of them, so a field added to Mode is
    // included in those checks.
    friend bool operator==(const Mode&, const Mode&) = default;
};
// The two optional strings differ on output: an empty image is written as null, while an empty
// host leaves its key out.
constexpr auto json_record(json::Of<Mode>) {
    return json::record("Mode", json::required("id", &Mode::id),
                        json::required("name", &Mode::name), json::optional("image", &Mode::image),
                        json::defaulted("host", &Mode::host).omitted_when_none());
}

struct Document {
    std::uint32_t schema = 0;
    std::uint64_t serial = 0;
    Target target;
    std::vector<Mode> modes;
    bool beta = false;
    // The underscore is there because requires is a C++20 keyword; the JSON key is still
    // "requires".
    std::vector<std::string> requires_ = {};
};
constexpr auto json_record(json::Of<Document>) {
    return json::record(
        "Document", json::required("schema", &Document::schema),
        json::required("serial", &Document::serial), json::required("target", &Document::target),
        json::required("modes", &Document::modes), json::defaulted("beta", &Document::beta),
        json::defaulted("requires", &Document::requires_));
}

// Defaults in the middle: a short array reports the first position without one.
struct Gappy {
    std::string a, b;
    std::optional<std::string> c, d;
    std::optional<std::string> e;
    std::optional<std::string> f;
    std::optional<std::string> g;
};
// Counting from zero, c, d and f sit at positions 2, 3 and 5 with defaults, while e and g at 4 and
// 6 have none. An optional field may be missing from an object but still needs its place in an
// array.
constexpr auto json_record(json::Of<Gappy>) {
    return json::record("Gappy", json::required("a", &Gappy::a), json::required("b", &Gappy::b),
                        json::defaulted("c", &Gappy::c), json::defaulted("d", &Gappy::d),
                        json::optional("e", &Gappy::e), json::defaulted("f", &Gappy::f),
                        json::optional("g", &Gappy::g));
}

struct Numbers {
    std::uint32_t small = 0;
    std::int32_t signed_small = 0;
    std::uint64_t large = 0;
    std::int64_t wide = 0;
    double real = 0;
    std::map<std::string, bool> flags;
};
// Every field has a default, so a test case can name just the one it is about. The key of
// signed_small is "signed", which could not be a C++ member name.
constexpr auto json_record(json::Of<Numbers>) {
    return json::record(
        "Numbers", json::defaulted("small", &Numbers::small),
        json::defaulted("signed", &Numbers::signed_small),
        json::defaulted("large", &Numbers::large), json::defaulted("wide", &Numbers::wide),
        json::defaulted("real", &Numbers::real), json::defaulted("flags", &Numbers::flags));
}

// A custom shape: one string or a list of strings.
struct Names {
    std::vector<std::string> items;
};
}  // namespace

// An explicit specialization has to be declared in a namespace that encloses the template, so the
// unnamed namespace is closed before this and reopened after it.
template <>
struct json::Codec<Names> {
    // Looks at the next token without consuming it, so either branch still sees the whole value.
    // Anything that is not a string goes to the list reader, which is why a number here is
    // reported as "expected a sequence". A lone string is read straight into a newly appended
    // item.
    static bool read(json::Reader& reader, Names& value) {
        if (reader.peek() != json::Token::String) return json::read_value(reader, value.items);
        return reader.read_string(value.items.emplace_back());
    }
    // Output uses the list form even for one name, so an input of "a" is written back as ["a"].
    static void write(json::Writer& writer, const Names& value) {
        json::write_value(writer, value.items);
    }
};

namespace {

struct Rule {
    Names names;
};
constexpr auto json_record(json::Of<Rule>) {
    return json::record("Rule", json::required("names", &Rule::names));
}

// A service's record answered in the page's names: one key read and another written, a field
// only written, one only read.
struct Answered {
    std::string project_id;
    std::string rendered;
    std::string body;
};
// Each modifier changes one direction only. Reading knows project_id and body, in that array
// order; writing gives projectId and rendered.
constexpr auto json_record(json::Of<Answered>) {
    return json::record("Answered",
                        json::required("project_id", &Answered::project_id).written_as("projectId"),
                        json::defaulted("rendered", &Answered::rendered).never_read(),
                        json::defaulted("body", &Answered::body).never_written());
}

// Holds just the four required keys, so it also shows that beta and requires may be absent.
const char* const kDocument = R"({"schema":1,"serial":7,"target":{"version":"1.21.1"},"modes":[]})";

// A failed read gives the message together with its place, as text() does; the error's message
// member alone has no place. The word "ok" stands for success and says nothing about the values
// read, so tests that care about values read again themselves.
template <class T>
std::string error_of(std::string_view text) {
    auto result = json::read<T>(text);
    if (result) return "ok";
    return result.error().text();
}

// An error of "ok" means that the text must be accepted. Being a C string, text ends at its first
// zero byte, so a NUL can only be given as a JSON escape.
struct ErrorCase {
    const char* text;
    const char* error;
};

// The column is the number of bytes taken on the current line, not of characters: the three bytes
// ED A0 80 after the seven bytes {"id":" give column 10. A scalar of the wrong type is reported at
// its last byte, a list or map just before its opening bracket, a duplicate right after the second
// key, and a missing field at the closing brace.
TEST(JsonRecord, FaultsAreReportedWithTheirPlace) {
    // The same slip reads differently inside a skipped value: a comma before the closing bracket
    // is a "trailing comma" in a Mode, but "expected value" or "key must be a string" under an
    // unknown key. A surplus array element is reported at its first byte, so "e" in the
    // five-element case gives column 18. A null value still counts as a use of its key, so a
    // second image is a duplicate.
    const ErrorCase cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"\xEF\xBB\xBF{\"id\":\"a\",\"name\":\"b\"}", "expected value at line 1 column 1"},
        {"null", "invalid type: null, expected struct Mode at line 1 column 4"},
        {"\"mode\"", "invalid type: string \"mode\", expected struct Mode at line 1 column 6"},
        {"12", "invalid type: integer `12`, expected struct Mode at line 1 column 2"},
        {"{}", "missing field `id` at line 1 column 2"},
        {R"({"name":"b"})", "missing field `id` at line 1 column 12"},
        {R"({"id":"a"})", "missing field `name` at line 1 column 10"},
        {R"({"id":"a","id":"b","name":"c"})", "duplicate field `id` at line 1 column 14"},
        {R"({"id":"a","image":null,"image":"x","name":"c"})",
         "duplicate field `image` at line 1 column 30"},
        {R"({"id":null,"name":"b"})", "invalid type: null, expected a string at line 1 column 10"},
        {R"({"id":5,"name":"b"})",
         "invalid type: integer `5`, expected a string at line 1 column 7"},
        {R"({"id":"a","name":["b"]})",
         "invalid type: sequence, expected a string at line 1 column 17"},
        {"{\n  \"id\": true,\n  \"name\": \"b\"\n}",
         "invalid type: boolean `true`, expected a string at line 2 column 12"},
        {R"({"id":"a","name":"b"} x)", "trailing characters at line 1 column 23"},
        {R"({"id":"a","name":"b"}{})", "trailing characters at line 1 column 22"},
        {R"({"id":"a","name":"b",})", "trailing comma at line 1 column 22"},
        {R"({"id":"a" "name":"b"})", "expected `,` or `}` at line 1 column 11"},
        {R"({"id" "a"})", "expected `:` at line 1 column 7"},
        {R"({id:"a"})", "key must be a string at line 1 column 2"},
        {R"({"id":"a)", "EOF while parsing a string at line 1 column 8"},
        {R"({"id":"a","name":"b")", "EOF while parsing an object at line 1 column 20"},
        // The array form.
        {"[]", "invalid length 0, expected struct Mode with 4 elements at line 1 column 2"},
        {R"(["a"])", "invalid length 1, expected struct Mode with 4 elements at line 1 column 5"},
        {R"(["a","b"])",
         "invalid length 2, expected struct Mode with 4 elements at line 1 column 9"},
        {R"(["a","b",null,null])", "ok"},
        {R"(["a","b","c","d","e"])", "trailing characters at line 1 column 18"},
        {R"(["a","b","c",])", "trailing comma at line 1 column 14"},
        {R"(["a","b" "c"])", "expected `,` or `]` at line 1 column 10"},
        {R"(["a","b")", "EOF while parsing a list at line 1 column 8"},
        // Unknown keys are skipped with any valid value, but it must be valid.
        {R"({"x":{"y":[1,-2.5e3,{"z":null}],"w":"\u00e9"},"id":"a","name":"b","x":0})", "ok"},
        {R"({"x":[1,],"id":"a","name":"b"})", "expected value at line 1 column 9"},
        {R"({"x":{"y":1,},"id":"a","name":"b"})", "key must be a string at line 1 column 13"},
        {R"({"x":[1 2],"id":"a","name":"b"})", "expected `,` or `]` at line 1 column 9"},
        {R"({"x":{"y" 1},"id":"a","name":"b"})", "expected `:` at line 1 column 11"},
        {R"({"x":tru,"id":"a","name":"b"})", "expected ident at line 1 column 9"},
        {R"({"x":01,"id":"a","name":"b"})", "invalid number at line 1 column 7"},
        {R"({"x":[[[)", "EOF while parsing a list at line 1 column 8"},
        {R"({"x":{)", "EOF while parsing an object at line 1 column 6"},
        {R"({"x":1e400,"id":"a","name":"b"})", "ok"},
        // Strings.
        {R"({"id":"\u00e9\ud83d\ude00\n\"\\\/","name":"b"})", "ok"},
        {R"({"id":"\x","name":"b"})", "invalid escape at line 1 column 9"},
        {R"({"id":"\u12g4","name":"b"})", "invalid escape at line 1 column 12"},
        {R"({"id":"\ude00","name":"b"})",
         "lone trailing surrogate in hex escape at line 1 column 13"},
        {R"({"id":"\ud83d\u0041","name":"b"})",
         "lone leading surrogate in hex escape at line 1 column 19"},
        {R"({"id":"\ud83d","name":"b"})", "unexpected end of hex escape at line 1 column 14"},
        {"{\"id\":\"a\tb\",\"name\":\"b\"}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 9"},
        {"{\"id\":\"\xff\",\"name\":\"b\"}", "invalid unicode code point at line 1 column 8"},
        {"{\"id\":\"\xed\xa0\x80\",\"name\":\"b\"}",
         "invalid unicode code point at line 1 column 10"},
    };
    for (const ErrorCase& c : cases) {
        // The input is streamed so that a failing row can be told from the others in the loop.
        EXPECT_EQ(error_of<Mode>(c.text), c.error) << c.text;
    }
}

// The message shows how a literal was classified before it met the field. 4294967296 is an integer
// too big for u32, hence "invalid value"; 8.0, 1e3 and -0 count as floating point, hence "invalid
// type", even where the number is whole. 18446744073709551616 is one past the largest u64 and also
// becomes floating point. 1e999 is refused for a double, although an equally oversized number
// under an unknown key is skipped.
TEST(JsonRecord, NumbersAreStrict) {
    const ErrorCase cases[] = {
        {R"({"small":8})", "ok"},
        {R"({"small":4294967295})", "ok"},
        {R"({"small":8.0})",
         "invalid type: floating point `8.0`, expected u32 at line 1 column 12"},
        {R"({"small":1e3})",
         "invalid type: floating point `1000.0`, expected u32 at line 1 column 12"},
        {R"({"small":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 11"},
        {R"({"small":-0})",
         "invalid type: floating point `-0.0`, expected u32 at line 1 column 11"},
        {R"({"small":4294967296})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 19"},
        {R"({"small":"8"})", "invalid type: string \"8\", expected u32 at line 1 column 12"},
        {R"({"small":null})", "invalid type: null, expected u32 at line 1 column 13"},
        {R"({"small":{}})", "invalid type: map, expected u32 at line 1 column 9"},
        {R"({"small":-})", "invalid number at line 1 column 11"},
        {R"({"small":1.})", "invalid number at line 1 column 12"},
        {R"({"small":1e})", "invalid number at line 1 column 12"},
        {R"({"large":18446744073709551615})", "ok"},
        {R"({"large":18446744073709551616})",
         "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 29"},
        {R"({"signed":-2147483648})", "ok"},
        {R"({"signed":2147483648})",
         "invalid value: integer `2147483648`, expected i32 at line 1 column 20"},
        {R"({"signed":-2147483649})",
         "invalid value: integer `-2147483649`, expected i32 at line 1 column 21"},
        {R"({"real":-1.5e-7})", "ok"},
        {R"({"real":7})", "ok"},
        {R"({"real":1e999})", "number out of range at line 1 column 13"},
        {R"({"real":true})", "invalid type: boolean `true`, expected f64 at line 1 column 12"},
        {R"({"flags":{"a":true,"b":false}})", "ok"},
        {R"({"flags":[]})", "invalid type: sequence, expected a map at line 1 column 9"},
        {R"({"flags":{"a":1}})",
         "invalid type: integer `1`, expected a boolean at line 1 column 15"},
    };
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(error_of<Numbers>(c.text), c.error) << c.text;
    }
    // An exact match here shows that the value did not pass through a double, which cannot hold
    // 18446744073709551615.
    EXPECT_EQ(json::read<Numbers>(R"({"large":18446744073709551615})")->large, UINT64_MAX);
    EXPECT_EQ(json::read<Numbers>(R"({"real":-1.5e-7})")->real, -1.5e-7);
    // Too small is treated unlike too large: 1e-400 becomes zero, whereas 1e999 is an error.
    EXPECT_EQ(json::read<Numbers>(R"({"real":1e-400})")->real, 0.0);
}

// A signed 64-bit field takes every value of its type, both ends included; one past either end is
// refused with the literal as it was written.
TEST(JsonRecord, SignedSixtyFourBitFieldsTakeTheirWholeRange) {
    struct Case {
        const char* text;
        std::int64_t value;
    };
    // Besides the two ends, the values include some just inside them and some of 2 to the power 32
    // in size, which a 32-bit step would cut short.
    const Case values[] = {
        {R"({"wide":-9223372036854775808})", INT64_MIN},
        {R"({"wide":-9223372036854775807})", INT64_MIN + 1},
        {R"({"wide":-4294967296})", -4294967296},
        {R"({"wide":-1})", -1},
        {R"({"wide":0})", 0},
        {R"({"wide":4294967296})", 4294967296},
        {R"({"wide":9223372036854775806})", INT64_MAX - 1},
        {R"({"wide":9223372036854775807})", INT64_MAX},
    };
    for (const Case& c : values) {
        const auto read = json::read<Numbers>(c.text);
        // Stops the test on a failed read, so the lines below can use the value. The error text is
        // only evaluated when the assertion fails.
        ASSERT_TRUE(read) << c.text << ": " << read.error().text();
        EXPECT_EQ(read->wide, c.value) << c.text;
        const std::string written = json::write_compact(*read);
        // The closing comma makes the match exact: without it, "wide":-1 would also be found in
        // "wide":-10. It relies on real being declared after wide and being written even at its
        // default.
        EXPECT_NE(written.find("\"wide\":" + std::to_string(c.value) + ","), std::string::npos)
            << written;
    }
    // The two ends fail differently. 9223372036854775808 still fits an unsigned 64-bit integer, so
    // it is an integer with an invalid value; -9223372036854775809 fits neither integer type and
    // is reported as floating point. A fraction part makes a literal floating point even when the
    // number itself would fit.
    const ErrorCase refused[] = {
        {R"({"wide":-0})", "invalid type: floating point `-0.0`, expected i64 at line 1 column 10"},
        {R"({"wide":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 27"},
        {R"({"wide":-9223372036854775809})",
         "invalid type: floating point `-9.223372036854776e18`, expected i64 at line 1 column 28"},
        {R"({"wide":-9223372036854775808.0})",
         "invalid type: floating point `-9.223372036854776e18`, expected i64 at line 1 column 30"},
    };
    for (const ErrorCase& c : refused) {
        EXPECT_EQ(error_of<Numbers>(c.text), c.error) << c.text;
    }
}

// Object and array forms can be mixed at any level, and the place given is that of the inner
// record: an empty target object fails at its own closing brace, column 34. A default covers an
// absent key only, so "requires":null is refused. In array form three elements are too few because
// modes, at position 3, is required, while four are enough.
TEST(JsonRecord, NestedRecordsListsAndDefaults) {
    const ErrorCase cases[] = {
        {kDocument, "ok"},
        {R"({"schema":1,"target":{"version":"x"},"modes":[]})",
         "missing field `serial` at line 1 column 48"},
        // Only the first missing key, in declared order, is named.
        {R"({"schema":1,"target":{"version":"x"}})", "missing field `serial` at line 1 column 37"},
        {R"({"schema":1,"serial":2,"target":{},"modes":[]})",
         "missing field `version` at line 1 column 34"},
        {R"({"schema":1,"serial":2,"target":["x","y"],"modes":[]})",
         "trailing characters at line 1 column 38"},
        {R"({"schema":1,"serial":2,"target":[],"modes":[]})",
         "invalid length 0, expected struct Target with 1 element at line 1 column 34"},
        {R"({"schema":1,"serial":2,"target":["x"],"modes":null})",
         "invalid type: null, expected a sequence at line 1 column 50"},
        {R"({"schema":1,"serial":2,"target":["x"],"modes":[{"id":"a"}]})",
         "missing field `name` at line 1 column 57"},
        {R"({"schema":1,"serial":2,"target":["x"],"modes":[],"requires":null})",
         "invalid type: null, expected a sequence at line 1 column 64"},
        {R"([1,2,["x"],[["a","b",null]]])", "ok"},
        {R"([1,2,["x"],[],true,["r"]])", "ok"},
        {R"([1,2,["x"]])",
         "invalid length 3, expected struct Document with 6 elements at line 1 column 11"},
    };
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(error_of<Document>(c.text), c.error) << c.text;
    }

    auto document = json::read<Document>(R"([1,2,["x"],[["a","b",null]]])");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->target.version, "x");
    // The size must be certain before modes[0] is used, so this one ends the test on failure.
    ASSERT_EQ(document->modes.size(), 1u);
    // The outer parentheses keep the preprocessor from splitting the braced list at its commas
    // into extra macro arguments.
    EXPECT_EQ(document->modes[0], (Mode{"a", "b", std::nullopt, std::nullopt}));
    EXPECT_FALSE(document->beta);
    EXPECT_TRUE(document->requires_.empty());
}

// The number reported is the position of the first missing field without a default, not the count
// of elements given. For ["a","b"] positions 2 and 3 are covered by defaults, so e gives 4, and
// adding c or d does not change that. Once e is present, f at 5 is covered and g gives 6.
TEST(JsonRecord, ShortArraysNameTheFirstPositionWithoutDefault) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(["a","b"])",
         "invalid length 4, expected struct Gappy with 7 elements at line 1 column 9"},
        {R"(["a","b",null])",
         "invalid length 4, expected struct Gappy with 7 elements at line 1 column 14"},
        {R"(["a","b",null,null])",
         "invalid length 4, expected struct Gappy with 7 elements at line 1 column 19"},
        {R"(["a","b",null,null,"e"])",
         "invalid length 6, expected struct Gappy with 7 elements at line 1 column 23"},
        {R"(["a","b",null,null,"e",null])",
         "invalid length 6, expected struct Gappy with 7 elements at line 1 column 28"},
        {R"(["a","b",null,null,"e",null,"g"])", "ok"},
    };
    for (const auto& [text, error] : cases) EXPECT_EQ(error_of<Gappy>(text), error) << text;
}

// Null is accepted for host because its type is optional, unlike the plain vector behind
// "requires". In the array form the missing fourth element falls back to the default, which is
// also none.
TEST(JsonRecord, MissingAndNullOptionalsAreNone) {
    auto mode = json::read<Mode>(R"({"name":"B","host":null,"id":"a","extra":[{}]})");
    ASSERT_TRUE(mode);
    EXPECT_EQ(*mode, (Mode{"a", "B", std::nullopt, std::nullopt}));
    mode = json::read<Mode>(R"(["a","B","img"])");
    ASSERT_TRUE(mode);
    EXPECT_EQ(*mode, (Mode{"a", "B", "img", std::nullopt}));
}

TEST(JsonRecord, KeysAreMatchedExactlyAfterUnescaping) {
    auto mode = json::read<Mode>(R"({"\u0069d":"a","Name":"x","name":"b"})");
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->id, "a");
    EXPECT_EQ(mode->name, "b");
}

// A skipper that called itself for each level would need 300,000 nested calls and could exhaust
// the stack. Lists and objects are tried separately, both closed again and followed by a required
// key, to show that reading resumes at the right place.
TEST(JsonRecord, DeepUnknownValuesAreSkippedWithoutRecursion) {
    const std::size_t depth = 300'000;
    std::string text = R"({"id":"a","deep":)";
    text.append(depth, '[');
    text.append(depth, ']');
    text += R"(,"name":"b"})";
    EXPECT_EQ(error_of<Mode>(text), "ok");

    std::string objects = R"({"deep":)";
    for (std::size_t i = 0; i < depth; ++i) objects += R"({"k":)";
    objects += "1";
    objects.append(depth, '}');
    objects += R"(,"id":"a","name":"b"})";
    EXPECT_EQ(error_of<Mode>(objects), "ok");

    std::string unbalanced = R"({"id":"a","deep":)";
    unbalanced.append(depth, '[');
    // The whole text is one line and the fault is at its end, so the column equals the size in
    // bytes.
    EXPECT_EQ(error_of<Mode>(unbalanced),
              "EOF while parsing a list at line 1 column " + std::to_string(unbalanced.size()));
}

// A record that holds itself: its nesting is read recursively, so it has a limit.
struct Node {
    std::vector<Node> children;
};
constexpr auto json_record(json::Of<Node>) {
    return json::record("Node", json::defaulted("c", &Node::children));
}

// Two levels give {"c":[{"c":[]}]}: the innermost node has an empty list, and a level adds six
// bytes before the closing part begins.
std::string nested_nodes(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += R"({"c":[)";
    for (int i = 0; i < levels; ++i) text += "]}";
    return text;
}

// The limit counts openings, not records. 63 levels make 126 openings and pass; at 64 levels the
// last list is the 128th, and with six bytes a level its bracket is byte 64 * 6 = 384. A far
// deeper text fails at the same column, so reading stops there instead of going on down.
TEST(JsonRecord, RecursiveRecordsHaveADepthLimit) {
    EXPECT_EQ(error_of<Node>(nested_nodes(63)), "ok");
    // Each level opens an object and a list; the 128th opening is refused.
    EXPECT_EQ(error_of<Node>(nested_nodes(64)), "recursion limit exceeded at line 1 column 384");
    EXPECT_EQ(error_of<Node>(nested_nodes(100000)),
              "recursion limit exceeded at line 1 column 384");
}

TEST(JsonRecord, WritesEveryKeyInDeclaredOrder) {
    Document document;
    document.schema = 1;
    // The largest 64-bit value, so a writer that went through a double would show a different
    // number.
    document.serial = 18446744073709551615u;
    document.target.version = "1.21.1";
    // The two modes are opposites: the first has no image and so shows null, the second has no
    // host and so shows no key at all. The name also mixes quotes, which are escaped, with a
    // non-ASCII letter, which is kept as it is.
    document.modes = {Mode{"lobby", "Lobby \"é\"", std::nullopt, "play.example:25565"},
                      Mode{"x", "X", "i.png", std::nullopt}};
    document.requires_ = {};
    EXPECT_EQ(
        json::write_compact(document),
        R"({"schema":1,"serial":18446744073709551615,"target":{"version":"1.21.1"},)"
        R"("modes":[{"id":"lobby","name":"Lobby \"é\"","image":null,"host":"play.example:25565"},)"
        R"({"id":"x","name":"X","image":"i.png"}],"beta":false,"requires":[]})");
    // Same keys and order as the compact form, indented by two spaces a level; the empty list
    // stays on one line as [].
    EXPECT_EQ(json::write_pretty(document),
              "{\n"
              "  \"schema\": 1,\n"
              "  \"serial\": 18446744073709551615,\n"
              "  \"target\": {\n"
              "    \"version\": \"1.21.1\"\n"
              "  },\n"
              "  \"modes\": [\n"
              "    {\n"
              "      \"id\": \"lobby\",\n"
              "      \"name\": \"Lobby \\\"é\\\"\",\n"
              "      \"image\": null,\n"
              "      \"host\": \"play.example:25565\"\n"
              "    },\n"
              "    {\n"
              "      \"id\": \"x\",\n"
              "      \"name\": \"X\",\n"
              "      \"image\": \"i.png\"\n"
              "    }\n"
              "  ],\n"
              "  \"beta\": false,\n"
              "  \"requires\": []\n"
              "}");
    auto again = json::read<Document>(json::write_pretty(document));
    ASSERT_TRUE(again);
    // Holds although the second mode was written without a host key, since its absence reads back
    // as none.
    EXPECT_EQ(again->modes, document.modes);
    EXPECT_EQ(again->serial, document.serial);
}

TEST(JsonRecord, AFieldCanBeWrittenUnderAnotherKeyOrOnlyReadOrOnlyWritten) {
    // The written-only field is skipped as an unknown key is, however often it comes, and
    // takes no position in the array form.
    auto read = json::read<Answered>(R"({"project_id":"a","rendered":1,"rendered":[2],"body":"b"})");
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->project_id, "a");
    EXPECT_EQ(read->rendered, "");
    EXPECT_EQ(read->body, "b");
    auto array = json::read<Answered>(R"(["a","b"])");
    ASSERT_TRUE(array) << array.error().text();
    EXPECT_EQ(array->body, "b");
    EXPECT_EQ(error_of<Answered>(R"(["a","b","c"])"), "trailing characters at line 1 column 10");
    // The written key is not accepted for reading. It is skipped as unknown, so what the writer
    // makes of an Answered cannot be read back into one.
    EXPECT_EQ(error_of<Answered>(R"({"projectId":"a"})"),
              "missing field `project_id` at line 1 column 17");

    Answered answer{"a", "<p>r</p>", "**r**"};
    EXPECT_EQ(json::write_compact(answer), R"({"projectId":"a","rendered":"<p>r</p>"})");
}

TEST(JsonRecord, StringsAreEscapedAsJsonRequires) {
    struct Case {
        std::string value;
        const char* written;
    };
    // Strings with control bytes are built with an explicit length, since a plain C string would
    // end at the NUL.
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"quote \" backslash \\ slash /", R"("quote \" backslash \\ slash /")"},
        {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
        {std::string("nul\0", 4), R"("nul\u0000")"},
        {"Équipe ☃ 😀", "\"Équipe ☃ 😀\""},
        {"bad \xff byte \xc3", "\"bad \xEF\xBF\xBD byte \xEF\xBF\xBD\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json::write_compact(c.value), c.written);
        auto back = json::read<std::string>(json::write_compact(c.value));
        ASSERT_TRUE(back) << back.error().text();
        // Replaced bytes cannot be recovered, so equality is asked only of values that were valid
        // UTF-8; the others must still parse.
        if (is_valid_utf8(c.value)) {
            EXPECT_EQ(*back, c.value);
        }
    }
}

TEST(JsonRecord, MessagesQuoteTextsWithTheirOwnEscapes) {
    struct Case {
        std::string value;
        const char* quoted;
    };
    const Case cases[] = {
        {"quote \" backslash \\ slash /", R"("quote \" backslash \\ slash /")"},
        {"\n\r\t", R"("\n\r\t")"},
        {std::string("\0\b\f\x1f\x7f", 5), R"("\0\u{8}\u{c}\u{1f}\u{7f}")"},
        {"Équipe ☃", "\"Équipe ☃\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json::quoted_text(c.value), c.quoted);
    }
    auto number = json::read<std::uint32_t>(R"("a\u0000\u007f")");
    ASSERT_FALSE(number);
    EXPECT_EQ(number.error().message, R"(invalid type: string "a\0\u{7f}", expected u32)");
}

// Long texts are searched for what needs an escape several bytes at a time: a byte to escape
// is found at every place of a text, before, inside and after each such step.
TEST(JsonRecord, EscapesAreFoundAtEveryPlaceOfALongText) {
    struct Case {
        char byte;
        const char* json;     // as a JSON string writes it
        const char* message;  // as a message quotes it
    };
    const Case cases[] = {
        {'"', "\\\"", "\\\""},          {'\\', "\\\\", "\\\\"},
        {'\n', "\\n", "\\n"},             {'\x01', "\\u0001", "\\u{1}"},
        {'\x1f', "\\u001f", "\\u{1f}"},    {'\x7f', "\x7f", "\\u{7f}"},
        {'\0', "\\u0000", "\\0"},
    };
    // Contains a space and a tilde, the neighbours of 0x1f and 0x7f, so a range check that is off
    // by one would escape something here. It has 47 bytes, and the inserted one makes 48.
    const std::string plain = "a ~ z, and on: 0123456789 abcdefghij ABCDEFGHIJ";  // nothing to escape
    for (const Case& c : cases) {
        // The end is included, so the byte is also placed after the last character.
        for (std::size_t at = 0; at <= plain.size(); ++at) {
            const std::string text = plain.substr(0, at) + c.byte + plain.substr(at);
            const std::string before = "\"" + plain.substr(0, at);
            const std::string after = plain.substr(at) + "\"";
            // The byte is printed as a number because a control character would be unreadable in
            // the failure text.
            EXPECT_EQ(json::write_compact(text), before + c.json + after) << int(c.byte) << " at " << at;
            EXPECT_EQ(json::quoted_text(text), before + c.message + after) << int(c.byte) << " at " << at;
        }
    }
    // Where char is signed these bytes are negative, so a signed comparison would take them for
    // control bytes.
    const std::string wide = "Équipe ☃ 😀, Équipe ☃ 😀, Équipe ☃ 😀";  // bytes above 0x7f stay
    EXPECT_EQ(json::write_compact(wide), "\"" + wide + "\"");
    EXPECT_EQ(json::quoted_text(wide), "\"" + wide + "\"");
}

// Bytes to escape close together are written byte by byte: long stretches of them, the plain
// runs between of every length around the point where the search goes back to 16 bytes at a
// time, and a text above ASCII after them, come out as each byte's own escape would.
TEST(JsonRecord, DenseEscapesAreWrittenAsEachByteAlone) {
    // Builds the expected text by escaping each byte alone and cutting off the two quotes around
    // it. The result has an opening quote but no closing one, since the caller still appends the
    // wide text. That text must not go through here: its characters would be split into bytes that
    // are not valid UTF-8 alone.
    const auto one_by_one = [](const std::string& text, bool json) {
        std::string out = "\"";
        for (char c : text) {
            const std::string single = json ? json::write_compact(std::string(1, c)) : json::quoted_text(std::string(1, c));
            out += single.substr(1, single.size() - 2);
        }
        return out;
    };
    const std::string wide = "Équipe ☃ fin";
    // Runs from 0 to 20 cover lengths on both sides of the 16-byte step.
    for (std::size_t run = 0; run <= 20; ++run) {
        std::string dense;
        // n % 5 takes the five bytes to escape in turn, 24 times each, and the letter of the run
        // changes with n, so a run that was lost, repeated or moved would show.
        for (int n = 0; n < 120; ++n) dense += std::string("\x1b\x01\"\\\t").substr(n % 5, 1) + std::string(run, 'a' + n % 26);
        const std::string text = dense + wide;
        EXPECT_EQ(json::write_compact(text), one_by_one(dense, true) + wide + "\"") << "plain runs of " << run;
        EXPECT_EQ(json::quoted_text(text), one_by_one(dense, false) + wide + "\"") << "plain runs of " << run;
    }
}

// Fixes where the notation changes: 1e15 is still written out and 1e16 is not, 0.00001 is and 1e-6
// is not. Whole numbers keep a ".0", which sets them apart from integers in messages such as the
// one for 8.0 in a u32 field.
TEST(JsonRecord, FloatTextIsTheShortestThatReadsBack) {
    const std::pair<double, const char*> cases[] = {
        {8.0, "8.0"},
        {1000.0, "1000.0"},
        {0.5, "0.5"},
        {-2.25, "-2.25"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {1e30, "1e30"},
        {1.5e-7, "1.5e-7"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {0.000001, "1e-6"},
        {123456.789, "123456.789"},
        {-0.0, "-0.0"},
        {18446744073709551616.0, "1.8446744073709552e19"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(json::float_text(value), text);
}

TEST(JsonRecord, CustomCodecsComposeWithRecords) {
    EXPECT_EQ(json::read<Rule>(R"({"names":"a"})")->names.items, (std::vector<std::string>{"a"}));
    EXPECT_EQ(json::read<Rule>(R"({"names":["a","b"]})")->names.items,
              (std::vector<std::string>{"a", "b"}));
    // A value that is neither form gets the list reader's message, because Codec<Names>::read
    // tests only for a string.
    EXPECT_EQ(error_of<Rule>(R"({"names":5})"),
              "invalid type: integer `5`, expected a sequence at line 1 column 10");
    Rule rule;
    rule.names.items = {"x"};
    EXPECT_EQ(json::write_compact(rule), R"({"names":["x"]})");
}

// read_document gives the application's own error type: its message puts a French sentence in
// front of the text and place that a plain read reports for the same input.
TEST(JsonRecord, ErrorsBecomeTheLaunchersJsonError) {
    auto result = json::read_document<Mode>("{}");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), DaredoveError::Kind::Json);
    EXPECT_EQ(result.error().message(),
              "Fichier de version illisible : missing field `id` at line 1 column 2");
}

}  // namespace
}  // namespace daredove
