/*
 * Reads a file to its end in blocks of up to 64 KiB, retrying interrupted reads and closing the
 * descriptor on each way out.
 */
#include "game/install/file_text.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace daredove {

Result<std::string> read_file_text(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(DaredoveError::io(IoFailure::from_errno(errno)));
    std::string content;
    char buffer[64 * 1024];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close may change errno.
            const int error_number = errno;
            ::close(fd);
            return fail(DaredoveError::io(IoFailure::from_errno(error_number)));
        }
        if (got == 0) break;
        // Only the bytes just read are appended, zero bytes included.
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

}  // namespace daredove
