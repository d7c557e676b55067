#include "game/download/partial_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/fs.hpp"

namespace daredove {

namespace {

// A large file's data starts on its way to the disk every this many bytes, while the rest of it
// arrives.
constexpr off_t writeback_step = off_t{4} << 20;

DaredoveError last_io_error() { return DaredoveError::io(IoFailure::from_errno(errno)); }

}  // namespace

Result<std::optional<PartialFile>> PartialFile::open(std::filesystem::path path, LockWait wait) {
    bool folder_made = false;
    while (true) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        // The folder is made only when it is missing: most downloads land in one that exists.
        if (fd < 0 && errno == ENOENT && !folder_made && path.has_parent_path()) {
            std::error_code error;
            std::filesystem::create_directories(path.parent_path(), error);
            if (error) return fail(DaredoveError::io(IoFailure::from_error_code(error)));
            folder_made = true;
            continue;
        }
        // A symbolic link at the name is never written through: it goes, and a file of our
        // own takes its place.
        if (fd < 0 && errno == ELOOP) {
            if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail(last_io_error());
            continue;
        }
        if (fd < 0) return fail(last_io_error());
        if (flock(fd, wait == LockWait::Wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
            const int error_number = errno;
            ::close(fd);
            if (error_number == EINTR) continue;
            if (error_number == EWOULDBLOCK) return std::optional<PartialFile>();
            return fail(DaredoveError::io(IoFailure::from_errno(error_number)));
        }
        // While we waited, the holder may have renamed or removed this very file: then the
        // lock is on a file that is no longer the partial file, and we start over.
        struct stat held {};
        struct stat named {};
        if (fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            // A file that has other names too is someone else's as well: it is left to them.
            if (held.st_nlink > 1) {
                const bool unlinked = ::unlink(path.c_str()) == 0 || errno == ENOENT;
                const auto error = last_io_error();
                ::close(fd);
                if (!unlinked) return fail(error);
                continue;
            }
            // Only a file left by an earlier attempt is emptied: truncating a new, empty file
            // would still make the file system flush it when it is renamed over the old one.
            if (held.st_size > 0 && ftruncate(fd, 0) != 0) {
                const auto error = last_io_error();
                ::unlink(path.c_str());
                ::close(fd);
                return fail(error);
            }
            return std::optional<PartialFile>(PartialFile(std::move(path), fd, held.st_dev));
        }
        ::close(fd);
    }
}

PartialFile::PartialFile(PartialFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(other.fd_),
      device_(other.device_),
      written_(other.written_),
      written_back_(other.written_back_) {
    other.fd_ = -1;
}

PartialFile::~PartialFile() {
    if (fd_ >= 0) ::close(fd_);
}

Result<void> PartialFile::write(std::string_view bytes) {
    if (const std::error_code code = write_all(fd_, bytes)) {
        return fail(DaredoveError::io(IoFailure::from_error_code(code)));
    }
    written_ += static_cast<off_t>(bytes.size());
    start_writeback(writeback_step);
    return {};
}

void PartialFile::start_writeback(off_t at_least) {
    const off_t pending = written_ - written_back_;
    if (pending == 0 || pending < at_least) return;
    // A failure only leaves the work to the flush that ends the install.
    ::sync_file_range(fd_, written_back_, pending, SYNC_FILE_RANGE_WRITE);
    written_back_ = written_;
}

Result<void> PartialFile::make_executable() {
    if (fchmod(fd_, 0755) != 0) return fail(last_io_error());
    return {};
}

Result<void> PartialFile::rename_onto(const std::filesystem::path& dest) {
    // The file's data starts on its way to the disk now, while the rest of the batch arrives,
    // rather than all at once in the flush that ends the batch. A failure here only leaves the
    // work to that flush.
    start_writeback(0);
    if (::rename(path_.c_str(), dest.c_str()) != 0) return fail(last_io_error());
    return {};
}

void PartialFile::remove() { ::unlink(path_.c_str()); }

}  // namespace daredove
