/*
 * Runs one thread that polls a wake pipe, the listening socket and the open clients, cuts the
 * received bytes into frames and answers each connection's handshake. A connection keeps its index
 * for good in `fds_`, `connections_` and `pending_`, which grow together. Tests wait on
 * `changed_`, which is notified as connections, frames and closes come in. The wake pipe carries
 * one-byte orders to the polling thread: 's' stops it, and 'd' has it close its clients. Trickled
 * replies run on threads of their own, so that their pauses do not stop the polling.
 */
#include "fakes/fake_discord.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace daredove::testing {

namespace {

// Goes through `unsigned char` so that a byte of 0x80 or more is not sign-extended into the higher
// bits. The bytes 2C 01 00 00 give 0x2C + 0x100 = 300.
std::uint32_t u32_le(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

// Eight bytes: the opcode, then the text's length, both with the low byte first.
std::string header(std::uint32_t opcode, std::uint32_t length) {
    std::string out(8, '\0');
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>((opcode >> (8 * i)) & 0xFF);
        out[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    return out;
}

// Loops because `send` may take only part, and gives up on an error. MSG_NOSIGNAL keeps a client
// that has gone from killing the test process with SIGPIPE.
void send_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) return;
        done += static_cast<std::size_t>(sent);
    }
}

std::string ready_frame() {
    const std::string ready = R"({"cmd":"DISPATCH","data":{"v":1},"evt":"READY"})";
    return header(1, static_cast<std::uint32_t>(ready.size())) + ready;
}

}  // namespace

FakeDiscord::FakeDiscord(std::filesystem::path socket_path, Reply reply)
    : path_(std::move(socket_path)), reply_(reply) {
    std::filesystem::create_directories(path_.parent_path());
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listen_fd_, 8) != 0 || ::pipe(wake_) != 0) {
        throw std::runtime_error("fake Discord: cannot listen on " + path_.string());
    }
    // Started last, since `serve` polls the socket and the pipe at once.
    thread_ = std::thread([this] { serve(); });
}

FakeDiscord::~FakeDiscord() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    for (std::thread& trickler : tricklers_) trickler.join();
    // The poll has no timeout, so only this byte is sure to end it. The sockets are closed after
    // the join because `serve` uses them until then.
    const char stop = 's';
    (void)::write(wake_[1], &stop, 1);
    thread_.join();
    for (int fd : fds_) {
        if (fd >= 0) ::close(fd);
    }
    ::close(listen_fd_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    // Closing a Unix socket leaves its file behind, and a later bind to that path would fail.
    std::filesystem::remove(path_);
}

std::vector<FakeDiscord::Connection> FakeDiscord::connections() {
    const std::lock_guard lock(mutex_);
    return connections_;
}

bool FakeDiscord::wait_frames(std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
        // Counts over all connections, closed ones included, as their records are kept.
        std::size_t total = 0;
        for (const Connection& connection : connections_) total += connection.frames.size();
        return total >= count;
    });
}

bool FakeDiscord::wait_closed(std::size_t index, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
        // The index may name a connection not accepted yet. A close by `drop_connections` does not
        // set this flag.
        return index < connections_.size() && connections_[index].closed_by_client;
    });
}

void FakeDiscord::drop_connections() {
    std::unique_lock lock(mutex_);
    drop_requested_ = true;
    const char wake = 'd';
    (void)::write(wake_[1], &wake, 1);
    // The wait lets go of the mutex, which `serve` needs to close the sockets and clear the flag.
    changed_.wait(lock, [&] { return !drop_requested_; });
}

void FakeDiscord::read_from(std::size_t index) {
    char buffer[4096];
    const ssize_t got = ::recv(fds_[index], buffer, sizeof buffer, 0);
    const std::lock_guard lock(mutex_);
    Connection& connection = connections_[index];
    // Zero means that the client closed; an error is treated alike. The slot becomes -1 rather
    // than being erased, so later indices stay valid.
    if (got <= 0) {
        ::close(fds_[index]);
        fds_[index] = -1;
        connection.closed_by_client = true;
        changed_.notify_all();
        return;
    }
    connection.bytes.append(buffer, static_cast<std::size_t>(got));
    std::string& pending = pending_[index];
    pending.append(buffer, static_cast<std::size_t>(got));
    // One read may bring part of a frame or several. A length of 10 needs 18 bytes; until they are
    // there, the rest stays in `pending`.
    while (pending.size() >= 8 && pending.size() >= 8 + u32_le(pending, 4)) {
        const std::uint32_t length = u32_le(pending, 4);
        connection.frames.push_back({u32_le(pending, 0), pending.substr(8, length)});
        pending.erase(0, 8 + length);
        // Only a handshake that is the connection's first frame is answered.
        if (connection.frames.size() == 1 && connection.frames[0].opcode == 0) {
            answer_handshake(index);
        }
    }
    changed_.notify_all();
}

// The caller holds `mutex_`.
void FakeDiscord::answer_handshake(std::size_t index) {
    const std::string frame = ready_frame();
    // `Silent` matches no branch, so nothing is sent.
    if (reply_ == Reply::Ready || (reply_ == Reply::Held && released_)) {
        send_all(fds_[index], frame);
    } else if (reply_ == Reply::Held) {
        send_all(fds_[index], frame.substr(0, 1));
        held_.push_back(index);
    } else if (reply_ == Reply::Huge) {
        send_all(fds_[index], header(1, 0xFFFFFFFFu));
    } else if (reply_ == Reply::Trickle) {
        // A socket of its own: the connection's may be closed and its number reused.
        tricklers_.emplace_back([this, fd = ::dup(fds_[index])] { trickle_ready(fd); });
    }
}

bool FakeDiscord::holding() {
    const std::lock_guard lock(mutex_);
    for (const std::size_t index : held_) {
        if (fds_[index] >= 0) return true;
    }
    return false;
}

void FakeDiscord::release() {
    const std::lock_guard lock(mutex_);
    // Set under the lock that handshakes are answered under, so each one is either in `held_` by
    // now or answered at once.
    released_ = true;
    for (const std::size_t index : held_) {
        // The first byte went out with the handshake, so only the rest follows.
        if (fds_[index] >= 0) send_all(fds_[index], ready_frame().substr(1));
    }
    held_.clear();
}

void FakeDiscord::trickle_ready(int fd) {
    const std::string frame = ready_frame();
    std::unique_lock lock(mutex_);
    for (const char byte : frame) {
        // The wait is both the pause between bytes and the stop signal, and it frees the mutex
        // meanwhile. The send happens under the lock, so MSG_DONTWAIT keeps a full socket buffer
        // from blocking everyone else.
        if (changed_.wait_for(lock, std::chrono::milliseconds(100), [&] { return stopping_; }) ||
            ::send(fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1) {
            break;
        }
    }
    ::close(fd);
}

void FakeDiscord::serve() {
    for (;;) {
        // Entries 0 and 1 are fixed; client `k` is at `2 + k`, and `indices[k]` gives its
        // connection, as closed ones are skipped.
        std::vector<pollfd> polled{{wake_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
        std::vector<std::size_t> indices;
        {
            const std::lock_guard lock(mutex_);
            for (std::size_t i = 0; i < fds_.size(); ++i) {
                if (fds_[i] < 0) continue;
                polled.push_back({fds_[i], POLLIN, 0});
                indices.push_back(i);
            }
        }
        if (::poll(polled.data(), polled.size(), -1) < 0) continue;
        if (polled[0].revents & POLLIN) {
            char what = 0;
            (void)::read(wake_[0], &what, 1);
            if (what == 's') return;
            const std::lock_guard lock(mutex_);
            for (int& fd : fds_) {
                if (fd >= 0) ::close(fd);
                fd = -1;
            }
            drop_requested_ = false;
            changed_.notify_all();
            // The polled list now names closed sockets, so it must be built again before any read.
            continue;
        }
        if (polled[1].revents & POLLIN) {
            const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                const std::lock_guard lock(mutex_);
                // The new client is not in this round's list; its first bytes are read in the next
                // one.
                fds_.push_back(fd);
                connections_.emplace_back();
                pending_.emplace_back();
                changed_.notify_all();
            }
        }
        for (std::size_t k = 0; k < indices.size(); ++k) {
            // Hang-ups and errors also go to `read_from`, whose `recv` then finds the close.
            if (polled[2 + k].revents & (POLLIN | POLLHUP | POLLERR)) read_from(indices[k]);
        }
    }
}

std::vector<std::string> frame_steps(const FakeDiscord::Connection& connection) {
    std::vector<std::string> steps;
    for (const FakeDiscord::Frame& frame : connection.frames) {
        if (frame.opcode != 1) {
            steps.emplace_back(frame.opcode == 0 ? "handshake" : "close");
            continue;
        }
        const nlohmann::json activity =
            nlohmann::json::parse(frame.json).at("args").at("activity");
        // An activity without `details` gives "?", while a frame without "args" or "activity"
        // makes `at` throw.
        steps.push_back(activity.is_null() ? "cleared" : activity.value("details", "?"));
    }
    return steps;
}

}  // namespace daredove::testing
