#include "game/console/console.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace daredove {

std::size_t console_entry_bytes(const ConsoleEntry& entry) {
    const auto size = [](const std::optional<std::string>& text) { return text ? text->size() : 0; };
    return sizeof(ConsoleEntry) + entry.message.size() + size(entry.thread) + size(entry.logger) +
           size(entry.throwable);
}

void console_push(Console& console, ConsoleEntry entry) {
    std::vector<ConsoleEntry> one;
    one.push_back(std::move(entry));
    console_push_all(console, one);
}

void console_push_all(Console& console, std::vector<ConsoleEntry>& entries) {
    std::lock_guard lock(console.mutex_);
    for (ConsoleEntry& entry : entries) {
        entry.id = ++console.counter_;
        const std::size_t size = console_entry_bytes(entry);
        while (!console.entries_.empty() &&
               (console.entries_.size() >= Console::capacity ||
                console.bytes_ + size > Console::byte_capacity)) {
            console.bytes_ -= console_entry_bytes(console.entries_.front());
            console.entries_.pop_front();
        }
        console.bytes_ += size;
        console.entries_.push_back(std::move(entry));
    }
    entries.clear();
}

ConsoleSnapshot console_since(Console& console, std::uint64_t after, std::size_t byte_budget) {
    std::lock_guard lock(console.mutex_);
    ConsoleSnapshot snapshot;
    const auto first = std::partition_point(console.entries_.begin(), console.entries_.end(),
                                      [after](const ConsoleEntry& e) { return e.id <= after; });
    auto last = first;
    for (std::size_t bytes = 0; last != console.entries_.end(); ++last) {
        bytes += console_entry_bytes(*last);
        if (bytes > byte_budget && last != first) break;
    }
    snapshot.entries.reserve(static_cast<std::size_t>(last - first));
    snapshot.entries.assign(first, last);
    snapshot.session = console.session_;
    snapshot.running = console.running_games_ > 0;
    return snapshot;
}

void console_begin_session(Console& console) {
    std::lock_guard lock(console.mutex_);
    ++console.session_;
    ++console.running_games_;
    console.entries_.clear();
    console.bytes_ = 0;
}

void console_clear(Console& console) {
    std::lock_guard lock(console.mutex_);
    console.entries_.clear();
    console.bytes_ = 0;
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

nlohmann::ordered_json optional_text(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string console_snapshot_json(const ConsoleSnapshot& snapshot) {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const ConsoleEntry& entry : snapshot.entries) {
        nlohmann::ordered_json object;
        object["id"] = entry.id;
        object["time"] = entry.time ? nlohmann::ordered_json(*entry.time)
                                    : nlohmann::ordered_json(nullptr);
        object["level"] = console_level_name(entry.level);
        object["thread"] = optional_text(entry.thread);
        object["logger"] = optional_text(entry.logger);
        object["message"] = entry.message;
        object["throwable"] = optional_text(entry.throwable);
        entries.push_back(std::move(object));
    }
    nlohmann::ordered_json answer;
    answer["session"] = snapshot.session;
    answer["running"] = snapshot.running;
    answer["entries"] = std::move(entries);
    return answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace daredove
