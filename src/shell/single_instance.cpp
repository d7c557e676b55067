/*
 * Keeps one running instance per session and passes later launches on to it. The first launch
 * takes a file lock in the runtime folder, optionally a second one in the data folder, and then
 * listens on a Unix socket. A later launch finds the lock held, connects to that socket, sends its
 * working folder and arguments as one NUL-terminated text, and takes the closing of the connection
 * as the receipt. The locks must be held before the socket path is cleared and bound, and released
 * after the socket is gone.
 */
#include "shell/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

namespace daredove {
namespace {

using Clock = std::chrono::steady_clock;

// Pause between two attempts to reach the running instance.
constexpr std::chrono::milliseconds connect_retry{50};

DaredoveError errno_error() { return DaredoveError::io(IoFailure::from_errno(errno)); }

bool is_private_folder(const std::filesystem::path& folder) {
    struct stat info {};
    // lstat does not follow a symbolic link, so a link to a private folder is refused as well.
    if (lstat(folder.c_str(), &info) != 0) return false;
    // No permission bit may be set for group or others: 0700 passes, while 0750 leaves 050 under
    // the mask and fails.
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// The data folder's lock, taken without waiting: its descriptor, or none when another process
// holds it.
Result<std::optional<int>> lock_data_folder(const std::filesystem::path& data_folder,
                                            const std::string& identifier) {
    std::error_code made;
    std::filesystem::create_directories(data_folder, made);
    if (made) return fail(DaredoveError::io(IoFailure::from_errno(made.value())));
    const std::filesystem::path lock_path = data_folder / (identifier + "-sim.lock");
    // O_CLOEXEC keeps the descriptor out of programs started later, which would otherwise go on
    // holding the lock. O_NOFOLLOW makes the open fail when the lock's name is a symbolic link.
    const int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail(errno_error());
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close may change errno.
        const int error_number = errno;
        close(fd);
        if (error_number != EWOULDBLOCK) return fail(DaredoveError::io(IoFailure::from_errno(error_number)));
        return std::optional<int>();
    }
    // The caller now owns the descriptor; the lock lasts until it is closed.
    return std::optional<int>(fd);
}

bool fill_address(const std::filesystem::path& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // The terminating NUL must fit too, so a path as long as the array is already refused.
    if (text.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// Waits until `fd` is ready for `events`; false at the deadline, or as soon as `stop_fd` (when
// given) is readable.
bool wait_until(int fd, short events, Clock::time_point deadline, int stop_fd = -1) {
    while (true) {
        // Rounded up, so that 0.4 ms left still waits 1 ms instead of counting as the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd waiting[2] = {{fd, events, 0}, {stop_fd, POLLIN, 0}};
        const int ready = poll(waiting, stop_fd >= 0 ? 2 : 1, static_cast<int>(left.count()));
        // The stop signal wins even when fd is ready too. Without a stop descriptor the second
        // entry is not polled and its revents stays 0. A hang-up or error on fd also counts as
        // ready and shows in the caller's next call.
        if (ready > 0) return waiting[1].revents == 0;
        // An interrupted poll goes round again with the time left worked out afresh.
        if (ready < 0 && errno != EINTR) return false;
    }
}

bool send_all(int fd, std::string_view data, Clock::time_point deadline) {
    while (!data.empty()) {
        // With MSG_NOSIGNAL a peer that has gone gives an error here instead of a SIGPIPE that
        // would end the process.
        ssize_t sent = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN || !wait_until(fd, POLLOUT, deadline)) return false;
            continue;
        }
        // A send may take only part of the data; the rest goes out on the next round.
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Reads one hand-over from a connected peer, up to its NUL byte, within the deadline and the
// size cap; given up as soon as `stop_fd` is readable.
std::optional<HandOver> read_hand_over(int fd, Clock::time_point deadline, int stop_fd) {
    std::string text;
    char buffer[4096];
    while (text.size() < hand_over_limit) {
        if (!wait_until(fd, POLLIN, deadline, stop_fd)) return std::nullopt;
        // Never reads past the cap, so the text, NUL included, stays within hand_over_limit.
        const std::size_t room = std::min(sizeof buffer, hand_over_limit - text.size());
        ssize_t got = recv(fd, buffer, room, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // The peer closed or failed before its NUL byte, so the partial text is dropped.
        if (got <= 0) return std::nullopt;
        const std::size_t before = text.size();
        text.append(buffer, static_cast<std::size_t>(got));
        // Earlier chunks held no NUL, so the search starts at the new bytes. Anything after the
        // NUL is ignored.
        if (auto end = text.find('\0', before); end != std::string::npos) {
            return decode_hand_over(std::string_view(text).substr(0, end));
        }
    }
    return std::nullopt;
}

// Takes at most one pending connection and returns nothing when none waits, since the listening
// socket does not block. Nothing is also the answer for a peer of another user or an incomplete
// hand-over.
std::optional<HandOver> accept_one(int listen_fd, std::chrono::milliseconds read_time,
                                   int stop_fd) {
    if (listen_fd < 0) return std::nullopt;
    int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<HandOver> result;
    ucred peer{};
    socklen_t length = sizeof peer;
    // The kernel supplies the peer's user id; a connection from another user is closed without
    // being read.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == geteuid()) {
        result = read_hand_over(fd, Clock::now() + read_time, stop_fd);
    }
    close(fd);  // the later launch waits for this end
    return result;
}

// NoAnswer means that something was listening but did not take the launch in time, or that the
// exchange broke off; NobodyListens means that no listener was found.
enum class Reach { HandedOver, NobodyListens, NoAnswer };

// Connects to the running instance, sends the hand-over and waits until it has been read (the
// running instance closes its end), each step within its deadline.
Reach hand_over_to(const std::filesystem::path& socket_path, const HandOver& launch,
                   const HandOverTimings& timings) {
    // Both deadlines count from the same start, so time spent connecting is taken from the time
    // left for sending.
    const Clock::time_point start = Clock::now();
    const Clock::time_point connect_deadline = start + timings.connect;
    const Clock::time_point deadline = start + timings.whole;
    sockaddr_un address{};
    if (!fill_address(socket_path, address)) return Reach::NobodyListens;
    // A full queue of pending connections means somebody listens but does not accept.
    bool listening = false;
    int fd = -1;
    while (true) {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return Reach::NobodyListens;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
        // Kept because the calls below may overwrite errno.
        const int error = errno;
        if (error == EINPROGRESS && wait_until(fd, POLLOUT, connect_deadline)) {
            int status = 0;
            socklen_t length = sizeof status;
            // Being writable only says that the connection attempt has ended; SO_ERROR tells
            // whether it succeeded.
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &length) == 0 && status == 0) break;
        }
        close(fd);
        fd = -1;
        // A missing or refusing socket leaves this unchanged, while one attempt that met a full
        // queue marks the peer as present for good.
        listening = listening || error == EAGAIN || error == EINPROGRESS;
        // The holder binds its socket right after taking the lock: give it a moment.
        if (Clock::now() + connect_retry >= connect_deadline) {
            // Stops when the next attempt would fall at or past the deadline: with 200 ms and
            // instant refusals, attempts come at about 0, 50, 100 and 150 ms.
            return listening ? Reach::NoAnswer : Reach::NobodyListens;
        }
        std::this_thread::sleep_for(connect_retry);
    }
    bool read = false;
    if (send_all(fd, encode_hand_over(launch), deadline)) {
        // Closes only the sending half; the other half is still needed to see the peer close.
        shutdown(fd, SHUT_WR);
        char ignored;
        while (wait_until(fd, POLLIN, deadline)) {
            const ssize_t got = recv(fd, &ignored, 1, 0);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            // End of stream is the receipt. A byte of data or an error counts as no answer.
            read = got == 0;
            break;
        }
    }
    close(fd);
    return read ? Reach::HandedOver : Reach::NoAnswer;
}

// Under the lock, whatever stands at the socket path is stale: a socket or file left by a
// crash, or even a folder.
void remove_stale(const std::filesystem::path& socket_path) {
    // Linux reports EISDIR when unlink meets a folder; only then is the recursive removal tried. A
    // path that does not exist returns here.
    if (unlink(socket_path.c_str()) == 0 || errno != EISDIR) return;
    std::error_code ignored;
    std::filesystem::remove_all(socket_path, ignored);
}

}  // namespace

std::string encode_hand_over(const HandOver& hand_over) {
    // Folder "/home/a" with arguments "x" and "y" becomes "/home/a|x|y" followed by a NUL byte.
    std::string text = hand_over.working_folder;
    for (const auto& argument : hand_over.arguments) {
        text += '|';
        text += argument;
    }
    text += '\0';
    return text;
}

// Cuts a launch down so that its encoded form stays within hand_over_limit, counting as
// encode_hand_over writes it: one NUL, the folder, and one bar before each argument. A folder that
// is too long is left empty.
HandOver fit_hand_over(const HandOver& launch) {
    HandOver fitting;
    std::size_t size = 1;  // the NUL byte
    if (size + launch.working_folder.size() <= hand_over_limit) {
        fitting.working_folder = launch.working_folder;
        size += launch.working_folder.size();
    }
    for (const std::string& argument : launch.arguments) {
        // Stops at the first argument that does not fit, so the kept ones are an unbroken run from
        // the front. If the limit were 20, a folder of 7 gives 8, an argument of 6 gives 15, and
        // one of 5 would need 21 and ends the loop.
        if (size + 1 + argument.size() > hand_over_limit) break;
        fitting.arguments.push_back(argument);
        size += 1 + argument.size();
    }
    return fitting;
}

// Takes the text without its NUL. "/a||b" gives the folder "/a" and the arguments "" and "b"; an
// empty text gives an empty folder and no arguments.
HandOver decode_hand_over(std::string_view text) {
    HandOver result;
    std::size_t start = 0;
    bool first = true;
    while (true) {
        std::size_t bar = text.find('|', start);
        std::string_view piece = text.substr(start, bar == std::string_view::npos ? bar : bar - start);
        if (first) {
            result.working_folder = std::string(piece);
            first = false;
        } else {
            result.arguments.emplace_back(piece);
        }
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return result;
}

Result<std::filesystem::path> single_instance_folder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        std::filesystem::path folder(runtime);
        // A runtime folder that is not private is passed over in favour of the temporary one.
        if (is_private_folder(folder)) return folder;
    }
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    std::filesystem::path folder = base / ("brisel-daredove-" + std::to_string(geteuid()));
    // An existing folder is accepted for now; the check below then makes sure that it belongs to
    // this user and is closed to others.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(errno_error());
    if (!is_private_folder(folder)) {
        return fail(DaredoveError::io(
            IoFailure::custom("Le dossier " + folder.string() + " n'est pas privé")));
    }
    return folder;
}

SingleInstance::SingleInstance(Role role, int lock_fd, int listen_fd,
                               std::filesystem::path socket_path,
                               std::chrono::milliseconds read_time)
    : role_(role),
      lock_fd_(lock_fd),
      listen_fd_(listen_fd),
      socket_path_(std::move(socket_path)),
      read_time_(read_time) {}

// The source's descriptors become -1, so its destructor closes nothing and leaves the socket file
// in place.
SingleInstance::SingleInstance(SingleInstance&& other) noexcept
    : role_(other.role_),
      in_part_(other.in_part_),
      lock_fd_(std::exchange(other.lock_fd_, -1)),
      data_lock_fd_(std::exchange(other.data_lock_fd_, -1)),
      listen_fd_(std::exchange(other.listen_fd_, -1)),
      socket_path_(std::move(other.socket_path_)),
      read_time_(other.read_time_),
      stop_fd_(std::exchange(other.stop_fd_, -1)),
      server_(std::move(other.server_)) {}

// The thread is stopped and joined before the descriptors it polls are closed. The socket file
// goes before the locks: otherwise a new launch could take the lock and bind, only to have its
// fresh socket unlinked here.
SingleInstance::~SingleInstance() {
    if (server_.joinable()) {
        const std::uint64_t one = 1;
        (void)!write(stop_fd_, &one, sizeof one);
        server_.join();
    }
    if (stop_fd_ >= 0) close(stop_fd_);
    if (listen_fd_ >= 0) {
        close(listen_fd_);
        unlink(socket_path_.c_str());
    }
    if (data_lock_fd_ >= 0) close(data_lock_fd_);
    if (lock_fd_ >= 0) close(lock_fd_);
}

Result<SingleInstance> SingleInstance::acquire(const std::filesystem::path& folder,
                                               const std::string& identifier,
                                               const HandOver& this_launch,
                                                               const HandOverTimings& timings,
                                               const std::filesystem::path& data_folder) {
    const std::filesystem::path lock_path = folder / (identifier + "-sim.lock");
    const std::filesystem::path socket_path = folder / (identifier + "-sic.sock");

    int lock_fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_fd < 0) return fail(errno_error());

    if (flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
        close(lock_fd);
        if (errno != EWOULDBLOCK) return fail(errno_error());
        // A launch past the limit still brings the running window back, with what fits.
        const HandOver fitting = fit_hand_over(this_launch);
        switch (hand_over_to(socket_path, fitting, timings)) {
            case Reach::HandedOver: {
                SingleInstance handed(Role::HandedOver, -1, -1, {}, timings.read);
                // The kept arguments are a leading run of the original ones, so comparing the
                // counts is enough to spot a cut.
                handed.in_part_ = fitting.working_folder != this_launch.working_folder ||
                                  fitting.arguments.size() != this_launch.arguments.size();
                return handed;
            }
            case Reach::NobodyListens:
                return SingleInstance(Role::Unreachable, -1, -1, {}, timings.read);
            case Reach::NoAnswer:
                return SingleInstance(Role::Unresponsive, -1, -1, {}, timings.read);
        }
    }

    int data_lock_fd = -1;
    if (!data_folder.empty()) {
        // A data folder that cannot take a lock (a file in its place, a read-only disk) is left
        // to the launcher's own errors: the runtime folder's lock still guards this session.
        auto data_lock = lock_data_folder(data_folder, identifier);
        // A result without a descriptor means that another process holds the data folder. A failed
        // result falls through and leaves data_lock_fd at -1.
        if (data_lock && !*data_lock) {
            close(lock_fd);
            return SingleInstance(Role::OtherSession, -1, -1, {}, timings.read);
        }
        if (data_lock) data_lock_fd = **data_lock;
    }
    // For the failures before the Primary object exists; from then on its destructor closes both
    // locks.
    const auto release_locks = [&] {
        if (data_lock_fd >= 0) close(data_lock_fd);
        close(lock_fd);
    };

    sockaddr_un address{};
    if (!fill_address(socket_path, address)) {
        release_locks();
        return fail(DaredoveError::io(IoFailure::custom("chemin de socket trop long")));
    }
    // Bind fails on an existing path, so leftovers must go first; the lock held here means that no
    // running instance owns them.
    remove_stale(socket_path);
    int listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listen_fd < 0 ||
        bind(listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listen_fd, 8) != 0) {
        // Built before the closes below, which may change errno.
        DaredoveError error = errno_error();
        if (listen_fd >= 0) close(listen_fd);
        release_locks();
        return fail(error);
    }
    chmod(socket_path.c_str(), 0600);
    SingleInstance primary(Role::Primary, lock_fd, listen_fd, socket_path, timings.read);
    primary.data_lock_fd_ = data_lock_fd;
    return primary;
}

// Handles one waiting launch on the calling thread, without a stop signal, so a silent peer can
// hold it for up to read_time_.
std::optional<HandOver> SingleInstance::accept_hand_over() {
    return accept_one(listen_fd_, read_time_, -1);
}

void SingleInstance::serve_hand_overs(std::function<void(HandOver)> on_hand_over) {
    // Does nothing unless this object listens, and a second call does not replace the running
    // thread or its callback.
    if (listen_fd_ < 0 || server_.joinable()) return;
    stop_fd_ = eventfd(0, EFD_CLOEXEC);
    if (stop_fd_ < 0) return;
    // The thread holds copies only: the guard may move while it runs.
    server_ = std::thread([listen_fd = listen_fd_, stop_fd = stop_fd_, read_time = read_time_,
                           on_hand_over = std::move(on_hand_over)] {
        while (true) {
            pollfd waiting[2] = {{listen_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
            if (poll(waiting, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (waiting[1].revents != 0) return;
            // Passing stop_fd lets the destructor cut short a read from a slow peer. The callback
            // runs on this thread and the destructor joins it, so a callback that waits for the
            // destructor would hang both.
            if (auto hand_over = accept_one(listen_fd, read_time, stop_fd)) {
                on_hand_over(std::move(*hand_over));
            }
        }
    });
}

}  // namespace daredove
