// The allow-list sanitiser: gumbo parses the fragment as a browser would (in a `div`), and the
// tree is written back by our own serialiser, which emits only allowed elements and attributes,
// escapes every text and attribute value, and walks the tree without recursion. The parse runs
// on a memory and CPU budget: its tree is freed with the budget, never by gumbo's recursive walk.
#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "game/modrinth/description.hpp"
#include "game/modrinth/description_bounds.hpp"
#include "game/modrinth/render_budget.hpp"
#include "game/modrinth/url_filter.hpp"

namespace daredove::modrinth {

namespace {

constexpr std::array<std::string_view, 75> allowed_elements = {
    "a",        "abbr",       "acronym",    "area",    "article", "aside",   "b",    "bdi",
    "bdo",      "blockquote", "br",         "caption", "center",  "cite",    "code", "col",
    "colgroup", "data",       "dd",         "del",     "details", "dfn",     "div",  "dl",
    "dt",       "em",         "figcaption", "figure",  "footer",  "h1",      "h2",   "h3",
    "h4",       "h5",         "h6",         "header",  "hgroup",  "hr",      "i",    "img",
    "ins",      "kbd",        "li",         "map",     "mark",    "nav",     "ol",   "p",
    "pre",      "q",          "rp",         "rt",      "rtc",     "ruby",    "s",    "samp",
    "small",    "span",       "strike",     "strong",  "sub",     "summary", "sup",  "table",
    "tbody",    "td",         "th",         "thead",   "time",    "tr",      "tt",   "u",
    "ul",       "var",        "wbr"};

// Elements that go with everything inside them.
bool is_dropped_with_content(std::string_view name) { return name == "script" || name == "style"; }

bool is_void(std::string_view name) {
    return name == "area" || name == "br" || name == "col" || name == "hr" || name == "img" ||
           name == "wbr";
}

struct ElementAttributes {
    std::string_view element;
    std::array<std::string_view, 7> names;
};

constexpr std::array<ElementAttributes, 17> element_attributes = {{
    {"a", {"href", "hreflang"}},
    {"bdo", {"dir"}},
    {"blockquote", {"cite"}},
    {"col", {"align", "char", "charoff", "span"}},
    {"colgroup", {"align", "char", "charoff", "span"}},
    {"del", {"cite", "datetime"}},
    {"ins", {"cite", "datetime"}},
    {"hr", {"align", "size", "width"}},
    {"img", {"align", "alt", "height", "src", "width"}},
    {"ol", {"start"}},
    {"q", {"cite"}},
    {"table", {"align", "char", "charoff", "summary"}},
    {"tbody", {"align", "char", "charoff"}},
    {"thead", {"align", "char", "charoff"}},
    {"tr", {"align", "char", "charoff"}},
    {"td", {"align", "char", "charoff", "colspan", "headers", "rowspan"}},
    {"th", {"align", "char", "charoff", "colspan", "headers", "rowspan", "scope"}},
}};

bool is_allowed_element(std::string_view name) {
    return std::find(allowed_elements.begin(), allowed_elements.end(), name) !=
           allowed_elements.end();
}

bool is_allowed_attribute(std::string_view element, std::string_view attribute) {
    if (attribute == "lang" || attribute == "title") return true;
    for (const auto& entry : element_attributes) {
        if (entry.element != element) continue;
        return std::find(entry.names.begin(), entry.names.end(), attribute) != entry.names.end();
    }
    return false;
}

bool is_url_attribute(std::string_view attribute) {
    return attribute == "href" || attribute == "src" || attribute == "cite";
}

// The element's name in lower case; unknown elements by the name they were written with.
std::string element_name(const GumboElement& element) {
    if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
    GumboStringPiece original = element.original_tag;
    gumbo_tag_from_original_text(&original);
    std::string name(original.data == nullptr ? "" : original.data, original.length);
    std::transform(name.begin(), name.end(), name.begin(), [](char ch) {
        return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    });
    return name;
}

void* allocate_from(void* budget, std::size_t size) {
    return static_cast<RenderBudget*>(budget)->allocate(size);
}

void release_to(void* budget, void* block) { static_cast<RenderBudget*>(budget)->release(block); }

struct ParseRun {
    std::string_view html;
    GumboOptions options;
    const GumboOutput* output = nullptr;
};

void parse_fragment(void* context) {
    auto& run = *static_cast<ParseRun*>(context);
    run.output = gumbo_parse_with_options(&run.options, run.html.data(), run.html.size());
}

class Serializer {
  public:
    Serializer(std::string& out, const UrlFilter& urls) : out_(out), urls_(urls) {}

    // False as soon as the output, the nodes walked, the elements kept, the elements open or
    // the text laid out pass their budget.
    bool write_children_of(const GumboNode* parent) {
        struct Frame {
            const GumboVector* children;
            unsigned next;
            std::string closing;  // the end tag written once the children are done
            bool preformatted;    // inside a `pre`, whose lines are never wrapped
        };
        std::vector<Frame> stack;
        stack.push_back({&parent->v.element.children, 0, {}, false});
        LaidOutText text;
        std::size_t nodes = 0;
        while (!stack.empty()) {
            if (out_.size() > max_description_output_bytes) return false;
            Frame& frame = stack.back();
            if (frame.next == frame.children->length) {
                out_ += frame.closing;
                stack.pop_back();
                continue;
            }
            const auto* node = static_cast<const GumboNode*>(frame.children->data[frame.next++]);
            if (++nodes > max_description_nodes) return false;
            switch (node->type) {
                case GUMBO_NODE_TEXT:
                case GUMBO_NODE_WHITESPACE:
                case GUMBO_NODE_CDATA:
                    if (!text.add(node->v.text.text, frame.preformatted)) return false;
                    append_escaped_html(out_, node->v.text.text, false);
                    break;
                case GUMBO_NODE_ELEMENT:
                case GUMBO_NODE_TEMPLATE: {
                    std::string closing;
                    const auto kept = open_element(node->v.element, closing);
                    if (!kept) return false;
                    if (!*kept) break;
                    if (stack.size() > max_description_nesting) return false;
                    const bool preformatted = frame.preformatted || closing == "</pre>";
                    stack.push_back(
                        {&node->v.element.children, 0, std::move(closing), preformatted});
                    break;
                }
                default:  // comments and anything else
                    break;
            }
        }
        return out_.size() <= max_description_output_bytes;
    }

  private:
    // Writes the start tag of a kept element and gives its end tag; false when the element goes
    // with its content, none past the elements' budget. An element that is not kept leaves its
    // children in its place.
    std::optional<bool> open_element(const GumboElement& element, std::string& closing) {
        const std::string name = element_name(element);
        if (is_dropped_with_content(name)) return false;
        // Only HTML elements are kept: SVG and MathML wrappers give their content only.
        if (element.tag_namespace != GUMBO_NAMESPACE_HTML || !is_allowed_element(name)) {
            return true;
        }
        if (++elements_ > max_description_elements) return std::nullopt;
        out_ += '<';
        out_ += name;
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            write_attribute(name, *attribute);
        }
        if (name == "a") out_ += " rel=\"noopener noreferrer\"";
        if (name == "img") out_ += " loading=\"lazy\"";
        out_ += '>';
        if (name == "pre" && starts_with_line_feed(element)) out_ += '\n';
        if (!is_void(name)) closing = "</" + name + ">";
        return true;
    }

    void write_attribute(std::string_view element, const GumboAttribute& attribute) {
        if (attribute.attr_namespace != GUMBO_ATTR_NAMESPACE_NONE) return;
        const std::string_view name = attribute.name;
        if (!is_allowed_attribute(element, name)) return;
        std::string value = attribute.value;
        if (is_url_attribute(name)) {
            auto kept = urls_.filter(value);
            if (!kept) return;
            value = std::move(*kept);
        }
        out_ += ' ';
        out_ += name;
        out_ += "=\"";
        append_escaped_html(out_, value, true);
        out_ += '"';
    }

    // The parser drops one line feed right after <pre>; writing one back keeps the text's own.
    static bool starts_with_line_feed(const GumboElement& element) {
        if (element.children.length == 0) return false;
        const auto* first = static_cast<const GumboNode*>(element.children.data[0]);
        return (first->type == GUMBO_NODE_TEXT || first->type == GUMBO_NODE_WHITESPACE) &&
               first->v.text.text[0] == '\n';
    }

    std::string& out_;
    const UrlFilter& urls_;
    std::size_t elements_ = 0;
};

}  // namespace

std::optional<std::string> sanitize_within_bounds(std::string_view html,
                                                  std::string_view site_base) {
    return sanitize_within_bounds(
        html, site_base, RenderBudget::thread_cpu_time() + description_cpu_allowance(html.size()));
}

std::optional<std::string> sanitize_within_bounds(std::string_view html, std::string_view site_base,
                                                  std::chrono::nanoseconds cpu_deadline) {
    const UrlFilter urls(site_base);
    if (html.empty()) return std::string();
    if (html.size() > max_description_html_bytes) return std::nullopt;
    RenderBudget budget(render_memory_budget(html.size()), cpu_deadline);
    ParseRun run{html, kGumboDefaultOptions};
    run.options.allocator = allocate_from;
    run.options.deallocator = release_to;
    run.options.userdata = &budget;
    run.options.fragment_context = GUMBO_TAG_DIV;
    run.options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    run.options.max_errors = 0;
    if (!budget.run(parse_fragment, &run)) return std::nullopt;
    if (run.output == nullptr) {
        std::fputs("l'analyseur HTML n'a rendu aucun arbre\n", stderr);
        std::abort();
    }
    std::string out;
    if (!Serializer(out, urls).write_children_of(run.output->root)) return std::nullopt;
    return out;
}

std::string sanitize_html(std::string_view html, std::string_view site_base) {
    auto clean = sanitize_within_bounds(html, site_base);
    return clean ? std::move(*clean) : escaped_description(html);
}

}  // namespace daredove::modrinth
