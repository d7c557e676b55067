#include "status/deadline_socket.hpp"

#include <ares.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace daredove {

namespace {

using Clock = std::chrono::steady_clock;

struct AddressList {
    bool done = false;
    int status = ARES_ETIMEOUT;
    ares_addrinfo* head = nullptr;
    ~AddressList() {
        if (head != nullptr) ares_freeaddrinfo(head);
    }
};

void on_addresses(void* argument, int status, int /*timeouts*/, ares_addrinfo* result) {
    auto& list = *static_cast<AddressList*>(argument);
    list.done = true;
    list.status = status;
    list.head = result;
}

// The host's addresses through c-ares on this thread, so that the lookup ends at the deadline
// with nothing left running.
void resolve(const ServerAddress& address, const DnsSettings& dns, Deadline deadline,
             AddressList& list) {
    DnsChannel channel(dns);
    if (!channel.ready()) {
        list.status = ARES_ENOTINITIALIZED;
        return;
    }
    ares_addrinfo_hints hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = ARES_AI_NUMERICSERV;
    if (is_ip_address(address.host)) hints.ai_flags |= ARES_AI_NUMERICHOST;
    const std::string port = std::to_string(address.port);
    ares_getaddrinfo(channel.get(), address.host.c_str(), port.c_str(), &hints, on_addresses,
                     &list);
    channel.run(list.done, deadline);
}  // an unanswered lookup ends with the channel, its callback called with ARES_EDESTRUCTION

int remaining_ms(Deadline deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

std::string system_text(int error) { return std::strerror(error); }

}  // namespace

std::expected<DeadlineSocket, std::string> DeadlineSocket::connect(const ServerAddress& address,
                                                                   const DnsSettings& dns,
                                                                   Deadline deadline) {
    if (address.host.find('\0') != std::string::npos) return std::unexpected("nom invalide");
    AddressList list;
    resolve(address, dns, deadline, list);
    if (!list.done || list.status == ARES_EDESTRUCTION) return std::unexpected("délai dépassé");
    if (list.status != ARES_SUCCESS) return std::unexpected(ares_strerror(list.status));
    if (list.head == nullptr) return std::unexpected("aucune adresse");

    std::string last_error = "aucune adresse";
    for (const ares_addrinfo_node* entry = list.head->nodes; entry != nullptr;
         entry = entry->ai_next) {
        const int fd = ::socket(entry->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            last_error = system_text(errno);
            continue;
        }
        DeadlineSocket socket(fd, deadline);
        if (::connect(fd, entry->ai_addr, entry->ai_addrlen) == 0) return socket;
        if (errno != EINPROGRESS) {
            last_error = system_text(errno);
            continue;
        }
        if (auto ready = socket.wait(POLLOUT); !ready) return std::unexpected(ready.error());
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error == 0) return socket;
        last_error = system_text(error);
    }
    return std::unexpected(last_error);
}

DeadlineSocket::~DeadlineSocket() {
    if (fd_ >= 0) ::close(fd_);
}

DeadlineSocket::DeadlineSocket(DeadlineSocket&& other) noexcept
    : fd_(other.fd_), deadline_(other.deadline_) {
    other.fd_ = -1;
}

std::expected<void, std::string> DeadlineSocket::wait(short events) {
    for (;;) {
        pollfd polled{fd_, events, 0};
        const int ready = ::poll(&polled, 1, remaining_ms(deadline_));
        if (ready > 0) return {};
        if (ready == 0) return std::unexpected("délai dépassé");
        if (errno != EINTR) return std::unexpected(system_text(errno));
    }
}

std::expected<void, std::string> DeadlineSocket::write_all(std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(sent));
        } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (auto ready = wait(POLLOUT); !ready) return ready;
        } else {
            return std::unexpected(system_text(errno));
        }
    }
    return {};
}

std::expected<std::size_t, std::string> DeadlineSocket::read_some(std::span<std::byte> into) {
    for (;;) {
        const ssize_t got = ::recv(fd_, into.data(), into.size(), 0);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EAGAIN && errno != EINTR) return std::unexpected(system_text(errno));
        if (auto ready = wait(POLLIN); !ready) return std::unexpected(ready.error());
    }
}

std::expected<void, std::string> DeadlineSocket::read_exact(std::span<std::byte> into) {
    while (!into.empty()) {
        auto got = read_some(into);
        if (!got) return std::unexpected(got.error());
        if (*got == 0) return std::unexpected("fin de flux");
        into = into.subspan(*got);
    }
    return {};
}

}  // namespace daredove
