// Whole-file reading and crash-safe file replacement.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "lib/error.hpp"
#include "lib/unique_fd.hpp"

namespace daredove {

// Far above any file the launcher reads whole: a larger one is unreadable.
inline constexpr std::size_t max_whole_file_bytes = 64u << 20;

// The error of a name that holds something other than a regular file or a folder (a named pipe,
// a socket, a device).
std::error_code not_a_regular_file();

// The regular file at `path`, opened for reading without blocking and never through a link at
// its last component (ELOOP; links higher up the path are followed); EISDIR for a folder,
// `not_a_regular_file()` for anything else that is not a regular file.
std::expected<UniqueFd, std::error_code> open_regular_file(const std::filesystem::path& path);

// The file's bytes, or the error (ENOENT for a missing file; EFBIG for one of more than `limit`
// bytes; as open_regular_file for a link or anything but a regular file).
std::expected<std::string, std::error_code> read_whole_file(
    const std::filesystem::path& path, std::size_t limit = max_whole_file_bytes);

// The file at `path`, emptied and open for appending, never reached through a link: a regular
// file of that one name is emptied in place (a writer that still appends to it goes on in the
// same file); a link there, symbolic or hard, a named pipe or a socket is removed (only the name:
// what it leads to is untouched) and a fresh file is created. A folder there is an error.
std::expected<UniqueFd, std::error_code> open_emptied_for_append(const std::filesystem::path& path);

// The names in an open folder, "." and ".." left out; none when it cannot be listed. Listing a
// descriptor lets the caller act on each entry relative to the folder it looked at (openat,
// unlinkat), so that a link put in place of the folder meanwhile is never followed.
std::vector<std::string> names_in_folder(int folder);

// As read_whole_file, with the error as the launcher's Io error.
Result<std::string> read_file(const std::filesystem::path& path);

// Writes all of `bytes` to the descriptor, again after an interrupted or short write; the
// system's error of the first write that fails.
std::error_code write_all(int fd, std::string_view bytes);

// Replaces `target` with `bytes` so that a kill or a power cut leaves either the old or the new
// file, never a mix: writes the bytes to a fresh temporary file beside the target, named after
// `temporary` ("daredove.json.tmp" gives "daredove.json.tmp.<unique>"), created exclusively and
// never through a link; flushes it to disk, renames it over the target and flushes the folder
// (once the new file is in place a failed flush of the folder does not undo it: it is written to
// standard error as a "[disque]" line and the write succeeds).
// Temporary files of that name left by an earlier writer that was stopped are removed first
// (one that no writer holds any more); one that cannot be removed (a folder) is noted on standard
// error and left, and the write goes on. The folder must
// exist. On failure the target is untouched and the temporary file is removed.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const std::filesystem::path& temporary);

// The same with the new file given the permission bits `mode` (0700 for a program).
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const std::filesystem::path& temporary, unsigned mode);

// The same with the temporary files named after the target: "<target>.tmp.<unique>".
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// As write_file_atomically, with the new content written by `fill` to the temporary file's
// descriptor; when `fill` fails, its error is the result and the target is untouched.
Result<void> write_file_atomically_from(const std::filesystem::path& target,
                                        const std::function<Result<void>(int fd)>& fill);

// As write_file_atomically, with a copy of the file at `source` as the new content.
Result<void> copy_file_atomically(const std::filesystem::path& source,
                                  const std::filesystem::path& target);

// The last steps of the above for a file already written at `temporary` (a download's ".part"
// file): flushes it to disk, renames it over `target` and flushes the folder.
Result<void> replace_file(const std::filesystem::path& temporary,
                          const std::filesystem::path& target);

}  // namespace daredove
