// Markdown to HTML through cmark-gfm, with exactly the table and strikethrough extensions, on a
// memory and CPU budget of its own.
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/modrinth/description.hpp"
#include "game/modrinth/description_bounds.hpp"
#include "game/modrinth/render_budget.hpp"

namespace daredove::modrinth {

namespace {

[[noreturn]] void renderer_unavailable() {
    std::fputs("extensions Markdown (table, strikethrough) introuvables\n", stderr);
    std::abort();
}

// Raw HTML stays in the output: the sanitiser, not the renderer, filters it. A table's column
// alignment is written as a `style` attribute, which the sanitiser removes, so that none
// survives (as an `align` attribute it would be kept).
constexpr int markdown_options = CMARK_OPT_UNSAFE | CMARK_OPT_TABLE_PREFER_STYLE_ATTRIBUTES;

struct MarkdownRun {
    RenderBudget* budget;
    std::string_view markdown;
    cmark_syntax_extension* table;
    cmark_syntax_extension* strikethrough;
    const char* html = nullptr;
};

// The body is fed in pieces, the CPU clock read between two: cmark-gfm walks every open
// container again for each line, without allocating, so a body of many short lines under deep
// containers would otherwise run on past the allowance between two allocations.
constexpr std::size_t feed_piece_bytes = 1024;

// Everything is allocated from the budget, which frees it all: nothing is freed here.
void render_markdown(void* context) {
    auto& run = *static_cast<MarkdownRun*>(context);
    cmark_mem* const mem = RenderBudget::cmark_allocator();
    cmark_parser* parser = cmark_parser_new_with_mem(markdown_options, mem);
    cmark_parser_attach_syntax_extension(parser, run.table);
    cmark_parser_attach_syntax_extension(parser, run.strikethrough);
    for (std::size_t at = 0; at < run.markdown.size(); at += feed_piece_bytes) {
        run.budget->check_cpu_now();
        const std::size_t piece = std::min(feed_piece_bytes, run.markdown.size() - at);
        cmark_parser_feed(parser, run.markdown.data() + at, piece);
    }
    run.budget->check_cpu_now();
    cmark_node* root = cmark_parser_finish(parser);
    run.html = cmark_render_html_with_mem(root, markdown_options,
                                          cmark_parser_get_syntax_extensions(parser), mem);
}

}  // namespace

std::optional<std::string> markdown_to_html(std::string_view markdown) {
    return markdown_to_html(
        markdown, RenderBudget::thread_cpu_time() + description_cpu_allowance(markdown.size()));
}

std::optional<std::string> markdown_to_html(std::string_view markdown,
                                            std::chrono::nanoseconds cpu_deadline) {
    cmark_gfm_core_extensions_ensure_registered();
    RenderBudget budget(render_memory_budget(markdown.size()), cpu_deadline);
    MarkdownRun run{&budget, markdown, cmark_find_syntax_extension("table"),
                    cmark_find_syntax_extension("strikethrough")};
    if (run.table == nullptr || run.strikethrough == nullptr) renderer_unavailable();
    if (!budget.run(render_markdown, &run)) return std::nullopt;
    const std::size_t size = std::strlen(run.html);
    if (size > max_description_html_bytes) return std::nullopt;
    return std::string(run.html, size);
}

std::string render_description_html(std::string_view markdown, std::string_view site_base) {
    if (!markdown_within_bounds(markdown)) return escaped_description(markdown);
    const auto cpu_deadline =
        RenderBudget::thread_cpu_time() + description_cpu_allowance(markdown.size());
    auto html = markdown_to_html(markdown, cpu_deadline);
    if (!html) return escaped_description(markdown);
    auto clean = sanitize_within_bounds(*html, site_base, cpu_deadline);
    return clean ? std::move(*clean) : escaped_description(markdown);
}

}  // namespace daredove::modrinth
