/*
 * Runs a TCP connection on a non-blocking descriptor, with one deadline shared by the name lookup,
 * the connection attempts and all later reads and writes. Connecting, sending and receiving each
 * try the system call first and fall back on wait, which polls for the time still left, when the
 * call cannot finish at once. Failures travel up as text. The object owns its descriptor and
 * closes it when destroyed.
 */
#include "status/deadline_socket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "lib/propagate.hpp"
#include "net/host_lookup.hpp"

namespace daredove {

namespace {

using Clock = std::chrono::steady_clock;

int remaining_ms(Deadline deadline) {
    // Rounding up makes 0.4 ms left count as 1 ms, so poll does not give up early. A passed
    // deadline gives 0 and never a negative number, which poll would take as an endless wait; the
    // upper cap keeps the value within an int.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

std::string system_text(int error) { return std::strerror(error); }

}  // namespace

namespace {

// An address written as such (an IP literal), without a lookup.
std::optional<std::pair<sockaddr_storage, socklen_t>> literal_address(const ServerAddress& address) {
    if (!is_ip_address(address.host)) return std::nullopt;
    // sockaddr_storage is large and aligned enough for either family, so one zeroed buffer serves
    // both attempts. The size returned with it is that of the family that matched, as connect
    // expects.
    sockaddr_storage storage{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    if (::inet_pton(AF_INET, address.host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(address.port);
        return std::pair{storage, socklen_t{sizeof(sockaddr_in)}};
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (::inet_pton(AF_INET6, address.host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(address.port);
        return std::pair{storage, socklen_t{sizeof(sockaddr_in6)}};
    }
    return std::nullopt;
}

}  // namespace

std::expected<DeadlineSocket, std::string> DeadlineSocket::connect(const ServerAddress& address,
                                                                   const DnsSettings& dns,
                                                                   Deadline deadline) {
    // C functions stop at a zero byte, so a host such as "a\0b" would be looked up as "a".
    if (address.host.find('\0') != std::string::npos) return std::unexpected("nom invalide");
    // This text survives only if the lookup yields no address; a failed attempt overwrites it, so
    // the caller sees the reason of the last one.
    std::string last_error = "aucune adresse";
    if (auto literal = literal_address(address)) {
        const auto* target = reinterpret_cast<const sockaddr*>(&literal->first);
        // A literal has a single address, so the flag is required by the call but has no loop to
        // stop.
        bool out_of_time = false;
        auto socket = connect_to(target, literal->second, deadline, last_error, out_of_time);
        if (socket) return std::move(*socket);
        return std::unexpected(last_error);
    }
    const auto found = DAREDOVE_TRY(lookup_host(address.host, address.port, dns, deadline));

    for (const ares_addrinfo_node* entry = found.first(); entry != nullptr;
         entry = entry->ai_next) {
        bool out_of_time = false;
        auto socket = connect_to(entry->ai_addr, entry->ai_addrlen, deadline, last_error,
                                 out_of_time);
        if (socket) return std::move(*socket);
        // All attempts share the deadline, so once it has passed the remaining addresses could not
        // be waited for either.
        if (out_of_time) break;
    }
    return std::unexpected(last_error);
}

std::optional<DeadlineSocket> DeadlineSocket::connect_to(const sockaddr* target, socklen_t size,
                                                         Deadline deadline, std::string& last_error,
                                                         bool& out_of_time) {
    // Non-blocking mode is what lets wait bound each operation; close-on-exec keeps the descriptor
    // out of programs started by this process.
    const int fd = ::socket(target->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        last_error = system_text(errno);
        return std::nullopt;
    }
    // The object takes ownership before connecting, so each failing return below closes the
    // descriptor.
    DeadlineSocket socket(fd, deadline);
    if (::connect(fd, target, size) == 0) return socket;
    // EINPROGRESS is the normal answer of a non-blocking connect; any other error is final for
    // this address.
    if (errno != EINPROGRESS) {
        last_error = system_text(errno);
        return std::nullopt;
    }
    if (auto ready = socket.wait(POLLOUT); !ready) {
        last_error = ready.error();
        out_of_time = true;  // the deadline or a failed wait: no other address is tried
        return std::nullopt;
    }
    // The socket also becomes writable when the connection fails, so SO_ERROR has to be read for
    // the outcome. A refused connection ends here with out_of_time untouched, and the next address
    // is tried.
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error == 0) return socket;
    last_error = system_text(error);
    return std::nullopt;
}

DeadlineSocket::~DeadlineSocket() {
    if (fd_ >= 0) ::close(fd_);
}

DeadlineSocket::DeadlineSocket(DeadlineSocket&& other) noexcept
    : fd_(other.fd_), deadline_(other.deadline_) {
    // Without this, both destructors would close the same number, which may by then belong to
    // another open file.
    other.fd_ = -1;
}

std::expected<void, std::string> DeadlineSocket::wait(short events) {
    for (;;) {
        pollfd polled{fd_, events, 0};
        // The timeout is computed anew on each turn, so repeated signals cannot stretch the wait.
        // A positive result may also mean an error or a hang-up; the caller's next system call
        // then reports it.
        const int ready = ::poll(&polled, 1, remaining_ms(deadline_));
        if (ready > 0) return {};
        if (ready == 0) return std::unexpected("délai dépassé");
        if (errno != EINTR) return std::unexpected(system_text(errno));
    }
}

std::expected<void, std::string> DeadlineSocket::write_all(std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // signal that would end the process. The kernel may take only part: of 1000 bytes with 600
        // sent, the next turn offers the last 400. After a failure the caller is not told how many
        // went out.
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(sent));
        } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
            DAREDOVE_TRY(wait(POLLOUT));
        } else {
            return std::unexpected(system_text(errno));
        }
    }
    return {};
}

std::expected<std::size_t, std::string> DeadlineSocket::read_some(std::span<std::byte> into) {
    // Pass a non-empty span: with an empty one, a result of 0 could not be told from the peer
    // closing.
    for (;;) {
        const ssize_t got = ::recv(fd_, into.data(), into.size(), 0);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EAGAIN && errno != EINTR) return std::unexpected(system_text(errno));
        DAREDOVE_TRY(wait(POLLIN));
    }
}

std::expected<void, std::string> DeadlineSocket::read_exact(std::span<std::byte> into) {
    while (!into.empty()) {
        auto got = DAREDOVE_TRY(read_some(into));
        // The peer closed before the span was full, which is an error here; the bytes already
        // received stay in the caller's buffer.
        if (got == 0) return std::unexpected("fin de flux");
        into = into.subspan(got);
    }
    return {};
}

}  // namespace daredove
