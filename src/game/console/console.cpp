#include "game/console/console.hpp"

#include <algorithm>
#include <ranges>
#include <span>
#include <utility>

#include "json/record.hpp"

namespace daredove {

std::size_t console_entry_bytes(const ConsoleEntry& entry) {
    const auto size = [](const std::optional<std::string>& text) { return text ? text->size() : 0; };
    return sizeof(ConsoleEntry) + entry.message.size() + size(entry.thread) + size(entry.logger) +
           size(entry.throwable);
}

namespace {

// A dropped entry's buffers, kept for the next texts unless they are large: a slot that held a
// long message and then takes short ones would otherwise keep memory that nothing counts.
void release_large_buffers(ConsoleEntry& entry) {
    const auto release = [](std::string& text) {
        if (text.capacity() > console_reused_buffer) std::string().swap(text);
    };
    release(entry.message);
    for (std::optional<std::string>* text : {&entry.thread, &entry.logger, &entry.throwable}) {
        if (*text) release(**text);
    }
}

}  // namespace

void Console::drop_oldest() {
    ConsoleEntry& oldest = held(0);
    bytes_ -= console_entry_bytes(oldest);
    std::exchange(oldest, ConsoleEntry());  // the slot left empty, its buffers freed
    oldest_ = (oldest_ + 1) % capacity;
    --held_;
}

void Console::drop_all() {
    while (held_ > 0) drop_oldest();
    oldest_ = 0;
}

void console_push(Console& console, ConsoleEntry entry) {
    std::vector<ConsoleEntry> one;
    one.push_back(std::move(entry));
    console_push_all(console, one);
}

void console_push_all(Console& console, std::vector<ConsoleEntry>& entries) {
    console_push_reusing(console, entries);
    entries.clear();
}

void console_push_reusing(Console& console, std::span<ConsoleEntry> entries) {
    std::lock_guard lock(console.mutex_);
    if (console.slots_.empty()) console.slots_.resize(Console::capacity);
    for (ConsoleEntry& entry : entries) {
        entry.id = ++console.counter_;
        const std::size_t size = console_entry_bytes(entry);
        // The slot after the newest stays where it is while the oldest go; when the ring is
        // full it is the oldest's own, and that entry is handed back whole.
        ConsoleEntry& next = console.held(console.held_);
        const bool reuse_oldest = console.held_ == Console::capacity;
        if (reuse_oldest) {
            console.bytes_ -= console_entry_bytes(next);
            console.oldest_ = (console.oldest_ + 1) % Console::capacity;
            --console.held_;
        }
        while (console.held_ > 0 && console.bytes_ + size > Console::byte_capacity) {
            console.drop_oldest();
        }
        console.bytes_ += size;
        swap(next, entry);
        ++console.held_;
        // Otherwise the slot was empty, and so is the entry now.
        if (reuse_oldest) release_large_buffers(entry);
    }
}

Console::Range Console::since(std::uint64_t after, std::size_t byte_budget) {
    const auto positions = std::views::iota(std::size_t{0}, held_);
    Range range;
    range.first = static_cast<std::size_t>(
        std::ranges::partition_point(positions, [&](std::size_t n) { return held(n).id <= after; }) -
        positions.begin());
    for (range.last = range.first; range.last < held_; ++range.last) {
        const std::size_t bytes = console_entry_bytes(held(range.last));
        if (range.bytes + bytes > byte_budget && range.last != range.first) break;
        range.bytes += bytes;
    }
    return range;
}

ConsoleSnapshot console_since(Console& console, std::uint64_t after, std::size_t byte_budget) {
    std::lock_guard lock(console.mutex_);
    ConsoleSnapshot snapshot;
    const Console::Range range = console.since(after, byte_budget);
    snapshot.entries.reserve(range.last - range.first);
    for (std::size_t n = range.first; n < range.last; ++n) snapshot.entries.push_back(console.held(n));
    snapshot.session = console.session_;
    snapshot.running = console.running_games_ > 0;
    return snapshot;
}

void console_begin_session(Console& console) {
    std::lock_guard lock(console.mutex_);
    ++console.session_;
    ++console.running_games_;
    console.drop_all();
}

void console_clear(Console& console) {
    std::lock_guard lock(console.mutex_);
    console.drop_all();
}

void console_end_session(Console& console) {
    std::lock_guard lock(console.mutex_);
    if (console.running_games_ > 0) --console.running_games_;
}

bool console_is_running(Console& console) { return console_running_games(console) > 0; }

std::size_t console_running_games(Console& console) {
    std::lock_guard lock(console.mutex_);
    return console.running_games_;
}

std::string_view console_level_name(ConsoleLevel level) {
    switch (level) {
        case ConsoleLevel::warn: return "warn";
        case ConsoleLevel::error: return "error";
        case ConsoleLevel::info: break;
    }
    return "info";
}

namespace {

// The entries of an answer, oldest first, as the ring holds them: from a slot on, then from the
// ring's start when they go round it.
struct AnswerEntries {
    std::span<const ConsoleEntry> first;
    std::span<const ConsoleEntry> then;
};

struct ConsoleAnswer {
    std::uint64_t session = 0;
    bool running = false;
    AnswerEntries entries;
};

}  // namespace

}  // namespace daredove

// Written only: the console's entries are never read back from JSON.
namespace daredove::json {

template <>
struct Codec<ConsoleLevel> {
    static void write(Writer& writer, ConsoleLevel level) {
        writer.plain_string(console_level_name(level));
    }
};

}  // namespace daredove::json

namespace daredove {

constexpr auto json_record(json::Of<ConsoleEntry>) {
    return json::record("ConsoleEntry", json::required("id", &ConsoleEntry::id),
                        json::required("time", &ConsoleEntry::time),
                        json::required("level", &ConsoleEntry::level),
                        json::required("thread", &ConsoleEntry::thread),
                        json::required("logger", &ConsoleEntry::logger),
                        json::required("message", &ConsoleEntry::message),
                        json::required("throwable", &ConsoleEntry::throwable));
}

}  // namespace daredove

namespace daredove::json {

template <>
struct Codec<AnswerEntries> {
    static void write(Writer& writer, const AnswerEntries& entries) {
        writer.begin_array();
        for (const ConsoleEntry& entry : entries.first) write_value(writer, entry);
        for (const ConsoleEntry& entry : entries.then) write_value(writer, entry);
        writer.end_array();
    }
};

}  // namespace daredove::json

namespace daredove {

namespace {

constexpr auto json_record(json::Of<ConsoleAnswer>) {
    return json::record("ConsoleAnswer", json::required("session", &ConsoleAnswer::session),
                        json::required("running", &ConsoleAnswer::running),
                        json::required("entries", &ConsoleAnswer::entries));
}

// An entry's keys, punctuation, numbers and level in the answer, about.
constexpr std::size_t answer_entry_bytes = 128;
// A text written as JSON takes at most six times its bytes (control bytes as \u00XX).
constexpr std::size_t escaped_growth = 6;

// Room for the answer's text: the entries' texts escaped at worst and each entry's keys, so that
// it is written into one buffer whatever the texts hold; growing it would copy the text again and
// touch twice its pages. The room past what is written is never touched and takes no memory;
// counting the escapes first costs more than the copy it saves (bench/console).
std::size_t answer_estimate(std::size_t entry_bytes, std::size_t entries) {
    // The entry bytes count a fixed share per entry besides its texts.
    return 64 + escaped_growth * (entry_bytes - entries * sizeof(ConsoleEntry)) +
           entries * answer_entry_bytes;
}

// The answer's text, written straight from the entries: a full console is 10,000 entries,
// asked for when the console opens, and a document built first would cost several times the
// writing. Flattened so that the records layer's walk over each entry's fields is all inline:
// left to itself the compiler keeps calls there, a few per cent slower than writer calls.
[[gnu::flatten]] std::string answer_json(const ConsoleAnswer& answer, std::size_t estimate) {
    json::Writer out(json::Style::Compact);
    out.reserve(estimate);
    json::write_value(out, answer);
    return out.take();
}

}  // namespace

std::string console_snapshot_json(const ConsoleSnapshot& snapshot) {
    std::size_t bytes = 0;
    for (const ConsoleEntry& entry : snapshot.entries) bytes += console_entry_bytes(entry);
    return answer_json({snapshot.session, snapshot.running, {snapshot.entries, {}}},
                       answer_estimate(bytes, snapshot.entries.size()));
}

std::string console_answer_json(Console& console, std::uint64_t after, std::size_t byte_budget) {
    std::lock_guard lock(console.mutex_);
    const Console::Range range = console.since(after, byte_budget);
    const std::span<const ConsoleEntry> slots(console.slots_);
    const std::size_t count = range.last - range.first;
    // No slots before the first entry ever pushed, and then no entries either.
    const std::size_t start =
        slots.empty() ? 0 : (console.oldest_ + range.first) % Console::capacity;
    const std::size_t before_end = std::min(count, slots.size() - start);
    const AnswerEntries entries{slots.subspan(start, before_end), slots.first(count - before_end)};
    return answer_json({console.session_, console.running_games_ > 0, entries},
                       answer_estimate(range.bytes, count));
}

}  // namespace daredove
