// What a description may hold before it is rendered: anything beyond these bounds is shown as
// its escaped text instead. Real descriptions stay far below every one of them.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace daredove::modrinth {

// The Markdown body, and the HTML handed to the parser (the renderer's output or a fragment).
inline constexpr std::size_t max_description_bytes = 512u << 10;
inline constexpr std::size_t max_description_html_bytes = 2u << 20;
// Elements open at once in the parsed tree, block quotes and list items opening one line (a
// quarter of it), and the cells of one table row.
inline constexpr std::size_t max_description_nesting = 128;
inline constexpr std::size_t max_description_table_cells = 128;
// What the sanitiser writes, the nodes it walks and the elements it keeps.
inline constexpr std::size_t max_description_output_bytes = 4u << 20;
inline constexpr std::size_t max_description_nodes = 500'000;
// The elements the page lays out: the web view's layout grows faster than their number, for
// inline elements as for blocks (5,000 list items or rules take about 0.2 s to be drawn, 16,000
// take seconds). Real descriptions hold a few hundred.
inline constexpr std::size_t max_description_elements = 5'000;

// The text the page lays out: words longer than a line are broken character by character, and
// the lines of a `pre` are laid out whole, both at a cost far above their length's (500 KiB
// of either take over a second). Characters past the first 256 of a word (a run without white
// space), all words together, and the text inside `pre` elements.
inline constexpr std::size_t max_description_long_word_bytes = 64u << 10;
inline constexpr std::size_t max_description_preformatted_bytes = 128u << 10;
// What the fallback shows of a text beyond the bounds: a word of that length, the worst, is
// laid out in about 0.2 s.
inline constexpr std::size_t max_description_text_bytes = 128u << 10;

// Counts the text of a description as it is written, against the bounds above.
class LaidOutText {
  public:
    // False once the text given so far passes a bound.
    bool add(std::string_view text, bool preformatted);

  private:
    std::size_t word_ = 0;  // the length of the word going on
    std::size_t long_word_bytes_ = 0;
    std::size_t preformatted_bytes_ = 0;
};

// Size, container markers at the start of each line and cells of each row.
bool markdown_within_bounds(std::string_view markdown);

// Hard bounds, whatever the text (render_budget.hpp). What the Markdown renderer (its tree and
// its output) or the HTML parser (its tree) may hold at once for an input of `input_bytes`:
// 128 bytes a byte, from 16 MiB up to 64 MiB (real descriptions take 20 to 30 a byte).
std::size_t render_memory_budget(std::size_t input_bytes);
// The CPU time one rendering may take, both libraries together: 200 ms and 1 µs a byte of
// the body, up to the size bound (0.72 s); real descriptions take a tenth of it when the
// machine is quiet.
std::chrono::nanoseconds render_cpu_allowance(std::size_t input_bytes);

// `text` escaped for HTML text or a quoted attribute value; NUL bytes dropped.
void append_escaped_html(std::string& out, std::string_view text, bool in_attribute);

// The fallback: the first `max_description_text_bytes` of the text (never splitting a
// character), escaped.
std::string escaped_description(std::string_view text);

}  // namespace daredove::modrinth
