// One launcher per user: the first process holds a lock file and listens on a Unix socket; a
// later one finds the lock taken, hands its working folder and arguments over the socket and
// ends. The hand-over text is the working folder, then "|" and each argument (the program path
// first), then one NUL byte.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/error.hpp"

namespace daredove {

struct HandOver {
    std::string working_folder;
    std::vector<std::string> arguments;
};

std::string encode_hand_over(const HandOver& hand_over);
// Splits the text at "|": the first piece is the folder, the others the arguments.
HandOver decode_hand_over(std::string_view text);

// The folder that holds the lock and the socket: $XDG_RUNTIME_DIR when it is set and private,
// otherwise a 0700 folder of our own under the temporary folder, whose owner and mode are
// checked.
Result<std::filesystem::path> single_instance_folder();

class SingleInstance {
public:
    enum class Role {
        // This process is the running instance.
        Primary,
        // Another instance runs and has been handed this launch.
        HandedOver,
        // Another instance holds the lock but takes no hand-over; start anyway.
        Alone,
    };

    // Takes the lock or hands the launch over.
    static Result<SingleInstance> acquire(const std::filesystem::path& folder,
                                          const std::string& identifier,
                                          const HandOver& this_launch);

    SingleInstance(SingleInstance&& other) noexcept;
    SingleInstance& operator=(SingleInstance&&) = delete;
    ~SingleInstance();

    Role role() const { return role_; }
    // The listening socket of the primary instance (-1 otherwise); readable when a later
    // launch connects.
    int listen_fd() const { return listen_fd_; }

    // Accepts one pending connection and reads its hand-over. Nothing when the peer is another
    // user, or sent no complete hand-over in time.
    std::optional<HandOver> accept_hand_over();

private:
    SingleInstance(Role role, int lock_fd, int listen_fd, std::filesystem::path socket_path);

    Role role_;
    int lock_fd_;
    int listen_fd_;
    std::filesystem::path socket_path_;
};

}  // namespace daredove
