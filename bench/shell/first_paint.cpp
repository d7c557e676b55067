// Measures a desktop web shell in a private X server: the time from its process start until
// its window shows the page's first screen, and the memory of all its processes (PSS, summed
// over the process tree) after it has idled.
//   first_paint <runs> <idle seconds> <look> <program> [arguments...]
// <look> tells when the screen counts as drawn: colours with the least share of sampled pixels
// each must reach, "14121c:50" (half the window in that colour) or "100e0b:3,1c1914:1".
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Starts a private X server and a session bus, then runs the given program several times against
// them. Each run polls the screen's colours until they match the look or a minute has passed,
// waits the idle time, sums the memory of the process tree and stops the program. The helpers
// share no state beyond the environment: DISPLAY and the bus address must be set before the
// program is spawned, since `spawn` hands on `environ`. The medians of the painted runs are
// printed at the end.
extern char** environ;
using Clock = std::chrono::steady_clock;

namespace {

struct Share {
    unsigned long colour;
    int percent;
};

// "14121c:50" becomes the colour 0x14121c with 50 percent; an item without a colon is skipped.
std::vector<Share> parse_look(const std::string& text) {
    std::vector<Share> look;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        auto colon = item.find(':');
        if (colon == std::string::npos) continue;
        look.push_back({std::stoul(item.substr(0, colon), nullptr, 16), std::stoi(item.substr(colon + 1))});
    }
    return look;
}

// Starts a program found through PATH and returns its pid, or -1 on failure. The child leads a
// process group of its own, so that `stop_group` can signal it together with the children that
// stay in that group.
pid_t spawn(const std::vector<std::string>& args, int pass_fd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The child sees the descriptor as number 3, the number that the X server and the bus are told
    // to write to.
    if (pass_fd >= 0) posix_spawn_file_actions_adddup2(&actions, pass_fd, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, which must stay alive until the spawn call
    // returns.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0].c_str(), &actions, &attributes, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// Reads byte by byte up to the newline or the end of the pipe. The caller must have closed its own
// write end, or a child that died silently would leave this waiting forever.
std::string read_line(int fd) {
    std::string text;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') text += c;
    return text;
}

// A negative pid addresses the whole group. The leader gets 100 polls of 50 ms, about five
// seconds, to exit before the group is killed; waiting for it also reaps it.
void stop_group(pid_t pid) {
    kill(-pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The sampled colours of each mapped top-level window of at least 800 x 500: how many samples
// each colour has, and the total.
struct WindowColours {
    int width = 0, height = 0, samples = 0;
    std::map<unsigned long, int> counts;
};

std::vector<WindowColours> window_colours(Display* display) {
    std::vector<WindowColours> windows;
    Window root = DefaultRootWindow(display), parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return windows;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        // A window can vanish after the tree was listed; the call then fails and the window is
        // passed over.
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable ||
            a.width < 800 || a.height < 500) {
            continue;
        }
        // Reads the root window at the window's place, so the image is what the screen shows
        // there.
        XImage* image = XGetImage(display, root, a.x, a.y, a.width, a.height, AllPlanes, ZPixmap);
        if (!image) continue;
        WindowColours w{a.width, a.height, 0, {}};
        // Every tenth pixel each way is enough: a window of 1100 x 680 gives 110 x 68 = 7480
        // samples.
        for (int y = 0; y < a.height; y += 10) {
            for (int x = 0; x < a.width; x += 10) {
                ++w.samples;
                ++w.counts[XGetPixel(image, x, y) & 0xffffff];
            }
        }
        XDestroyImage(image);
        windows.push_back(std::move(w));
    }
    if (children) XFree(children);
    return windows;
}

// Whether a window shows every colour of the look in its share.
bool page_painted(const std::vector<WindowColours>& windows, const std::vector<Share>& look) {
    for (const WindowColours& w : windows) {
        // An empty look would otherwise match the first window at once.
        bool painted = w.samples > 0 && !look.empty();
        for (const Share& share : look) {
            auto found = w.counts.find(share.colour);
            const int hits = found == w.counts.end() ? 0 : found->second;
            // Multiplying both sides avoids a rounded percentage: 50 percent of 7480 samples needs
            // 3740 hits.
            painted = painted && hits * 100 >= share.percent * w.samples;
        }
        if (painted) return true;
    }
    return false;
}

// What the windows showed instead, to fix a look that never matches.
void describe(const std::vector<WindowColours>& windows) {
    if (windows.empty()) std::fprintf(stderr, "  no window of at least 800 x 500\n");
    for (const WindowColours& w : windows) {
        std::vector<std::pair<int, unsigned long>> ranked;
        // The count goes first in the pair so that the reverse sort puts the commonest colour in
        // front.
        for (const auto& [colour, hits] : w.counts) ranked.emplace_back(hits, colour);
        std::sort(ranked.rbegin(), ranked.rend());
        std::fprintf(stderr, "  window %d x %d:", w.width, w.height);
        for (std::size_t i = 0; i < ranked.size() && i < 6; ++i) {
            std::fprintf(stderr, " %06lx:%d%%", ranked[i].second, ranked[i].first * 100 / w.samples);
        }
        std::fprintf(stderr, "\n");
    }
}

std::vector<pid_t> process_tree(pid_t root) {
    std::map<pid_t, pid_t> parents;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The process name stands in parentheses and may itself hold spaces or a ")", so the
        // fields are read after the last one: "12 (a) b) S 1" leaves "S 1".
        auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        pid_t parent;
        rest >> state >> parent;
        parents[std::stoi(name)] = parent;
    }
    std::vector<pid_t> tree = {root};
    // The list grows while it is walked, which brings in grandchildren too; an index stays valid
    // when `push_back` reallocates.
    for (std::size_t i = 0; i < tree.size(); ++i) {
        for (const auto& [pid, parent] : parents) {
            if (parent == tree[i]) tree.push_back(pid);
        }
    }
    return tree;
}

// Returns 0 if the file can't be read, as for a process that has already exited.
long pss_kib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value;
    std::string unit;
    while (in >> key) {
        if (key == "Pss:") {
            in >> value >> unit;
            return value;
        }
        std::getline(in, unit);
    }
    return 0;
}

// With an even count this is the upper of the two middle values: the third of four.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: first_paint <runs> <idle seconds> <look> <program> [args...]\n");
        return 2;
    }
    int runs = std::atoi(argv[1]);
    int idle = std::atoi(argv[2]);
    const std::vector<Share> look = parse_look(argv[3]);
    std::vector<std::string> command(argv + 4, argv + argc);

    int fds[2];
    if (pipe(fds) != 0) return 1;
    // The server picks a free display number itself and reports it on descriptor 3, so it can't
    // clash with a running one.
    pid_t x = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"},
                    fds[1]);
    close(fds[1]);
    std::string display_name = ":" + read_line(fds[0]);
    close(fds[0]);
    setenv("DISPLAY", display_name.c_str(), 1);
    if (pipe(fds) != 0) return 1;
    pid_t bus = spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3"},
                      fds[1]);
    close(fds[1]);
    std::string address = read_line(fds[0]);
    close(fds[0]);
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    // Xlib's default handler ends the program on an error, and windows that close during sampling
    // do cause errors.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display) return 1;

    std::vector<double> paint_ms, memory_mib;
    for (int run = 0; run < runs; ++run) {
        // Taken before the spawn, so that creating the process counts as well.
        auto start = Clock::now();
        pid_t app = spawn(command);
        std::optional<double> painted;
        std::vector<WindowColours> seen;
        while (Clock::now() - start < std::chrono::seconds(60)) {
            seen = window_colours(display);
            if (page_painted(seen, look)) {
                painted = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::seconds(idle));
        long kib = 0;
        // Has to come before `stop_group`, while the processes still exist.
        for (pid_t pid : process_tree(app)) kib += pss_kib(pid);
        stop_group(app);
        // A run that never painted adds neither time nor memory, so both medians cover the same
        // runs.
        if (!painted) {
            std::fprintf(stderr, "run %d: no page painted\n", run + 1);
            describe(seen);
            continue;
        }
        paint_ms.push_back(*painted);
        memory_mib.push_back(kib / 1024.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // The connection is closed before the server behind it is stopped.
    XCloseDisplay(display);
    stop_group(bus);
    stop_group(x);
    std::printf("%.0f %.1f\n", median(paint_ms), median(memory_mib));
    return paint_ms.empty() ? 1 : 0;
}
