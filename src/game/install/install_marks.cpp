#include "game/install/install_marks.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "lib/contained_folders.hpp"
#include "lib/fs.hpp"

namespace daredove {

namespace {

constexpr std::string_view mark_prefix = "install.";
constexpr std::string_view writing_suffix = ".writing";

DaredoveError mark_error(int error_number) {
    return DaredoveError::io(IoFailure::from_errno(error_number));
}

// Whether no running installation holds the mark `name` (its own is held exclusively). A look
// takes a shared lock for a moment, so that two looks at once see the same; a removal keeps an
// exclusive one in `held` while it removes the mark.
bool unheld(int folder, const std::string& name, UniqueFd* held = nullptr) {
    UniqueFd mark(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!mark) return false;
    if (::flock(mark.get(), (held != nullptr ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) return false;
    if (held != nullptr) *held = std::move(mark);
    return true;
}

std::string fresh_mark_name() {
    std::random_device device;
    return std::string(mark_prefix) + std::to_string(::getpid()) + "." +
           std::to_string(std::uniform_int_distribution<unsigned long long>()(device));
}

bool flushed(int fd) { return ::fsync(fd) == 0; }

}  // namespace

InstallMarks InstallMarks::look(std::filesystem::path folder) {
    InstallMarks marks(std::move(folder));
    auto opened = open_folder_below(marks.folder_.parent_path(), marks.folder_.filename());
    if (!opened) return marks;
    for (const std::string& name : names_in_folder(opened->get())) {
        if (!name.starts_with(mark_prefix) || name.ends_with(writing_suffix)) continue;
        if (unheld(opened->get(), name)) {
            marks.left_.push_back(name);
        } else {
            marks.others_running_ = true;
        }
    }
    return marks;
}

Result<void> InstallMarks::write_own() {
    std::error_code made_error;
    const bool made = std::filesystem::create_directories(folder_, made_error);
    if (made_error) return fail(DaredoveError::io(IoFailure::from_error_code(made_error)));
    auto folder = open_folder_below(folder_.parent_path(), folder_.filename());
    if (!folder) return fail(DaredoveError::io(IoFailure::from_error_code(folder.error())));
    // Locked under a name no look takes for a mark, then renamed: a mark is never seen unheld
    // while its installation runs.
    const std::string name = fresh_mark_name();
    const std::string writing = name + std::string(writing_suffix);
    UniqueFd mark(::openat(folder->get(), writing.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!mark) return fail(mark_error(errno));
    if (::flock(mark.get(), LOCK_EX) != 0 || !flushed(mark.get()) ||
        ::renameat(folder->get(), writing.c_str(), folder->get(), name.c_str()) != 0 ||
        !flushed(folder->get())) {
        const int error_number = errno;
        ::unlinkat(folder->get(), writing.c_str(), 0);
        return fail(mark_error(error_number));
    }
    own_ = std::move(mark);
    own_name_ = name;
    // A folder made now must itself be in its parent on disk.
    if (made) {
        const UniqueFd parent(
            ::open(folder_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!parent || !flushed(parent.get())) return fail(mark_error(errno));
    }
    return {};
}

void InstallMarks::clear(bool all_checked) {
    auto folder = open_folder_below(folder_.parent_path(), folder_.filename());
    if (!folder) return;
    if (own_) (void)remove_entry_at(folder->get(), own_name_);
    own_.reset();
    if (!all_checked) return;
    for (const std::string& name : left_) {
        UniqueFd held;
        if (unheld(folder->get(), name, &held)) (void)remove_entry_at(folder->get(), name);
    }
    // A mark's temporary name left by an installation killed while it wrote it.
    for (const std::string& name : names_in_folder(folder->get())) {
        if (!name.starts_with(mark_prefix) || !name.ends_with(writing_suffix)) continue;
        UniqueFd held;
        if (unheld(folder->get(), name, &held)) (void)remove_entry_at(folder->get(), name);
    }
}

}  // namespace daredove
