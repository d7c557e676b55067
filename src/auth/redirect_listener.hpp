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

    // Appends what the peer has sent so far without waiting, until `into` holds more than
    // `limit` bytes; false once the peer has closed its side or the connection failed.
    bool read_available(std::string& into, std::size_t limit);
    // Reads and drops what has already arrived, up to a bound, so that closing after an answer
    // does not reset the connection before the peer has read it.
    void discard_available();
    // Writes all of `bytes` unless `until` passes first or the peer goes; failures are ignored.
    void write_all(std::string_view bytes, SteadyTime until);

    int fd() const { return fd_; }

  private:
    int fd_;
};

// A connection whose peer has sent a whole request head: its bytes up to and with the blank
// line that ends the headers, and whatever came after them in the same reads.
struct ReceivedRequest {
    RedirectConnection connection;
    std::string bytes;
};

// How many connections wait for their request at once; past it, one that has sent nothing is
// dropped, the newest first.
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
    // connections are accepted while others wait for their request, so that silent or slow
    // peers never hold back a browser: each connection is read as it is accepted, then as its
    // bytes arrive, until its headers end within `limit` bytes; a whole request is handed over
    // at once, never dropped. A connection is dropped when it has not sent its head within
    // `read_bound` of its acceptance, when it closes first, or when more than
    // `kMaxPendingConnections` wait (the newest of those that have sent nothing); one whose head
    // runs past `limit` is answered `refusal` and dropped. The system hands over connections
    // whose bytes have arrived before silent ones (deferred acceptance).
    AuthResult<std::optional<ReceivedRequest>> next_request(std::size_t limit,
                                                            std::chrono::milliseconds read_bound,
                                                            SteadyTime until,
                                                            std::string_view refusal);

  private:
    struct Pending {
        RedirectConnection connection;
        SteadyTime until;
        std::string bytes;  // what it has sent so far
    };

    RedirectListener(std::vector<int> fds, std::uint16_t port)
        : fds_(std::move(fds)), port_(port) {}
    enum class Taken { Whole, Waiting, Gone };
    // Reads what has arrived: a whole head, still waiting, or gone (closed, or refused).
    static Taken take_arrived(Pending& pending, std::size_t limit, std::string_view refusal);
    // Accepts what is waiting on the listening sockets, each read at once; the first whole
    // request among them.
    AuthResult<std::optional<ReceivedRequest>> accept_waiting(std::size_t limit,
                                                              std::chrono::milliseconds read_bound,
                                                              SteadyTime until,
                                                              std::string_view refusal);
    void drop_one_past_cap();

    std::vector<int> fds_;
    std::uint16_t port_;
    std::vector<Pending> pending_;  // oldest first
};

}  // namespace daredove
