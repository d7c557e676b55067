#include "shell/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace daredove {
namespace {

constexpr std::size_t max_hand_over_bytes = 64 * 1024;

DaredoveError errno_error() { return DaredoveError::io(IoFailure::from_errno(errno)); }

bool is_private_folder(const std::filesystem::path& folder) {
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

bool fill_address(const std::filesystem::path& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t sent = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Connects to the running instance and sends the hand-over; false when nobody listens.
bool hand_over_to(const std::filesystem::path& socket_path, const HandOver& launch) {
    sockaddr_un address{};
    if (!fill_address(socket_path, address)) return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              send_all(fd, encode_hand_over(launch));
    if (ok) {
        // Wait until the running instance has read the text and closed its end.
        shutdown(fd, SHUT_WR);
        char ignored;
        timeval timeout{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        while (recv(fd, &ignored, 1, 0) > 0) {
        }
    }
    close(fd);
    return ok;
}

}  // namespace

std::string encode_hand_over(const HandOver& hand_over) {
    std::string text = hand_over.working_folder;
    for (const auto& argument : hand_over.arguments) {
        text += '|';
        text += argument;
    }
    text += '\0';
    return text;
}

HandOver decode_hand_over(std::string_view text) {
    HandOver result;
    std::size_t start = 0;
    bool first = true;
    while (true) {
        std::size_t bar = text.find('|', start);
        std::string_view piece = text.substr(start, bar == std::string_view::npos ? bar : bar - start);
        if (first) {
            result.working_folder = std::string(piece);
            first = false;
        } else {
            result.arguments.emplace_back(piece);
        }
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return result;
}

Result<std::filesystem::path> single_instance_folder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        std::filesystem::path folder(runtime);
        if (is_private_folder(folder)) return folder;
    }
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    std::filesystem::path folder = base / ("brisel-daredove-" + std::to_string(geteuid()));
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(errno_error());
    if (!is_private_folder(folder)) {
        return fail(DaredoveError::io(
            IoFailure::custom("Le dossier " + folder.string() + " n'est pas privé")));
    }
    return folder;
}

SingleInstance::SingleInstance(Role role, int lock_fd, int listen_fd,
                               std::filesystem::path socket_path)
    : role_(role), lock_fd_(lock_fd), listen_fd_(listen_fd), socket_path_(std::move(socket_path)) {}

SingleInstance::SingleInstance(SingleInstance&& other) noexcept
    : role_(other.role_),
      lock_fd_(std::exchange(other.lock_fd_, -1)),
      listen_fd_(std::exchange(other.listen_fd_, -1)),
      socket_path_(std::move(other.socket_path_)) {}

SingleInstance::~SingleInstance() {
    if (listen_fd_ >= 0) {
        close(listen_fd_);
        unlink(socket_path_.c_str());
    }
    if (lock_fd_ >= 0) close(lock_fd_);
}

Result<SingleInstance> SingleInstance::acquire(const std::filesystem::path& folder,
                                               const std::string& identifier,
                                               const HandOver& this_launch) {
    const std::filesystem::path lock_path = folder / (identifier + "-sim.lock");
    const std::filesystem::path socket_path = folder / (identifier + "-sic.sock");

    int lock_fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_fd < 0) return fail(errno_error());

    if (flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
        close(lock_fd);
        if (errno != EWOULDBLOCK) return fail(errno_error());
        // The holder binds its socket right after taking the lock: give it a moment.
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (hand_over_to(socket_path, this_launch)) {
                return SingleInstance(Role::HandedOver, -1, -1, {});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return SingleInstance(Role::Alone, -1, -1, {});
    }

    sockaddr_un address{};
    if (!fill_address(socket_path, address)) {
        close(lock_fd);
        return fail(DaredoveError::io(IoFailure::custom("chemin de socket trop long")));
    }
    // Under the lock, any socket file left is stale.
    unlink(socket_path.c_str());
    int listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listen_fd < 0 ||
        bind(listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listen_fd, 8) != 0) {
        DaredoveError error = errno_error();
        if (listen_fd >= 0) close(listen_fd);
        close(lock_fd);
        return fail(error);
    }
    chmod(socket_path.c_str(), 0600);
    return SingleInstance(Role::Primary, lock_fd, listen_fd, socket_path);
}

std::optional<HandOver> SingleInstance::accept_hand_over() {
    if (listen_fd_ < 0) return std::nullopt;
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return std::nullopt;

    std::optional<HandOver> result;
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == geteuid()) {
        timeval timeout{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        std::string text;
        char buffer[4096];
        while (text.size() < max_hand_over_bytes) {
            ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
            if (text.find('\0') != std::string::npos) break;
        }
        if (auto end = text.find('\0'); end != std::string::npos) {
            result = decode_hand_over(std::string_view(text).substr(0, end));
        }
    }
    close(fd);
    return result;
}

}  // namespace daredove
