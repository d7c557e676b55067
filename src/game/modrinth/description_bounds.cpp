// The bounds checked before a description reaches the Markdown renderer. cmark-gfm walks its
// open containers again for every line, and reads a table row cell by cell against the row
// before: deep block quotes and rows of thousands of cells cost more than their length, with
// few allocations for the budget to see. The lines of a fenced or indented code block are
// code: what they show opens nothing.
#include "game/modrinth/description_bounds.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace daredove::modrinth {

namespace {

bool is_ascii_digit(char ch) { return ch >= '0' && ch <= '9'; }
bool is_blank(char ch) { return ch == ' ' || ch == '\t'; }

// Where the content of a list item whose marker ends at `marker_end` starts: after the one to
// four spaces that follow the marker; after the first one when five or more do (the content is
// then indented code).
std::size_t item_content(std::string_view line, std::size_t marker_end) {
    std::size_t spaces = 0;
    while (marker_end + spaces < line.size() && line[marker_end + spaces] == ' ') ++spaces;
    return marker_end + (spaces >= 1 && spaces <= 4 ? spaces : 1);
}

// Block quote and list markers opening a line ("> - 1. > x" opens four containers); the byte
// offset where each list item's content starts is added to `list_items`.
std::size_t line_containers(std::string_view line, std::vector<std::size_t>& list_items) {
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
            at += 1;
            list_items.push_back(item_content(line, at));
        } else if (is_ascii_digit(ch)) {
            std::size_t end = at;
            while (end < line.size() && is_ascii_digit(line[end])) ++end;
            if (end + 1 >= line.size() || (line[end] != '.' && line[end] != ')') ||
                !is_blank(line[end + 1])) {
                return count;
            }
            at = end + 1;
            list_items.push_back(item_content(line, at));
        } else {
            return count;
        }
        ++count;
    }
}

// The list items open at a line, as indentation keeps them open line after line: a line
// indented up to an item's content stays inside it, one indented less closes it. Counted as
// cmark-gfm could count them or fewer (a lazy line closes none there), and every item is two
// elements deep in the rendered tree.
class ListNesting {
  public:
    // Reads a line that is not blank, with the content offsets of the items it opens; false once
    // the items open pass what the rendered tree may hold.
    bool add(std::string_view line, const std::vector<std::size_t>& opened) {
        const std::size_t indent = line.find_first_not_of(' ');
        while (!items_.empty() && items_.back() > indent) items_.pop_back();
        items_.insert(items_.end(), opened.begin(), opened.end());
        return 2 * items_.size() <= max_description_nesting;
    }

    // Where the content of the innermost item open starts; 0 outside every list.
    std::size_t innermost() const { return items_.empty() ? 0 : items_.back(); }

  private:
    std::vector<std::size_t> items_;  // the content offsets of the items open, outermost first
};

// A code fence of the document itself: up to three spaces, then three or more backticks or
// tildes (a backtick fence's info string holds none). Inside one, a line is code: it opens no
// container and no table cell.
struct Fence {
    char mark = 0;
    std::size_t length = 0;
};

Fence fence_of(std::string_view line) {
    std::size_t at = 0;
    while (at < 3 && at < line.size() && line[at] == ' ') ++at;
    if (at == line.size() || (line[at] != '`' && line[at] != '~')) return {};
    const char mark = line[at];
    const std::size_t run = line.find_first_not_of(mark, at);
    const std::size_t length = (run == std::string_view::npos ? line.size() : run) - at;
    if (length < 3) return {};
    if (mark == '`' && run != std::string_view::npos &&
        line.find('`', run) != std::string_view::npos) {
        return {};
    }
    return {mark, length};
}

// Whether `line` closes the open `fence`: its mark, at least as long, then only blanks.
bool closes(const Fence& fence, std::string_view line) {
    const Fence found = fence_of(line);
    if (found.mark != fence.mark || found.length < fence.length) return false;
    const std::size_t mark_end = line.find_first_not_of(' ') + found.length;
    return std::all_of(line.begin() + static_cast<std::ptrdiff_t>(mark_end), line.end(),
                       [](char ch) { return is_blank(ch) || ch == '\r'; });
}

}  // namespace

bool markdown_within_bounds(std::string_view markdown) {
    if (markdown.size() > max_description_bytes) return false;
    Fence open_fence;
    // After a line that may open an HTML block, up to the next blank line, a fence is the
    // block's text: cmark-gfm opens none there.
    bool in_html = false;
    ListNesting lists;
    std::vector<std::size_t> opened;
    bool after_blank_or_code = true;
    std::size_t start = 0;
    while (start <= markdown.size()) {
        std::size_t end = markdown.find('\n', start);
        if (end == std::string_view::npos) end = markdown.size();
        const std::string_view line = markdown.substr(start, end - start);
        start = end + 1;
        if (open_fence.mark != 0) {
            if (closes(open_fence, line)) open_fence = {};
            continue;
        }
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos) {
            in_html = false;
        } else if (line[first] == '<') {
            in_html = true;
        }
        if (!in_html) open_fence = fence_of(line);
        if (open_fence.mark != 0) continue;
        // Indented code: four spaces past the content of the innermost item, after a blank
        // line (which also ends every block quote) or more code; it never continues a paragraph.
        const bool code = !in_html && first != std::string_view::npos &&
                          first >= lists.innermost() + 4 && after_blank_or_code &&
                          line.find_first_not_of(' ') == first;
        after_blank_or_code = code || first == std::string_view::npos;
        if (code) continue;
        opened.clear();
        if (line_containers(line, opened) > max_description_nesting / 4) return false;
        if (first != std::string_view::npos && !in_html && !lists.add(line, opened)) return false;
        if (static_cast<std::size_t>(std::count(line.begin(), line.end(), '|')) >
            max_description_table_cells) {
            return false;
        }
    }
    return true;
}

std::size_t render_memory_budget(std::size_t input_bytes) {
    constexpr std::size_t bytes_per_byte = 128;
    constexpr std::size_t least = 16u << 20;
    constexpr std::size_t most = 64u << 20;
    return std::clamp(std::min(input_bytes, most / bytes_per_byte) * bytes_per_byte, least, most);
}

std::chrono::nanoseconds render_cpu_allowance(std::size_t input_bytes) {
    constexpr std::chrono::milliseconds base{200};
    constexpr std::chrono::nanoseconds per_byte{1000};
    return base +
           per_byte * static_cast<std::int64_t>(std::min(input_bytes, max_description_bytes));
}

bool LaidOutText::add(std::string_view text, bool preformatted) {
    constexpr std::size_t word_kept_whole = 256;
    for (const char ch : text) {
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f') {
            word_ = 0;
        } else if (++word_ > word_kept_whole) {
            ++long_word_bytes_;
        }
    }
    if (preformatted) preformatted_bytes_ += text.size();
    return long_word_bytes_ <= max_description_long_word_bytes &&
           preformatted_bytes_ <= max_description_preformatted_bytes;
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
    if (kept.size() > max_description_text_bytes) {
        kept = kept.substr(0, max_description_text_bytes);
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
