#include "game/download/partial_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace daredove {

namespace {

constexpr std::size_t write_buffer_size = 256 * 1024;

DaredoveError last_io_error() { return DaredoveError::io(IoFailure::from_errno(errno)); }

}  // namespace

Result<PartialFile> PartialFile::open(std::filesystem::path path) {
    while (true) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return fail(last_io_error());
        if (flock(fd, LOCK_EX) != 0) {
            const auto error = last_io_error();
            ::close(fd);
            return fail(error);
        }
        // While we waited, the holder may have renamed or removed this very file: then the
        // lock is on a file that is no longer the partial file, and we start over.
        struct stat held {};
        struct stat named {};
        if (fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            if (ftruncate(fd, 0) != 0) {
                const auto error = last_io_error();
                ::close(fd);
                return fail(error);
            }
            return PartialFile(std::move(path), fd);
        }
        ::close(fd);
    }
}

PartialFile::PartialFile(PartialFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), buffer_(std::move(other.buffer_)) {
    other.fd_ = -1;
}

PartialFile::~PartialFile() {
    if (fd_ >= 0) ::close(fd_);
}

Result<void> PartialFile::write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() <= write_buffer_size) {
        if (buffer_.capacity() == 0) buffer_.reserve(std::min(write_buffer_size, bytes.size() * 4));
        buffer_.append(bytes);
        return {};
    }
    if (auto flushed = flush(); !flushed) return flushed;
    if (bytes.size() < write_buffer_size) {
        buffer_.append(bytes);
        return {};
    }
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(last_io_error());
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

Result<void> PartialFile::flush() {
    std::string_view rest = buffer_;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd_, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(last_io_error());
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    buffer_.clear();
    return {};
}

Result<void> PartialFile::make_executable() {
    if (fchmod(fd_, 0755) != 0) return fail(last_io_error());
    return {};
}

Result<void> PartialFile::rename_onto(const std::filesystem::path& dest) {
    if (::rename(path_.c_str(), dest.c_str()) != 0) return fail(last_io_error());
    return {};
}

void PartialFile::remove() { ::unlink(path_.c_str()); }

}  // namespace daredove
