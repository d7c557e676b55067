#include "game/launch/console_feed.hpp"

#include <span>

#include "lib/white_space.hpp"
#include "lib/within.hpp"

namespace daredove {

void ConsoleBatch::clear() {
    text.clear();
    lines.clear();
    then = Then::nothing;
}

ConsoleFeed::ConsoleFeed(Console& console, std::size_t line_bound)
    : reader_(std::make_unique<Reader>(Reader{.console = console, .log4j = {}, .entries = {}})),
      thread_(batches_in_flight, [reader = reader_.get()](ConsoleBatch& batch) { reader->read(batch); }) {
    reader_->log4j.bound = line_bound;
}

void ConsoleFeed::begin(std::string_view read) {
    batch_.text.assign(read);
    read_ = read;
}

void ConsoleFeed::add(GameStream stream, std::string_view line, LineCut cut) {
    std::size_t start = static_cast<std::size_t>(line.data() - read_.data());
    if (!lies_within(line, read_)) {
        start = batch_.text.size();
        batch_.text.append(line);
    }
    batch_.lines.push_back({start, line.size(), stream, cut});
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
    read_ = {};
    if (batch_.empty()) {
        batch_.clear();
        return;
    }
    thread_.hand_over(batch_);
    batch_.clear();
}

ConsoleEntry& ConsoleFeed::Reader::next_entry() {
    if (filled == entries.size()) entries.emplace_back();
    return entries[filled];
}

void ConsoleFeed::Reader::read(ConsoleBatch& batch) {
    const std::string_view text = batch.text;
    for (const ConsoleBatch::Line& line : batch.lines) {
        const std::string_view content = text.substr(line.start, line.size);
        if (line.stream == GameStream::out) {
            if (feed_console_line_into(log4j, content, line.cut, next_entry())) ++filled;
        } else if (!trim_unicode(content).empty()) {
            set_plain_entry(next_entry(), content,
                            content.starts_with("WARNING") ? ConsoleLevel::warn
                                                           : ConsoleLevel::error);
            ++filled;
        }
    }
    if (batch.then == ConsoleBatch::Then::finish) {
        if (parse_log4j_event_into(log4j, next_entry())) ++filled;
    } else if (batch.then == ConsoleBatch::Then::drop) {
        log4j.pending.reset();
    }
    if (filled == 0) return;
    console_push_reusing(console, std::span(entries).first(filled));
    filled = 0;
}

}  // namespace daredove
