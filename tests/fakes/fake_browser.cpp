/*
 * Plays a browser by hand: `open_url` records the address and starts `browse` on a worker thread,
 * which waits while held, asks the identity platform for the authorize page and carries its
 * redirect to the listener over a raw socket. Raw sockets let a test choose the exact bytes, the
 * IP version and the segments. `mutex_` guards what both threads share, but the public settings
 * are read without it, so set them before `open_url`. Call `finish` for the answers, since they
 * are stored only when the whole run has ended.
 */
#include "fakes/fake_browser.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>

namespace daredove::testing {

namespace {

// The search goes on after the inserted text, so a replacement that contains `from` is not
// replaced again.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

int ListenerAnswer::status() const {
    // The prefix takes 9 characters and the code the next 3, hence the minimum of 12: "HTTP/1.1
    // 302 Found" gives 302. An empty answer gives 0.
    if (raw.rfind("HTTP/1.1 ", 0) != 0 || raw.size() < 12) return 0;
    return std::stoi(raw.substr(9, 3));
}

std::string ListenerAnswer::body() const {
    const auto end = raw.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : raw.substr(end + 4);
}

// The caller owns the returned socket and must close it.
int connect_to_listener(int port, bool ipv6) {
    const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int connected = -1;
    if (ipv6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(static_cast<std::uint16_t>(port));
        address.sin6_addr = in6addr_loopback;
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    if (connected != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

ListenerAnswer exchange_with_listener(int port, bool ipv6, const std::string& request,
                                      std::optional<std::size_t> split_at) {
    ListenerAnswer answer;
    const int fd = connect_to_listener(port, ipv6);
    if (fd < 0) return answer;
    const int no_delay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof no_delay);
    // A cut past the end is clamped, so the request goes out whole; a cut at 0 sends nothing until
    // after the pause.
    const std::size_t first = std::min(split_at.value_or(request.size()), request.size());
    if (first > 0) ::send(fd, request.data(), first, MSG_NOSIGNAL);
    if (first < request.size()) {
        // Long enough for the listener to see the first segment alone.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::send(fd, request.data() + first, request.size() - first, MSG_NOSIGNAL);
    }
    char buffer[4096];
    // Ends when the listener closes or the read fails, so a listener that keeps the connection
    // open blocks this call.
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        answer.raw.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return answer;
}

FakeBrowser::~FakeBrowser() {
    // Must come before the join: a held `browse` would otherwise wait forever and the destructor
    // with it.
    release();
    if (thread_.joinable()) thread_.join();
}

void FakeBrowser::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void FakeBrowser::release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
}

void FakeBrowser::wait_until_opened(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return opened_.size() >= count; });
}

ShellResult<void> FakeBrowser::open_url(std::string_view url) {
    // A refused address is not recorded, so it does not count for `wait_until_opened`.
    if (refuse) return shell_fail(*refuse);
    {
        std::lock_guard lock(mutex_);
        opened_.emplace_back(url);
        changed_.notify_all();
    }
    // Assigning over a joinable thread would terminate the process. The join is outside the lock
    // because the earlier `browse` needs the mutex to finish; if that one is held, this blocks
    // until `release`.
    if (thread_.joinable()) thread_.join();
    thread_ = std::thread([this, url = std::string(url)] { browse(url); });
    return {};
}

ShellResult<void> FakeBrowser::open_path(const std::filesystem::path&) {
    return shell_fail("not a browser");
}

void FakeBrowser::browse(std::string url) {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !held_; });
    }
    // "http://127.0.0.1:<port>/consumers/..." -> the fake identity platform.
    const auto path_start = url.find('/', url.find("://") + 3);
    httplib::Client identity(url.substr(0, path_start));
    identity.set_follow_location(false);
    auto authorize = identity.Get(url.substr(path_start));
    // Without a redirect the listener is never contacted and `answers_` stays as it was.
    if (!authorize || authorize->status != 302) return;
    const std::string location = authorize->get_header_value("Location");

    // "http://localhost:<port>/?code=...&state=..."
    const auto port_start = location.find(':', location.find("://") + 3) + 1;
    const auto target_start = location.find('/', port_start);
    const int port = std::stoi(location.substr(port_start, target_start - port_start));
    std::string target = location.substr(target_start);
    const auto state_at = target.find("state=");
    // In "/?state=abc&code=x" the name is at 2 and the "&" at 11, so the length is 11 - 2 - 6 = 3.
    // When the state comes last, the length is huge and `substr` stops at the end.
    const std::string state =
        state_at == std::string::npos ? "" : target.substr(state_at + 6, target.find('&', state_at) - state_at - 6);
    {
        std::lock_guard lock(mutex_);
        port_ = port;
    }
    // Silent peers that stay connected until the redirect has been answered.
    std::vector<int> idle;
    for (int i = 0; i < idle_connections; ++i) {
        if (const int fd = connect_to_listener(port, over_ipv6); fd >= 0) idle.push_back(fd);
    }
    std::vector<ListenerAnswer> answers;
    // Copied, so that `before` keeps its placeholder for a later run.
    for (std::string request : before) {
        replace_all(request, "{state}", state);
        answers.push_back(exchange_with_listener(port, over_ipv6, request));
    }
    if (alter_redirect) target = alter_redirect(target);
    answers.push_back(exchange_with_listener(
        port, over_ipv6,
        "GET " + target + " HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
            "\r\nAccept: text/html\r\n\r\n",
        split_redirect_at));
    for (int fd : idle) ::close(fd);
    std::lock_guard lock(mutex_);
    answers_ = std::move(answers);
}

std::vector<ListenerAnswer> FakeBrowser::finish() {
    // Joined before locking, because `browse` takes the same mutex to store its answers.
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    return answers_;
}

std::vector<std::string> FakeBrowser::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

int FakeBrowser::listener_port() const {
    std::lock_guard lock(mutex_);
    return port_;
}

}  // namespace daredove::testing
