#include "lib/fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "lib/propagate.hpp"
#include "lib/unique_fd.hpp"

namespace daredove {

namespace fs = std::filesystem;

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

DaredoveError io_error(const std::error_code& code) {
    return DaredoveError::io(IoFailure::from_error_code(code));
}

std::error_code copy_all(int from, int to) {
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        if (got == 0) return {};
        if (auto code = write_all(to, {buffer.data(), static_cast<std::size_t>(got)})) return code;
    }
}

std::error_code fsync_retrying(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return last_error();
    }
    return {};
}

std::error_code flock_retrying(int fd, int operation) {
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR) return last_error();
    }
    return {};
}

fs::path folder_of(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

std::error_code sync_folder_of(const fs::path& file) {
    UniqueFd fd(::open(folder_of(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return last_error();
    const std::error_code code = fsync_retrying(fd.get());
    // Some file systems cannot flush a folder; the rename itself has happened.
    if (code && code.value() != EINVAL && code.value() != ENOTSUP) return code;
    return {};
}

// The flush of the folder after the rename. The new file already bears the target's name, so a
// failure here does not undo the replacement: the caller is told of success, and the failure
// goes to standard error.
void sync_folder_after_rename(const fs::path& target) {
    if (auto code = sync_folder_of(target)) {
        std::fprintf(stderr,
                     "[disque] dossier non vidé sur le disque après le remplacement de %s : %s\n",
                     target.c_str(), IoFailure::from_error_code(code).text.c_str());
    }
}

std::error_code rename_and_sync(const fs::path& temporary, const fs::path& target) {
    if (::rename(temporary.c_str(), target.c_str()) != 0) return last_error();
    sync_folder_after_rename(target);
    return {};
}

// Removes a leftover temporary file unless a writer still holds it. A link there is removed
// itself, never followed; a folder cannot be removed and is reported.
std::error_code remove_leftover(const fs::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd && errno == ENOENT) return {};
    if (fd) {
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0) return last_error();
        if (S_ISREG(info.st_mode) && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            return errno == EWOULDBLOCK ? std::error_code{} : last_error();
        }
    } else if (errno != ELOOP) {
        return last_error();
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return last_error();
    return {};
}

// The temporary files of `stem`: the stem itself, or the stem, a dot and a suffix. One that
// cannot be removed (a folder there) is noted and left: the new temporary file has a name of
// its own, so it does not stand in the way.
void remove_leftovers(const fs::path& stem) {
    const std::string name = stem.filename().string();
    std::error_code error;
    fs::directory_iterator it(folder_of(stem), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string entry = it->path().filename().string();
        if (entry != name && !(entry.starts_with(name) && entry[name.size()] == '.')) continue;
        if (auto code = remove_leftover(it->path())) {
            std::fprintf(stderr, "[disque] reste d'écriture laissé en place : %s : %s\n",
                         it->path().c_str(), IoFailure::from_error_code(code).text.c_str());
        }
    }
}

std::expected<fs::path, std::error_code> unique_name(const fs::path& stem) {
    if (sodium_init() < 0) return std::unexpected(std::make_error_code(std::errc::not_supported));
    std::array<unsigned char, 8> random{};
    randombytes_buf(random.data(), random.size());
    std::string suffix = ".";
    for (const unsigned char byte : random) {
        constexpr char kHex[] = "0123456789abcdef";
        suffix += kHex[byte >> 4];
        suffix += kHex[byte & 0x0F];
    }
    fs::path name = stem;
    name += suffix;
    return name;
}

// A fresh file of its own, held under an exclusive lock until it is renamed over its target
// or removed, so that the removal of leftovers never takes a file a writer is still filling.
class FreshTemporary {
  public:
    static std::expected<FreshTemporary, std::error_code> create(const fs::path& stem) {
        for (;;) {
            fs::path path = DAREDOVE_TRY(unique_name(stem));
            UniqueFd fd(
                ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (!fd && errno == EEXIST) continue;
            if (!fd) return std::unexpected(last_error());
            FreshTemporary file(std::move(path), std::move(fd));
            if (auto code = flock_retrying(file.fd(), LOCK_EX)) return std::unexpected(code);
            struct stat info {};
            if (::fstat(file.fd(), &info) != 0) return std::unexpected(last_error());
            // Another writer's removal of leftovers took it before the lock: start again.
            if (info.st_nlink == 0) continue;
            return file;
        }
    }

    FreshTemporary(FreshTemporary&& other) noexcept
        : path_(std::move(other.path_)), fd_(std::move(other.fd_)) {}
    FreshTemporary& operator=(FreshTemporary&&) = delete;
    ~FreshTemporary() {
        if (fd_) ::unlink(path_.c_str());
    }

    int fd() const { return fd_.get(); }

    // Flushes the file, renames it over `target` and flushes the folder; the lock is held until
    // the file bears the target's name.
    std::error_code put_in_place(const fs::path& target) {
        if (auto code = fsync_retrying(fd_.get())) return code;
        if (::rename(path_.c_str(), target.c_str()) != 0) return last_error();
        fd_.reset();
        sync_folder_after_rename(target);
        return {};
    }

  private:
    FreshTemporary(fs::path path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}

    fs::path path_;
    UniqueFd fd_;
};

fs::path temporary_stem(const fs::path& target) {
    fs::path stem = target;
    stem += ".tmp";
    return stem;
}

// `fill` writes the new content to the temporary file's descriptor and answers a system error
// code or a result of its own.
template <typename Fill>
Result<void> replace_through_temporary(const fs::path& target, const fs::path& temporary,
                                       const Fill& fill) {
    remove_leftovers(temporary);
    auto file = DAREDOVE_TRY_OR(FreshTemporary::create(temporary), io_error);
    if constexpr (std::is_same_v<decltype(fill(file.fd())), std::error_code>) {
        if (auto code = fill(file.fd())) return fail(io_error(code));
    } else {
        DAREDOVE_TRY(fill(file.fd()));
    }
    if (auto code = file.put_in_place(target)) return fail(io_error(code));
    return {};
}

}  // namespace

std::error_code not_a_regular_file() {
    class Category final : public std::error_category {
      public:
        const char* name() const noexcept override { return "daredove.file"; }
        std::string message(int) const override { return "ce n'est pas un fichier ordinaire"; }
    };
    static const Category category;
    return {1, category};
}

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

std::expected<UniqueFd, std::error_code> open_regular_file(const fs::path& path) {
    // Non-blocking, so that a named pipe or a device at the name cannot hold the caller.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return std::unexpected(last_error());
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return std::unexpected(last_error());
    if (S_ISDIR(info.st_mode)) {
        return std::unexpected(std::make_error_code(std::errc::is_a_directory));
    }
    if (!S_ISREG(info.st_mode)) return std::unexpected(not_a_regular_file());
    return fd;
}

std::expected<std::string, std::error_code> read_whole_file(const fs::path& path,
                                                           std::size_t limit) {
    auto fd = DAREDOVE_TRY(open_regular_file(path));
    const auto too_large = std::make_error_code(std::errc::file_too_large);
    std::string bytes;
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0 && info.st_size > 0) {
        if (static_cast<std::uintmax_t>(info.st_size) > limit) return std::unexpected(too_large);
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
        // A file that grows while it is read is cut off at the bound too.
        if (static_cast<std::size_t>(got) > limit - bytes.size()) {
            return std::unexpected(too_large);
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

std::expected<UniqueFd, std::error_code> open_emptied_for_append(const fs::path& path) {
    // Again only when something else takes the name between our removal and our creation.
    for (int attempt = 0; attempt < 8; ++attempt) {
        UniqueFd fd(
            ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd) {
            struct stat info {};
            if (::fstat(fd.get(), &info) != 0) return std::unexpected(last_error());
            if (S_ISREG(info.st_mode) && info.st_nlink == 1) {
                if (::ftruncate(fd.get(), 0) != 0) return std::unexpected(last_error());
                const int flags = ::fcntl(fd.get(), F_GETFL);
                if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
                    return std::unexpected(last_error());
                }
                return fd;
            }
            fd.reset();
        } else if (errno != ENOENT && errno != ELOOP && errno != ENXIO) {
            return std::unexpected(last_error());  // a folder (EISDIR) among others
        }
        // A link of either kind, a named pipe or a socket: the name goes, what it leads to stays.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(last_error());
        UniqueFd fresh(::open(
            path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (fresh) return fresh;
        if (errno != EEXIST) return std::unexpected(last_error());
    }
    return std::unexpected(std::make_error_code(std::errc::file_exists));
}

std::vector<std::string> names_in_folder(int folder) {
    std::vector<std::string> names;
    const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listed < 0) return names;
    DIR* listing = ::fdopendir(listed);
    if (listing == nullptr) {
        ::close(listed);
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(listing);
    return names;
}

Result<std::string> read_file(const fs::path& path) {
    return DAREDOVE_TRY_OR(read_whole_file(path), io_error);
}

Result<void> write_file_atomically(const fs::path& target, std::string_view bytes,
                                   const fs::path& temporary) {
    return replace_through_temporary(target, temporary,
                                     [&](int fd) { return write_all(fd, bytes); });
}

Result<void> write_file_atomically(const fs::path& target, std::string_view bytes) {
    return write_file_atomically(target, bytes, temporary_stem(target));
}

Result<void> write_file_atomically(const fs::path& target, std::string_view bytes,
                                   const fs::path& temporary, unsigned mode) {
    return replace_through_temporary(target, temporary, [&](int fd) -> std::error_code {
        if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) return last_error();
        return write_all(fd, bytes);
    });
}

Result<void> copy_file_atomically(const fs::path& source, const fs::path& target) {
    UniqueFd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!from) return fail(io_error(last_error()));
    return replace_through_temporary(target, temporary_stem(target),
                                     [&](int fd) { return copy_all(from.get(), fd); });
}

Result<void> write_file_atomically_from(const fs::path& target,
                                        const std::function<Result<void>(int fd)>& fill) {
    return replace_through_temporary(target, temporary_stem(target), fill);
}

Result<void> replace_file(const fs::path& temporary, const fs::path& target) {
    {
        UniqueFd fd(::open(temporary.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd) return fail(io_error(last_error()));
        if (auto code = fsync_retrying(fd.get())) return fail(io_error(code));
    }
    if (auto code = rename_and_sync(temporary, target)) return fail(io_error(code));
    return {};
}

}  // namespace daredove
