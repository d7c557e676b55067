/*
 * Tries the candidate paths in order and wraps the first socket that connects and passes the user
 * check in a pipe that owns the descriptor. Reads and writes alternate between waiting in poll and
 * a non-blocking call until their span is used up. Every wait is measured against the one deadline
 * that begin_exchange sets, so partial progress never extends the time.
 */
#include "presence/unix_discord_pipes.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace daredove {

namespace {

// Sole owner of fd_: a copy would close the same descriptor number a second time.
class UnixDiscordPipe final : public DiscordPipe {
  public:
    UnixDiscordPipe(int fd, std::chrono::milliseconds limit) : fd_(fd), limit_(limit) {}
    ~UnixDiscordPipe() override { ::close(fd_); }
    UnixDiscordPipe(const UnixDiscordPipe&) = delete;
    UnixDiscordPipe& operator=(const UnixDiscordPipe&) = delete;

    void begin_exchange() override { deadline_ = std::chrono::steady_clock::now() + limit_; }

    bool write_all(std::span<const std::byte> bytes) override {
        while (!bytes.empty()) {
            if (!wait_for(POLLOUT)) return false;
            // MSG_NOSIGNAL: a Discord that went away is a failed write, never a SIGPIPE.
            const ssize_t sent =
                ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            // Readiness is only a hint, so a full buffer or a signal leads back to wait_for, which
            // still ends at the deadline.
            if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (sent <= 0) return false;
            bytes = bytes.subspan(static_cast<std::size_t>(sent));
        }
        return true;
    }

    bool read_exact(std::span<std::byte> bytes) override {
        while (!bytes.empty()) {
            if (!wait_for(POLLIN)) return false;
            const ssize_t got = ::recv(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            // recv returns 0 once the peer has closed its end, so a partly filled span counts as a
            // failure.
            if (got <= 0) return false;
            bytes = bytes.subspan(static_cast<std::size_t>(got));
        }
        return true;
    }

  private:
    // Waits until the socket is ready for `events`; false once the exchange's time is up.
    bool wait_for(short events) const {
        for (;;) {
            // Rounded up because poll takes whole milliseconds: 0.4 ms left would otherwise become
            // 0 and end the exchange early. It is computed again after a signal, so an interrupted
            // wait does not start over.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline_ - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd polled{fd_, events, 0};
            const int ready = ::poll(&polled, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            // A timeout gives 0. A hang-up or socket error counts as ready, and the following send
            // or recv reports it.
            return ready > 0;
        }
    }

    int fd_;
    std::chrono::milliseconds limit_;
    // Gives a pipe a limit even before the first begin_exchange. The initializer reads limit_,
    // which must stay declared above it.
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::now() + limit_;
};

std::filesystem::path runtime_base() {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"}) {
        const char* value = std::getenv(name);
        // A variable set to an empty text counts as unset, and the next name is tried.
        if (value != nullptr && *value != '\0') return value;
    }
    return "/tmp";
}

void set_time_limit(int fd, int option, std::chrono::milliseconds limit) {
    timeval value{};
    // Split because tv_usec must stay below one million: 2500 ms becomes 2 s and 500000 µs.
    value.tv_sec = static_cast<time_t>(limit.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, option, &value, sizeof value);
}

// Connects to the socket at `path` when it is served by a process of this same user: the
// runtime folder may be a shared one such as /tmp, where anyone could pose as Discord.
int connect_own_user(const std::filesystem::path& path, std::chrono::milliseconds io_limit) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    // The terminating zero must fit as well, so a path that fills sun_path exactly is refused
    // rather than cut short.
    if (text.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Set before connect, because on Linux the send timeout also bounds a connect that waits on a
    // full backlog.
    set_time_limit(fd, SO_SNDTIMEO, io_limit);
    set_time_limit(fd, SO_RCVTIMEO, io_limit);
    ucred peer{};
    socklen_t peer_size = sizeof peer;
    // The order matters: the peer's credentials exist only once the socket is connected.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0 ||
        peer.uid != ::getuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

UnixDiscordPipes::UnixDiscordPipes(std::chrono::milliseconds io_limit) : io_limit_(io_limit) {}

std::vector<std::filesystem::path> UnixDiscordPipes::candidates(int index) {
    const std::filesystem::path base = runtime_base();
    const std::string name = "discord-ipc-" + std::to_string(index);
    return {base / name, base / "app/com.discordapp.Discord" / name, base / "snap.discord" / name};
}

std::unique_ptr<DiscordPipe> UnixDiscordPipes::open(int index) {
    for (const std::filesystem::path& path : candidates(index)) {
        // Whatever the reason for a failure, the next candidate is tried.
        if (const int fd = connect_own_user(path, io_limit_); fd >= 0) {
            return std::make_unique<UnixDiscordPipe>(fd, io_limit_);
        }
    }
    return nullptr;
}

}  // namespace daredove
