// The launch benchmark's driver. It installs the installation benchmark's synthetic version
// (served on loopback, with the launch tests' scripted game as the runtime's Java program), then
//  - times warm launches, from `play` to the game's process start, against `sha1sum` over the
//    same installed files on every core;
//  - pumps a game that writes log4j events as fast as it can, against the same game writing to
//    /dev/null, to `cat` and to a tight reader doing the pump's work (`tight_reader.cpp`): the
//    game's wall time, each reader's CPU time, the launcher's peak memory; every round alternates
//    the order and prints its own ratios.
//   bench_launch [warm runs] [events] [pump runs]
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fakes/launch_harness.hpp"

// `run_game` copies these variables into the environment of the programs it starts.
extern char** environ;

namespace {

using namespace daredove;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sums all the threads of this process, so during a pump run it includes the work of
// `ConsolePoller`. Programs started as children are not in it; `run_game` gets their time from
// wait4.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A "VmRSS" or "VmHWM" line of /proc/self/status, in MiB.
double status_mib(const std::string& key) {
    // A line reads like "VmRSS:   51200 kB". The colon keeps a key from matching a longer name,
    // stod skips the blanks and stops at the unit, and 51200 / 1024 gives 50 MiB.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
    }
    // Reached when no line has the key.
    return 0;
}

// Lets "VmHWM" measure from now on.
void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Sorts its own copy, so the rounds stay in order for the caller. An even count gives the upper
// middle value, and no values at all give 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The shell reports a pipeline by its last command, so in `find ... | wc -l` only a failure of
// `wc` ends the benchmark here.
void run_or_exit(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::cerr << "failed: " << command << "\n";
        std::exit(1);
    }
}

// A missing or empty file leaves -1, which the pump's figures would show as a small negative time,
// not as a plausible one.
double read_number(const std::filesystem::path& file) {
    std::ifstream in(file);
    double value = -1;
    in >> value;
    return value;
}

struct PeerRun {
    double reader_cpu = 0;  // the reader's CPU seconds
};

// The scripted game writing into a reader's standard input, or into /dev/null without one; the
// reader's own output goes to /dev/null. The game notes its own time in the script's file.
PeerRun run_game(const std::filesystem::path& script, const std::vector<std::string>& reader) {
    // Close-on-exec keeps the original pipe ends out of both children; the copies made by dup2 on
    // descriptors 0 and 1 lose the flag and stay open. Otherwise the reader would hold a write end
    // of its own input and never see it end.
    int pipe_fds[2] = {-1, -1};
    if (!reader.empty() && ::pipe2(pipe_fds, O_CLOEXEC) != 0) std::exit(1);
    // Starts a program with `in` and `out` as its standard input and output. A negative `in`
    // leaves the input inherited, and a negative `out` sends the output to /dev/null, which is how
    // the game runs without a reader.
    const auto spawn = [](std::vector<std::string> argv, int in, int out,
                          const std::vector<std::string>& environment) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
        if (out >= 0) {
            posix_spawn_file_actions_adddup2(&actions, out, 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        }
        // These arrays only point into the strings of `argv` and `all`, which must therefore live
        // until posix_spawnp returns.
        std::vector<char*> args, env;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        std::vector<std::string> all = environment;
        for (char** e = environ; *e; ++e) {
            // An inherited script variable is left out, so the only one a child can get is the one
            // passed in `environment`.
            if (!std::string_view(*e).starts_with("DAREDOVE_FAKE_GAME_SCRIPT=")) all.emplace_back(*e);
        }
        // The pointers are taken once `all` is complete, since adding to it could move the
        // strings.
        for (std::string& e : all) env.push_back(e.data());
        env.push_back(nullptr);
        pid_t pid = -1;
        // Looks the program up in PATH, which is why "cat" can be given by its bare name.
        if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data()) != 0) {
            std::cerr << "cannot start " << argv[0] << "\n";
            std::exit(1);
        }
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    };
    const pid_t game = spawn({DAREDOVE_FAKE_JAVA}, -1, pipe_fds[1],
                             {"DAREDOVE_FAKE_GAME_SCRIPT=" + script.string()});
    pid_t peer = -1;
    // Once both children have their ends, this process gives up its own. If it kept the write end,
    // the reader would wait for more input after the game's exit and the wait4 below would not
    // return.
    if (!reader.empty()) {
        peer = spawn(reader, pipe_fds[0], -1, {});
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
    }
    int status = 0;
    ::waitpid(game, &status, 0);
    PeerRun run;
    if (peer > 0) {
        // wait4 gives the usage of this one child; RUSAGE_CHILDREN would add up the readers of all
        // earlier rounds. The figure covers the reader's whole life, its start included.
        rusage usage{};
        ::wait4(peer, &status, 0, &usage);
        run.reader_cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return run;
}

// The page's console poll: every 500 ms, what came since the last entry, as JSON.
class ConsolePoller {
  public:
    explicit ConsolePoller(Console& console)
        : thread_([this, &console] {
              // Starts from 0, so the first poll also takes the entries the console already holds;
              // later polls ask only for newer ones, and an empty answer leaves the position as it
              // is.
              std::uint64_t last = 0;
              while (!stop_) {
                  const ConsoleSnapshot snapshot = console_since(console, last);
                  if (!snapshot.entries.empty()) last = snapshot.entries.back().id;
                  bytes_ += console_snapshot_json(snapshot).size();
                  std::this_thread::sleep_for(std::chrono::milliseconds(500));
              }
          }) {}
    // May wait up to 500 ms, as the thread sees the flag only after its sleep. The pump's figures
    // are already read by then.
    ~ConsolePoller() {
        stop_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> bytes_{0};
    // Declared last because members are built in order: the thread reads `stop_` at once, so the
    // flag must exist before it starts.
    std::thread thread_;
};

// Holds what all the launches share. The cold launch fills the harness's folders and the later
// ones find them filled, so the order of the calls to `play` matters.
struct Bench {
    testing::LaunchHarness h{testing::file_bytes(DAREDOVE_FAKE_JAVA)};
    testing::FakeServer files;
    // How many games have been played to their end; `play` uses it to wait for its own exit event.
    std::size_t games = 0;

    Bench() {
        const std::filesystem::path world = h.scratch / "world";
        // The paths are in single quotes for the shell, so they may hold spaces. This runs before
        // the mount below, which needs the "www" folder it writes.
        run_or_exit("python3 '" DAREDOVE_SOURCE_DIR "/bench/install/world.py' '" + world.string() +
                    "' '" + files.base_url() + "' '" DAREDOVE_FAKE_JAVA "' > /dev/null");
        files.raw().set_mount_point("/", (world / "www").string());
        h.endpoints.mojang_piston_meta = h.endpoints.mojang_launcher_meta =
            h.endpoints.fabric_meta = files.base_url();
        h.endpoints.mojang_resources = files.base_url() + "/objects";
        h.world.catalogue["minecraft"]["version"] = "bench-1.0";
        h.world.catalogue["fabric"]["loader"] = "0.16.9";
        h.world.publish();
        h.timings = MonitorTimings{};  // the launcher's own
    }

    struct Played {
        double to_start;      // seconds from `play` to the process start
        double cpu_at_start;  // the launcher's CPU seconds then
    };

    // One launch, to the game's end.
    Played play(const std::vector<std::string>& script) {
        h.script(script);
        LaunchServices services = h.services();
        Clock::time_point started;
        double cpu_at_start = 0;
        // Called during the launch, it writes to this function's locals. They are read only after
        // the exit event has come.
        services.game_started = [&] {
            started = Clock::now();
            cpu_at_start = cpu_seconds();
        };
        LaunchRequest request;
        request.target = launch_target::Mode{"lobby"};
        const auto start = Clock::now();
        if (auto played = play_game(services, h.player, request); !played) {
            std::cerr << "play: " << played.error().message() << "\n";
            std::exit(1);
        }
        // Waits for the total number of exits, not for just one: the third launch needs three, so
        // the events of the first two cannot end its wait early.
        if (!h.events.wait_for("game-exited", ++games, std::chrono::minutes(5))) {
            std::cerr << "the game did not end\n";
            std::exit(1);
        }
        // The CPU time goes back as an absolute reading, for the caller to subtract from a later
        // one.
        return {std::chrono::duration<double>(started - start).count(), cpu_at_start};
    }

    // The four installed folders, quoted for the shell, so that the file count and `sha1sum` cover
    // the same files.
    std::string installed_folders() const {
        const Paths& p = h.world.paths;
        return "'" + p.versions.string() + "' '" + p.libraries.string() + "' '" +
               p.assets.string() + "' '" + p.runtimes.string() + "'";
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int warm_runs = argc > 1 ? std::atoi(argv[1]) : 7;
    const long events = argc > 2 ? std::atol(argv[2]) : 1'000'000;
    const int pump_runs = argc > 3 ? std::atoi(argv[3]) : 3;
    // Line buffering sends each line out as it ends, in order with what the shell commands write
    // to the same output.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Bench bench;

    auto start = Clock::now();
    // The first launch has everything to install, which makes the later ones warm. Its time runs
    // to the game's exit, while the warm figures stop at the process start.
    bench.play({"exit 0"});
    std::printf("cold play (install and start): %.2f s, load %s\n", seconds_since(start),
                load_average().c_str());
    const std::string count = "find " + bench.installed_folders() + " -type f | wc -l";
    // The text must go out before the shell writes its own count to the same descriptor.
    std::fflush(stdout);
    run_or_exit("printf 'installed files: '; " + count);

    std::vector<double> warm, sha1;
    // Names are passed with null separators, so blanks in them do no harm. Each process takes up
    // to 64 files: 200 files make four processes, the last with 8.
    const std::string sha1sum = "find " + bench.installed_folders() +
                                " -type f -print0 | xargs -0 -P \"$(nproc)\" -n 64 sha1sum > /dev/null";
    for (int run = 0; run < warm_runs; ++run) {
        // Launch and hashing take turns, so a change in the machine's load touches both series
        // alike. The hashing time also includes `find` and the start of the processes.
        warm.push_back(bench.play({"exit 0"}).to_start);
        start = Clock::now();
        run_or_exit(sha1sum);
        sha1.push_back(seconds_since(start));
    }
    std::printf("warm play to game start: %.3f s (median of %d), sha1sum on all cores: %.3f s, "
                "ratio %.2f (goal: under 0.5 s and <= 1), load %s\n",
                median(warm), warm_runs, median(sha1), median(warm) / median(sha1),
                load_average().c_str());

    // The output pump: each round runs the game once with each reader, in an order turned by
    // one every round, so that none is always the first after the machine's load changed.
    const std::filesystem::path elapsed = bench.h.scratch / "elapsed";
    // The same lines serve both ways of running the game: `Bench::play` takes them directly, and
    // `run_game` reads them from the file written below.
    const std::vector<std::string> flood = {"flood " + std::to_string(events),
                                            "elapsed " + elapsed.string(), "exit 0"};
    const std::filesystem::path script = bench.h.scratch / "flood.txt";
    {
        std::ofstream out(script);
        for (const auto& line : flood) out << line << "\n";
    }
    const std::string peer_log = (bench.h.scratch / "tight-reader.log").string();
    // The last name is the count, 4: it sizes the arrays and bounds the turns. A new reader goes
    // before it, with its text at the same place in `names`.
    enum Reader { null, cat, tight, launcher, readers };
    const char* const names[readers] = {"/dev/null", "cat", "tight reader", "launcher"};
    std::vector<double> game[readers], cpu[readers], peak;
    std::vector<double> to_cat, to_tight, cpu_to_tight;
    double before = 0;
    std::size_t kept = 0;
    for (int run = 0; run < pump_runs; ++run) {
        std::string order;
        double round_game[readers] = {}, round_cpu[readers] = {};
        for (int turn = 0; turn < readers; ++turn) {
            // Round 1 runs /dev/null, cat, tight reader, launcher; round 2 starts with cat and
            // ends with /dev/null; the fifth round is like the first.
            const auto reader = static_cast<Reader>((turn + run) % readers);
            order += std::string(turn ? ", " : "") + names[reader];
            PeerRun peer;
            if (reader == null) {
                // Without a reader the CPU figure stays 0.
                peer = run_game(script, {});
            } else if (reader == cat) {
                peer = run_game(script, {"cat"});
            } else if (reader == tight) {
                peer = run_game(script, {DAREDOVE_TIGHT_READER, bench.h.player.access_token, peer_log});
            } else {
                // Lives for this turn only, so the polling adds to the launcher's CPU time and
                // peak memory but does not disturb the other readers.
                ConsolePoller poller(bench.h.console);
                malloc_trim(0);  // what the cold installation and the file server left behind
                // Read after the trim and before the peak is reset, so that it shows the memory
                // the pump starts from. Each round overwrites it, and the summary prints the last
                // one.
                before = status_mib("VmRSS");
                reset_peak_memory();
                const double cpu_at_start = bench.play(flood).cpu_at_start;
                // Counts from the game's start to its exit, so the checks made before the launch
                // are left out.
                peer.reader_cpu = cpu_seconds() - cpu_at_start;
                peak.push_back(status_mib("VmHWM"));
                kept = console_since(bench.h.console, 0).entries.size();
            }
            // The file holds milliseconds. It must be read within the turn, as every reader's game
            // writes its time to the same path.
            round_game[reader] = read_number(elapsed) / 1000;
            round_cpu[reader] = peer.reader_cpu;
        }
        for (int reader = 0; reader < readers; ++reader) {
            game[reader].push_back(round_game[reader]);
            cpu[reader].push_back(round_cpu[reader]);
        }
        // Ratios compare runs of the same round, which had about the same load. A launcher time of
        // 0.45 s against 0.30 s for cat gives 1.50.
        to_cat.push_back(round_game[launcher] / round_game[cat]);
        to_tight.push_back(round_game[launcher] / round_game[tight]);
        cpu_to_tight.push_back(round_cpu[launcher] / round_cpu[tight]);
        std::printf("pump round %d (%s): the game %.3f s to /dev/null, %.3f s to cat, %.3f s to the "
                    "tight reader, %.3f s to the launcher; launcher / cat %.2f, launcher / tight "
                    "reader %.2f; CPU: cat %.3f s, tight reader %.3f s, launcher %.3f s (%.2f); load %s\n",
                    run + 1, order.c_str(), round_game[null], round_game[cat], round_game[tight],
                    round_game[launcher], to_cat.back(), to_tight.back(), round_cpu[cat],
                    round_cpu[tight], round_cpu[launcher], cpu_to_tight.back(), load_average().c_str());
    }
    // The ratios shown are medians of the rounds' ratios, not ratios of the medians. With launcher
    // times 1, 4, 3 and cat times 2, 4, 1, the ratios are 0.5, 1 and 3, so it prints 1.00, while
    // the medians 3 and 2 would give 1.50.
    std::printf("output pump, %ld events, medians of %d rounds: the game %.3f s writing to /dev/null, "
                "%.3f s to cat, %.3f s to the tight reader, %.3f s read by the launcher (goal <= 0.5 s); "
                "per-round ratios launcher / cat %.2f (goal <= 5), launcher / tight reader %.2f; CPU "
                "time: cat %.3f s, tight reader %.3f s, launcher %.3f s, launcher / tight reader %.2f; "
                "memory %.1f MiB before, peak %.1f MiB; console keeps %zu entries; load %s\n",
                events, pump_runs, median(game[null]), median(game[cat]), median(game[tight]),
                median(game[launcher]), median(to_cat), median(to_tight), median(cpu[cat]),
                median(cpu[tight]), median(cpu[launcher]), median(cpu_to_tight), before,
                median(peak), kept, load_average().c_str());
    return 0;
}
