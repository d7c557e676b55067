// The game console: a bounded, numbered buffer of the game's output, shared by the start-up
// pre-fill, the game monitor, the console commands and the self-update's running check.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace daredove {

// The longest line of game output that is kept (the rest of a longer one is dropped): 1 MiB.
inline constexpr std::size_t console_line_bound = 1024 * 1024;

enum class ConsoleLevel { info = 0, warn = 1, error = 2 };

struct ConsoleEntry {
    std::uint64_t id = 0;
    std::optional<std::int64_t> time;
    ConsoleLevel level = ConsoleLevel::info;
    std::optional<std::string> thread;
    std::optional<std::string> logger;
    std::string message;
    std::optional<std::string> throwable;

    friend bool operator==(const ConsoleEntry&, const ConsoleEntry&) = default;
    // Field by field, the texts trading their buffers: cheaper than three moves of the whole.
    friend void swap(ConsoleEntry& a, ConsoleEntry& b) noexcept {
        using std::swap;
        swap(a.id, b.id);
        swap(a.time, b.time);
        swap(a.level, b.level);
        swap(a.thread, b.thread);
        swap(a.logger, b.logger);
        swap(a.message, b.message);
        swap(a.throwable, b.throwable);
    }
};

struct ConsoleSnapshot {
    std::uint64_t session = 0;
    bool running = false;
    std::vector<ConsoleEntry> entries;
};

class Console {
public:
    static constexpr std::size_t capacity = 10'000;
    // The texts of the entries held, in bytes (see `console_entry_bytes`).
    static constexpr std::size_t byte_capacity = 32 * 1024 * 1024;

private:
    friend void console_push(Console&, ConsoleEntry);
    friend void console_push_all(Console&, std::vector<ConsoleEntry>&);
    friend void console_push_reusing(Console&, std::span<ConsoleEntry>);
    friend ConsoleSnapshot console_since(Console&, std::uint64_t, std::size_t);
    friend std::string console_answer_json(Console&, std::uint64_t, std::size_t);
    friend void console_begin_session(Console&);
    friend void console_clear(Console&);
    friend void console_end_session(Console&);
    friend std::size_t console_running_games(Console&);

    // The n-th oldest entry held.
    ConsoleEntry& held(std::size_t n) { return slots_[(oldest_ + n) % capacity]; }
    // The places of the entries held after `after`, the oldest of them whose bytes fit in the
    // budget (at least one); under the lock.
    struct Range {
        std::size_t first = 0, last = 0;  // `last` past the end
        std::size_t bytes = 0;            // their console_entry_bytes
    };
    Range since(std::uint64_t after, std::size_t byte_budget);
    void drop_oldest();
    void drop_all();

    std::mutex mutex_;
    // A ring of `capacity` slots once the first entry comes: `held_` entries from `oldest_` on;
    // every other slot is empty.
    std::vector<ConsoleEntry> slots_;
    std::size_t oldest_ = 0;
    std::size_t held_ = 0;
    std::size_t bytes_ = 0;  // console_entry_bytes of every entry held
    std::uint64_t session_ = 0;
    std::uint64_t counter_ = 0;
    // Games started and not yet reported ended; "running" while one is left, so the first of
    // two games to end does not mark the launcher idle.
    std::size_t running_games_ = 0;
};

// What an entry counts against the byte capacity: its texts and a fixed share for the rest.
std::size_t console_entry_bytes(const ConsoleEntry& entry);

// Numbers the entry (the counter plus one) and appends it, dropping the oldest beyond 10,000
// entries or beyond the byte capacity.
void console_push(Console& console, ConsoleEntry entry);
// The same for each entry in turn, under one lock; the vector is left empty.
void console_push_all(Console& console, std::vector<ConsoleEntry>& entries);
// The same, for a writer that fills the same entries again: each one is left holding the entry
// its push dropped (or an empty one), so that the next texts written into it reuse the dropped
// entry's buffers instead of allocating. Buffers above `console_reused_buffer` are freed.
void console_push_reusing(Console& console, std::span<ConsoleEntry> entries);
inline constexpr std::size_t console_reused_buffer = 256;
// Copies of the entries whose id is above `after`, oldest first, with the session and flag;
// with a byte budget, only the oldest of them whose bytes fit in it (always at least one).
ConsoleSnapshot console_since(Console& console, std::uint64_t after,
                              std::size_t byte_budget = Console::byte_capacity);
// A new game session: session + 1, one more running game, no entries; ids go on from the
// counter.
void console_begin_session(Console& console);
// Drops every entry; session, counter and running stay.
void console_clear(Console& console);
// One game has ended (its monitor reported it); running while another one is left.
void console_end_session(Console& console);
// Whether a game started by this launcher still runs (the self-update waits for none).
bool console_is_running(Console& console);
// How many games started by this launcher still run.
std::size_t console_running_games(Console& console);

std::string_view console_level_name(ConsoleLevel level);
// Compact JSON of a snapshot, every key present, null for absent values.
std::string console_snapshot_json(const ConsoleSnapshot& snapshot);
// The answer of `game_console`: the same text as console_snapshot_json(console_since(...)),
// written under the console's lock from the entries it holds, without copying them first.
std::string console_answer_json(Console& console, std::uint64_t after,
                                std::size_t byte_budget = Console::byte_capacity);

// The entry bytes one `game_console` answer carries at most: the page asks again from its last
// id for the rest. Written as JSON, an answer is at most six times this (control characters
// escaped) plus the keys.
inline constexpr std::size_t console_answer_bytes = 4 * 1024 * 1024;

}  // namespace daredove
