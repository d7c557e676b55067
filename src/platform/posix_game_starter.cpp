/*
 * Starts the game as a child process and returns an object through which its output is read and
 * its end is noticed. The start makes two pipes, describes the child's descriptors, signals and
 * session in SpawnSettings, spawns, then drops its own copies of the write ends. It returns a
 * PidfdGame when the kernel gives a pidfd, else a WaiterThreadGame. With both, the caller waits
 * until exit_notifier() is readable and then calls collect_exit(); the output pipes are moved out,
 * so each can be taken once.
 */
#include "platform/posix_game_starter.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <thread>

#include "lib/propagate.hpp"

extern char** environ;

namespace daredove {

namespace {

#ifndef P_PIDFD
// For headers that lack the name: the id type with which waitid takes a pidfd instead of a process
// id.
constexpr idtype_t P_PIDFD = static_cast<idtype_t>(3);
#endif

// Through the system call itself: the C library's wrapper is not declared for C++ here.
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

// Both ends are close-on-exec from their creation, so a program started by another thread at that
// moment cannot inherit them.
Result<Pipe> make_pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return fail(DaredoveError::spawn(IoFailure::from_errno(errno)));
    return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// Only a normal exit has a code. After a kill by signal, si_status holds the signal number, so
// SIGKILL gives no value rather than 9.
std::optional<int> exit_code_of(const siginfo_t& info) {
    if (info.si_code == CLD_EXITED) return info.si_status;
    return std::nullopt;
}

std::optional<int> exit_code_of_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return std::nullopt;
}

// Watches the game through its pidfd: readable once the game has ended.
class PidfdGame final : public GameProcess {
  public:
    PidfdGame(pid_t pid, UniqueFd pidfd, UniqueFd out, UniqueFd err)
        : pid_(pid), pidfd_(std::move(pidfd)), out_(std::move(out)), err_(std::move(err)) {}

    int pid() const override { return pid_; }
    UniqueFd take_stdout() override { return std::move(out_); }
    UniqueFd take_stderr() override { return std::move(err_); }
    int exit_notifier() const override { return pidfd_.get(); }
    // Blocks until the game ends if called before the pidfd is readable. The wait also reaps the
    // child, so the code can be had once; a later call fails and returns nothing.
    std::optional<int> collect_exit() override {
        siginfo_t info{};
        while (::waitid(P_PIDFD, static_cast<id_t>(pidfd_.get()), &info, WEXITED) != 0) {
            if (errno != EINTR) return std::nullopt;
        }
        return exit_code_of(info);
    }

  private:
    pid_t pid_;
    UniqueFd pidfd_;
    UniqueFd out_;
    UniqueFd err_;
};

// Without pidfds: a thread waits for the game and then closes the write end of a pipe.
class WaiterThreadGame final : public GameProcess {
  public:
    WaiterThreadGame(pid_t pid, Pipe notifier, UniqueFd out, UniqueFd err)
        : pid_(pid), notifier_(std::move(notifier.read)), out_(std::move(out)), err_(std::move(err)),
          state_(std::make_shared<State>()) {
        // The thread is detached and may outlive this object, so it holds its own share of the
        // state and owns the raw write end, which it must close itself.
        std::thread([pid, state = state_, write_end = notifier.write.release()] {
            int status = 0;
            pid_t got;
            do {
                got = ::waitpid(pid, &status, 0);
            } while (got < 0 && errno == EINTR);
            state->code = got == pid ? exit_code_of_status(status) : std::nullopt;
            // Set after the code and before the pipe closes: whoever sees the notifier end finds
            // done true, and the release store makes the code visible to the acquire load in
            // collect_exit().
            state->done.store(true, std::memory_order_release);
            ::close(write_end);
        }).detach();
    }

    int pid() const override { return pid_; }
    UniqueFd take_stdout() override { return std::move(out_); }
    UniqueFd take_stderr() override { return std::move(err_); }
    int exit_notifier() const override { return notifier_.get(); }
    std::optional<int> collect_exit() override {
        // Never blocks. Until done is set the thread may still be writing the code, so it must not
        // be read.
        if (!state_->done.load(std::memory_order_acquire)) return std::nullopt;
        return state_->code;
    }

  private:
    struct State {
        std::atomic<bool> done{false};
        std::optional<int> code;
    };
    pid_t pid_;
    UniqueFd notifier_;
    UniqueFd out_;
    UniqueFd err_;
    std::shared_ptr<State> state_;
};

class SpawnSettings {
  public:
    SpawnSettings() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
    }
    ~SpawnSettings() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    // 0 or the failing call's error number.
    int prepare(const GameCommand& command, int out, int err) {
        const std::string folder = command.working_folder.string();
        if (int e = ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0)) return e;
        // The copies on 1 and 2 are not close-on-exec, so they survive the exec. They must be made
        // before everything from 3 up is closed, which takes the original pipe ends away.
        if (int e = ::posix_spawn_file_actions_adddup2(&actions_, out, 1)) return e;
        if (int e = ::posix_spawn_file_actions_adddup2(&actions_, err, 2)) return e;
        if (int e = ::posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str())) return e;
        // Nothing else of the launcher's (sockets, files opened without close-on-exec by a
        // library) reaches the game, which outlives the launcher.
        if (int e = ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3)) return e;
        // Its own session: no terminal or process group ties it to the launcher.
        sigset_t none;
        // A blocked mask and ignored signals survive an exec, so the game gets an empty mask and
        // default handling of these signals, whatever the launcher had set.
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int signal : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2}) {
            sigaddset(&defaults, signal);
        }
        if (int e = ::posix_spawnattr_setsigmask(&attributes_, &none)) return e;
        if (int e = ::posix_spawnattr_setsigdefault(&attributes_, &defaults)) return e;
        // An attribute set above has no effect unless its flag is named here.
        const short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        return ::posix_spawnattr_setflags(&attributes_, flags);
    }

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

  private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

}  // namespace

Result<std::unique_ptr<GameProcess>> PosixGameStarter::start(const GameCommand& command) {
    auto out = DAREDOVE_TRY(make_pipe());
    auto err = DAREDOVE_TRY(make_pipe());

    SpawnSettings settings;
    if (int e = settings.prepare(command, out.write.get(), err.write.get())) {
        return fail(DaredoveError::spawn(IoFailure::from_errno(e)));
    }
    const std::string program = command.program.string();
    std::vector<char*> argv;
    argv.reserve(command.arguments.size() + 2);
    // The array borrows its strings from program and command, which must stay alive until the
    // spawn returns. The two extra places are for the program and the closing null pointer.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : command.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    // The error is the return value, not errno.
    if (int e = ::posix_spawn(&pid, program.c_str(), settings.actions(), settings.attributes(),
                              argv.data(), environ)) {
        return fail(DaredoveError::spawn(IoFailure::from_errno(e)));
    }
    // Only the game writes into the pipes: their ends close once the game and its children do.
    out.write.reset();
    err.write.reset();

    UniqueFd pidfd(open_pidfd(pid));
    if (pidfd) {  // pidfds are close-on-exec from the start
        return std::make_unique<PidfdGame>(pid, std::move(pidfd), std::move(out.read),
                                           std::move(err.read));
    }
    auto notifier = DAREDOVE_TRY(make_pipe());
    return std::make_unique<WaiterThreadGame>(pid, std::move(notifier), std::move(out.read),
                                              std::move(err.read));
}

}  // namespace daredove
