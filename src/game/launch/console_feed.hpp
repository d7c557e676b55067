// The lines of the game's output on their way into the console: read into console entries (the
// log4j reader for standard output, plain lines for standard error) on a thread of their own,
// while the pump decodes, masks and logs the next ones. Each batch of lines, one read of the
// game's output, goes to the console under one lock.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/console/console.hpp"
#include "game/console/log4j.hpp"
#include "lib/hand_off_thread.hpp"

namespace daredove {

enum class GameStream { out, err };

// The lines of one read, as the console is to take them.
struct ConsoleBatch {
    struct Line {
        std::size_t start;  // in `text`
        std::size_t size;
        GameStream stream;
        LineCut cut;
        // Several whole lines, each with its line feed.
        bool several = false;
    };
    // After the lines: nothing, the event cut off by the end of the output turned into an entry,
    // or that event dropped.
    enum class Then { nothing, finish, drop };

    // The bytes read, when lines lie in them as they came, then the other lines.
    std::string text;
    std::vector<Line> lines;
    Then then = Then::nothing;

    bool empty() const { return lines.empty() && then == Then::nothing; }
    void clear();
};

class ConsoleFeed {
  public:
    ConsoleFeed(Console& console, std::size_t line_bound);

    // The bytes of a read, which the lines added until the next `send` may be pieces of.
    void begin(std::string_view read);
    void add(GameStream stream, std::string_view line, LineCut cut);
    // Whole lines of the bytes read, each with its line feed.
    void add_lines(GameStream stream, std::string_view lines);
    // The lines added go to the thread.
    void send();
    // Every line sent, then the event left open (if any), is in the console when this returns.
    void finish();
    // Every line sent is in the console when this returns; the event left open is dropped.
    void abandon();

  private:
    // Batches sent and not yet in the console: enough that the thread seldom waits for the
    // next one while the game writes fast.
    static constexpr std::size_t batches_in_flight = 8;

    // The thread's side: the log4j reader and the entries it fills.
    struct Reader {
        Console& console;
        Log4jReader log4j;
        std::vector<ConsoleEntry> entries;
        std::size_t filled = 0;  // entries of this batch, at the start of `entries`

        void read(ConsoleBatch& batch);
        void read_line(GameStream stream, std::string_view line, LineCut cut);
        // The next entry to fill: the buffers of one the console dropped, when there is one.
        ConsoleEntry& next_entry();
    };

    // Where the text lies in the batch: in the bytes read, or copied after them.
    std::size_t place(std::string_view text);
    void send_then(ConsoleBatch::Then then);

    std::unique_ptr<Reader> reader_;
    std::string_view read_;  // the bytes copied at the start of `batch_.text`
    ConsoleBatch batch_;
    HandOffThread<ConsoleBatch> thread_;  // after the reader: ends before it goes
};

}  // namespace daredove
