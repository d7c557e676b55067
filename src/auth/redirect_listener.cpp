/*
 * Accepts loopback TCP connections and reads each one piecemeal until one holds a complete HTTP
 * request head. Sockets are first bound in pairs on one port; next_request then loops over a
 * single poll covering the listeners and the connections still incomplete. Whatever poll reports
 * goes through take_arrived, which decides whether a connection is handed over, kept or closed.
 * Incomplete connections live in pending_ between calls, so a request begun during one call can
 * finish in a later one. Descriptors belong to the objects holding them, and dropping a connection
 * is simply destroying it. The sockets are non-blocking, so waiting happens only in poll.
 */
#include "auth/redirect_listener.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "auth/auth_services.hpp"
#include "lib/propagate.hpp"

namespace daredove {

namespace {

// Rounds up so that a remaining 0.4 ms becomes 1: rounding down to 0 would make the callers spin
// until the deadline. A past deadline gives 0, and 90 s is cut to 60000, so a poll that times out
// does not prove the deadline has passed; callers check the clock again.
int poll_timeout(SteadyTime until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 60'000));
}

// The system's words go to the "[auth]" line; the player reads what to do.
AuthError io_error(int error_number) {
    write_diagnostic_line("[auth] écoute locale : " + IoFailure::from_errno(error_number).text);
    const bool no_port = error_number == EADDRINUSE || error_number == EADDRNOTAVAIL;
    return AuthError::internal(IoFailure::custom(
        no_port ? "aucun port local n'est libre pour recevoir la réponse de Microsoft. Ferme "
                  "quelques programmes, puis réessaie."
                : "la réponse de Microsoft n'a pas pu être reçue sur cet ordinateur. Réessaie la "
                  "connexion."));
}

void close_all(std::vector<int>& fds) {
    for (int fd : fds) ::close(fd);
    fds.clear();
}

// A non-blocking listening socket on the address, or the errno of the failure.
int listen_on(const sockaddr* address, socklen_t length, int family, int& error_number) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        // errno is copied out at once, here and below, because a later call such as close may
        // overwrite it.
        error_number = errno;
        return -1;
    }
    if (family == AF_INET6) {
        const int only = 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    }
    if (::bind(fd, address, length) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        error_number = errno;
        ::close(fd);
        return -1;
    }
    // The system hands over a connection once its first bytes have arrived (a silent one only
    // after about a second), so a browser's connection comes with its request, ahead of any
    // number of peers that connect and say nothing. Without it, the order of arrival stands.
    const int defer_seconds = 1;
    (void)::setsockopt(fd, IPPROTO_TCP, TCP_DEFER_ACCEPT, &defer_seconds, sizeof defer_seconds);
    return fd;
}

}  // namespace

RedirectConnection::~RedirectConnection() {
    if (fd_ >= 0) ::close(fd_);
}

// The descriptor held so far is closed before the other is taken over, and -1 marks the source as
// owning nothing. Without the self check, assigning an object to itself would close its own
// connection.
RedirectConnection& RedirectConnection::operator=(RedirectConnection&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool RedirectConnection::read_available(std::string& into, std::size_t limit) {
    char buffer[4096];
    while (into.size() <= limit) {
        // Asks for at most one byte past the limit, which is enough to tell "exactly full" from
        // "too long": with a limit of 8192 and 8190 bytes held, it asks for 3. The loop condition
        // keeps this at 1 or more, since a zero-length recv would return 0 and look like a closed
        // peer.
        const std::size_t wanted = std::min(sizeof buffer, limit + 1 - into.size());
        const ssize_t received = ::recv(fd_, buffer, wanted, 0);
        if (received > 0) {
            into.append(buffer, static_cast<std::size_t>(received));
            continue;
        }
        if (received < 0 && errno == EINTR) continue;
        // Nothing left to read for now counts as open; 0 (the peer closed its side) and other
        // errors count as gone. Bytes already appended stay in `into` either way.
        return received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

void RedirectConnection::discard_available() {
    constexpr std::size_t kDiscardBound = 64 * 1024;
    char buffer[4096];
    // The bound ends the loop even when the peer sends as fast as this reads.
    for (std::size_t dropped = 0; dropped < kDiscardBound;) {
        const ssize_t received = ::recv(fd_, buffer, sizeof buffer, 0);
        if (received < 0 && errno == EINTR) continue;
        if (received <= 0) return;
        dropped += static_cast<std::size_t>(received);
    }
}

void RedirectConnection::write_all(std::string_view bytes, SteadyTime until) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a departed peer into an error return; otherwise SIGPIPE
        // could end the process.
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{.fd = fd_, .events = POLLOUT, .revents = 0};
            // Gives up only when poll brought no readiness and the deadline is really past. A
            // timeout shortened by poll_timeout, or an interrupted poll, goes round again.
            if (::poll(&ready, 1, poll_timeout(until)) <= 0 &&
                std::chrono::steady_clock::now() >= until) {
                return;
            }
            continue;
        }
        return;
    }
}

AuthResult<RedirectListener> RedirectListener::bind_loopback() {
    constexpr int kAttempts = 8;
    int error_number = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        // Port 0 lets the system choose; getsockname below reads the choice back so that the IPv6
        // socket can ask for the same number.
        v4.sin_port = 0;
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int fd4 = listen_on(reinterpret_cast<const sockaddr*>(&v4), sizeof v4, AF_INET,
                                  error_number);
        if (fd4 < 0) return fail(io_error(error_number));
        socklen_t length = sizeof v4;
        if (::getsockname(fd4, reinterpret_cast<sockaddr*>(&v4), &length) != 0) {
            error_number = errno;
            ::close(fd4);
            return fail(io_error(error_number));
        }
        const std::uint16_t port = ntohs(v4.sin_port);

        sockaddr_in6 v6{};
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        v6.sin6_addr = in6addr_loopback;
        const int fd6 = listen_on(reinterpret_cast<const sockaddr*>(&v6), sizeof v6, AF_INET6,
                                  error_number);
        if (fd6 >= 0) return RedirectListener({fd4, fd6}, port);
        // The chosen port is taken on [::1]: the IPv4 socket is given up too, and the next attempt
        // starts with a newly picked port. After eight such collisions the result is the "address
        // in use" error.
        if (error_number == EADDRINUSE) {
            ::close(fd4);
            continue;
        }
        // No IPv6 on this system: there is no [::1] for anyone to take.
        if (error_number == EAFNOSUPPORT || error_number == EADDRNOTAVAIL) {
            return RedirectListener({fd4}, port);
        }
        ::close(fd4);
        return fail(io_error(error_number));
    }
    return fail(io_error(EADDRINUSE));
}

RedirectListener::~RedirectListener() { close_all(fds_); }

RedirectListener::RedirectListener(RedirectListener&& other) noexcept
    : fds_(std::move(other.fds_)), port_(other.port_), pending_(std::move(other.pending_)) {
    // Leaves the source with no descriptors, so its destructor cannot close those now held here.
    other.fds_.clear();
}

RedirectListener::Taken RedirectListener::take_arrived(Pending& pending, std::size_t limit,
                                                     std::string_view refusal) {
    const bool open = pending.connection.read_available(pending.bytes, limit);
    const auto head_end = pending.bytes.find("\r\n\r\n");
    // Tested before `open`, so a peer that sends its whole head and then closes its side is still
    // served. The four bytes of the blank line count towards the limit: with 8192, a blank line
    // starting at 8188 fits, and one at 8189 is refused below.
    if (head_end != std::string::npos && head_end + 4 <= limit) return Taken::Whole;
    if (pending.bytes.size() > limit) {
        pending.connection.write_all(refusal, pending.until);
        pending.connection.discard_available();
        return Taken::Gone;
    }
    return open ? Taken::Waiting : Taken::Gone;
}

void RedirectListener::drop_one_past_cap() {
    // The newest of those that have sent nothing: a peer that holds connections open without a
    // word, while whoever has begun a request keeps its place. Without one, the newest.
    auto silent = std::find_if(pending_.rbegin(), pending_.rend(),
                               [](const Pending& pending) { return pending.bytes.empty(); });
    // A reverse iterator's base points one element further on, hence the std::next: for a silent
    // connection at index 30, base() is 31 and std::next(silent).base() is 30. The list must not
    // be empty, which holds because the caller has just pushed onto it.
    pending_.erase(silent != pending_.rend() ? std::next(silent).base() : pending_.end() - 1);
}

AuthResult<std::optional<ReceivedRequest>> RedirectListener::accept_waiting(
    std::size_t limit, std::chrono::milliseconds read_bound, SteadyTime until,
    std::string_view refusal) {
    // A bound on each pass, so that a stream of connections never keeps the others unread.
    constexpr int kAcceptsPerPass = 64;
    for (int listening : fds_) {
        for (int accepted = 0; accepted < kAcceptsPerPass;) {
            // On Linux an accepted socket does not inherit the listener's non-blocking mode, so it
            // is requested here; without it the first read could block on a silent peer.
            const int fd = ::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR) continue;
                // Nothing more waiting, or a peer gone between its connect and our accept.
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED) break;
                return fail(io_error(errno));
            }
            ++accepted;
            // Each connection is read as it is accepted: a request already there is served.
            Pending pending{RedirectConnection(fd),
                            std::min(until, std::chrono::steady_clock::now() + read_bound),
                            {}};
            switch (take_arrived(pending, limit, refusal)) {
                case Taken::Whole:
                    return std::optional(ReceivedRequest{std::move(pending.connection),
                                                         std::move(pending.bytes)});
                case Taken::Gone:
                    // Moves on to the next accept; `pending` goes out of scope and closes the
                    // connection.
                    continue;
                case Taken::Waiting:
                    pending_.push_back(std::move(pending));
                    // Runs after the push, so the newcomer is a candidate as well: when the 33rd
                    // connection has sent nothing, it is the one dropped.
                    if (pending_.size() > kMaxPendingConnections) drop_one_past_cap();
            }
        }
    }
    return std::optional<ReceivedRequest>();
}

AuthResult<std::optional<ReceivedRequest>> RedirectListener::next_request(
    std::size_t limit, std::chrono::milliseconds read_bound, SteadyTime until,
    std::string_view refusal) {
    std::vector<pollfd> ready;
    for (;;) {
        const SteadyTime now = std::chrono::steady_clock::now();
        if (now >= until) return std::optional<ReceivedRequest>();
        // Expired connections go before the poll set is built. Every deadline left is then in the
        // future, so `wake` cannot be a past time that makes poll return at once over and over.
        std::erase_if(pending_, [&](const Pending& pending) { return pending.until <= now; });

        SteadyTime wake = until;
        ready.clear();
        // Listeners come first and pending connections follow in order, so pending_[i] matches
        // ready[fds_.size() + i]. pending_ must not change between here and the loop that reads
        // the results.
        for (int fd : fds_) ready.push_back(pollfd{.fd = fd, .events = POLLIN, .revents = 0});
        for (const Pending& pending : pending_) {
            ready.push_back(pollfd{.fd = pending.connection.fd(), .events = POLLIN, .revents = 0});
            wake = std::min(wake, pending.until);
        }
        const int count = ::poll(ready.data(), ready.size(), poll_timeout(wake));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return fail(io_error(errno));

        // A connection that has spoken is read; once its head is whole it is handed over. One
        // that closed first or went past the bound is dropped; the others keep waiting.
        std::optional<ReceivedRequest> received;
        std::vector<Pending> waiting;
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            Pending& pending = pending_[i];
            // Any event counts, not just POLLIN, so a hang-up or error is also read and dropped.
            // Once a request is found, the rest are kept unread; poll reports their bytes again on
            // the next call.
            if (received || ready[fds_.size() + i].revents == 0) {
                waiting.push_back(std::move(pending));
                continue;
            }
            switch (take_arrived(pending, limit, refusal)) {
                case Taken::Whole:
                    received = ReceivedRequest{std::move(pending.connection),
                                               std::move(pending.bytes)};
                    break;
                case Taken::Gone:
                    break;
                case Taken::Waiting:
                    waiting.push_back(std::move(pending));
            }
        }
        // Stored before returning, so the connections still waiting survive for the next call.
        pending_ = std::move(waiting);
        if (received) return received;
        // Tried on every pass without looking at the listeners' events: with nothing queued,
        // accept4 returns at once and the loop polls again.
        auto accepted = DAREDOVE_TRY(accept_waiting(limit, read_bound, until, refusal));
        if (accepted) return accepted;
    }
}

}  // namespace daredove
