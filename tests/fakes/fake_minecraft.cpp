#include "fakes/fake_minecraft.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace daredove::testing {

namespace {

// Whether `bytes` hold two whole packets (the handshake and the status request).
bool has_two_packets(const std::string& bytes) {
    std::size_t at = 0;
    for (int packet = 0; packet < 2; ++packet) {
        std::uint32_t length = 0;
        int shift = 0;
        for (;;) {
            if (at >= bytes.size() || shift > 28) return false;
            const auto byte = static_cast<unsigned char>(bytes[at++]);
            length |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
            shift += 7;
            if ((byte & 0x80) == 0) break;
        }
        at += length;
        if (at > bytes.size()) return false;
    }
    return true;
}

void send_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) return;
        done += static_cast<std::size_t>(sent);
    }
}

int free_udp_port() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string FakeMinecraft::varint(std::uint32_t value) {
    std::string out;
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
    return out;
}

std::string FakeMinecraft::status_reply(const std::string& json, int packet_id) {
    const std::string body =
        varint(static_cast<std::uint32_t>(packet_id)) + varint(static_cast<std::uint32_t>(json.size())) + json;
    return varint(static_cast<std::uint32_t>(body.size())) + body;
}

FakeMinecraft::FakeMinecraft(std::string reply, Then then, const std::string& address, int port)
    : reply_(std::move(reply)), then_(then) {
    const bool v6 = address.find(':') != std::string::npos;
    listen_fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage storage{};
    socklen_t size = 0;
    if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr);
        size = sizeof *in6;
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, address.c_str(), &in4->sin_addr);
        size = sizeof *in4;
    }
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&storage), size) != 0 ||
        ::listen(listen_fd_, 16) != 0 || ::pipe(wake_) != 0) {
        throw std::runtime_error("fake Minecraft: cannot listen on " + address);
    }
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&storage), &size);
    port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    thread_ = std::thread([this] { serve(); });
}

FakeMinecraft::~FakeMinecraft() {
    (void)::write(wake_[1], "s", 1);
    thread_.join();
    for (int fd : held_) ::close(fd);
    ::close(listen_fd_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::vector<std::string> FakeMinecraft::received() {
    const std::lock_guard lock(mutex_);
    return received_;
}

void FakeMinecraft::serve() {
    for (;;) {
        pollfd polled[2] = {{wake_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
        if (::poll(polled, 2, -1) < 0) continue;
        if (polled[0].revents & POLLIN) return;
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::size_t index = 0;
        {
            const std::lock_guard lock(mutex_);
            index = received_.size();
            received_.emplace_back();
        }
        if (then_ == Then::CloseAtOnce) {
            ::close(fd);
            continue;
        }
        // Reads until both packets are in, the client closes, or the test ends.
        for (;;) {
            pollfd reading[2] = {{wake_[0], POLLIN, 0}, {fd, POLLIN, 0}};
            if (::poll(reading, 2, -1) < 0) continue;
            if (reading[0].revents & POLLIN) {
                ::close(fd);
                return;
            }
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            const std::lock_guard lock(mutex_);
            received_[index].append(buffer, static_cast<std::size_t>(got));
            if (has_two_packets(received_[index])) break;
        }
        if (then_ == Then::Silence) {
            held_.push_back(fd);
            continue;
        }
        send_all(fd, reply_);
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }
}

Dnsmasq::Dnsmasq(const std::vector<std::string>& srv_hosts) {
    char folder_template[] = "/tmp/daredove-dnsmasq-XXXXXX";
    folder_ = ::mkdtemp(folder_template);
    port_ = free_udp_port();
    const passwd* user = ::getpwuid(::getuid());
    std::vector<std::string> arguments = {
        "dnsmasq", "--keep-in-foreground", "--port=" + std::to_string(port_),
        "--listen-address=127.0.0.1", "--bind-interfaces", "--no-resolv", "--no-hosts",
        "--conf-file=/dev/null", "--pid-file=", "--local=/test/", "--log-queries",
        "--log-facility=" + folder_ + "/queries.log",
        "--user=" + std::string(user != nullptr ? user->pw_name : "nobody")};
    for (const std::string& srv : srv_hosts) arguments.push_back("--srv-host=" + srv);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "dnsmasq", nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("dnsmasq cannot start");
    }
    pid_ = pid;
    // Ready once its log says so.
    for (int tries = 0; tries < 200; ++tries) {
        if (read_file(folder_ + "/queries.log").find("started") != std::string::npos) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("dnsmasq did not start");
}

Dnsmasq::~Dnsmasq() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    std::filesystem::remove_all(folder_);
}

std::string Dnsmasq::server() const { return "127.0.0.1:" + std::to_string(port_); }

bool Dnsmasq::was_queried(const std::string& name) const {
    return read_file(folder_ + "/queries.log").find("] " + name + " from") != std::string::npos;
}

}  // namespace daredove::testing
