/*
 * Forks a child, moves it into a new network namespace, brings its loopback up, runs the given
 * piece there and carries the outcome back over a pipe. Each step in the child gives an empty
 * string on success or a message, and the first message stops the steps after it. The parent reads
 * until the pipe closes, reaps the child, then turns "ok" back into an empty string.
 */
#include "fakes/private_network.hpp"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace daredove::testing {

namespace {

// The flush comes before the test of the stream because a buffered write shows the kernel's
// refusal only once it is sent.
bool write_file(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}

// A network namespace of its own; without the right to make one, inside a user namespace of
// its own too, as the same user seen as root there.
std::string leave_the_network() {
    if (::unshare(CLONE_NEWNET) == 0) return "";
    // Both ids are read before entering the user namespace, where they would show as the overflow
    // ids until a mapping exists.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        return std::string("pas d'espace réseau privé : ") + std::strerror(errno);
    }
    // Without privileges, the kernel refuses gid_map until setgroups is denied, so that write
    // comes first. A map line holds the inside id, the outside id and a length: user 1000 gives "0
    // 1000 1".
    if (!write_file("/proc/self/setgroups", "deny") ||
        !write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        return "pas de correspondance d'utilisateur";
    }
    return "";
}

std::string bring_loopback_up() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return "pas de socket";
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The current flags are read first so that adding IFF_UP keeps the others.
    const bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &request) == 0);
    // Saved before close(), which may overwrite errno.
    const int error = errno;
    ::close(fd);
    return up ? "" : std::string("boucle locale : ") + std::strerror(error);
}

void write_all(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t sent = ::write(fd, text.data() + written, text.size() - written);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return;
        written += static_cast<std::size_t>(sent);
    }
}

}  // namespace

std::string in_private_network(const std::function<std::string()>& piece) {
    int channel[2];
    // Close-on-exec keeps a program started by the piece from holding the write end open, which
    // would delay the parent's end of file.
    if (::pipe2(channel, O_CLOEXEC) != 0) return "pas de tube";
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return "pas de processus";
    }
    if (child == 0) {
        ::close(channel[0]);
        std::string outcome = leave_the_network();
        if (outcome.empty()) outcome = bring_loopback_up();
        if (outcome.empty()) {
            try {
                outcome = piece();
            } catch (const std::exception& error) {
                outcome = std::string("exception : ") + error.what();
            }
        }
        // Success is sent as "ok" because an empty pipe tells the parent that the child died
        // without answering.
        write_all(channel[1], outcome.empty() ? "ok" : outcome);
        ::_exit(0);  // the child's servers end with it; the parent's state is never unwound here
    }
    ::close(channel[1]);
    std::string told;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        told.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    // Reaping waits until the pipe is drained: a long outcome could fill it and block the child
    // while the parent waited here.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || told.empty()) {
        return "le processus du réseau privé s'est mal terminé : " + told;
    }
    return told == "ok" ? "" : told;
}

}  // namespace daredove::testing
