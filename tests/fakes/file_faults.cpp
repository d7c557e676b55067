/*
 * Produces real file system faults through the kernel: a file size limit in a forked child, and a
 * small tmpfs in a private mount namespace. Helpers list what is left behind and make data that
 * fills its space.
 */
#include "fakes/file_faults.hpp"

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

#include "fakes/quiet_fork.hpp"

namespace daredove::testing {

std::vector<std::string> file_names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string incompressible_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    // The start value must not be zero, since shifts and XORs would then yield only zeros. Being
    // fixed, it gives the same bytes on each call.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<char>(state >> 56);
    }
    return bytes;
}

bool killed_while_writing(std::uint64_t bytes, const std::function<void()>& body) {
    const pid_t child = fork_once_other_threads_sleep();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // An ignored signal is inherited across fork, and the write would then fail with EFBIG
        // instead of killing the child.
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{bytes, bytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
        body();
        ::_exit(0);
    }
    const ChildEnd end = wait_for_child(child, std::chrono::minutes(2));
    if (!end.in_time) throw std::runtime_error("the writing child did not end within 2 minutes");
    return WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGXFSZ;
}

SmallDisk::SmallDisk(std::uint64_t bytes) {
    if (::unshare(CLONE_NEWNS) != 0) {
        throw std::runtime_error(std::string("unshare: ") + std::strerror(errno));
    }
    // Without this, mounts could still propagate to the parent namespace where the root is shared.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        throw std::runtime_error(std::string("mount --make-rprivate: ") + std::strerror(errno));
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        throw std::runtime_error(std::string("mount tmpfs: ") + std::strerror(errno));
    }
}

// A lazy unmount succeeds even with files still open there. It runs before `folder_` is destroyed.
SmallDisk::~SmallDisk() { ::umount2(path().c_str(), MNT_DETACH); }

}  // namespace daredove::testing
