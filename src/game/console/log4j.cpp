#include "game/console/log4j.hpp"

#include <charconv>

#include "game/console/text.hpp"
#include "lib/utf8.hpp"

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

// The first `marker` at or after `from` that is not inside a CDATA section; npos when there is
// none before the end or before a CDATA section that never ends.
std::size_t find_outside_cdata(std::string_view text, std::string_view marker, std::size_t from) {
    while (true) {
        const std::size_t found = text.find(marker, from);
        if (found == std::string_view::npos) return found;
        const std::size_t cdata = text.find(cdata_start, from);
        if (cdata == std::string_view::npos || found < cdata) return found;
        const std::size_t end = text.find(cdata_end, cdata + cdata_start.size());
        if (end == std::string_view::npos) return end;
        from = end + cdata_end.size();
    }
}

// Follows the markers of one line of the pending event (CDATA sections, the message and the
// throwable); whether the event's end tag is on it.
bool scan_line(Log4jReader& reader, std::string_view line) {
    using Element = Log4jReader::Element;
    std::size_t at = 0;
    while (at < line.size()) {
        if (reader.in_cdata) {
            const std::size_t end = line.find(cdata_end, at);
            if (end == std::string_view::npos) return false;
            reader.in_cdata = false;
            at = end + cdata_end.size();
            continue;
        }
        const std::size_t tag = line.find('<', at);
        if (tag == std::string_view::npos) return false;
        const std::string_view rest = line.substr(tag);
        at = tag + 1;
        if (rest.starts_with(cdata_start)) {
            reader.in_cdata = true;
            at = tag + cdata_start.size();
        } else if (rest.starts_with(event_end)) {
            return true;
        } else if (rest.starts_with(message_open)) {
            reader.open_element = Element::message;
        } else if (rest.starts_with(throwable_open)) {
            reader.open_element = Element::throwable;
        } else if (rest.starts_with(message_close) || rest.starts_with(throwable_close)) {
            reader.open_element = Element::none;
        }
    }
    return false;
}

// After a line cut at the bound: the CDATA section and the element it left open are closed, so
// the event keeps what came before the cut.
void close_what_is_open(Log4jReader& reader) {
    if (reader.in_cdata) *reader.pending += cdata_end;
    if (reader.open_element == Log4jReader::Element::message) *reader.pending += message_close;
    if (reader.open_element == Log4jReader::Element::throwable) *reader.pending += throwable_close;
    reader.in_cdata = false;
    reader.open_element = Log4jReader::Element::none;
}

ConsoleEntry plain_entry(std::string message) {
    ConsoleEntry entry;
    entry.message = std::move(message);
    return entry;
}

// An event grown past its bound without its end tag: what it held, cut to the bound, becomes a
// plain entry, and the lines after it are read afresh.
ConsoleEntry give_up_event(Log4jReader& reader) {
    std::string text = std::move(*reader.pending);
    reader.pending.reset();
    reader.in_cdata = false;
    reader.open_element = Log4jReader::Element::none;
    text.resize(utf8_cut_length(text, event_bound(reader)));
    return plain_entry(std::move(text));
}

ConsoleLevel level_of(std::string_view level) {
    if (level == "ERROR" || level == "FATAL") return ConsoleLevel::error;
    if (level == "WARN") return ConsoleLevel::warn;
    return ConsoleLevel::info;
}

// An optional sign then at least one digit, nothing else, within 64 bits.
std::optional<std::int64_t> parse_timestamp(std::string_view text) {
    // from_chars takes a minus sign but no plus sign.
    const bool plus = text.starts_with('+');
    const std::string_view number = plus ? text.substr(1) : text;
    const std::string_view digits = !plus && number.starts_with('-') ? number.substr(1) : number;
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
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
    for (std::size_t space = tag.find(' '); space != std::string_view::npos;
         space = tag.find(' ', space + 1)) {
        const std::string_view rest = tag.substr(space + 1);
        for (const auto& [name, value] : names) {
            if (*value || !rest.starts_with(name) || rest.substr(name.size(), 2) != "=\"") continue;
            const std::string_view quoted = rest.substr(name.size() + 2);
            // Without a closing quote here, there is none after a later match either.
            const std::size_t end = quoted.find('"');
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
        const std::size_t amp = text.find('&');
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

// The content of the element between `open` and `close` (tags inside CDATA sections not seen).
std::optional<std::string> element_text(std::string_view event, std::string_view open,
                                        std::string_view close) {
    const std::size_t open_at = find_outside_cdata(event, open, 0);
    if (open_at == std::string_view::npos) return std::nullopt;
    const std::size_t inner_start = open_at + open.size();
    const std::size_t close_at = find_outside_cdata(event, close, inner_start);
    if (close_at == std::string_view::npos) return std::nullopt;
    std::string_view inner = event.substr(inner_start, close_at - inner_start);

    std::string result;
    result.reserve(inner.size());
    while (!inner.empty()) {
        const std::size_t cdata = inner.find(cdata_start);
        if (cdata == std::string_view::npos) {
            append_unescaped(result, inner);
            break;
        }
        append_unescaped(result, inner.substr(0, cdata));
        inner.remove_prefix(cdata + cdata_start.size());
        const std::size_t end = inner.find(cdata_end);
        if (end == std::string_view::npos) {
            result += inner;
            break;
        }
        result += inner.substr(0, end);
        inner.remove_prefix(end + cdata_end.size());
    }
    return result;
}

}  // namespace

std::optional<ConsoleEntry> feed_console_line(Log4jReader& reader, std::string_view line,
                                              LineCut cut) {
    const bool starts = !reader.pending;
    if (starts) {
        if (!trim_start_unicode(line).starts_with(event_start)) {
            if (trim_unicode(line).empty()) return std::nullopt;
            return plain_entry(std::string(line));
        }
        reader.pending.emplace(std::move(reader.spare));
        reader.pending->assign(line);
        reader.in_cdata = false;
        reader.open_element = Log4jReader::Element::none;
    } else {
        *reader.pending += '\n';
        *reader.pending += line;
    }
    if (reader.pending->size() > event_bound(reader)) return give_up_event(reader);
    if (!starts && line.empty()) return std::nullopt;
    if (scan_line(reader, line)) return parse_log4j_event(reader);
    if (cut == LineCut::cut) {
        close_what_is_open(reader);
        // A one-line event: its end tag was in the part that is lost.
        if (starts && line.find('>') != std::string_view::npos) return parse_log4j_event(reader);
    }
    return std::nullopt;
}

std::optional<ConsoleEntry> parse_log4j_event(Log4jReader& reader) {
    if (!reader.pending) return std::nullopt;
    const std::string_view event = *reader.pending;
    // The text's buffer is kept for the next event.
    const auto done = [&reader](std::optional<ConsoleEntry> entry) {
        reader.spare = std::move(*reader.pending);
        reader.spare.clear();
        reader.pending.reset();
        return entry;
    };

    const std::size_t close = event.find('>');
    if (close == std::string_view::npos) return done(plain_entry(std::string(event)));
    const std::string_view start_tag = event.substr(0, close);
    const StartTag attributes = read_start_tag(start_tag);
    if (!attributes.level) return done(plain_entry(std::string(event)));

    ConsoleEntry entry;
    entry.level = level_of(*attributes.level);
    if (attributes.timestamp) entry.time = parse_timestamp(*attributes.timestamp);
    if (attributes.thread) entry.thread = unescaped(*attributes.thread);
    if (attributes.logger) entry.logger = unescaped(*attributes.logger);
    if (auto message = element_text(event, message_open, message_close)) {
        entry.message = std::move(*message);
        entry.message.resize(utf8_cut_length(entry.message, reader.bound));
    }
    if (auto throwable = element_text(event, throwable_open, throwable_close)) {
        throwable->resize(trim_end_unicode(*throwable).size());
        entry.throwable = std::move(*throwable);
    }
    return done(std::move(entry));
}

std::optional<std::string> log4j_attribute(std::string_view start_tag, std::string_view name) {
    if (auto value = attribute_view(start_tag, name)) return std::string(*value);
    return std::nullopt;
}

std::string xml_unescape(std::string_view text) { return unescaped(text); }

std::optional<std::string> log4j_element_text(std::string_view event, std::string_view name) {
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    return element_text(event, open, close);
}

}  // namespace daredove
