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
// What the sanitiser writes and the nodes it walks.
inline constexpr std::size_t max_description_output_bytes = 4u << 20;
inline constexpr std::size_t max_description_nodes = 500'000;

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

// The fallback: the first `max_description_bytes` of the text (never splitting a character),
// escaped.
std::string escaped_description(std::string_view text);

}  // namespace daredove::modrinth
