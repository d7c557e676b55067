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
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "game/console/console.hpp"
#include "game/console/log4j.hpp"
#include "lib/unique_fd.hpp"

namespace daredove {

inline constexpr std::string_view masked_token = "<jeton masqué>";
inline constexpr std::size_t default_line_bound = 1024 * 1024;

// Every occurrence of `token` (when not empty) replaced by "<jeton masqué>".
std::string mask_token(std::string_view line, std::string_view token);

// The lines of one stream, as raw bytes without their line feed. A line longer than `bound`
// bytes is cut there (or just before a token that the bound would split); the rest of it is
// skipped up to its line feed.
class LineSplitter {
  public:
    using LineHandler = std::function<void(std::string_view line)>;

    LineSplitter(std::size_t bound, std::string_view token);

    void feed(std::string_view bytes, const LineHandler& on_line);
    // The last line, when the stream ended without a line feed.
    void finish(const LineHandler& on_line);

  private:
    void complete(const LineHandler& on_line);

    std::size_t bound_;
    std::string token_;
    std::string line_;
    bool overflowed_ = false;  // the line went past what is kept; skipping to its end
};

// The game's log file: a 64 KiB buffer before each write (a chatty game would otherwise cost one
// system call a line or so); write failures are ignored.
class GameLog {
  public:
    explicit GameLog(UniqueFd file) : file_(std::move(file)) {}
    GameLog(GameLog&&) = default;
    ~GameLog() { flush(); }

    void write_line(std::string_view line);
    void flush();

  private:
    static constexpr std::size_t buffer_size = 65536;
    UniqueFd file_;
    std::string buffer_;
};

enum class GameStream { out, err };

// The line handling of the pump for both streams of one game.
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
    void handle_line(GameStream stream, std::string_view raw);

    Console& console_;
    GameLog log_;
    std::string token_;
    StreamState out_;
    StreamState err_;
    Log4jReader reader_;
};

}  // namespace daredove
