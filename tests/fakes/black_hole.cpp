/*
 * Opens loopback sockets on ports the system picks and leaves each in a chosen state, so that a
 * client meets silence, a refusal or an immediate close. Every constructor gets its socket through
 * bound_on_loopback, which also fills the port that the address strings are built from. Each
 * object owns its descriptor until its destructor runs, and only ClosingListener has a thread to
 * end first.
 */
#include "fakes/black_hole.hpp"

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace daredove::testing {

namespace {

// `fd` bound to a free loopback port, whose number goes to `port`; closed when it cannot be.
int bound_on_loopback(int fd, int& port) {
    // The port stays zero, so bind picks a free one and getsockname writes the choice back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // The caller's constructor fails with this throw and its destructor never runs, so the
        // descriptor is closed here.
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("black hole: cannot bind on loopback");
    }
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

SilentNameServer::SilentNameServer()
    : fd_(bound_on_loopback(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0), port_)) {}

SilentNameServer::~SilentNameServer() { ::close(fd_); }

std::string SilentNameServer::server() const { return "127.0.0.1:" + std::to_string(port_); }

UnacceptingListener::UnacceptingListener()
    : fd_(bound_on_loopback(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), port_)) {
    if (::listen(fd_, 0) != 0) {
        ::close(fd_);
        throw std::runtime_error("black hole: cannot listen");
    }
}

UnacceptingListener::~UnacceptingListener() { ::close(fd_); }

std::string UnacceptingListener::address() const { return "127.0.0.1:" + std::to_string(port_); }

RefusingPort::RefusingPort()
    : fd_(bound_on_loopback(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), port_)) {}

RefusingPort::~RefusingPort() { ::close(fd_); }

std::string RefusingPort::address() const { return "127.0.0.1:" + std::to_string(port_); }

ClosingListener::ClosingListener()
    : fd_(bound_on_loopback(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), port_)) {
    if (::listen(fd_, 16) != 0) {
        ::close(fd_);
        throw std::runtime_error("closing listener: cannot listen");
    }
    // The thread works on a copy of the descriptor and touches no member.
    closer_ = std::thread([fd = fd_] {
        for (;;) {
            const int connection = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                ::close(connection);
            } else if (errno != EINTR && errno != ECONNABORTED) {
                return;  // shut down
            }
        }
    });
}

ClosingListener::~ClosingListener() {
    // Wakes the accept under way, which then fails and ends the thread.
    ::shutdown(fd_, SHUT_RDWR);
    // Joined before the close: a closed number could be reused while accept4 still runs on it.
    closer_.join();
    ::close(fd_);
}

std::string ClosingListener::address() const { return "127.0.0.1:" + std::to_string(port_); }

}  // namespace daredove::testing
