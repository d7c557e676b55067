// Markdown to HTML through cmark-gfm, with exactly the table and strikethrough extensions.
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "game/modrinth/description.hpp"

namespace daredove::modrinth {

namespace {

struct ParserDeleter {
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeDeleter {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};
struct IterDeleter {
    void operator()(cmark_iter* iter) const { cmark_iter_free(iter); }
};

[[noreturn]] void renderer_unavailable() {
    std::fputs("moteur Markdown disponible\n", stderr);
    std::abort();
}

// Raw HTML stays in the output: the sanitiser, not the renderer, filters it.
constexpr int markdown_options = CMARK_OPT_UNSAFE;

// A table's column alignment is written as an attribute the sanitiser would keep; the
// description's tables are shown without it.
void clear_table_alignments(cmark_node* root, cmark_syntax_extension* table) {
    std::unique_ptr<cmark_iter, IterDeleter> iter(cmark_iter_new(root));
    for (cmark_event_type event = cmark_iter_next(iter.get()); event != CMARK_EVENT_DONE;
         event = cmark_iter_next(iter.get())) {
        cmark_node* node = cmark_iter_get_node(iter.get());
        if (event != CMARK_EVENT_ENTER || cmark_node_get_syntax_extension(node) != table) continue;
        const uint16_t columns = cmark_gfm_extensions_get_table_columns(node);
        if (columns == 0) continue;
        std::vector<uint8_t> none(columns, 0);
        cmark_gfm_extensions_set_table_alignments(node, columns, none.data());
    }
}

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
    clear_table_alignments(root.get(), table);

    char* html = cmark_render_html(root.get(), markdown_options,
                                   cmark_parser_get_syntax_extensions(parser.get()));
    if (html == nullptr) renderer_unavailable();
    std::string out(html);
    cmark_get_default_mem_allocator()->free(html);
    return out;
}

std::string render_description_html(std::string_view markdown, std::string_view site_base) {
    return sanitize_html(markdown_to_html(markdown), site_base);
}

}  // namespace daredove::modrinth
