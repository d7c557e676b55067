// A TCP client connection whose every wait ends at one deadline on the monotonic clock, so a
// slow or silent server can hold a status call no longer than its time limit.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "net/dns_channel.hpp"
#include "status/server_address.hpp"

namespace daredove {

class DeadlineSocket {
  public:
    // Resolves the host (unless it is an IP address) through `dns` and tries its addresses in
    // the order the resolver gives them until one accepts.
    static std::expected<DeadlineSocket, std::string> connect(const ServerAddress& address,
                                                              const DnsSettings& dns,
                                                              Deadline deadline);
    ~DeadlineSocket();
    DeadlineSocket(DeadlineSocket&& other) noexcept;
    DeadlineSocket& operator=(DeadlineSocket&&) = delete;

    std::expected<void, std::string> write_all(std::span<const std::byte> bytes);
    // One read of at most `into.size()` bytes; 0 means the peer closed.
    std::expected<std::size_t, std::string> read_some(std::span<std::byte> into);
    std::expected<void, std::string> read_exact(std::span<std::byte> into);

  private:
    DeadlineSocket(int fd, Deadline deadline) : fd_(fd), deadline_(deadline) {}
    // One address tried; on failure `last_error` says why, and `out_of_time` whether to stop.
    static std::optional<DeadlineSocket> connect_to(const sockaddr* target, socklen_t size,
                                                    Deadline deadline, std::string& last_error,
                                                    bool& out_of_time);
    std::expected<void, std::string> wait(short events);

    int fd_;
    Deadline deadline_;
};

}  // namespace daredove
