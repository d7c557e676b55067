/*
 * Two loopback fixtures for network tests. FakeMinecraft owns a listening socket and one thread:
 * the constructor binds and starts serve(), which takes connections one after another, records
 * their bytes under a mutex and then replies, closes or holds them, until the destructor wakes it
 * through a pipe. Dnsmasq runs the real dnsmasq as a child process: the constructor picks a port,
 * start() spawns the child and watches its log, and was_queried() later searches that same log.
 * Both are ready for clients once their constructors return.
 */
#include "fakes/fake_minecraft.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

// POSIX leaves this declaration to the program; start() passes it on so that the child inherits
// the test's environment.
extern char** environ;

namespace daredove::testing {

namespace {

// Whether `bytes` hold two whole packets (the handshake and the status request).
bool has_two_packets(const std::string& bytes) {
    // Only the length prefixes are read, never the contents. For the bytes 02 AA BB 01 00, `at`
    // goes 1, 3, 4, 5 and ends at the size, so both packets are whole; without the last byte 5
    // exceeds 4 and the answer is false.
    std::size_t at = 0;
    for (int packet = 0; packet < 2; ++packet) {
        std::uint32_t length = 0;
        int shift = 0;
        for (;;) {
            // A length takes at most five bytes (shifts 0 to 28). A sixth gives the same false as
            // missing bytes, so serve() goes on reading.
            if (at >= bytes.size() || shift > 28) return false;
            const auto byte = static_cast<unsigned char>(bytes[at++]);
            // The lowest seven bits come first: AC 02 gives 0x2C + (2 << 7) = 300.
            length |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
            shift += 7;
            if ((byte & 0x80) == 0) break;
        }
        at += length;
        if (at > bytes.size()) return false;
    }
    return true;
}

// One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a closed
// peer into an error instead of a SIGPIPE that would end the test process; the rest is then
// dropped.
void send_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) return;
        done += static_cast<std::size_t>(sent);
    }
}

// The probe socket is closed again before returning, so true means only that the port was free at
// that moment.
bool bindable(int type, int port) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// The first port the kernel hands out to a bind on port 0.
int lowest_ephemeral_port() {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    // Kept when the file cannot be opened, as the extraction then leaves the value alone.
    int low = 32768;
    range >> low;
    return low;
}

// A port dnsmasq can take on 127.0.0.1 for both UDP and TCP. It lies below the ephemeral range,
// so no other test's bind on port 0 takes it once it is released; two fixtures picking the same
// one at once is left to the caller's retry.
int free_udp_and_tcp_port(std::mt19937& random) {
    // With a range starting at 32768 this picks from 10000 to 32767. The max keeps the upper bound
    // above the lower one, which the distribution requires.
    std::uniform_int_distribution<int> pick(10000, std::max(lowest_ephemeral_port() - 1, 10001));
    for (;;) {
        const int port = pick(random);
        if (bindable(SOCK_DGRAM, port) && bindable(SOCK_STREAM, port)) return port;
    }
}

// A file that does not exist reads as empty text; start() relies on this while dnsmasq has not yet
// created its log.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Seven bits a byte, lowest first, with the high bit set on all but the last: 300 becomes AC 02,
// and 0 is a single zero byte.
std::string FakeMinecraft::varint(std::uint32_t value) {
    std::string out;
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
    return out;
}

// The outer length counts the id, the text's length and the text, but not itself: "{}" with id 0
// gives 04 00 02 7B 7D.
std::string FakeMinecraft::status_reply(const std::string& json, int packet_id) {
    const std::string body =
        varint(static_cast<std::uint32_t>(packet_id)) + varint(static_cast<std::uint32_t>(json.size())) + json;
    return varint(static_cast<std::uint32_t>(body.size())) + body;
}

FakeMinecraft::FakeMinecraft(std::string reply, Then then, const std::string& address, int port)
    : reply_(std::move(reply)), then_(then) {
    // A colon occurs only in IPv6 addresses, so it decides the family.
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
    // Listening starts before the thread does, so a client that connects early waits in the
    // backlog instead of being refused.
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&storage), size) != 0 ||
        ::listen(listen_fd_, 16) != 0 || ::pipe(wake_) != 0) {
        throw std::runtime_error("fake Minecraft: cannot listen on " + address);
    }
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&storage), &size);
    // Read back from the socket, since port 0 lets the kernel choose.
    port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    // Started last, because serve() uses both the listening socket and the pipe.
    thread_ = std::thread([this] { serve(); });
}

FakeMinecraft::~FakeMinecraft() {
    (void)::write(wake_[1], "s", 1);
    // Joined before anything is closed, so the thread cannot use a closed descriptor, and held_
    // can be read without the lock.
    thread_.join();
    for (int fd : held_) ::close(fd);
    ::close(listen_fd_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::vector<std::string> FakeMinecraft::received() {
    // The thread may be appending at this moment, so the copy is made under the lock.
    const std::lock_guard lock(mutex_);
    return received_;
}

void FakeMinecraft::serve() {
    for (;;) {
        pollfd polled[2] = {{wake_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
        if (::poll(polled, 2, -1) < 0) continue;
        // The byte is left in the pipe, so the pipe stays readable for whichever poll looks next.
        if (polled[0].revents & POLLIN) return;
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::size_t index = 0;
        {
            const std::lock_guard lock(mutex_);
            // The entry is made before any read, so a connection that sends nothing still counts,
            // as an empty string.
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
            // A client that closes early also ends up below: its partial bytes stay recorded and
            // the scripted ending still follows.
            if (got <= 0) break;
            const std::lock_guard lock(mutex_);
            received_[index].append(buffer, static_cast<std::size_t>(got));
            if (has_two_packets(received_[index])) break;
        }
        if (then_ == Then::Silence) {
            // Left open so that the client sees neither data nor an end; the destructor closes it.
            held_.push_back(fd);
            continue;
        }
        // Sent byte for byte as given, so a test can script a malformed reply too.
        send_all(fd, reply_);
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }
}

Dnsmasq::Dnsmasq(const std::vector<std::string>& srv_hosts,
                 const std::vector<std::string>& host_records) {
    // A writable array, because mkdtemp puts the real name over the X's.
    char folder_template[] = "/tmp/daredove-dnsmasq-XXXXXX";
    if (::mkdtemp(folder_template) == nullptr) throw std::runtime_error("dnsmasq: no folder");
    folder_ = folder_template;
    std::mt19937 random(std::random_device{}());
    // Another fixture may take the port between our check and dnsmasq's bind: only that exact
    // failure starts it again on another port.
    for (int attempt = 0; attempt < 20; ++attempt) {
        port_ = free_udp_and_tcp_port(random);
        const std::string failure = start(srv_hosts, host_records);
        if (failure.empty()) return;
        if (failure.find("Address already in use") == std::string::npos || attempt == 19) {
            // The destructor does not run for a constructor that throws, so the child and the
            // folder are cleared here.
            stop();
            throw std::runtime_error("dnsmasq did not start: " + failure);
        }
    }
}

std::string Dnsmasq::start(const std::vector<std::string>& srv_hosts,
                           const std::vector<std::string>& host_records) {
    const std::string log = folder_ + "/queries.log";
    const std::string errors = folder_ + "/errors.log";
    // Text from an earlier attempt could hold "started" and pass for this one's readiness.
    std::filesystem::remove(log);
    const passwd* user = ::getpwuid(::getuid());
    std::vector<std::string> arguments = {
        "dnsmasq", "--keep-in-foreground", "--port=" + std::to_string(port_),
        "--listen-address=127.0.0.1", "--bind-interfaces", "--no-resolv", "--no-hosts",
        "--conf-file=/dev/null", "--pid-file=", "--local=/test/", "--log-queries",
        "--log-facility=" + log,
        "--user=" + std::string(user != nullptr ? user->pw_name : "nobody")};
    for (const std::string& srv : srv_hosts) arguments.push_back("--srv-host=" + srv);
    for (const std::string& host : host_records) arguments.push_back("--host-record=" + host);
    // These pointers lead into the strings of `arguments`, which must therefore be complete by now
    // and outlive the spawn.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, "dnsmasq", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself rather than setting errno.
    if (spawned != 0) return std::string("cannot run dnsmasq: ") + std::strerror(spawned);
    pid_ = pid;
    // Ready once its log says so (it binds its sockets before); a failed start ends the
    // process with the reason on its standard error. The bound only stops a hung dnsmasq.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < give_up) {
        if (read_file(log).find("started") != std::string::npos) return "";
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child has been reaped and its pid may be reused, so stop() must not signal it.
            pid_ = -1;
            const std::string reason = read_file(errors);
            // An empty result means ready, so a silent exit needs words of its own.
            return reason.empty() ? "dnsmasq ended at once" : reason;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // pid_ stays set here, so stop() can still end the child.
    return "dnsmasq was still not ready after two minutes: " + read_file(errors);
}

// Waits for the child to end before deleting the folder it logs to. With pid_ reset, a second call
// does no harm.
void Dnsmasq::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    std::filesystem::remove_all(folder_);
}

Dnsmasq::~Dnsmasq() { stop(); }

std::string Dnsmasq::server() const { return "127.0.0.1:" + std::to_string(port_); }

bool Dnsmasq::was_queried(const std::string& name) const {
    // The text on both sides of the name makes it match whole: "b.test" is not found in "query[A]
    // a.b.test from".
    return read_file(folder_ + "/queries.log").find("] " + name + " from") != std::string::npos;
}

}  // namespace daredove::testing
