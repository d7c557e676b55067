/*
 * Connects to a Unix socket and sends it one byte after each pause from a background thread, until
 * the destructor stops it or a send fails.
 */
#include "fakes/trickling_peer.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace daredove::testing {

int connect_unix_socket(const std::filesystem::path& socket_path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

TricklingPeer::TricklingPeer(const std::filesystem::path& socket_path,
                             std::chrono::milliseconds pause)
    : fd_(connect_unix_socket(socket_path)), thread_([this, pause] {
          std::unique_lock lock(mutex_);
          // Waiting on the condition rather than sleeping lets the destructor cut a long pause
          // short. After a failed connection fd_ is -1 and the thread ends at once.
          while (fd_ >= 0 && !stop_changed_.wait_for(lock, pause, [this] { return stopped_; })) {
              // MSG_NOSIGNAL makes a closed connection an error here instead of a SIGPIPE that
              // would end the process.
              if (send(fd_, "a", 1, MSG_NOSIGNAL) != 1) return;
          }
      }) {}

TricklingPeer::~TricklingPeer() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    stop_changed_.notify_all();
    thread_.join();
    // Closed after the join, so the thread cannot send on a descriptor number that has been
    // reused.
    if (fd_ >= 0) close(fd_);
}

}  // namespace daredove::testing
