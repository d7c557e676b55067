#include "game/launch/output_pump.hpp"

#include <cerrno>
#include <functional>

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

void GameLog::write_line(std::string_view line) {
    if (buffer_.capacity() < buffer_size) buffer_.reserve(buffer_size);
    if (buffer_.size() + line.size() + 1 > buffer_size) flush();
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
      err_{LineSplitter(line_bound, token_)} {
    reader_.bound = line_bound;
}

void OutputPump::feed(GameStream stream, std::string_view bytes) {
    // What holds for every line that lies whole in these bytes after their first line feed,
    // found once for all of them.
    const std::size_t first = bytes.find('\n');
    const std::size_t last = bytes.rfind('\n');
    checked_ = first == std::string_view::npos ? std::string_view()
                                               : bytes.substr(first + 1, last - first);
    checked_valid_ = is_valid_utf8(checked_);
    checked_token_free_ = token_.empty() || checked_.find(token_) == std::string_view::npos;
    state(stream).lines.feed(
        bytes, [&](std::string_view line, LineCut cut) { handle_line(stream, line, cut); });
    checked_ = {};
    push_entries();
}

void OutputPump::end(GameStream stream) {
    StreamState& s = state(stream);
    if (!s.open) return;
    s.lines.finish([&](std::string_view line, LineCut cut) { handle_line(stream, line, cut); });
    s.open = false;
    push_entries();
}

void OutputPump::finish() {
    if (std::optional<ConsoleEntry> entry = parse_log4j_event(reader_)) {
        entries_.push_back(std::move(*entry));
    }
    push_entries();
    log_.flush();
}

void OutputPump::abandon() {
    reader_.pending.reset();
    log_.flush();
}

void OutputPump::push_entries() {
    if (!entries_.empty()) console_push_all(console_, entries_);
}

void OutputPump::handle_line(GameStream stream, std::string_view raw, LineCut cut) {
    const std::less<const char*> before;
    const bool checked = !checked_.empty() && !before(raw.data(), checked_.data()) &&
                         !before(checked_.data() + checked_.size(), raw.data() + raw.size());
    std::string_view text = raw;
    if (!(checked && checked_valid_) && !is_valid_utf8(text)) {
        repaired_ = utf8_lossy(text);
        text = repaired_;
    }
    while (text.ends_with('\r')) text.remove_suffix(1);
    if (!(checked && checked_token_free_) && !token_.empty() &&
        text.find(token_) != std::string_view::npos) {
        masked_ = mask_token(text, token_);
        text = masked_;
    }
    log_.write_line(text);

    if (stream == GameStream::out) {
        if (std::optional<ConsoleEntry> entry = feed_console_line(reader_, text, cut)) {
            entries_.push_back(std::move(*entry));
        }
    } else if (!trim_unicode(text).empty()) {
        ConsoleEntry& entry = entries_.emplace_back();
        entry.level = text.starts_with("WARNING") ? ConsoleLevel::warn : ConsoleLevel::error;
        entry.message = std::string(text);
    }
}

}  // namespace daredove
