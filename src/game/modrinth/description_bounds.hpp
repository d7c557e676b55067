// What a description may hold before it is rendered: anything beyond these bounds is shown as
// its escaped text instead. Real descriptions stay far below every one of them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace daredove::modrinth {

// The Markdown body, and the HTML handed to the parser (the renderer's output or a fragment).
inline constexpr std::size_t max_description_bytes = 512u << 10;
inline constexpr std::size_t max_description_html_bytes = 2u << 20;
// Elements open at once, block quotes and list items opening one line (a quarter of it), and
// the cells of one table row.
inline constexpr std::size_t max_description_nesting = 128;
inline constexpr std::size_t max_description_table_cells = 128;
// Formatting elements (b, i, a…) left open, and the copies of them the parser may make.
inline constexpr std::size_t max_description_open_formatting = 32;
inline constexpr std::size_t max_description_copies = 100'000;
// What the sanitiser writes and the nodes it walks.
inline constexpr std::size_t max_description_output_bytes = 4u << 20;
inline constexpr std::size_t max_description_nodes = 500'000;

// Size, container markers at the start of each line and cells of each row.
bool markdown_within_bounds(std::string_view markdown);

// Size, nesting and formatting elements left open, by a scan that counts at least what the
// HTML parser would open.
bool html_within_bounds(std::string_view html);

// `text` escaped for HTML text or a quoted attribute value; NUL bytes dropped.
void append_escaped_html(std::string& out, std::string_view text, bool in_attribute);

// The fallback: the first `max_description_bytes` of the text (never splitting a character),
// escaped.
std::string escaped_description(std::string_view text);

}  // namespace daredove::modrinth
