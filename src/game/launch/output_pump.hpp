// What the game writes, line by line: every line is decoded as UTF-8 (invalid bytes become
// U+FFFD), loses its carriage returns at the end, has the access token replaced by
// "<jeton masqué>", goes to "game-output.log", and becomes a console entry: standard output
// through the log4j reader, standard error as plain lines ("WARNING…" a warning, else an error,
// blank ones none).
//
// A line is bounded (1 MiB by default): the rest of a longer line is dropped, and the cut never
// leaves a piece of the token behind.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/console/console.hpp"
#include "game/console/log4j.hpp"
#include "game/launch/console_feed.hpp"
#include "game/launch/game_log.hpp"

namespace daredove {

inline constexpr std::string_view masked_token = "<jeton masqué>";
inline constexpr std::size_t default_line_bound = console_line_bound;

// Every occurrence of `token` (when not empty) replaced by "<jeton masqué>".
std::string mask_token(std::string_view line, std::string_view token);
// Whether the text holds the token (which is not empty).
bool holds_token(std::string_view text, std::string_view token);

// The lines of one stream, as raw bytes without their line feed: a line whole in the bytes fed
// is handed over as a view of them; only a line split between two feeds, or a long one, is
// gathered. A line longer than `bound` bytes is cut there (or just before a token that the bound
// would split, and never inside a character); the rest of it is skipped up to its line feed.
// The handler is called as on_line(std::string_view line, LineCut cut).
class LineSplitter {
  public:
    LineSplitter(std::size_t bound, std::string_view token);

    std::size_t bound() const { return bound_; }

    template <class OnLine>
    void feed(std::string_view bytes, OnLine&& on_line);
    // The last line, when the stream ended without a line feed.
    template <class OnLine>
    void finish(OnLine&& on_line);

  private:
    // Enough of a long line to know that it is too long and to see whole any token that starts
    // before the bound.
    std::size_t keep() const { return bound_ + token_.size() + 1; }
    // The length that a gathered line keeps.
    std::size_t cut_length() const;
    template <class OnLine>
    void complete(OnLine& on_line);

    std::size_t bound_;
    std::string token_;
    std::string line_;
    bool overflowed_ = false;  // the line went past what is kept; skipping to its end
};

template <class OnLine>
void LineSplitter::feed(std::string_view bytes, OnLine&& on_line) {
    while (!bytes.empty()) {
        const std::size_t feed_end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, feed_end);
        if (overflowed_) {
            if (feed_end == std::string_view::npos) return;
            overflowed_ = false;
        } else if (line_.empty() && feed_end != std::string_view::npos && piece.size() <= bound_) {
            on_line(piece, LineCut::whole);
        } else {
            line_.append(piece.substr(0, keep() - line_.size()));
            if (line_.size() == keep()) {
                complete(on_line);
                overflowed_ = true;
            }
            if (feed_end == std::string_view::npos) return;
            if (!overflowed_) complete(on_line);
            overflowed_ = false;
        }
        bytes.remove_prefix(feed_end + 1);
    }
}

template <class OnLine>
void LineSplitter::finish(OnLine&& on_line) {
    if (!overflowed_ && !line_.empty()) complete(on_line);
    line_.clear();
    overflowed_ = false;
}

template <class OnLine>
void LineSplitter::complete(OnLine& on_line) {
    const std::size_t length = cut_length();
    on_line(std::string_view(line_).substr(0, length),
            length < line_.size() ? LineCut::cut : LineCut::whole);
    line_.clear();
}

// The line handling of the pump for both streams of one game. The console entries are read on a
// thread of their own: they are all in the console once `finish` or `abandon` returns.
class OutputPump {
  public:
    OutputPump(Console& console, GameLog log, std::string access_token,
               std::size_t line_bound = default_line_bound);

    void feed(GameStream stream, std::string_view bytes);
    // The stream has ended (or failed): its last line, if any.
    void end(GameStream stream);
    bool open(GameStream stream) const { return state(stream).open; }
    bool complete() const { return !out_.open && !err_.open; }
    // Both streams ended: the event cut off by the end of the output, then the log flushed.
    void finish();
    // Abandoned before its end: what was written is flushed; an open event is dropped.
    void abandon();

  private:
    struct StreamState {
        LineSplitter lines;
        bool open = true;
    };
    StreamState& state(GameStream stream) { return stream == GameStream::out ? out_ : err_; }
    const StreamState& state(GameStream stream) const {
        return stream == GameStream::out ? out_ : err_;
    }
    void handle_line(GameStream stream, std::string_view raw, LineCut cut);
    // Lines that go to the log as the game wrote them are logged together, as the piece of the
    // bytes being fed that they are.
    void log_as_read(std::string_view line_and_feed);
    void log_what_was_read();
    // Whether the whole lines checked at once go to the log and the console as they are: valid,
    // without the token, no carriage return to drop and none past the bound.
    bool checked_lines_go_as_read() const;

    GameLog log_;
    std::string token_;
    StreamState out_;
    StreamState err_;
    ConsoleFeed console_lines_;
    std::string_view feeding_;  // the bytes being fed
    std::string_view as_read_;  // lines of them not logged yet, unchanged
    // The lines of the bytes being fed that were checked at once: valid UTF-8, without the token.
    std::string_view checked_;
    bool checked_valid_ = false;
    bool checked_token_free_ = false;
    std::string repaired_;  // a line with invalid UTF-8, repaired
    std::string masked_;    // a line with the token, masked
};

}  // namespace daredove
