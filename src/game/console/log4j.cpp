#include "game/console/log4j.hpp"

#include <charconv>

#include "game/console/text.hpp"

namespace daredove {
namespace {

constexpr std::string_view event_start = "<log4j:Event";
constexpr std::string_view event_end = "</log4j:Event>";
constexpr std::string_view cdata_start = "<![CDATA[";
constexpr std::string_view cdata_end = "]]>";

ConsoleEntry plain_entry(std::string message) {
    ConsoleEntry entry;
    entry.message = std::move(message);
    return entry;
}

ConsoleLevel level_of(std::string_view level) {
    if (level == "ERROR" || level == "FATAL") return ConsoleLevel::error;
    if (level == "WARN") return ConsoleLevel::warn;
    return ConsoleLevel::info;
}

// An optional sign then at least one digit, nothing else, within 64 bits.
std::optional<std::int64_t> parse_timestamp(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::int64_t value = 0;
    std::string signed_digits = negative ? "-" + std::string(digits) : std::string(digits);
    auto [end, error] =
        std::from_chars(signed_digits.data(), signed_digits.data() + signed_digits.size(), value);
    if (error != std::errc() || end != signed_digits.data() + signed_digits.size()) {
        return std::nullopt;
    }
    return value;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        std::size_t found = text.find(from, start);
        if (found == std::string::npos) break;
        result.append(text, start, found - start);
        result.append(to);
        start = found + from.size();
    }
    result.append(text, start);
    text = std::move(result);
}

}  // namespace

std::optional<ConsoleEntry> feed_console_line(Log4jReader& reader, std::string_view line) {
    if (!reader.pending) {
        if (trim_start_unicode(line).starts_with(event_start)) {
            reader.pending = std::string(line);
        } else if (trim_unicode(line).empty()) {
            return std::nullopt;
        } else {
            return plain_entry(std::string(line));
        }
    } else {
        *reader.pending += '\n';
        *reader.pending += line;
        if (line.empty()) return std::nullopt;
    }
    if (line.find(event_end) != std::string_view::npos) return parse_log4j_event(reader);
    return std::nullopt;
}

std::optional<ConsoleEntry> parse_log4j_event(Log4jReader& reader) {
    if (!reader.pending) return std::nullopt;
    std::string event;
    event.swap(*reader.pending);
    reader.pending.reset();

    std::size_t close = event.find('>');
    if (close == std::string::npos) return plain_entry(std::move(event));
    std::string_view start_tag = std::string_view(event).substr(0, close);
    std::optional<std::string> level = log4j_attribute(start_tag, "level");
    if (!level) return plain_entry(std::move(event));

    ConsoleEntry entry;
    entry.level = level_of(*level);
    if (auto timestamp = log4j_attribute(start_tag, "timestamp")) {
        entry.time = parse_timestamp(*timestamp);
    }
    if (auto thread = log4j_attribute(start_tag, "thread")) entry.thread = xml_unescape(*thread);
    if (auto logger = log4j_attribute(start_tag, "logger")) entry.logger = xml_unescape(*logger);
    entry.message = log4j_element_text(event, "log4j:Message").value_or("");
    if (auto throwable = log4j_element_text(event, "log4j:Throwable")) {
        entry.throwable = std::string(trim_end_unicode(*throwable));
    }
    return entry;
}

std::optional<std::string> log4j_attribute(std::string_view start_tag, std::string_view name) {
    std::string pattern = " " + std::string(name) + "=\"";
    std::size_t found = start_tag.find(pattern);
    if (found == std::string_view::npos) return std::nullopt;
    std::size_t value_start = found + pattern.size();
    std::size_t value_end = start_tag.find('"', value_start);
    if (value_end == std::string_view::npos) return std::nullopt;
    return std::string(start_tag.substr(value_start, value_end - value_start));
}

std::string xml_unescape(std::string_view text) {
    std::string result(text);
    if (text.find('&') == std::string_view::npos) return result;
    replace_all(result, "&lt;", "<");
    replace_all(result, "&gt;", ">");
    replace_all(result, "&quot;", "\"");
    replace_all(result, "&apos;", "'");
    replace_all(result, "&amp;", "&");
    return result;
}

std::optional<std::string> log4j_element_text(std::string_view event, std::string_view name) {
    std::string open = "<" + std::string(name) + ">";
    std::string close = "</" + std::string(name) + ">";
    std::size_t open_at = event.find(open);
    if (open_at == std::string_view::npos) return std::nullopt;
    std::size_t inner_start = open_at + open.size();
    std::size_t close_at = event.find(close, inner_start);
    if (close_at == std::string_view::npos) return std::nullopt;
    std::string_view inner = event.substr(inner_start, close_at - inner_start);

    std::string result;
    while (!inner.empty()) {
        std::size_t cdata = inner.find(cdata_start);
        if (cdata == std::string_view::npos) {
            result += xml_unescape(inner);
            break;
        }
        result += xml_unescape(inner.substr(0, cdata));
        inner.remove_prefix(cdata + cdata_start.size());
        std::size_t end = inner.find(cdata_end);
        if (end == std::string_view::npos) {
            result += inner;
            break;
        }
        result += inner.substr(0, end);
        inner.remove_prefix(end + cdata_end.size());
    }
    return result;
}

}  // namespace daredove
