// A private desktop for one window test: its own X server (display picked by the server), its
// own session bus, and temporary HOME and XDG folders; launches the real program in it, keeps
// what each launched program printed and how it ended, and shows both when the test failed.
#pragma once

#include <algorithm>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "fakes/temp_dir.hpp"

extern char** environ;

namespace daredove::testing {

// How long a window test waits for what must happen (a window, a pixel, an exit): generous, so
// that a loaded machine only makes the test slower, never red.
inline constexpr std::chrono::milliseconds kPatience = std::chrono::minutes(2);

inline bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

// The whole text of a file (empty when it cannot be read).
inline std::string text_of(const std::filesystem::path& file) {
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

// Reads one line that a child writes to the pipe (its display number or bus address).
inline std::string read_line(int fd, std::chrono::milliseconds limit) {
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + limit;
    fcntl(fd, F_SETFL, O_NONBLOCK);
    while (std::chrono::steady_clock::now() < deadline) {
        char c;
        ssize_t got = read(fd, &c, 1);
        if (got == 1) {
            if (c == '\n') return text;
            text += c;
        } else if (got == 0) {
            return text;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return text;
}

struct WindowInfo {
    ::Window id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool viewable = false;
};

class DesktopSession {
public:
    DesktopSession() {
        runtime_ = temp_ / "run";
        std::filesystem::create_directories(runtime_);
        chmod(runtime_.c_str(), 0700);
        start_display();
        start_bus();
        env_ = {"HOME=" + temp_.path().string(),
                "XDG_RUNTIME_DIR=" + runtime_.string(),
                "XDG_CONFIG_HOME=" + (temp_ / "config").string(),
                "XDG_DATA_HOME=" + (temp_ / "data").string(),
                "XDG_CACHE_HOME=" + (temp_ / "cache").string(),
                "DISPLAY=" + display_name_,
                "DBUS_SESSION_BUS_ADDRESS=" + bus_address_,
                "GDK_BACKEND=x11",
                "NO_AT_BRIDGE=1",
                "LANG=C.UTF-8",
                // The catalogue comes from an empty local folder: the program under test never
                // looks for the network's content server.
                "BRISEL_MANIFEST_DIR=" + (temp_ / "catalogue").string(),
                // The page's site feed goes to a closed loopback port, never to the web site.
                "BRISEL_SITE_URL=http://127.0.0.1:9"};
        if (const char* path = std::getenv("PATH")) env_.push_back(std::string("PATH=") + path);
        // Windows come and go while the tests look at them: ignore their errors.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        display_ = XOpenDisplay(display_name_.c_str());
    }

    ~DesktopSession() {
        for (Launched& launched : launched_) {
            if (!launched.status) {
                launched.stopped_by_test = true;
                launched.status = stop(launched.pid);
            }
        }
        // A session of one test speaks when that test failed; one that outlived its tests (a
        // suite's), when any of them did.
        const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
        if (tests.current_test_info() ? ::testing::Test::HasFailure()
                                      : tests.failed_test_count() > 0) {
            std::cerr << account();
        }
        if (display_) XCloseDisplay(display_);
        stop(bus_pid_);
        stop(x_pid_);
    }

    const std::filesystem::path& home() const { return temp_.path(); }
    // The programs' XDG_RUNTIME_DIR.
    const std::filesystem::path& runtime() const { return runtime_; }
    const std::string& bus_address() const { return bus_address_; }
    Display* display() const { return display_; }
    bool ready() const { return display_ != nullptr && !bus_address_.empty(); }

    // Sets (or, without a value, removes) a variable of the environment the session launches
    // programs with.
    void set_env(const std::string& name, const std::optional<std::string>& value) {
        std::erase_if(env_, [&](const std::string& entry) { return entry.starts_with(name + "="); });
        if (value) env_.push_back(name + "=" + *value);
    }

    // Starts a program in the session, in `folder` as its working folder when one is given;
    // its standard output and error go to "app-<n>.log" in the home folder, n counting the
    // launches from 0.
    pid_t launch(const std::string& program, const std::vector<std::string>& arguments = {},
                 const std::optional<std::filesystem::path>& folder = std::nullopt) {
        std::vector<std::string> args = {program};
        args.insert(args.end(), arguments.begin(), arguments.end());
        const auto log = temp_ / ("app-" + std::to_string(launched_.size()) + ".log");
        const pid_t pid = spawn(args, env_, log, -1, folder);
        std::string line;
        for (const std::string& arg : args) line += (line.empty() ? "" : " ") + arg;
        launched_.push_back(Launched{pid, line, log, std::nullopt, false});
        return pid;
    }

    // The wait status of a launched process, waiting at most `limit`; nothing if still running.
    std::optional<int> wait_status(pid_t pid, std::chrono::milliseconds limit) {
        Launched* launched = find_launched(pid);
        if (!launched) return std::nullopt;
        wait_until([&] { return reap(*launched); }, limit);
        return launched->status;
    }

    // The exit code of a launched process (128 + the signal for one that a signal ended),
    // waiting at most `limit`; nothing if still running.
    std::optional<int> exit_code(pid_t pid, std::chrono::milliseconds limit) {
        const std::optional<int> status = wait_status(pid, limit);
        if (!status) return std::nullopt;
        return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
    }

    // What a launched process has printed so far.
    std::string printed(pid_t pid) const {
        for (const Launched& launched : launched_) {
            if (launched.pid == pid) return text_of(launched.log);
        }
        return {};
    }

    // Waits until a launched program has printed `report`, and gives all it printed by then.
    // Fails the test when the program ends first or never prints it.
    std::optional<std::string> wait_for_report(pid_t pid, const std::string& report,
                                               std::chrono::milliseconds limit) {
        std::optional<int> ended;
        const bool seen = wait_until(
            [&] {
                ended = exit_code(pid, std::chrono::milliseconds(0));
                return ended || printed(pid).find(report) != std::string::npos;
            },
            limit);
        if (!ended) ended = exit_code(pid, std::chrono::milliseconds(0));
        EXPECT_FALSE(ended) << "the program ended with " << ended.value_or(0);
        if (!seen) ADD_FAILURE() << "the program never printed \"" << report << "\"";
        if (ended || !seen) return std::nullopt;
        return printed(pid);
    }

    // Each launched program, how it ended and the end of what it printed.
    std::string account() {
        std::ostringstream text;
        for (Launched& launched : launched_) {
            reap(launched);
            text << "--- " << launched.command << " (pid " << launched.pid << "): "
                 << how_it_ended(launched) << "\n";
            std::string output = text_of(launched.log);
            constexpr std::size_t shown = 64 * 1024;
            if (output.size() > shown) output = "[...]" + output.substr(output.size() - shown);
            text << output << (output.empty() || output.ends_with('\n') ? "" : "\n");
        }
        return text.str();
    }

    // The top-level window with this title, if any; the largest one, as the program's other
    // windows (its menu's) take the same title by default.
    std::optional<WindowInfo> find_window(const std::string& title) {
        ::Window root = DefaultRootWindow(display_), parent, *children = nullptr;
        unsigned count = 0;
        std::optional<WindowInfo> found;
        XSync(display_, False);
        if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return found;
        for (unsigned i = 0; i < count; ++i) {
            char* name = nullptr;
            XWindowAttributes attributes;
            if (XFetchName(display_, children[i], &name) && name && title == name &&
                XGetWindowAttributes(display_, children[i], &attributes) &&
                attributes.width > 100 &&
                (!found || attributes.width * attributes.height > found->width * found->height)) {
                found = WindowInfo{children[i], attributes.x, attributes.y, attributes.width,
                                   attributes.height, attributes.map_state == IsViewable};
            }
            if (name) XFree(name);
        }
        if (children) XFree(children);
        return found;
    }

    // Whether the window asks the window manager for no decorations.
    bool undecorated(::Window window) {
        Atom hints = XInternAtom(display_, "_MOTIF_WM_HINTS", True);
        if (hints == None) return false;
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        bool result = false;
        if (XGetWindowProperty(display_, window, hints, 0, 5, False, AnyPropertyType, &type,
                               &format, &items, &after, &data) == Success &&
            data && items >= 3) {
            auto* values = reinterpret_cast<unsigned long*>(data);
            result = (values[0] & 2) != 0 && values[2] == 0;
        }
        if (data) XFree(data);
        return result;
    }

    // The largest side of the icons the window gives the window manager (0: none).
    unsigned long icon_size(::Window window) {
        Atom icon = XInternAtom(display_, "_NET_WM_ICON", True);
        if (icon == None) return 0;
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        unsigned long largest = 0;
        if (XGetWindowProperty(display_, window, icon, 0, 1 << 22, False, AnyPropertyType, &type,
                               &format, &items, &after, &data) == Success &&
            data && format == 32) {
            // Width, height, then width × height pixels, for each size in turn.
            auto* values = reinterpret_cast<unsigned long*>(data);
            for (unsigned long at = 0; at + 2 <= items;) {
                const unsigned long width = values[at], height = values[at + 1];
                largest = std::max({largest, width, height});
                at += 2 + width * height;
            }
        }
        if (data) XFree(data);
        return largest;
    }

    // Asks the window to close, as a window manager's close button does.
    void request_close(::Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }

    // Counts the pixels of the window's area close to the colour (0xRRGGBB), and its distinct
    // colours.
    struct PixelCount {
        long matching = 0;
        long distinct = 0;
    };
    PixelCount count_pixels(const WindowInfo& window, std::uint32_t colour) {
        PixelCount result;
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), window.x, window.y,
                                  static_cast<unsigned>(window.width),
                                  static_cast<unsigned>(window.height), AllPlanes, ZPixmap);
        if (!image) return result;
        std::unordered_set<std::uint32_t> seen;
        for (int y = 0; y < window.height; ++y) {
            for (int x = 0; x < window.width; ++x) {
                std::uint32_t pixel = static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xffffff;
                auto near = [](std::uint32_t a, std::uint32_t b, int shift) {
                    return std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) <= 6;
                };
                if (near(pixel, colour, 16) && near(pixel, colour, 8) && near(pixel, colour, 0)) {
                    ++result.matching;
                }
                seen.insert(pixel);
            }
        }
        result.distinct = static_cast<long>(seen.size());
        XDestroyImage(image);
        return result;
    }

    // Saves a screenshot for people to look at (best effort).
    void screenshot(const std::filesystem::path& file) {
        std::filesystem::create_directories(file.parent_path());
        pid_t pid = spawn({"import", "-window", "root", file.string()}, env_, temp_ / "import.log");
        wait_until([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, kPatience);
    }

private:
    struct Launched {
        pid_t pid;
        std::string command;
        std::filesystem::path log;
        // The wait status once reaped.
        std::optional<int> status;
        bool stopped_by_test = false;
    };

    Launched* find_launched(pid_t pid) {
        for (Launched& launched : launched_) {
            if (launched.pid == pid) return &launched;
        }
        return nullptr;
    }

    // Whether the process has ended; keeps its wait status.
    static bool reap(Launched& launched) {
        if (launched.status) return true;
        int status = 0;
        if (launched.pid <= 0 || waitpid(launched.pid, &status, WNOHANG) != launched.pid) return false;
        launched.status = status;
        return true;
    }

    static std::string how_it_ended(const Launched& launched) {
        if (launched.pid <= 0) return "could not be started";
        if (!launched.status) return "still running";
        const int status = *launched.status;
        std::string how;
        if (WIFEXITED(status)) {
            how = "exited with code " + std::to_string(WEXITSTATUS(status));
        } else if (WIFSIGNALED(status)) {
            const int signal = WTERMSIG(status);
            const char* name = sigabbrev_np(signal);
            how = "killed by signal " + std::to_string(signal) + (name ? " (SIG" + std::string(name) + ")" : "");
        } else {
            how = "ended with wait status " + std::to_string(status);
        }
        return launched.stopped_by_test ? "ran until the test stopped it, then " + how : how;
    }

    static pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
                       const std::filesystem::path& log, int pass_fd = -1,
                       const std::optional<std::filesystem::path>& folder = std::nullopt) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (folder) posix_spawn_file_actions_addchdir_np(&actions, folder->c_str());
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (pass_fd >= 0) posix_spawn_file_actions_adddup2(&actions, pass_fd, 3);
        std::vector<char*> argv, envp;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // Ends a process that has not been reaped: SIGTERM, then SIGKILL after 5 s. Its wait status.
    static std::optional<int> stop(pid_t pid) {
        if (pid <= 0) return std::nullopt;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        kill(pid, SIGTERM);
        if (wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; },
                       std::chrono::seconds(5))) {
            return status;
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return status;
    }

    std::vector<std::string> base_env() const {
        std::vector<std::string> env = {"HOME=" + temp_.path().string()};
        if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
        return env;
    }

    void start_display() {
        int fds[2];
        if (pipe(fds) != 0) return;
        x_pid_ = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten",
                        "tcp", "-noreset"},
                       base_env(), temp_ / "xvfb.log", fds[1]);
        close(fds[1]);
        std::string number = read_line(fds[0], kPatience);
        close(fds[0]);
        if (!number.empty()) display_name_ = ":" + number;
    }

    void start_bus() {
        int fds[2];
        if (pipe(fds) != 0) return;
        bus_pid_ = spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                          "--print-address=3"},
                         base_env(), temp_ / "dbus.log", fds[1]);
        close(fds[1]);
        bus_address_ = read_line(fds[0], kPatience);
        close(fds[0]);
    }

    TempDir temp_;
    std::filesystem::path runtime_;
    std::string display_name_;
    std::string bus_address_;
    std::vector<std::string> env_;
    pid_t x_pid_ = -1;
    pid_t bus_pid_ = -1;
    std::vector<Launched> launched_;
    Display* display_ = nullptr;
};

}  // namespace daredove::testing
