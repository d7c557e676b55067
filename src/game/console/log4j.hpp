// Reads the game's output, one line at a time, into console entries: log4j XML events (a small
// scanner over log4j's exact text shapes, not an XML parser) and plain lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/console/console.hpp"

namespace daredove {

// The text of the event being read, its lines joined by "\n"; one per stream.
struct Log4jReader {
    std::optional<std::string> pending;
};

// Takes one line (without its line end); returns the entry it completes, if any.
std::optional<ConsoleEntry> feed_console_line(Log4jReader& reader, std::string_view line);
// Turns the pending event into an entry (and leaves none pending); nothing when none was open.
std::optional<ConsoleEntry> parse_log4j_event(Log4jReader& reader);

// The raw value of an attribute of the start tag: ` name="value"`.
std::optional<std::string> log4j_attribute(std::string_view start_tag, std::string_view name);
// The five predefined XML entities replaced, "&amp;" last.
std::string xml_unescape(std::string_view text);
// The text content of the child element <name>…</name>, CDATA sections copied raw.
std::optional<std::string> log4j_element_text(std::string_view event, std::string_view name);

}  // namespace daredove
