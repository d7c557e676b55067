// One launcher per user: the first process holds a lock file and listens on a Unix socket; a
// later one finds the lock taken, hands its working folder and arguments over the socket and
// ends. The first one also holds a lock file in the data folder, so that a launch from another
// session (another runtime folder) on the same data folder and keyring does not start a second
// running instance beside it: the two would renew the same accounts' tokens on their own. The hand-over text is the working folder, then "|" and each argument (the program path
// first), then one NUL byte.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib/error.hpp"

namespace daredove {

struct HandOver {
    std::string working_folder;
    std::vector<std::string> arguments;
};

// The longest hand-over text the running instance reads, its NUL byte included.
inline constexpr std::size_t hand_over_limit = 64 * 1024;

std::string encode_hand_over(const HandOver& hand_over);
// What of a launch fits in `hand_over_limit`: the folder when it fits (else none), then the
// arguments in their order up to the first that does not fit.
HandOver fit_hand_over(const HandOver& launch);
// Splits the text at "|": the first piece is the folder, the others the arguments.
HandOver decode_hand_over(std::string_view text);

// The folder that holds the lock and the socket: $XDG_RUNTIME_DIR when it is set and private,
// otherwise a 0700 folder of our own under the temporary folder, whose owner and mode are
// checked.
Result<std::filesystem::path> single_instance_folder();

// How long each side of a hand-over may wait for the other.
struct HandOverTimings {
    // A later launch: how long it tries to reach the running instance's socket...
    std::chrono::milliseconds connect{std::chrono::seconds(1)};
    // ...and how long the whole hand-over may take, until the running instance has read it.
    std::chrono::milliseconds whole{std::chrono::seconds(5)};
    // The running instance: how long one connection may take to send its text.
    std::chrono::milliseconds read{std::chrono::seconds(2)};
};

class SingleInstance {
public:
    enum class Role {
        // This process is the running instance.
        Primary,
        // Another instance runs and has been handed this launch.
        HandedOver,
        // Another instance holds the lock, so it lives, but nothing listens at its socket
        // (removed under it): this launch cannot be handed over and must not start.
        Unreachable,
        // Another instance listens but did not take the hand-over in time (frozen or busy).
        Unresponsive,
        // Another instance runs on the same data folder from another runtime folder (another
        // session): it cannot be reached from here and this launch must not start.
        OtherSession,
    };

    // Takes the lock or hands the launch over, within the timings' bounds; with a data folder
    // (made when missing), the primary holds that folder's lock too, when the folder takes one.
    static Result<SingleInstance> acquire(const std::filesystem::path& folder,
                                          const std::string& identifier,
                                          const HandOver& this_launch,
                                          const HandOverTimings& timings = {},
                                          const std::filesystem::path& data_folder = {});

    SingleInstance(SingleInstance&& other) noexcept;
    SingleInstance& operator=(SingleInstance&&) = delete;
    ~SingleInstance();

    Role role() const { return role_; }
    // Handed over without all of this launch's folder and arguments: they passed the limit.
    bool handed_over_in_part() const { return in_part_; }
    // Accepts one pending connection, if any, and reads its hand-over: at most 64 KiB within
    // the read time. Nothing when no launch waits, the peer is another user, or it sent no
    // complete hand-over in time.
    std::optional<HandOver> accept_hand_over();

    // The primary instance: serves later launches on a thread of its own until the guard ends,
    // one connection after the other; `on_hand_over` is called on that thread.
    void serve_hand_overs(std::function<void(HandOver)> on_hand_over);

private:
    SingleInstance(Role role, int lock_fd, int listen_fd, std::filesystem::path socket_path,
                   std::chrono::milliseconds read_time);

    Role role_;
    bool in_part_ = false;
    int lock_fd_;
    int data_lock_fd_ = -1;
    int listen_fd_;
    std::filesystem::path socket_path_;
    std::chrono::milliseconds read_time_;
    // Written to stop the serving thread.
    int stop_fd_ = -1;
    std::thread server_;
};

}  // namespace daredove
