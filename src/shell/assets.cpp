/*
 * Looks up embedded files and inflates them, names their content type, and builds the policy and
 * preload header texts for the page. AssetTable holds only views, so the entries, digests and
 * paths given to it must outlive it. For the preload text, the HTML is parsed into a tree,
 * elements_of flattens it, and a script or link tag must pass the reference check before
 * append_link adds it.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>
#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "lib/white_space.hpp"

namespace daredove {
namespace {

// Folds only `text`, and only A to Z, so the second argument must already be in lower case:
// "Module" matches "module", not the reverse.
bool equals_ignoring_case(std::string_view text, std::string_view lower_case) {
    return std::ranges::equal(text, lower_case, [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

std::string_view attribute(const GumboElement& element, const char* name) {
    const GumboAttribute* found = gumbo_get_attribute(&element.attributes, name);
    return found ? std::string_view(found->value) : std::string_view();
}

bool has_token(std::string_view list, std::string_view lower_case_token) {
    return std::ranges::any_of(split_unicode_words(list), [&](std::string_view token) {
        return equals_ignoring_case(token, lower_case_token);
    });
}

// A reference to one of the page's own files that a Link header can carry as it is: a path from
// the page's root, or, when the document sets no other base, one relative to the document,
// which the engine resolves against the document's address as it resolves the tag's. No scheme,
// host, query or "..", only characters a header carries as they are.
bool is_own_file_reference(std::string_view reference, bool relative_allowed) {
    // The empty test guards the read of reference[0] below. "//host/a.js" begins with a slash too,
    // but a URL resolver takes what follows as a host.
    if (reference.empty() || reference.starts_with("//")) return false;
    if (reference[0] != '/' && !relative_allowed) return false;
    if (reference.find("..") != std::string_view::npos) return false;
    for (char c : reference) {
        // Leaving out ',', ';' and '>' keeps a reference from ending its entry in the header
        // early.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' ||
                           c == '.' || c == '~' || c == '%';
        if (!plain) return false;
    }
    return reference != "/";
}

void append_link(std::string& links, std::string_view path, std::string_view kind,
                 bool crossorigin) {
    if (!links.empty()) links += ", ";
    links += '<';
    links += path;
    links += ">; ";
    links += kind;
    if (crossorigin) links += "; crossorigin";
}

// The document's elements in their order, as the HTML parser builds them.
std::vector<const GumboElement*> elements_of(const GumboOutput& parsed) {
    std::vector<const GumboElement*> elements;
    // An explicit stack instead of recursion, so deeply nested markup does not use up the call
    // stack.
    std::vector<const GumboNode*> pending{parsed.root};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT) continue;
        elements.push_back(&node->v.element);
        const GumboVector& children = node->v.element.children;
        // Pushed last to first, so that the first child is popped next: for children A and B, A
        // and its descendants come out before B.
        for (unsigned i = children.length; i-- > 0;) {
            pending.push_back(static_cast<const GumboNode*>(children.data[i]));
        }
    }
    return elements;
}

}  // namespace

AssetTable::AssetTable(std::span<const EmbeddedAsset> entries,
                       std::span<const std::string_view> digests)
    : entries_(entries), digests_(digests) {
    // emplace keeps the first entry when a path occurs twice.
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].path, i);
}

std::optional<std::vector<std::uint8_t>> AssetTable::lookup(std::string_view path) const {
    auto found = index_.find(path);
    if (found == index_.end()) return std::nullopt;
    const EmbeddedAsset& entry = entries_[found->second];
    std::vector<std::uint8_t> bytes(entry.file_size);
    // Goes in as the room available and comes out as the bytes written, hence the second test
    // below: a valid stream that yields less than file_size is refused as well.
    std::size_t decoded = bytes.size();
    BrotliDecoderResult result = BrotliDecoderDecompress(entry.compressed_size, entry.compressed,
                                                         &decoded, bytes.data());
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.file_size) {
        // The build wrote this stream; a broken one is a fault of the program itself.
        std::fprintf(stderr, "[shell] fichier intégré illisible : %.*s\n",
                     static_cast<int>(path.size()), path.data());
        std::abort();
    }
    return bytes;
}

std::string_view asset_content_type(std::string_view path) {
    // The count must match the list: a spare slot would hold an empty extension, which every path
    // ends with, and give an empty type. Case matters, so "A.PNG" gets the fallback.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> types = {{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".webp", "image/webp"},
        {".jpg", "image/jpeg"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    for (const auto& [extension, type] : types) {
        if (path.ends_with(extension)) return type;
    }
    return "application/octet-stream";
}

std::string_view page_content_security_policy() {
    // The pieces join into one string, so each needs its "; " at the seam. script-src has no
    // 'unsafe-inline', so inline scripts do not run, while inline styles do.
    return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
           "img-src 'self' https: data: blob:; font-src 'self' data:; connect-src 'self'; "
           "media-src 'self'; worker-src 'self' blob:; frame-src 'none'; object-src 'none'; "
           "base-uri 'none'; form-action 'none'";
}

std::string page_preload_links(std::string_view html) {
    GumboOutput* parsed = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    const std::vector<const GumboElement*> elements = elements_of(*parsed);
    // Settled over the whole document before the first tag is judged, so a base element counts
    // wherever it stands.
    const bool relative_allowed = std::ranges::none_of(elements, [](const GumboElement* element) {
        return element->tag == GUMBO_TAG_BASE;
    });
    std::string links;
    for (const GumboElement* element : elements) {
        // Tests presence, not the value: a bare `crossorigin` has an empty value, which
        // attribute() would not tell from a missing one.
        const bool crossorigin = gumbo_get_attribute(&element->attributes, "crossorigin");
        if (element->tag == GUMBO_TAG_SCRIPT) {
            const std::string_view source = attribute(*element, "src");
            if (equals_ignoring_case(attribute(*element, "type"), "module") &&
                is_own_file_reference(source, relative_allowed)) {
                append_link(links, source, "rel=modulepreload", crossorigin);
            }
        } else if (element->tag == GUMBO_TAG_LINK) {
            const std::string_view target = attribute(*element, "href");
            if (has_token(attribute(*element, "rel"), "stylesheet") &&
                is_own_file_reference(target, relative_allowed)) {
                append_link(links, target, "rel=preload; as=style", crossorigin);
            }
        }
    }
    // The elements and attribute views point into this tree, so it is freed only after the loop;
    // `links` holds its own copies.
    gumbo_destroy_output(&kGumboDefaultOptions, parsed);
    return links;
}

}  // namespace daredove
