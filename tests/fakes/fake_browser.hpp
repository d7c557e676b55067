// Plays the system browser of a sign-in: as the opener it is handed the authorize address,
// follows it to the fake identity platform, and takes the redirect that comes back to the
// launcher's loopback listener, on a thread of its own (the sign-in waits for it meanwhile).
// A test can have it send other requests to the listener first, reach it over [::1], or
// alter the redirect.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/opener.hpp"

namespace daredove::testing {

// What one exchange with the listener gave: the whole raw answer (empty when none came).
struct ListenerAnswer {
    std::string raw;
    int status() const;
    std::string body() const;
};

// Sends `request` as is to the loopback port over IPv4 or IPv6 and reads until the listener
// closes; an empty request only connects and stays silent until the listener gives up. With
// `split_at`, the bytes before it go first and the rest a moment later, in a second segment.
// A connected socket to the loopback port over IPv4 or IPv6, or -1.
int connect_to_listener(int port, bool ipv6);

ListenerAnswer exchange_with_listener(int port, bool ipv6, const std::string& request,
                                      std::optional<std::size_t> split_at = std::nullopt);

class FakeBrowser final : public Opener {
  public:
    ~FakeBrowser() override;

    ShellResult<void> open_url(std::string_view url) override;
    ShellResult<void> open_path(const std::filesystem::path& folder) override;

    // Raw requests sent to the listener before the redirect; "{state}" stands for the state.
    std::vector<std::string> before;
    bool over_ipv6 = false;
    // Changes the redirect's target (path and query) before it is sent.
    std::function<std::string(std::string)> alter_redirect;
    // Sends the redirect in two segments, cut after this many bytes.
    std::optional<std::size_t> split_redirect_at;
    // When set, the opener fails with this text and nothing is opened.
    std::optional<std::string> refuse;
    // Connections opened to the listener before anything else and left silent until the
    // redirect has been answered.
    int idle_connections = 0;

    // While held, an opened address is not followed yet (the sign-in waits for the browser).
    void hold();
    void release();
    // Waits until `count` addresses have been opened.
    void wait_until_opened(std::size_t count);

    // Waits for the browser's thread; the answers of `before`, then of the redirect.
    std::vector<ListenerAnswer> finish();
    std::vector<std::string> opened() const;
    // The port of the listener named by the last redirect.
    int listener_port() const;

  private:
    void browse(std::string url);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    std::vector<std::string> opened_;
    std::vector<ListenerAnswer> answers_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace daredove::testing
