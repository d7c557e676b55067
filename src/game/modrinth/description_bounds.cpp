// The bounds checked before a description reaches the Markdown renderer or the HTML parser.
// Both libraries are linear on ordinary text but not on every text an author may publish: deep
// block quotes and table rows of thousands of cells are quadratic in cmark-gfm, formatting
// elements left open are copied into every later paragraph by the HTML parser, and the parser
// builds and frees its tree recursively. The scans below are conservative: they may count an
// element the parser never opens, never the reverse.
#include "game/modrinth/description_bounds.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace daredove::modrinth {

namespace {

bool is_ascii_letter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }
bool is_ascii_digit(char ch) { return ch >= '0' && ch <= '9'; }
bool is_blank(char ch) { return ch == ' ' || ch == '\t'; }
bool is_html_space(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\f' || ch == '\r';
}

char lower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

// Block quote and list markers opening a line ("> - 1. > x" opens four containers).
std::size_t line_containers(std::string_view line) {
    std::size_t count = 0;
    std::size_t at = 0;
    while (true) {
        while (at < line.size() && is_blank(line[at])) ++at;
        if (at == line.size()) return count;
        const char ch = line[at];
        if (ch == '>') {
            ++at;
        } else if ((ch == '-' || ch == '*' || ch == '+') && at + 1 < line.size() &&
                   is_blank(line[at + 1])) {
            at += 2;
        } else if (is_ascii_digit(ch)) {
            std::size_t end = at;
            while (end < line.size() && is_ascii_digit(line[end])) ++end;
            if (end + 1 >= line.size() || (line[end] != '.' && line[end] != ')') ||
                !is_blank(line[end + 1])) {
                return count;
            }
            at = end + 2;
        } else {
            return count;
        }
        ++count;
    }
}

constexpr std::array<std::string_view, 14> formatting_elements = {
    "a",    "b", "big",   "code",   "em",     "font", "i",
    "nobr", "s", "small", "strike", "strong", "tt",   "u"};

bool is_formatting(std::string_view name) {
    return std::find(formatting_elements.begin(), formatting_elements.end(), name) !=
           formatting_elements.end();
}

// Elements that never stand open around others in the scan: void elements, and those closed by
// their next sibling (their nesting is bounded by the elements counted between them).
bool is_uncounted(std::string_view name) {
    static constexpr std::array<std::string_view, 30> names = {
        "area",  "base",   "br",    "col",   "embed",  "hr",       "img", "input", "link", "meta",
        "param", "source", "track", "wbr",   "p",      "li",       "dt",  "dd",    "tr",   "td",
        "th",    "tbody",  "thead", "tfoot", "option", "optgroup", "rb",  "rt",    "rp",   "rtc"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements whose content the parser reads as text up to their own end tag.
bool is_raw_text(std::string_view name) {
    return name == "script" || name == "style" || name == "textarea" || name == "title" ||
           name == "xmp" || name == "iframe" || name == "noembed" || name == "noframes";
}

class HtmlScan {
  public:
    explicit HtmlScan(std::string_view html) : html_(html) {}

    bool within_bounds() {
        while (at_ < html_.size()) {
            const std::size_t open = html_.find('<', at_);
            if (open == std::string_view::npos) break;
            at_ = open + 1;
            if (at_ >= html_.size()) break;
            const char next = html_[at_];
            if (next == '!' || next == '?') {
                skip_markup_declaration();
            } else if (next == '/') {
                ++at_;
                if (at_ < html_.size() && is_ascii_letter(html_[at_])) end_tag(read_name());
            } else if (is_ascii_letter(next)) {
                if (!start_tag(read_name())) return false;
            }
            if (reconstruction_cost_ > max_description_copies) return false;
        }
        return true;
    }

  private:
    std::string read_name() {
        std::string name;
        while (at_ < html_.size() && !is_html_space(html_[at_]) && html_[at_] != '/' &&
               html_[at_] != '>') {
            name += lower(html_[at_++]);
        }
        return name;
    }

    // Past the attributes and the ">" of a tag, quoted values read whole.
    void skip_attributes() {
        while (at_ < html_.size() && html_[at_] != '>') {
            if (html_[at_] == '=') {
                ++at_;
                while (at_ < html_.size() && is_html_space(html_[at_])) ++at_;
                if (at_ < html_.size() && (html_[at_] == '"' || html_[at_] == '\'')) {
                    const std::size_t close = html_.find(html_[at_], at_ + 1);
                    at_ = close == std::string_view::npos ? html_.size() : close + 1;
                }
                continue;
            }
            ++at_;
        }
        if (at_ < html_.size()) ++at_;
    }

    // Comments, doctype and processing instructions: nothing in them is a tag.
    void skip_markup_declaration() {
        if (html_.substr(at_).starts_with("!--")) {
            const std::size_t body = at_ + 3;
            // "<!-->" and "<!--->" end at once, as the parser ends them.
            if (html_.substr(body).starts_with(">") || html_.substr(body).starts_with("->")) {
                at_ = html_.find('>', body) + 1;
                return;
            }
            const std::size_t close = html_.find("--", body);
            at_ = close == std::string_view::npos ? html_.size() : close;
            // The first "--" ends the comment only when ">" or "!>" follows: the search goes
            // on from there otherwise.
            while (at_ < html_.size()) {
                if (html_.substr(at_).starts_with("-->")) {
                    at_ += 3;
                    return;
                }
                if (html_.substr(at_).starts_with("--!>")) {
                    at_ += 4;
                    return;
                }
                const std::size_t again = html_.find("--", at_ + 1);
                at_ = again == std::string_view::npos ? html_.size() : again;
            }
            return;
        }
        const std::size_t close = html_.find('>', at_);
        at_ = close == std::string_view::npos ? html_.size() : close + 1;
    }

    bool start_tag(const std::string& name) {
        skip_attributes();
        // Inside SVG or MathML these names are ordinary elements whose content holds tags: the
        // scan then counts them as any other, which never counts less than the parser builds.
        const bool foreign = in_foreign_content();
        if (name == "plaintext" && !foreign) {
            at_ = html_.size();
            return true;
        }
        if (is_raw_text(name) && !foreign) {
            skip_raw_text(name);
            return true;
        }
        if (is_formatting(name)) {
            ++open_formatting_[name];
            ++formatting_open_;
            if (formatting_open_ > max_description_open_formatting) return false;
        } else {
            // Any other tag may make the parser copy every formatting element left open.
            reconstruction_cost_ += formatting_open_;
        }
        if (is_uncounted(name)) return true;
        open_.push_back(name);
        return open_.size() <= max_description_nesting;
    }

    // An end tag closes the innermost open element only when it names it: the parser leaves
    // more open on a mismatch, never less.
    void end_tag(const std::string& name) {
        skip_attributes();
        reconstruction_cost_ += formatting_open_;
        if (is_formatting(name) && open_formatting_[name] > 0) {
            --open_formatting_[name];
            --formatting_open_;
        }
        if (!open_.empty() && open_.back() == name) open_.pop_back();
    }

    bool in_foreign_content() const {
        return std::find_if(open_.begin(), open_.end(), [](const std::string& open) {
                   return open == "svg" || open == "math";
               }) != open_.end();
    }

    void skip_raw_text(const std::string& name) {
        while (at_ < html_.size()) {
            const std::size_t close = html_.find("</", at_);
            if (close == std::string_view::npos) break;
            at_ = close + 2;
            std::string found;
            while (at_ < html_.size() && found.size() < name.size() &&
                   is_ascii_letter(html_[at_])) {
                found += lower(html_[at_++]);
            }
            if (found == name && (at_ == html_.size() || !is_ascii_letter(html_[at_]))) {
                skip_attributes();
                return;
            }
        }
        at_ = html_.size();
    }

    std::string_view html_;
    std::size_t at_ = 0;
    std::vector<std::string> open_;
    std::size_t formatting_open_ = 0;
    std::size_t reconstruction_cost_ = 0;
    std::map<std::string, std::size_t> open_formatting_;
};

}  // namespace

bool markdown_within_bounds(std::string_view markdown) {
    if (markdown.size() > max_description_bytes) return false;
    std::size_t start = 0;
    while (start <= markdown.size()) {
        std::size_t end = markdown.find('\n', start);
        if (end == std::string_view::npos) end = markdown.size();
        const std::string_view line = markdown.substr(start, end - start);
        if (line_containers(line) > max_description_nesting / 4) return false;
        if (static_cast<std::size_t>(std::count(line.begin(), line.end(), '|')) >
            max_description_table_cells) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool html_within_bounds(std::string_view html) {
    if (html.size() > max_description_html_bytes) return false;
    return HtmlScan(html).within_bounds();
}

void append_escaped_html(std::string& out, std::string_view text, bool in_attribute) {
    for (const char ch : text) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += in_attribute ? "&quot;" : "\"";
                break;
            case '\0':
                break;  // never meaningful in a description
            default:
                out += ch;
        }
    }
}

std::string escaped_description(std::string_view text) {
    std::string_view kept = text;
    if (kept.size() > max_description_bytes) {
        kept = kept.substr(0, max_description_bytes);
        // Cut before a character the limit would split.
        std::size_t lead = kept.size();
        while (lead > 0 && (static_cast<unsigned char>(kept[lead - 1]) & 0xC0) == 0x80) --lead;
        if (lead > 0) {
            const auto first = static_cast<unsigned char>(kept[lead - 1]);
            const std::size_t length = first >= 0xF0   ? 4
                                       : first >= 0xE0 ? 3
                                       : first >= 0xC0 ? 2
                                                       : 1;
            if (kept.size() - (lead - 1) < length) kept = kept.substr(0, lead - 1);
        }
    }
    std::string out;
    out.reserve(kept.size());
    append_escaped_html(out, kept, false);
    return out;
}

}  // namespace daredove::modrinth
