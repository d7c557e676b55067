#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace daredove {
namespace {

struct TagAttribute {
    std::string_view name;
    std::string_view value;
};

bool is_html_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view text, std::string_view lower_case) {
    if (text.size() != lower_case.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (ascii_lower(text[i]) != lower_case[i]) return false;
    }
    return true;
}

std::size_t find_ignoring_case(std::string_view text, std::string_view lower_case,
                               std::size_t from) {
    for (std::size_t at = from; at + lower_case.size() <= text.size(); ++at) {
        if (equals_ignoring_case(text.substr(at, lower_case.size()), lower_case)) return at;
    }
    return std::string_view::npos;
}

// The attributes of the tag whose name ends at `at`, split as an HTML parser splits them, and
// the position just past the tag's '>', or npos for a tag the text ends in.
std::size_t read_attributes(std::string_view html, std::size_t at,
                            std::vector<TagAttribute>& attributes) {
    auto skip_spaces = [&] {
        while (at < html.size() && (is_html_space(html[at]) || html[at] == '/')) ++at;
    };
    for (skip_spaces(); at < html.size() && html[at] != '>'; skip_spaces()) {
        const std::size_t name_start = at;
        if (html[at] == '=') ++at;  // a name may start with one, as the parser reads it
        while (at < html.size() && !is_html_space(html[at]) && html[at] != '=' &&
               html[at] != '>' && html[at] != '/') {
            ++at;
        }
        TagAttribute attribute{html.substr(name_start, at - name_start), {}};
        while (at < html.size() && is_html_space(html[at])) ++at;
        if (at < html.size() && html[at] == '=') {
            ++at;
            while (at < html.size() && is_html_space(html[at])) ++at;
            if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
                const std::size_t end = html.find(html[at], at + 1);
                const std::size_t stop = end == std::string_view::npos ? html.size() : end;
                attribute.value = html.substr(at + 1, stop - at - 1);
                at = stop == html.size() ? stop : stop + 1;
            } else {
                const std::size_t value_start = at;
                while (at < html.size() && !is_html_space(html[at]) && html[at] != '>') ++at;
                attribute.value = html.substr(value_start, at - value_start);
            }
        }
        attributes.push_back(attribute);
    }
    return at < html.size() ? at + 1 : std::string_view::npos;
}

const TagAttribute* find_attribute(const std::vector<TagAttribute>& attributes,
                                   std::string_view lower_case_name) {
    for (const TagAttribute& attribute : attributes) {
        if (equals_ignoring_case(attribute.name, lower_case_name)) return &attribute;
    }
    return nullptr;
}

bool has_token(std::string_view list, std::string_view lower_case_token) {
    std::size_t at = 0;
    while (at < list.size()) {
        while (at < list.size() && is_html_space(list[at])) ++at;
        const std::size_t start = at;
        while (at < list.size() && !is_html_space(list[at])) ++at;
        if (at > start && equals_ignoring_case(list.substr(start, at - start), lower_case_token)) {
            return true;
        }
    }
    return false;
}

// A reference to one of the page's own files that a Link header can carry as it is: a path from
// the page's root, or, when the document sets no other base, one relative to the document,
// which the engine resolves against the document's address as it resolves the tag's. No scheme,
// host, query or "..", only characters a header carries as they are.
bool is_own_file_reference(std::string_view reference, bool relative_allowed) {
    if (reference.empty() || reference.starts_with("//")) return false;
    if (reference[0] != '/' && !relative_allowed) return false;
    if (reference.find("..") != std::string_view::npos) return false;
    for (char c : reference) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' ||
                           c == '.' || c == '~' || c == '%';
        if (!plain) return false;
    }
    return reference != "/";
}

// Whether the document may set a base address of its own (a "<base" anywhere, a comment's
// or a script's text too): its relative references are then left out.
bool may_set_base(std::string_view html) {
    for (std::size_t at = find_ignoring_case(html, "<base", 0); at != std::string_view::npos;
         at = find_ignoring_case(html, "<base", at + 1)) {
        const std::size_t next = at + 5;
        if (next == html.size() || is_html_space(html[next]) || html[next] == '>' ||
            html[next] == '/') {
            return true;
        }
    }
    return false;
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

}  // namespace

AssetTable::AssetTable(std::span<const EmbeddedAsset> entries,
                       std::span<const std::string_view> digests)
    : entries_(entries), digests_(digests) {
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].path, i);
}

std::optional<std::vector<std::uint8_t>> AssetTable::lookup(std::string_view path) const {
    auto found = index_.find(path);
    if (found == index_.end()) return std::nullopt;
    const EmbeddedAsset& entry = entries_[found->second];
    std::vector<std::uint8_t> bytes(entry.file_size);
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
    return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
           "img-src 'self' https: data: blob:; font-src 'self' data:; connect-src 'self'; "
           "media-src 'self'; worker-src 'self' blob:; frame-src 'none'; object-src 'none'; "
           "base-uri 'none'; form-action 'none'";
}

std::string page_preload_links(std::string_view html) {
    std::string links;
    const bool relative_allowed = !may_set_base(html);
    std::vector<TagAttribute> attributes;
    std::size_t at = 0;
    while ((at = html.find('<', at)) != std::string_view::npos) {
        if (html.substr(at).starts_with("<!--")) {
            const std::size_t end = html.find("-->", at + 4);
            if (end == std::string_view::npos) break;
            at = end + 3;
            continue;
        }
        const std::size_t name_start = ++at;
        while (at < html.size() && ((html[at] >= 'a' && html[at] <= 'z') ||
                                    (html[at] >= 'A' && html[at] <= 'Z') ||
                                    (html[at] >= '0' && html[at] <= '9'))) {
            ++at;
        }
        const std::string_view name = html.substr(name_start, at - name_start);
        if (name.empty()) continue;
        attributes.clear();
        at = read_attributes(html, at, attributes);
        if (at == std::string_view::npos) break;
        const bool crossorigin = find_attribute(attributes, "crossorigin") != nullptr;
        if (equals_ignoring_case(name, "script")) {
            const TagAttribute* type = find_attribute(attributes, "type");
            const TagAttribute* source = find_attribute(attributes, "src");
            if (type && equals_ignoring_case(type->value, "module") && source &&
                is_own_file_reference(source->value, relative_allowed)) {
                append_link(links, source->value, "rel=modulepreload", crossorigin);
            }
            // A script's text is not markup.
            const std::size_t end = find_ignoring_case(html, "</script", at);
            if (end == std::string_view::npos) break;
            at = end + 1;
        } else if (equals_ignoring_case(name, "link")) {
            const TagAttribute* rel = find_attribute(attributes, "rel");
            const TagAttribute* target = find_attribute(attributes, "href");
            if (rel && has_token(rel->value, "stylesheet") && target &&
                is_own_file_reference(target->value, relative_allowed)) {
                append_link(links, target->value, "rel=preload; as=style", crossorigin);
            }
        }
    }
    return links;
}

}  // namespace daredove
