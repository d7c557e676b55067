#include "game/launch/output_pump.hpp"

#include <cstring>

#include "lib/utf8.hpp"
#include "lib/within.hpp"

namespace daredove {

std::string mask_token(std::string_view line, std::string_view token) {
    std::string out;
    if (token.empty()) return std::string(line);
    out.reserve(line.size());
    std::size_t at = 0;
    for (std::size_t found; (found = line.find(token, at)) != std::string_view::npos;) {
        out.append(line.substr(at, found - at));
        out.append(masked_token);
        at = found + token.size();
    }
    out.append(line.substr(at));
    return out;
}

bool holds_token(std::string_view text, std::string_view token) {
    // glibc's memmem skips ahead on a mismatch; a search for the first character then a
    // comparison would stop at every "t" or "e" of the log. memmem takes no null pointer, which
    // an empty view may hold.
    if (token.empty()) return true;
    if (text.size() < token.size()) return false;
    return ::memmem(text.data(), text.size(), token.data(), token.size()) != nullptr;
}

LineSplitter::LineSplitter(std::size_t bound, std::string_view token)
    : bound_(bound), token_(token) {}

std::size_t LineSplitter::cut_length() const {
    if (line_.size() <= bound_) return line_.size();
    std::size_t cut = bound_;
    // A token that the bound would split goes whole with the rest of the line.
    const std::size_t first = bound_ >= token_.size() ? bound_ - token_.size() + 1 : 0;
    for (std::size_t start = first; !token_.empty() && start < bound_; ++start) {
        if (line_.compare(start, token_.size(), token_) == 0) {
            cut = start;
            break;
        }
    }
    return utf8_cut_length(line_, cut);
}

OutputPump::OutputPump(Console& console, GameLog log, std::string access_token,
                       std::size_t line_bound)
    : log_(std::move(log)),
      token_(std::move(access_token)),
      out_{LineSplitter(line_bound, token_)},
      err_{LineSplitter(line_bound, token_)},
      console_lines_(console, line_bound) {}

void OutputPump::feed(GameStream stream, std::string_view bytes) {
    LineSplitter& lines = state(stream).lines;
    const auto on_line = [&](std::string_view line, LineCut cut) { handle_line(stream, line, cut); };
    feeding_ = bytes;
    console_lines_.begin(bytes);
    const std::size_t first = bytes.find('\n');
    if (first == std::string_view::npos) {
        lines.feed(bytes, on_line);
    } else {
        // The lines that lie whole in these bytes after their first line feed are checked once
        // for all of them, and most often go on together, as they came.
        const std::size_t last = bytes.rfind('\n');
        checked_ = bytes.substr(first + 1, last - first);
        checked_valid_ = is_valid_utf8(checked_);
        checked_token_free_ = token_.empty() || !holds_token(checked_, token_);
        lines.feed(bytes.substr(0, first + 1), on_line);
        if (checked_lines_go_as_read()) {
            log_as_read(checked_);
            console_lines_.add_lines(stream, checked_);
        } else {
            lines.feed(checked_, on_line);
        }
        checked_ = {};
        lines.feed(bytes.substr(last + 1), on_line);
    }
    log_what_was_read();
    feeding_ = {};
    console_lines_.send();
}

bool OutputPump::checked_lines_go_as_read() const {
    return !checked_.empty() && checked_valid_ && checked_token_free_ &&
           checked_.size() <= out_.lines.bound() && checked_.find('\r') == std::string_view::npos;
}

void OutputPump::end(GameStream stream) {
    StreamState& s = state(stream);
    if (!s.open) return;
    s.lines.finish([&](std::string_view line, LineCut cut) { handle_line(stream, line, cut); });
    s.open = false;
    console_lines_.send();
}

void OutputPump::finish() {
    console_lines_.finish();
    log_.flush();
}

void OutputPump::abandon() {
    console_lines_.abandon();
    log_.flush();
}

void OutputPump::log_as_read(std::string_view line_and_feed) {
    if (as_read_.data() + as_read_.size() != line_and_feed.data()) {
        log_what_was_read();
        as_read_ = line_and_feed;
    } else {
        as_read_ = std::string_view(as_read_.data(), as_read_.size() + line_and_feed.size());
    }
}

void OutputPump::log_what_was_read() {
    if (!as_read_.empty()) log_.write_lines(as_read_);
    as_read_ = {};
}

void OutputPump::handle_line(GameStream stream, std::string_view raw, LineCut cut) {
    const bool checked = lies_within(raw, checked_);
    std::string_view text = raw;
    if (!(checked && checked_valid_) && !is_valid_utf8(text)) {
        repaired_ = utf8_lossy(text);
        text = repaired_;
    }
    while (text.ends_with('\r')) text.remove_suffix(1);
    if (!(checked && checked_token_free_) && !token_.empty() && holds_token(text, token_)) {
        masked_ = mask_token(text, token_);
        text = masked_;
    }
    // A line of the bytes fed, unchanged, is logged as it came: with its line feed after it.
    const std::string_view with_feed(raw.data(), raw.size() + 1);
    if (text.data() == raw.data() && text.size() == raw.size() &&
        lies_within(with_feed, feeding_) && with_feed.back() == '\n') {
        log_as_read(with_feed);
    } else {
        log_what_was_read();
        log_.write_line(text);
    }
    console_lines_.add(stream, text, cut);
}

}  // namespace daredove
