#include "status/deadline_socket.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace daredove {

namespace {

using Clock = std::chrono::steady_clock;

struct AddressList {
    addrinfo* head = nullptr;
    int status = EAI_FAIL;
    ~AddressList() {
        if (head != nullptr) ::freeaddrinfo(head);
    }
};

// The system's host-name lookup cannot be interrupted: it runs on a thread of its own, and a
// lookup still running at the deadline finishes there with its result dropped.
std::shared_ptr<AddressList> resolve(const ServerAddress& address, Deadline deadline) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    if (is_ip_address(address.host)) hints.ai_flags |= AI_NUMERICHOST;
    auto promise = std::make_shared<std::promise<std::shared_ptr<AddressList>>>();
    std::future<std::shared_ptr<AddressList>> result = promise->get_future();
    std::thread([promise, host = address.host, port = std::to_string(address.port), hints] {
        auto list = std::make_shared<AddressList>();
        list->status = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list->head);
        promise->set_value(std::move(list));
    }).detach();
    if (result.wait_until(deadline) != std::future_status::ready) return nullptr;
    return result.get();
}

int remaining_ms(Deadline deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

std::string system_text(int error) { return std::strerror(error); }

}  // namespace

std::expected<DeadlineSocket, std::string> DeadlineSocket::connect(const ServerAddress& address,
                                                                   Deadline deadline) {
    if (address.host.find('\0') != std::string::npos) return std::unexpected("nom invalide");
    const std::shared_ptr<AddressList> list = resolve(address, deadline);
    if (!list) return std::unexpected("délai dépassé");
    if (list->status != 0) return std::unexpected(::gai_strerror(list->status));

    std::string last_error = "aucune adresse";
    for (const addrinfo* entry = list->head; entry != nullptr; entry = entry->ai_next) {
        const int fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                entry->ai_protocol);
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
