// Markdown to HTML through cmark-gfm, with exactly the table and strikethrough extensions.
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "game/modrinth/description.hpp"
#include "game/modrinth/description_bounds.hpp"

namespace daredove::modrinth {

namespace {

struct ParserDeleter {
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeDeleter {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};

[[noreturn]] void renderer_unavailable() {
    std::fputs("moteur Markdown disponible\n", stderr);
    std::abort();
}

// Raw HTML stays in the output: the sanitiser, not the renderer, filters it. A table's column
// alignment is written as a `style` attribute, which the sanitiser removes, so that none
// survives (as an `align` attribute it would be kept).
constexpr int markdown_options = CMARK_OPT_UNSAFE | CMARK_OPT_TABLE_PREFER_STYLE_ATTRIBUTES;

}  // namespace

std::string markdown_to_html(std::string_view markdown) {
    cmark_gfm_core_extensions_ensure_registered();
    cmark_syntax_extension* table = cmark_find_syntax_extension("table");
    cmark_syntax_extension* strikethrough = cmark_find_syntax_extension("strikethrough");
    if (table == nullptr || strikethrough == nullptr) renderer_unavailable();

    std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(markdown_options));
    if (!parser) renderer_unavailable();
    cmark_parser_attach_syntax_extension(parser.get(), table);
    cmark_parser_attach_syntax_extension(parser.get(), strikethrough);
    cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
    std::unique_ptr<cmark_node, NodeDeleter> root(cmark_parser_finish(parser.get()));
    if (!root) renderer_unavailable();

    char* html = cmark_render_html(root.get(), markdown_options,
                                   cmark_parser_get_syntax_extensions(parser.get()));
    if (html == nullptr) renderer_unavailable();
    std::string out(html);
    cmark_get_default_mem_allocator()->free(html);
    return out;
}

std::string render_description_html(std::string_view markdown, std::string_view site_base) {
    if (!markdown_within_bounds(markdown)) return escaped_description(markdown);
    auto clean = sanitize_within_bounds(markdown_to_html(markdown), site_base);
    return clean ? std::move(*clean) : escaped_description(markdown);
}

}  // namespace daredove::modrinth
