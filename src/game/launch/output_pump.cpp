#include "game/launch/output_pump.hpp"

#include <cerrno>

#include "game/console/text.hpp"
#include "lib/utf8.hpp"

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

LineSplitter::LineSplitter(std::size_t bound, std::string_view token)
    : bound_(bound), token_(token) {}

void LineSplitter::feed(std::string_view bytes, const LineHandler& on_line) {
    // Enough of a long line to know that it is too long and to see whole any token that starts
    // before the bound.
    const std::size_t keep = bound_ + token_.size() + 1;
    while (!bytes.empty()) {
        const std::size_t feed_end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, feed_end);
        if (!overflowed_) {
            line_.append(piece.substr(0, keep - line_.size()));
            if (line_.size() == keep) {
                complete(on_line);
                overflowed_ = true;
            }
        }
        if (feed_end == std::string_view::npos) return;
        if (!overflowed_) complete(on_line);
        overflowed_ = false;
        bytes.remove_prefix(feed_end + 1);
    }
}

void LineSplitter::finish(const LineHandler& on_line) {
    if (!overflowed_ && !line_.empty()) complete(on_line);
    line_.clear();
    overflowed_ = false;
}

void LineSplitter::complete(const LineHandler& on_line) {
    if (line_.size() > bound_) {
        std::size_t cut = bound_;
        // A token that the bound would split goes whole with the rest of the line.
        const std::size_t first = bound_ >= token_.size() ? bound_ - token_.size() + 1 : 0;
        for (std::size_t start = first; !token_.empty() && start < bound_; ++start) {
            if (line_.compare(start, token_.size(), token_) == 0) {
                cut = start;
                break;
            }
        }
        // Not inside a character.
        for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(line_[cut]) & 0xC0) == 0x80;
             ++back) {
            --cut;
        }
        line_.resize(cut);
    }
    on_line(line_);
    line_.clear();
}

void GameLog::write_line(std::string_view line) {
    buffer_.append(line);
    buffer_.push_back('\n');
    if (buffer_.size() >= buffer_size) flush();
}

void GameLog::flush() {
    std::string_view rest = buffer_;
    while (file_ && !rest.empty()) {
        const ssize_t wrote = ::write(file_.get(), rest.data(), rest.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(wrote));
    }
    buffer_.clear();
}

OutputPump::OutputPump(Console& console, GameLog log, std::string access_token,
                       std::size_t line_bound)
    : console_(console),
      log_(std::move(log)),
      token_(std::move(access_token)),
      out_{LineSplitter(line_bound, token_)},
      err_{LineSplitter(line_bound, token_)} {}

void OutputPump::feed(GameStream stream, std::string_view bytes) {
    state(stream).lines.feed(bytes, [&](std::string_view line) { handle_line(stream, line); });
}

void OutputPump::end(GameStream stream) {
    StreamState& s = state(stream);
    if (!s.open) return;
    s.lines.finish([&](std::string_view line) { handle_line(stream, line); });
    s.open = false;
}

void OutputPump::finish() {
    if (std::optional<ConsoleEntry> entry = parse_log4j_event(reader_)) {
        console_push(console_, std::move(*entry));
    }
    log_.flush();
}

void OutputPump::abandon() {
    reader_.pending.reset();
    log_.flush();
}

void OutputPump::handle_line(GameStream stream, std::string_view raw) {
    std::string text = utf8_lossy(raw);
    while (!text.empty() && text.back() == '\r') text.pop_back();
    if (!token_.empty() && text.find(token_) != std::string::npos) text = mask_token(text, token_);
    log_.write_line(text);

    std::optional<ConsoleEntry> entry;
    if (stream == GameStream::out) {
        entry = feed_console_line(reader_, text);
    } else if (!trim_unicode(text).empty()) {
        entry.emplace();
        entry->level = text.starts_with("WARNING") ? ConsoleLevel::warn : ConsoleLevel::error;
        entry->message = std::move(text);
    }
    if (entry) console_push(console_, std::move(*entry));
}

}  // namespace daredove
