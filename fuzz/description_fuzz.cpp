// Mod descriptions come from Modrinth's authors: whatever the Markdown or HTML, the sanitised
// fragment, parsed again as the page's web view parses it, must hold no script or style
// element, no event handler attribute and no URL with a scheme outside the allowed ones, and
// must give the parser a shallow tree; each rendering must keep to its CPU allowance. The test
// runs each input under a time and memory bound of its own (fuzz/CMakeLists.txt), above what
// the renderer's own budgets let it take.
#include <gumbo.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/modrinth/description.hpp"
#include "game/modrinth/description_bounds.hpp"
#include "game/modrinth/render_budget.hpp"
#include "game/modrinth/url_filter.hpp"

namespace {

constexpr const char* site = "https://modrinth.example/";

[[noreturn]] void unsafe(const char* what, std::string_view html) {
    std::fprintf(stderr, "unsafe output (%s): %.*s\n", what, static_cast<int>(html.size()),
                 html.data());
    std::abort();
}

// Far above what the bounds let the parser build, far below what a recursive walk can take.
constexpr std::size_t max_tree_depth = 8 * daredove::modrinth::max_description_nesting;

void check(const std::string& html) {
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_DIV;
    GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
    std::vector<std::pair<const GumboNode*, std::size_t>> stack{{output->root, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth > max_tree_depth) unsafe("depth", html);
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) continue;
        const GumboElement& element = node->v.element;
        if (node != output->root) {
            if (element.tag == GUMBO_TAG_SCRIPT || element.tag == GUMBO_TAG_STYLE ||
                element.tag == GUMBO_TAG_IFRAME || element.tag_namespace != GUMBO_NAMESPACE_HTML) {
                unsafe("element", html);
            }
        }
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            const std::string_view name = attribute->name;
            if (name.starts_with("on") || name == "style" || name == "srcdoc") {
                unsafe("attribute", html);
            }
            if (name == "href" || name == "src" || name == "cite") {
                const auto scheme = daredove::modrinth::url_scheme(
                    daredove::modrinth::browser_url_text(attribute->value));
                if (!scheme || !daredove::modrinth::is_allowed_scheme(*scheme)) unsafe("url", html);
            }
        }
        for (unsigned i = 0; i < element.children.length; ++i) {
            stack.push_back({static_cast<const GumboNode*>(element.children.data[i]), depth + 1});
        }
    }
    gumbo_destroy_output(&options, output);
}

// The rendering's result, which must have taken no more CPU time than its allowance and the
// work between two readings of the clock (as much longer as the allowance is on this build).
std::string within_allowance(std::size_t size, const std::function<std::string()>& render) {
    using daredove::modrinth::description_cpu_allowance;
    using daredove::modrinth::render_cpu_allowance;
    using daredove::modrinth::RenderBudget;
    const auto margin = std::chrono::milliseconds(100) * description_cpu_allowance(0).count() /
                        render_cpu_allowance(0).count();
    const auto start = RenderBudget::thread_cpu_time();
    std::string html = render();
    const auto used = RenderBudget::thread_cpu_time() - start;
    if (used > description_cpu_allowance(size) + margin) {
        std::fprintf(stderr, "past the allowance: %.3f s of CPU\n",
                     std::chrono::duration<double>(used).count());
        std::abort();
    }
    return html;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(within_allowance(
        size, [text] { return daredove::modrinth::render_description_html(text, site); }));
    check(within_allowance(size, [text] { return daredove::modrinth::sanitize_html(text, site); }));
    return 0;
}
