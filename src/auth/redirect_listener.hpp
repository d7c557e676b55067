// The loopback listener that receives the browser's redirect at the end of the Microsoft
// sign-in. It listens on 127.0.0.1 and on [::1] at the same port, so that a browser resolving
// "localhost" to either address reaches it and no other program can hold the other one.
// Everything here waits until a deadline on the monotonic clock and never longer.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/auth_error.hpp"

namespace daredove {

using SteadyTime = std::chrono::steady_clock::time_point;

// One accepted connection; closed when destroyed.
class RedirectConnection {
  public:
    explicit RedirectConnection(int fd) : fd_(fd) {}
    ~RedirectConnection();
    RedirectConnection(RedirectConnection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    RedirectConnection& operator=(RedirectConnection&& other) noexcept;
    RedirectConnection(const RedirectConnection&) = delete;

    // One read of at most `limit` bytes, waiting until `until`; none on time-out, on a
    // failure, or when the peer sent nothing.
    std::optional<std::string> read_once(std::size_t limit, SteadyTime until);
    // Writes all of `bytes` unless `until` passes first or the peer goes; failures are ignored.
    void write_all(std::string_view bytes, SteadyTime until);

    int fd() const { return fd_; }

  private:
    int fd_;
};

// A connection whose peer has sent its request (the bytes of one read).
struct ReceivedRequest {
    RedirectConnection connection;
    std::string bytes;
};

// How many connections wait for their request at once; a further one drops the oldest.
inline constexpr std::size_t kMaxPendingConnections = 32;

class RedirectListener {
  public:
    // Binds 127.0.0.1 on a port the system picks, then [::1] on the same port (another port
    // is tried when that one is taken on [::1]; a system without IPv6 keeps 127.0.0.1 only).
    static AuthResult<RedirectListener> bind_loopback();

    ~RedirectListener();
    RedirectListener(RedirectListener&& other) noexcept;
    RedirectListener& operator=(RedirectListener&&) = delete;
    RedirectListener(const RedirectListener&) = delete;

    std::uint16_t port() const { return port_; }
    bool listens_on_ipv6() const { return fds_.size() > 1; }

    // The next request that arrives on any connection, none when `until` passes first. New
    // connections are accepted while others wait for their request, so that silent peers never
    // hold back a browser: each connection is read once, at most `limit` bytes, and dropped
    // when it has sent nothing within `read_bound` of its acceptance or when it is the oldest
    // of more than `kMaxPendingConnections`.
    AuthResult<std::optional<ReceivedRequest>> next_request(std::size_t limit,
                                                            std::chrono::milliseconds read_bound,
                                                            SteadyTime until);

  private:
    struct Pending {
        RedirectConnection connection;
        SteadyTime until;
    };

    RedirectListener(std::vector<int> fds, std::uint16_t port)
        : fds_(std::move(fds)), port_(port) {}
    // Accepts what is waiting on the listening sockets.
    AuthResult<void> accept_waiting(std::chrono::milliseconds read_bound, SteadyTime until);

    std::vector<int> fds_;
    std::uint16_t port_;
    std::vector<Pending> pending_;  // oldest first
};

}  // namespace daredove
