/*
 * Collects the lines of one read in a batch and hands it to a worker thread, which turns the lines
 * into console entries and pushes them together. The caller's side uses the batch being filled and
 * the view of the bytes read; the log4j state and the entries belong to the thread, so the two
 * sides meet only in the hand-over. A round is begin, then the adds, then send.
 */
#include "game/launch/console_feed.hpp"

#include <span>

#include "lib/short_search.hpp"
#include "lib/white_space.hpp"
#include "lib/within.hpp"

namespace daredove {

void ConsoleBatch::clear() {
    text.clear();
    lines.clear();
    then = Then::nothing;
}

// The thread's function keeps the Reader's address, which is stable because the Reader is on the
// heap. The bound is set before any batch can be sent.
ConsoleFeed::ConsoleFeed(Console& console, std::size_t line_bound)
    : reader_(std::make_unique<Reader>(Reader{.console = console, .log4j = {}, .entries = {}})),
      thread_(batches_in_flight, [reader = reader_.get()](ConsoleBatch& batch) { reader->read(batch); }) {
    reader_->log4j.bound = line_bound;
}

void ConsoleFeed::begin(std::string_view read) {
    batch_.text.assign(read);
    read_ = read;
}

// Gives an offset, not a pointer, because appending may move the text. After a read of 100 bytes,
// a line at byte 40 of it gets 40 without a copy, while a line held elsewhere is appended and gets
// 100.
std::size_t ConsoleFeed::place(std::string_view text) {
    if (lies_within(text, read_)) return static_cast<std::size_t>(text.data() - read_.data());
    const std::size_t start = batch_.text.size();
    batch_.text.append(text);
    return start;
}

void ConsoleFeed::add(GameStream stream, std::string_view line, LineCut cut) {
    batch_.lines.push_back({place(line), line.size(), stream, cut});
}

void ConsoleFeed::add_lines(GameStream stream, std::string_view lines) {
    batch_.lines.push_back({place(lines), lines.size(), stream, LineCut::whole, true});
}

void ConsoleFeed::send() { send_then(ConsoleBatch::Then::nothing); }

void ConsoleFeed::finish() {
    send_then(ConsoleBatch::Then::finish);
    thread_.wait_idle();
}

void ConsoleFeed::abandon() {
    send_then(ConsoleBatch::Then::drop);
    thread_.wait_idle();
}

void ConsoleFeed::send_then(ConsoleBatch::Then then) {
    batch_.then = then;
    // Forgotten so that a line added before the next begin is copied, not taken for a piece of
    // these bytes.
    read_ = {};
    if (batch_.empty()) {
        batch_.clear();
        return;
    }
    thread_.hand_over(batch_);
    batch_.clear();
}

// Standard output may yield no entry for a line; the slot is then left uncounted and offered
// again. Blank lines of standard error are dropped.
void ConsoleFeed::Reader::read_line(GameStream stream, std::string_view line, LineCut cut) {
    if (stream == GameStream::out) {
        if (feed_console_line_into(log4j, line, cut, next_entry())) ++filled;
    } else if (!trim_unicode(line).empty()) {
        set_plain_entry(next_entry(), line,
                        line.starts_with("WARNING") ? ConsoleLevel::warn : ConsoleLevel::error);
        ++filled;
    }
}

ConsoleEntry& ConsoleFeed::Reader::next_entry() {
    if (filled == entries.size()) entries.emplace_back();
    return entries[filled];
}

void ConsoleFeed::Reader::read(ConsoleBatch& batch) {
    const std::string_view text = batch.text;
    for (const ConsoleBatch::Line& line : batch.lines) {
        std::string_view content = text.substr(line.start, line.size);
        if (!line.several) {
            read_line(line.stream, content, line.cut);
            continue;
        }
        while (!content.empty()) {
            const std::size_t end = find_byte(content, '\n');
            read_line(line.stream, content.substr(0, end), LineCut::whole);
            // Relies on every line having its line feed: "a\nb\n" gives "a", then "b", and ends
            // empty.
            content.remove_prefix(end + 1);
        }
    }
    if (batch.then == ConsoleBatch::Then::finish) {
        if (parse_log4j_event_into(log4j, next_entry())) ++filled;
    } else if (batch.then == ConsoleBatch::Then::drop) {
        log4j.pending.reset();
    }
    if (filled == 0) return;
    // Only the first `filled` entries are of this batch; later ones are left over from larger
    // batches.
    console_push_reusing(console, std::span(entries).first(filled));
    filled = 0;
}

}  // namespace daredove
