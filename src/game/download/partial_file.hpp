// The partial file of one download attempt, held under an exclusive lock so that two
// downloads of the same destination never write into one partial file: the second waits until
// the first has renamed or removed it, then starts a fresh one; or, when it may not wait (a
// thread that holds other partial files' locks), hears that the file is held.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "lib/error.hpp"

namespace daredove {

// Whether opening a partial file waits for another download's lock on it.
enum class LockWait { Wait, NoWait };

class PartialFile {
  public:
    // Creates (or empties) the partial file at `path`, and its folder when missing, and locks it.
    // A link at that name, symbolic or hard, is removed and never written through. With NoWait,
    // none when another download holds the file.
    static Result<std::optional<PartialFile>> open(std::filesystem::path path,
                                                   LockWait wait = LockWait::Wait);

    PartialFile(PartialFile&& other) noexcept;
    PartialFile& operator=(PartialFile&&) = delete;
    ~PartialFile();

    // Writes straight to the file: the pieces arrive in blocks large enough that a buffer of
    // our own would only add a copy.
    Result<void> write(std::string_view bytes);
    Result<void> make_executable();
    // Puts the file in place of `dest`, replacing what is there.
    Result<void> rename_onto(const std::filesystem::path& dest);
    // Deletes the partial file; a failure is ignored.
    void remove();
    // The file system the file is on.
    dev_t device() const { return device_; }

  private:
    PartialFile(std::filesystem::path path, int fd, dev_t device)
        : path_(std::move(path)), fd_(fd), device_(device) {}
    // Starts the writeback of what was written since the last start, once it is large enough.
    void start_writeback(off_t at_least);

    std::filesystem::path path_;
    int fd_ = -1;
    dev_t device_ = 0;
    off_t written_ = 0;       // bytes written so far
    off_t written_back_ = 0;  // bytes whose writeback has been started
};

}  // namespace daredove
