#include "fakes/quiet_fork.hpp"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace daredove::testing {

namespace {

// The state letter of a thread's stat line, after the parenthesised name (which may hold
// spaces or parentheses itself); '?' when the thread has gone.
char thread_state(const std::filesystem::path& stat) {
    std::ifstream in(stat);
    std::string line;
    if (!std::getline(in, line)) return '?';
    const auto end_of_name = line.rfind(')');
    if (end_of_name == std::string::npos || end_of_name + 2 >= line.size()) return '?';
    return line[end_of_name + 2];
}

bool other_threads_sleep() {
    const std::string self = std::to_string(::syscall(SYS_gettid));
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        if (task.path().filename() == self) continue;
        const char state = thread_state(task.path() / "stat");
        if (state != 'S' && state != '?') return false;
    }
    return !error;
}

}  // namespace

pid_t fork_once_other_threads_sleep() {
    using namespace std::chrono_literals;
    const auto give_up = std::chrono::steady_clock::now() + 5s;
    // Two looks in a row, a little apart, so that a thread between two waits is not taken for
    // one that sleeps.
    int quiet_looks = 0;
    while (quiet_looks < 2 && std::chrono::steady_clock::now() < give_up) {
        quiet_looks = other_threads_sleep() ? quiet_looks + 1 : 0;
        std::this_thread::sleep_for(2ms);
    }
    return ::fork();
}

ChildEnd wait_for_child(pid_t child, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) return ChildEnd{status, true};
        if (ended < 0 && errno != EINTR) return ChildEnd{0, false};
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return ChildEnd{status, false};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace daredove::testing
