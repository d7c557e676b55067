#include "lib/fs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace daredove {

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

DaredoveError io_error(const std::error_code& code) {
    return DaredoveError::io(IoFailure::from_error_code(code));
}

// Closes the descriptor when the scope ends, unless it was closed already.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

std::error_code write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::error_code fsync_retrying(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return last_error();
    }
    return {};
}

std::error_code sync_folder_of(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return last_error();
    const std::error_code code = fsync_retrying(fd.get());
    // Some file systems cannot flush a folder; the rename itself has happened.
    if (code && code.value() != EINVAL && code.value() != ENOTSUP) return code;
    return {};
}

std::error_code rename_and_sync(const std::filesystem::path& temporary,
                                const std::filesystem::path& target) {
    if (::rename(temporary.c_str(), target.c_str()) != 0) return last_error();
    return sync_folder_of(target);
}

}  // namespace

std::expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(last_error());
    std::string bytes;
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0 && info.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

Result<std::string> read_file(const std::filesystem::path& path) {
    auto bytes = read_whole_file(path);
    if (!bytes) return fail(io_error(bytes.error()));
    return std::move(*bytes);
}

Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const std::filesystem::path& temporary) {
    Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0) return fail(io_error(last_error()));
    if (auto code = write_all(fd.get(), bytes)) return fail(io_error(code));
    if (auto code = fsync_retrying(fd.get())) return fail(io_error(code));
    if (!fd.close()) return fail(io_error(last_error()));
    if (auto code = rename_and_sync(temporary, target)) return fail(io_error(code));
    return {};
}

Result<void> replace_file(const std::filesystem::path& temporary,
                          const std::filesystem::path& target) {
    {
        Descriptor fd(::open(temporary.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0) return fail(io_error(last_error()));
        if (auto code = fsync_retrying(fd.get())) return fail(io_error(code));
    }
    if (auto code = rename_and_sync(temporary, target)) return fail(io_error(code));
    return {};
}

}  // namespace daredove
