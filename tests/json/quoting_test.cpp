// The quoting of strings, 16 bytes at a time with its escapes through a table, against a plain
// escaper that looks at one byte at a time: the same bytes for every hostile text, wherever its
// bytes fall around the 16-byte steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "json/answer_writer.hpp"
#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/writer.hpp"
#include "lib/utf8.hpp"

namespace daredove {
namespace {

// What a text in quotes reads, written the slow and obvious way. A JSON string is repaired
// first when it is not UTF-8 (U+FFFD for each byte that is not); a message is taken as it is.
std::string plainly_quoted(std::string_view value, json::Quoting quoting) {
    const bool json = quoting == json::Quoting::Json;
    const std::string text = json && !is_valid_utf8(value) ? utf8_lossy(value) : std::string(value);
    constexpr char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (json && c == '\b') {
            out += "\\b";
        } else if (json && c == '\f') {
            out += "\\f";
        } else if (!json && c == '\0') {
            out += "\\0";
        } else if (json && byte < 0x20) {
            out += std::string("\\u00") + hex[byte >> 4] + hex[byte & 0xF];
        } else if (!json && (byte < 0x20 || byte == 0x7f)) {
            out += "\\u{";
            if (byte >> 4) out += hex[byte >> 4];
            out += hex[byte & 0xF];
            out += "}";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Short texts each hostile in its own way.
std::vector<std::string> hostile_pieces() {
    std::vector<std::string> pieces;
    for (int byte = 0; byte < 256; ++byte) pieces.emplace_back(1, static_cast<char>(byte));
    const char* const texts[] = {
        "\"\"\"", "\\\\\\", "\\\"", "\x1b[0;32m", "\x1b[0m \x1b[1;33m", "\r\n\t\b\f",
        "\xef\xbb\xbf",                       // a byte-order mark
        "\xe2\x80\xa8\xe2\x80\xa9",           // U+2028, U+2029: written as they are
        "\xc3\xa9\xe2\x98\x83\xf0\x9f\x98\x80",  // é ☃ 😀
        "\x80", "\xbf\x80", "\xc3", "\xe2\x82", "\xf0\x9f\x98",  // cut or lone continuations
        "\xc0\xaf", "\xe0\x80\xaf", "\xf0\x80\x80\xaf",         // overlong forms
        "\xed\xa0\x80", "\xed\xbf\xbf",                         // surrogates
        "\xf4\x90\x80\x80", "\xf8\x88\x80\x80\x80", "\xfe\xff",  // above U+10FFFF, never UTF-8
        "\xc3\x28", "\xe2\x28\xa1",                             // a sequence broken by ASCII
    };
    for (const char* text : texts) pieces.emplace_back(text);
    pieces.push_back(std::string("\0\0\0", 3));
    pieces.push_back(std::string("a\0\x7f\x1f\x20", 5));
    return pieces;
}

// Texts from a fixed sequence, drawn mostly from the bytes that matter.
std::vector<std::string> drawn_texts() {
    const std::string alphabet = std::string("ab \"\\\x01\x1b\x1f\x7f\x80\xbf\xc3\xa9\xe2\x80\xa8\xf0\x9f\xff", 20) +
                                 std::string(1, '\0');
    std::uint64_t state = 0x2545f4914f6cdd1dULL;
    const auto next = [&](std::uint64_t below) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % below;
    };
    std::vector<std::string> texts;
    for (int n = 0; n < 3000; ++n) {
        std::string text(next(90), ' ');
        for (char& c : text) c = alphabet[next(alphabet.size())];
        texts.push_back(std::move(text));
    }
    return texts;
}

// The seeds of the fuzz targets whose inputs reach the writer, whole and line by line.
std::vector<std::string> fuzz_seeds() {
    std::vector<std::string> texts;
    for (const char* target : {"json_reader_fuzz", "console_log_fuzz"}) {
        const auto folder = std::filesystem::path(DAREDOVE_SOURCE_DIR) / "fuzz/corpus" / target;
        for (const auto& file : std::filesystem::directory_iterator(folder)) {
            std::ifstream in(file.path(), std::ios::binary);
            std::stringstream whole;
            whole << in.rdbuf();
            texts.push_back(whole.str());
            std::istringstream lines(texts.back());
            for (std::string line; std::getline(lines, line);) texts.push_back(line);
        }
    }
    return texts;
}

// Every way a text reaches the quoting: a JSON string value, a key of a map, a JSON string
// literal alone, a message's quotes, after a text already written.
void expect_quoted_as_plainly(const std::string& text, const std::string& where) {
    const std::string json = plainly_quoted(text, json::Quoting::Json);
    const std::string message = plainly_quoted(text, json::Quoting::Message);
    EXPECT_EQ(json::write_compact(text), json) << where;
    EXPECT_EQ(json_string(text), json) << where;
    EXPECT_EQ(json::write_compact(std::map<std::string, int>{{text, 1}}), "{" + json + ":1}") << where;
    EXPECT_EQ(json::quoted_text(text), message) << where;
    std::string after = "[1,";
    json::append_quoted(after, text);
    EXPECT_EQ(after, "[1," + json) << where;
}

// A text's bytes in hexadecimal, for a failure's message.
std::string shown(std::string_view text) {
    constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (const char c : text.substr(0, 64)) {
        const auto byte = static_cast<unsigned char>(c);
        out += hex[byte >> 4];
        out += hex[byte & 0xF];
    }
    return text.size() > 64 ? out + "..." : out;
}

TEST(JsonQuoting, HostilePiecesAtEveryPlaceAroundTheSteps) {
    const std::string plain = "Loaded 1284 recipes from the mods folder, 0123456789";
    for (const std::string& piece : hostile_pieces()) {
        for (std::size_t before = 0; before <= 34; ++before) {
            for (std::size_t after : {0, 1, 7, 8, 15, 16, 17, 31}) {
                const std::string text = plain.substr(0, before) + piece + plain.substr(0, after);
                expect_quoted_as_plainly(text, shown(piece) + " after " + std::to_string(before) +
                                                   " bytes, before " + std::to_string(after));
            }
        }
    }
}

TEST(JsonQuoting, RunsOfEscapesOfEveryLengthAndPlace) {
    for (const char* run : {"\x01", "\"", "\x1b[", "\\\t", "\xc3\xa9", "\xff"}) {
        for (std::size_t before = 0; before <= 17; ++before) {
            for (std::size_t count = 1; count <= 40; ++count) {
                std::string text(before, 'p');
                for (std::size_t n = 0; n < count; ++n) text += run;
                text += "plain after the run";
                expect_quoted_as_plainly(text, shown(run) + " x" + std::to_string(count) + " after " +
                                                   std::to_string(before));
            }
        }
    }
}

TEST(JsonQuoting, DrawnTextsAndFuzzSeeds) {
    for (const std::string& text : drawn_texts()) expect_quoted_as_plainly(text, shown(text));
    const std::vector<std::string> seeds = fuzz_seeds();
    ASSERT_FALSE(seeds.empty());
    for (const std::string& seed : seeds) expect_quoted_as_plainly(seed, shown(seed));
}

// A long text is quoted a piece at a time: a byte to escape, a character of several bytes and a
// byte that is not UTF-8 at each side of a piece's end come out as in one piece.
TEST(JsonQuoting, LongTextsAcrossThePieces) {
    constexpr std::size_t piece = 64 * 1024;
    for (const char* odd : {"\x01", "\xc3\xa9", "\xf0\x9f\x98\x80", "\xff", "\"\\"}) {
        for (std::size_t at : {piece - 3, piece - 2, piece - 1, piece, piece + 1, 2 * piece - 1}) {
            std::string text(2 * piece + 40, 'x');
            text.replace(at, std::strlen(odd), odd);
            expect_quoted_as_plainly(text, shown(odd) + " at " + std::to_string(at));
            // The same after a first byte above ASCII, when the text is checked as UTF-8 from
            // the start.
            expect_quoted_as_plainly("\xc3\xa9" + text, "é then " + shown(odd) + " at " + std::to_string(at));
        }
    }
    std::string dense;
    for (std::size_t n = 0; n < 3 * piece; ++n) dense += "\x1b\x01a\"\\bc"[n % 7];
    expect_quoted_as_plainly(dense, "escapes throughout");
}

}  // namespace
}  // namespace daredove
