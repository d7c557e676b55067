// The console benchmark's driver: the `game_console` answer of a full console (10,000 entries
// of a game's usual output, some with a stack trace), as the page asks for it when the console
// tab opens, against the same entries written by nlohmann/json (its DOM built from the copies,
// then dumped: the same bytes). The rounds alternate which goes first; each prints its ratio.
//   bench_console [rounds]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "game/console/console.hpp"

namespace {

using namespace daredove;
using Clock = std::chrono::steady_clock;

// A fixed sequence, so that every run writes the same console.
struct Numbers {
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    std::uint64_t next(std::uint64_t below) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % below;
    }
};

// What the messages hold besides the game's usual text.
enum class Profile { game, colours, escapes };

// A message of the given profile: as it is, with the ANSI colour codes many mods print around
// it, or made mostly of bytes that need an escape (control bytes, quotes, backslashes).
std::string profiled(std::string message, Profile profile, Numbers& numbers) {
    if (profile == Profile::colours) return "\x1b[0;32m[Mod]\x1b[0m \x1b[1;33m" + message + "\x1b[0m";
    if (profile == Profile::escapes) {
        std::string text;
        for (char c : message) {
            text += c;
            // Between characters, never inside one.
            if (static_cast<unsigned char>(c) < 0x80) text += "\x01\x1b\"\\\t"[numbers.next(5)];
        }
        return text;
    }
    return message;
}

ConsoleEntry game_entry(Numbers& numbers, std::int64_t time, Profile profile) {
    static const char* const threads[] = {"Render thread", "Server thread", "Worker-Main-3",
                                          "Download-2", "IO-Worker-14"};
    static const char* const loggers[] = {"net.minecraft.client.Minecraft",
                                          "net.minecraft.server.MinecraftServer",
                                          "net.minecraft.client.sounds.SoundEngine",
                                          "net.fabricmc.loader.impl.FabricLoaderImpl",
                                          "com.mojang.blaze3d.platform.GLX"};
    static const char* const messages[] = {
        "Loaded 1284 recipes",
        "Preparing spawn area: 83%",
        "Reloading ResourceManager: vanilla, fabric, Moonlight Mods Dynamic Assets",
        "[CHAT] <Steve> on se retrouve au spawn ? \"la base\" est à 200 blocs à l'est",
        "Created: 1024x512x4 minecraft:textures/atlas/blocks.png-atlas",
        "Can't keep up! Is the server overloaded? Running 2043ms or 40 ticks behind",
        "Sound engine started",
        "Connecting to play.brisel.example, 25565",
        "Unable to resolve texture C:\\Users\\joueur\\skins\\cape.png due to a missing file",
        "Saving chunks for level 'ServerLevel[Nouveau monde]'/minecraft:overworld",
    };
    ConsoleEntry entry;
    entry.time = time;
    const std::uint64_t kind = numbers.next(100);
    entry.level = kind < 85 ? ConsoleLevel::info : kind < 97 ? ConsoleLevel::warn : ConsoleLevel::error;
    entry.thread = threads[numbers.next(5)];
    entry.logger = loggers[numbers.next(5)];
    entry.message = profiled(messages[numbers.next(10)], profile, numbers);
    if (kind >= 99) {
        std::string trace = "java.lang.IllegalStateException: Lock is no longer valid\n";
        for (int frame = 0; frame < 20; ++frame) {
            trace += "\tat net.minecraft.world.level.chunk.ChunkAccess.method_" +
                     std::to_string(numbers.next(10000)) + "(ChunkAccess.java:" +
                     std::to_string(numbers.next(900)) + ")\n";
        }
        entry.throwable = std::move(trace);
    }
    return entry;
}

nlohmann::ordered_json optional_text(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

// The answer written by nlohmann/json, the same bytes as the launcher's.
std::string nlohmann_answer(const ConsoleSnapshot& snapshot) {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const ConsoleEntry& entry : snapshot.entries) {
        entries.push_back({{"id", entry.id},
                           {"time", entry.time ? nlohmann::ordered_json(*entry.time) : nullptr},
                           {"level", std::string(console_level_name(entry.level))},
                           {"thread", optional_text(entry.thread)},
                           {"logger", optional_text(entry.logger)},
                           {"message", entry.message},
                           {"throwable", optional_text(entry.throwable)}});
    }
    nlohmann::ordered_json answer = {
        {"session", snapshot.session}, {"running", snapshot.running}, {"entries", std::move(entries)}};
    return answer.dump();
}

// What `game_console` does on the main thread for a page that has no entry yet.
std::string launcher_answer(Console& console) {
    return console_answer_json(console, 0, console_answer_bytes);
}

std::string peer_answer(Console& console) {
    return nlohmann_answer(console_since(console, 0, console_answer_bytes));
}

// The page faults of this process so far: those of an answer are its buffer's fresh pages.
long page_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

template <class Work>
double milliseconds(Work&& work, std::size_t& bytes) {
    const auto start = Clock::now();
    const std::string answer = work();
    const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    bytes = answer.size();
    return elapsed;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace

// Times the answer of a full console whose messages are of `profile`; false when the two
// answers differ.
bool run_profile(const char* name, Profile profile, int rounds) {
    Console console;
    console_begin_session(console);
    Numbers numbers;
    // More than the console holds, so that its ring has gone round as in a long game.
    for (std::int64_t n = 0; n < 12'000; ++n) console_push(console, game_entry(numbers, 1'700'000'000'000 + n, profile));
    const ConsoleSnapshot full = console_since(console, 0, console_answer_bytes);
    const std::string ours = launcher_answer(console);
    if (ours != peer_answer(console)) {
        std::fprintf(stderr, "the two answers differ\n");
        return false;
    }
    std::printf("%s: full console: %zu entries in the answer, %zu bytes of JSON; load %s\n",
                name, full.entries.size(), ours.size(), load_average().c_str());

    std::vector<double> launcher, peer, ratios;
    std::size_t bytes = 0;
    long launcher_faults = 0;
    const auto timed_launcher = [&] {
        const long before = page_faults();
        const double elapsed = milliseconds([&] { return launcher_answer(console); }, bytes);
        launcher_faults += page_faults() - before;
        return elapsed;
    };
    for (int round = 0; round < rounds; ++round) {
        double ours_ms = 0, theirs_ms = 0;
        if (round % 2 == 0) {
            ours_ms = timed_launcher();
            theirs_ms = milliseconds([&] { return peer_answer(console); }, bytes);
        } else {
            theirs_ms = milliseconds([&] { return peer_answer(console); }, bytes);
            ours_ms = timed_launcher();
        }
        launcher.push_back(ours_ms);
        peer.push_back(theirs_ms);
        ratios.push_back(ours_ms / theirs_ms);
    }
    std::vector<double> copies;
    for (int round = 0; round < rounds; ++round) {
        copies.push_back(milliseconds(
            [&] {
                const ConsoleSnapshot snapshot = console_since(console, 0, console_answer_bytes);
                return std::string(snapshot.entries.empty() ? "" : "copied");
            },
            bytes));
    }
    std::printf("%s: game_console on a full console (median of %d rounds): launcher %.2f ms "
                "(min %.2f, max %.2f; goal <= 4 ms; %.1f page faults an answer), nlohmann/json "
                "%.2f ms; ratio %.2f (median of the rounds' ratios %.2f); the entries' copy alone "
                "%.2f ms; load %s\n",
                name, rounds, median(launcher), *std::ranges::min_element(launcher),
                *std::ranges::max_element(launcher), static_cast<double>(launcher_faults) / rounds,
                median(peer), median(launcher) / median(peer), median(ratios), median(copies),
                load_average().c_str());
    return true;
}

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 51;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bool same = run_profile("game output", Profile::game, rounds) &&
                      run_profile("ANSI colours", Profile::colours, rounds) &&
                      run_profile("escape-heavy", Profile::escapes, rounds);
    return same ? 0 : 1;
}
