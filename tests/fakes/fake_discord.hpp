// A fake local Discord client: listens on a Unix socket, answers the handshake as scripted and
// records every frame each connection sends, until the connection closes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace daredove::testing {

class FakeDiscord {
  public:
    enum class Reply {
        Ready,   // a READY dispatch frame
        Huge,    // a header that announces a 4 GiB text, then nothing
        Silent,  // never answers
        Trickle, // the READY frame one byte at a time, a tenth of a second apart
        Held,    // the READY frame's first byte, the rest once released; at once after that
    };
    struct Frame {
        std::uint32_t opcode = 0;
        std::string json;
    };
    struct Connection {
        std::string bytes;  // everything received, raw
        std::vector<Frame> frames;
        bool closed_by_client = false;
    };

    explicit FakeDiscord(std::filesystem::path socket_path, Reply reply = Reply::Ready);
    ~FakeDiscord();
    FakeDiscord(const FakeDiscord&) = delete;
    FakeDiscord& operator=(const FakeDiscord&) = delete;

    std::vector<Connection> connections();
    // Waits until `count` frames arrived in all (false after `limit`).
    bool wait_frames(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Waits until the client closed connection number `index`.
    bool wait_closed(std::size_t index, std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Closes every open connection from this side, as a Discord that quit would.
    void drop_connections();
    // Held: true while a connection waits for the rest of its handshake reply, still open.
    bool holding();
    // Held: sends the rest of every reply held back, and answers later handshakes at once.
    void release();

  private:
    void serve();
    void read_from(std::size_t index);
    void trickle_ready(int fd);
    void answer_handshake(std::size_t index);

    std::filesystem::path path_;
    Reply reply_;
    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Connection> connections_;
    std::vector<int> fds_;  // -1 once closed
    std::vector<std::string> pending_;
    bool drop_requested_ = false;
    std::thread thread_;
    bool stopping_ = false;  // under `mutex_`, for the trickling threads
    std::vector<std::thread> tricklers_;
    bool released_ = false;            // under `mutex_`, for Held
    std::vector<std::size_t> held_;    // under `mutex_`: the connections whose reply waits
};

// Each frame of the connection in short: "handshake", "close", "cleared" (an activity of null)
// or the activity's `details`.
std::vector<std::string> frame_steps(const FakeDiscord::Connection& connection);

}  // namespace daredove::testing
