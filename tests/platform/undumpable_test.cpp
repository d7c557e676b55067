// The start-up's guard over the accounts' secrets, on processes of the test's own: a process
// that holds a secret and is aborted with dumps allowed leaves it in a core, one made
// undumpable leaves no core, and the user's other processes cannot read its memory.
#include "platform/undumpable.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fakes/temp_dir.hpp"

namespace daredove {
namespace {

constexpr char kSecretPattern[] = "ms-refresh-SECRET-";
// The user the processes of the memory test run as when the test runs as root.
constexpr uid_t kUnprivileged = 65534;

std::string core_pattern() {
    std::ifstream file("/proc/sys/kernel/core_pattern");
    std::string pattern;
    std::getline(file, pattern);
    return pattern;
}

// The whole text of every core file the folder holds.
std::string cores_in(const std::filesystem::path& folder) {
    std::string cores;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.path().filename().string().starts_with("core")) continue;
        std::stringstream text;
        text << std::ifstream(entry.path(), std::ios::binary).rdbuf();
        cores += text.str();
    }
    return cores;
}

// A child that builds a secret in its memory and aborts in `folder` with dumps allowed; its
// wait status. Only async-signal-safe calls run in the child.
int abort_holding_a_secret(const std::filesystem::path& folder, bool undumpable) {
    const std::string place = folder.string();
    const pid_t child = ::fork();
    if (child == 0) {
        if (undumpable && !make_process_undumpable()) ::_exit(90);
        rlimit limit{};
        ::getrlimit(RLIMIT_CORE, &limit);
        limit.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_CORE, &limit) != 0 || ::chdir(place.c_str()) != 0) ::_exit(91);
        // Made at run time, so that only the process's memory holds it, not its program file.
        char secret[64] = {};
        for (std::size_t i = 0; i + 1 < sizeof kSecretPattern; ++i) secret[i] = kSecretPattern[i];
        for (std::size_t i = 0; i < 8; ++i) {
            secret[sizeof kSecretPattern - 1 + i] = static_cast<char>('0' + i);
        }
        // Handed to a call, so that the compiler keeps it in memory (the call itself fails).
        (void)::write(-1, secret, sizeof secret);
        ::abort();
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(Undumpable, AnAbortedProcessLeavesNoCoreWithItsSecret) {
    testing::TempDir dir;
    std::filesystem::create_directories(dir / "plain");
    std::filesystem::create_directories(dir / "guarded");
    const int plain = abort_holding_a_secret(dir / "plain", false);
    ASSERT_TRUE(WIFSIGNALED(plain) && WTERMSIG(plain) == SIGABRT) << plain;
    if (!WCOREDUMP(plain)) {
        GTEST_SKIP() << "no core is taken here (core_pattern \"" << core_pattern()
                     << "\", core limit) : nothing to compare with";
    }
    // Where the pattern leaves cores in the working folder, the plain one holds the secret.
    const std::string plain_cores = cores_in(dir / "plain");
    if (!plain_cores.empty()) {
        EXPECT_NE(plain_cores.find(std::string(kSecretPattern) + "01234567"), std::string::npos);
    }

    const int guarded = abort_holding_a_secret(dir / "guarded", true);
    ASSERT_TRUE(WIFSIGNALED(guarded) && WTERMSIG(guarded) == SIGABRT) << guarded;
    EXPECT_FALSE(WCOREDUMP(guarded));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "guarded"));
}

// Whether a process of the same user can open the memory of its child that is, or is not,
// made undumpable (a parent, so that a ptrace scope limited to descendants lets it). As root,
// both run as an unprivileged user. Only async-signal-safe calls run in the children.
bool memory_readable_by_same_user(bool undumpable) {
    const bool as_root = ::geteuid() == 0;
    const pid_t reader = ::fork();
    if (reader == 0) {
        if (as_root && (::setgid(kUnprivileged) != 0 || ::setuid(kUnprivileged) != 0)) ::_exit(90);
        int ready[2];
        if (::pipe(ready) != 0) ::_exit(91);
        const pid_t target = ::fork();
        if (target == 0) {
            // A change of user leaves a process undumpable; the plain one is made dumpable again.
            const bool set = undumpable ? make_process_undumpable()
                                        : ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) == 0;
            const char byte = set ? 1 : 0;
            (void)::write(ready[1], &byte, 1);
            ::pause();
            ::_exit(0);
        }
        char byte = 0;
        if (::read(ready[0], &byte, 1) != 1 || byte != 1) ::_exit(92);
        char memory[64] = "/proc/";
        std::size_t at = 6;
        char digits[16];
        std::size_t count = 0;
        for (pid_t rest = target; rest > 0; rest /= 10) digits[count++] = static_cast<char>('0' + rest % 10);
        while (count > 0) memory[at++] = digits[--count];
        for (const char* tail = "/mem"; *tail; ++tail) memory[at++] = *tail;
        const int fd = ::open(memory, O_RDONLY | O_CLOEXEC);
        ::kill(target, SIGKILL);
        ::waitpid(target, nullptr, 0);
        ::_exit(fd >= 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(reader, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << status;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(Undumpable, TheUsersOtherProcessesCannotReadItsMemory) {
    if (!memory_readable_by_same_user(false)) {
        GTEST_SKIP() << "this system keeps every process's memory from the user's others";
    }
    EXPECT_FALSE(memory_readable_by_same_user(true));
}

TEST(Undumpable, TheFlagIsTheProcesssOwn) {
    const pid_t child = ::fork();
    if (child == 0) {
        const bool before = process_is_dumpable();
        const bool made = make_process_undumpable();
        ::_exit(before && made && !process_is_dumpable() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(process_is_dumpable());
}

}  // namespace
}  // namespace daredove
