#include "game/console/log4j.hpp"

#include <cstdint>
#include <limits>

#include "lib/short_search.hpp"
#include "lib/utf8.hpp"
#include "lib/white_space.hpp"

namespace daredove {
namespace {

constexpr std::string_view event_start = "<log4j:Event";
constexpr std::string_view event_end = "</log4j:Event>";
constexpr std::string_view cdata_start = "<![CDATA[";
constexpr std::string_view cdata_end = "]]>";

constexpr std::string_view message_open = "<log4j:Message>";
constexpr std::string_view message_close = "</log4j:Message>";
constexpr std::string_view throwable_open = "<log4j:Throwable>";
constexpr std::string_view throwable_close = "</log4j:Throwable>";

std::size_t event_bound(const Log4jReader& reader) { return log4j_event_bound(reader.bound); }

// Calls on_tag(at) for each '<' of the text from `from` on that is outside the CDATA sections
// (the starts of the sections are not passed) until on_tag returns true, and says whether it
// did. `in_cdata` is the state at `from`, and is left as the state where the scan stopped.
template <class OnTag>
bool each_tag_outside_cdata(std::string_view text, std::size_t from, bool& in_cdata,
                            OnTag&& on_tag) {
    std::size_t at = from;
    while (at < text.size()) {
        if (in_cdata) {
            const std::size_t end = find_text(text, cdata_end, at);
            if (end == std::string_view::npos) return false;
            in_cdata = false;
            at = end + cdata_end.size();
            continue;
        }
        const std::size_t tag = find_byte(text, '<', at);
        if (tag == std::string_view::npos) return false;
        if (text.substr(tag).starts_with(cdata_start)) {
            in_cdata = true;
            at = tag + cdata_start.size();
            continue;
        }
        if (on_tag(tag)) return true;
        at = tag + 1;
    }
    return false;
}

// The first `marker` (a tag) at or after `from` that is not inside a CDATA section; npos when
// there is none before the end or before a CDATA section that never ends.
std::size_t find_outside_cdata(std::string_view text, std::string_view marker, std::size_t from) {
    bool in_cdata = false;
    std::size_t found = std::string_view::npos;
    each_tag_outside_cdata(text, from, in_cdata, [&](std::size_t tag) {
        if (!text.substr(tag).starts_with(marker)) return false;
        found = tag;
        return true;
    });
    return found;
}

// Scans what was added to the pending event since the last scan (CDATA sections, the message
// and the throwable); whether the event's end tag is in it. Everything added is scanned, also
// past the end tag, as the elements are looked for in the whole text.
bool scan_pending(Log4jReader& reader) {
    using Element = Log4jReader::Element;
    const std::string_view text = *reader.pending;
    bool ended = false;
    const auto open = [&](Element element, Log4jReader::Content& content, std::size_t after) {
        reader.open_element = element;
        if (content.start == std::string::npos) content.start = after;
    };
    const auto close = [&](Log4jReader::Content& content, std::size_t at) {
        reader.open_element = Element::none;
        if (content.start != std::string::npos && content.end == std::string::npos) {
            content.end = at;
        }
    };
    each_tag_outside_cdata(text, reader.scanned, reader.in_cdata, [&](std::size_t tag) {
        const std::string_view rest = text.substr(tag);
        // The end tags start with "</", the others not: the second letter tells which to try.
        if (rest.size() > 1 && rest[1] == '/') {
            if (rest.starts_with(event_end)) {
                ended = true;
            } else if (rest.starts_with(message_close)) {
                close(reader.message, tag);
            } else if (rest.starts_with(throwable_close)) {
                close(reader.throwable, tag);
            }
        } else if (rest.starts_with(message_open)) {
            open(Element::message, reader.message, tag + message_open.size());
        } else if (rest.starts_with(throwable_open)) {
            open(Element::throwable, reader.throwable, tag + throwable_open.size());
        }
        return false;
    });
    reader.scanned = text.size();
    return ended;
}

// After a line cut at the bound: the CDATA section and the element it left open are closed, so
// the event keeps what came before the cut.
void close_what_is_open(Log4jReader& reader) {
    if (reader.in_cdata) *reader.pending += cdata_end;
    if (reader.open_element == Log4jReader::Element::message) *reader.pending += message_close;
    if (reader.open_element == Log4jReader::Element::throwable) *reader.pending += throwable_close;
    scan_pending(reader);
}

void start_scan(Log4jReader& reader) {
    reader.in_cdata = false;
    reader.open_element = Log4jReader::Element::none;
    reader.scanned = 0;
    reader.message = {};
    reader.throwable = {};
}

// An event grown past its bound without its end tag: what it held, cut to the bound, becomes a
// plain entry, and the lines after it are read afresh.
void give_up_event(Log4jReader& reader, ConsoleEntry& entry) {
    std::string text = std::move(*reader.pending);
    reader.pending.reset();
    start_scan(reader);
    text.resize(utf8_cut_length(text, event_bound(reader)));
    set_plain_entry(entry, {});
    entry.message = std::move(text);
}

ConsoleLevel level_of(std::string_view level) {
    if (level == "ERROR" || level == "FATAL") return ConsoleLevel::error;
    if (level == "WARN") return ConsoleLevel::warn;
    return ConsoleLevel::info;
}

// An optional sign then at least one digit, nothing else, within 64 bits.
std::optional<std::int64_t> parse_timestamp(std::string_view text) {
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // The magnitude, up to 2^63 for a negative number and 2^63 - 1 otherwise.
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    // Up to 18 digits cannot pass the limit: only longer texts are checked digit by digit,
    // without a division for each (the game's timestamps have 13 digits).
    constexpr std::size_t safe_digits = 18;
    const std::uint64_t most_before_last = limit / 10;
    const std::uint64_t last_most = limit % 10;
    std::uint64_t value = 0;
    for (std::size_t n = 0; n < text.size(); ++n) {
        const char c = text[n];
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (n >= safe_digits &&
            (value > most_before_last || (value == most_before_last && digit > last_most))) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    if (!negative) return static_cast<std::int64_t>(value);
    // -2^63 has no positive counterpart in 64 bits: negated as an unsigned number.
    return static_cast<std::int64_t>(~value + 1);
}

// The values of the start tag's four attributes, each the first ` name="…"` of the tag, found in
// one pass over its spaces.
struct StartTag {
    std::optional<std::string_view> level, timestamp, thread, logger;
};

StartTag read_start_tag(std::string_view tag) {
    StartTag found;
    const std::pair<std::string_view, std::optional<std::string_view>*> names[] = {
        {"level", &found.level},
        {"timestamp", &found.timestamp},
        {"thread", &found.thread},
        {"logger", &found.logger}};
    for (std::size_t space = find_byte(tag, ' '); space != std::string_view::npos;
         space = find_byte(tag, ' ', space + 1)) {
        const std::string_view rest = tag.substr(space + 1);
        if (rest.empty()) break;
        for (const auto& [name, value] : names) {
            // The first letter first: most spaces start no attribute that is looked for.
            if (*value || rest[0] != name[0] || !rest.starts_with(name) ||
                rest.substr(name.size(), 2) != "=\"") {
                continue;
            }
            const std::string_view quoted = rest.substr(name.size() + 2);
            // Without a closing quote here, there is none after a later match either.
            const std::size_t end = find_byte(quoted, '"');
            if (end != std::string_view::npos) *value = quoted.substr(0, end);
            break;
        }
    }
    return found;
}

// The value of ` name="…"` in the start tag, as a view of it.
std::optional<std::string_view> attribute_view(std::string_view start_tag, std::string_view name) {
    for (std::size_t from = 0;;) {
        const std::size_t found = start_tag.find(name, from);
        if (found == std::string_view::npos) return std::nullopt;
        from = found + 1;
        if (found == 0 || start_tag[found - 1] != ' ') continue;
        std::size_t value_start = found + name.size();
        if (start_tag.substr(value_start, 2) != "=\"") continue;
        value_start += 2;
        const std::size_t value_end = start_tag.find('"', value_start);
        if (value_end == std::string_view::npos) return std::nullopt;
        return start_tag.substr(value_start, value_end - value_start);
    }
}

// The five predefined entities in one pass, which is the same as replacing them one after the
// other with "&amp;" last: no replacement makes another entity.
void append_unescaped(std::string& out, std::string_view text) {
    static constexpr std::pair<std::string_view, char> entities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
    while (true) {
        const std::size_t amp = find_byte(text, '&');
        if (amp == std::string_view::npos) break;
        out.append(text.substr(0, amp));
        text.remove_prefix(amp);
        std::size_t taken = 1;
        char replacement = '&';
        for (const auto& [entity, character] : entities) {
            if (text.starts_with(entity)) {
                taken = entity.size();
                replacement = character;
                break;
            }
        }
        out.push_back(replacement);
        text.remove_prefix(taken);
    }
    out.append(text);
}

std::string unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_unescaped(out, text);
    return out;
}

// An element's content (between its tags): entities replaced, CDATA sections copied raw.
void append_content(std::string& out, std::string_view inner) {
    while (!inner.empty()) {
        const std::size_t cdata = find_text(inner, cdata_start);
        if (cdata == std::string_view::npos) {
            append_unescaped(out, inner);
            break;
        }
        append_unescaped(out, inner.substr(0, cdata));
        inner.remove_prefix(cdata + cdata_start.size());
        const std::size_t end = find_text(inner, cdata_end);
        if (end == std::string_view::npos) {
            out += inner;
            break;
        }
        out += inner.substr(0, end);
        inner.remove_prefix(end + cdata_end.size());
    }
}

// The pending event's element found by the scan, if it has both its tags.
std::optional<std::string_view> content_of(std::string_view event,
                                           const Log4jReader::Content& content) {
    if (content.start == std::string::npos || content.end == std::string::npos) return std::nullopt;
    return event.substr(content.start, content.end - content.start);
}

// The optional text engaged and empty, keeping its buffer.
std::string& emptied(std::optional<std::string>& text) {
    if (!text) text.emplace();
    text->clear();
    return *text;
}

void set_unescaped(std::optional<std::string>& text, std::optional<std::string_view> value) {
    if (value) {
        append_unescaped(emptied(text), *value);
    } else {
        text.reset();
    }
}

}  // namespace

void set_plain_entry(ConsoleEntry& entry, std::string_view message, ConsoleLevel level) {
    entry.time.reset();
    entry.level = level;
    entry.thread.reset();
    entry.logger.reset();
    entry.message.assign(message);
    entry.throwable.reset();
}

bool feed_console_line_into(Log4jReader& reader, std::string_view line, LineCut cut,
                            ConsoleEntry& entry) {
    const bool starts = !reader.pending;
    if (starts) {
        if (!trim_start_unicode(line).starts_with(event_start)) {
            if (trim_unicode(line).empty()) return false;
            set_plain_entry(entry, line);
            return true;
        }
        reader.pending.emplace(std::move(reader.spare));
        reader.pending->assign(line);
        start_scan(reader);
    } else {
        *reader.pending += '\n';
        *reader.pending += line;
    }
    if (reader.pending->size() > event_bound(reader)) {
        give_up_event(reader, entry);
        return true;
    }
    if (!starts && line.empty()) return false;
    if (scan_pending(reader)) return parse_log4j_event_into(reader, entry);
    if (cut == LineCut::cut) {
        close_what_is_open(reader);
        // A one-line event: its end tag was in the part that is lost.
        if (starts && line.find('>') != std::string_view::npos) {
            return parse_log4j_event_into(reader, entry);
        }
    }
    return false;
}

bool parse_log4j_event_into(Log4jReader& reader, ConsoleEntry& entry) {
    if (!reader.pending) return false;
    const std::string_view event = *reader.pending;
    const std::size_t close = find_byte(event, '>');
    const StartTag attributes =
        close == std::string_view::npos ? StartTag{} : read_start_tag(event.substr(0, close));
    if (!attributes.level) {
        set_plain_entry(entry, event);
    } else {
        entry.level = level_of(*attributes.level);
        entry.time = attributes.timestamp ? parse_timestamp(*attributes.timestamp) : std::nullopt;
        set_unescaped(entry.thread, attributes.thread);
        set_unescaped(entry.logger, attributes.logger);
        entry.message.clear();
        if (const auto message = content_of(event, reader.message)) {
            append_content(entry.message, *message);
            entry.message.resize(utf8_cut_length(entry.message, reader.bound));
        }
        if (const auto throwable = content_of(event, reader.throwable)) {
            std::string& text = emptied(entry.throwable);
            append_content(text, *throwable);
            text.resize(trim_end_unicode(text).size());
        } else {
            entry.throwable.reset();
        }
    }
    // The text's buffer is kept for the next event.
    reader.spare = std::move(*reader.pending);
    reader.spare.clear();
    reader.pending.reset();
    return true;
}

std::optional<ConsoleEntry> feed_console_line(Log4jReader& reader, std::string_view line,
                                              LineCut cut) {
    ConsoleEntry entry;
    if (!feed_console_line_into(reader, line, cut, entry)) return std::nullopt;
    return entry;
}

std::optional<ConsoleEntry> parse_log4j_event(Log4jReader& reader) {
    ConsoleEntry entry;
    if (!parse_log4j_event_into(reader, entry)) return std::nullopt;
    return entry;
}

std::optional<std::string> log4j_attribute(std::string_view start_tag, std::string_view name) {
    if (auto value = attribute_view(start_tag, name)) return std::string(*value);
    return std::nullopt;
}

std::string xml_unescape(std::string_view text) { return unescaped(text); }

std::optional<std::string> log4j_element_text(std::string_view event, std::string_view name) {
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    const std::size_t open_at = find_outside_cdata(event, open, 0);
    if (open_at == std::string_view::npos) return std::nullopt;
    const std::size_t inner_start = open_at + open.size();
    const std::size_t close_at = find_outside_cdata(event, close, inner_start);
    if (close_at == std::string_view::npos) return std::nullopt;
    std::string text;
    append_content(text, event.substr(inner_start, close_at - inner_start));
    return text;
}

}  // namespace daredove
