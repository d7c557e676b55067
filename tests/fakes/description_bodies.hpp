// Long description bodies that are each a short piece over and over: the description tests'
// hostile bodies, and the description fuzz target's long seeds, written out before it runs
// (fuzz/write_description_seeds.cpp) rather than kept as files. Header only: the fuzz build
// and the benchmark use it without the tests' library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace daredove::testing {

inline std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Formatting elements left open, each copied into every later paragraph.
inline std::string open_formatting(int count = 3650) {
    std::string body = "<p>";
    for (int i = 0; i < count; ++i) body += "<b x=" + std::to_string(i) + ">";
    return body + "</p>" + repeat("<p>x</p>", static_cast<std::size_t>(count));
}

// A 126-column header, then one-cell rows up to `bytes` (a multiple of four past the header):
// every row is padded to 126 cells.
inline std::string wide_table(std::size_t bytes) {
    std::string table = repeat("|c", 126) + "|\n" + repeat("|-", 126) + "|\n";
    return table + repeat("|x|\n", (bytes - table.size()) / 4);
}

// The fuzz target's long seeds, by file name: bodies that passed every bound before they were
// held by construction.
inline std::vector<std::pair<std::string, std::string>> description_seed_bodies() {
    return {
        // Formatting elements left open, then paragraphs, behind markup that a scan reads
        // otherwise than the parser.
        {"quoted_value_after_name_equals.html", "<div =\">" + open_formatting()},
        {"quoted_value_inside_unquoted.html", "<div x=a=\">" + open_formatting()},
        {"plaintext_inside_select.html", "<select><plaintext></select>" + open_formatting()},
        {"xmp_inside_select.html", "<select><xmp></select>" + open_formatting()},
        {"open_formatting.html", open_formatting()},
        // 20,000 spans, each followed by an end tag that closes none of them.
        {"end_tag_of_no_open_element.html", repeat("<span></i>", 20000)},
        {"wide_table_64k.md", wide_table(64 << 10)},
        {"wide_table_512k.md", wide_table(512 << 10)},
        // Quadratic in cmark-gfm 0.29.0.gfm.6.
        {"image_brackets_512k.md", repeat("![[]()", (512 << 10) / 6)},
        {"block_quotes.md", std::string(65000, '>')},
        {"table_row.md", "|a|\n|-|\n" + std::string(65000, '|')},
        // Three times the body's bound.
        {"spans.html", repeat("<span>", 300000)},
        {"mismatched_ends.html", repeat("<span><div></span>", 20000)},
        {"end_tags_in_values.html", repeat("<i title=\"</i>\">", 2000) + repeat("<p>x</p>", 2000)},
    };
}

}  // namespace daredove::testing
