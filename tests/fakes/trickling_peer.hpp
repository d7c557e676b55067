// A local peer of the same user that connects to a Unix socket and sends one byte after each
// pause, never ending what it sends: the slowest sender a listener may meet.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace daredove::testing {

class TricklingPeer {
  public:
    TricklingPeer(const std::filesystem::path& socket_path, std::chrono::milliseconds pause);
    ~TricklingPeer();
    TricklingPeer(const TricklingPeer&) = delete;
    TricklingPeer& operator=(const TricklingPeer&) = delete;

    bool connected() const { return fd_ >= 0; }

  private:
    int fd_;
    std::mutex mutex_;
    std::condition_variable stop_changed_;
    bool stopped_ = false;
    std::thread thread_;
};

// A blocking connection to the socket, or -1.
int connect_unix_socket(const std::filesystem::path& socket_path);

}  // namespace daredove::testing
