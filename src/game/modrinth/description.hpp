// Mod descriptions for the page: Markdown (CommonMark with pipe tables and strikethrough, raw
// HTML passed through) rendered to HTML, then cleaned by the launcher's own allow-list
// sanitiser over an HTML5 fragment parse. The result may be inserted into the page as it is.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace daredove::modrinth {

// The Markdown as HTML, unfiltered: tables (column alignment as a style the sanitiser drops),
// strikethrough, raw HTML kept as written. No other extension. None when the renderer passes
// its memory or CPU budget (description_cpu_allowance), or its output the HTML bound.
std::optional<std::string> markdown_to_html(std::string_view markdown);
// The same, stopped when this thread's CPU clock reads `cpu_deadline`.
std::optional<std::string> markdown_to_html(std::string_view markdown,
                                            std::chrono::nanoseconds cpu_deadline);

// The HTML fragment (parsed in a `div` context) reduced to the allowed elements, attributes and
// URL schemes: `script` and `style` go with their content, other unknown elements leave their
// content in place, comments go; relative URLs are resolved against `site_base` (an https
// address ending in "/"; one that cannot be parsed stops the program); every link gets
// rel="noopener noreferrer" and every picture loading="lazy".
// A fragment beyond the bounds of description_bounds.hpp (its size, the parser's memory and
// CPU budget, the nesting of the parsed tree), or whose cleaned form passes the output or node
// budget, is given as its escaped text.
std::string sanitize_html(std::string_view html, std::string_view site_base);

// The cleaned fragment; none when the fragment or its cleaned form is beyond the bounds.
std::optional<std::string> sanitize_within_bounds(std::string_view html,
                                                  std::string_view site_base);
std::optional<std::string> sanitize_within_bounds(std::string_view html, std::string_view site_base,
                                                  std::chrono::nanoseconds cpu_deadline);

// The CPU allowance of one rendering in this process (render_cpu_allowance), as much longer as
// this machine rendered a fixed README slower than the one the allowance was set on (beyond
// twice, at most sixteen times). Measured at the first call, whose rendering set-up is thus
// never counted against a description.
std::chrono::nanoseconds description_cpu_allowance(std::size_t input_bytes);
// How much longer an allowance is when the fixed README took `measured` against `reference`.
double render_speed_factor(std::chrono::nanoseconds measured, std::chrono::nanoseconds reference);

// markdown_to_html, then sanitize_html, both within one CPU allowance; a body beyond the
// bounds, or whose rendering is, is given as its escaped text. Cannot fail.
std::string render_description_html(std::string_view markdown, std::string_view site_base);

}  // namespace daredove::modrinth
