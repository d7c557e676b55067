// Reads the game's output, one line at a time, into console entries: log4j XML events (a small
// scanner over log4j's exact text shapes, not an XML parser) and plain lines.
//
// Markers inside CDATA sections are text: a chat message holding "</log4j:Message>" or
// "</log4j:Event>" ends neither. An event keeps at most `log4j_event_bound` bytes of text; one
// that grows past it without its end tag is given up and what it held becomes a plain entry.
// A message keeps its first `bound` bytes, cut on a character boundary.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "game/console/console.hpp"

namespace daredove {

// Room for a message line at the line bound, a stack trace as long, and the event's tags.
constexpr std::size_t log4j_event_bound(std::size_t line_bound) {
    return 2 * line_bound + 64 * 1024;
}

// The text of the event being read, its lines joined by "\n"; one per stream.
struct Log4jReader {
    std::optional<std::string> pending;
    std::size_t bound = console_line_bound;

    // Where the scan of the pending event's text stands: it follows the CDATA sections, the
    // element left open, and where the first message and the first throwable lie, as the text
    // grows, so that the complete event is not read again to find them.
    enum class Element { none, message, throwable };
    struct Content {
        std::size_t start = std::string::npos;  // just after the start tag
        std::size_t end = std::string::npos;    // at the end tag
    };
    bool in_cdata = false;
    Element open_element = Element::none;
    std::size_t scanned = 0;  // bytes of `pending` scanned
    Content message;
    Content throwable;
    std::string spare;  // the buffer of the last event's text, reused by the next
};

// Whether the line is whole or was cut at the line bound (the rest of it is lost).
enum class LineCut { whole, cut };

// Takes one line (without its line end); returns the entry it completes, if any. After a cut
// line, whatever the line left open (a CDATA section, the message or the throwable) is closed,
// and an event that the cut line started on its own is complete.
std::optional<ConsoleEntry> feed_console_line(Log4jReader& reader, std::string_view line,
                                              LineCut cut = LineCut::whole);
// Turns the pending event into an entry (and leaves none pending); nothing when none was open.
std::optional<ConsoleEntry> parse_log4j_event(Log4jReader& reader);

// The same two writing the entry into `entry`, every field of it, in the buffers it already
// has; whether an entry was completed (otherwise `entry` may have changed).
bool feed_console_line_into(Log4jReader& reader, std::string_view line, LineCut cut,
                            ConsoleEntry& entry);
bool parse_log4j_event_into(Log4jReader& reader, ConsoleEntry& entry);

// A plain line's entry, written into `entry` as above.
void set_plain_entry(ConsoleEntry& entry, std::string_view message,
                     ConsoleLevel level = ConsoleLevel::info);

// The raw value of an attribute of the start tag: ` name="value"`.
std::optional<std::string> log4j_attribute(std::string_view start_tag, std::string_view name);
// The five predefined XML entities replaced, "&amp;" last.
std::string xml_unescape(std::string_view text);
// The text content of the child element <name>…</name>, CDATA sections copied raw; tags inside
// CDATA sections are not seen.
std::optional<std::string> log4j_element_text(std::string_view event, std::string_view name);

}  // namespace daredove
