// Whole-file reading and crash-safe file replacement.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "lib/error.hpp"

namespace daredove {

// Far above any file the launcher reads whole: a larger one is unreadable.
inline constexpr std::size_t max_whole_file_bytes = 64u << 20;

// The file's bytes, or the system's error (ENOENT for a missing file; EFBIG for one of more
// than `limit` bytes).
std::expected<std::string, std::error_code> read_whole_file(
    const std::filesystem::path& path, std::size_t limit = max_whole_file_bytes);

// As read_whole_file, with the error as the launcher's Io error.
Result<std::string> read_file(const std::filesystem::path& path);

// Writes all of `bytes` to the descriptor, again after an interrupted or short write; the
// system's error of the first write that fails.
std::error_code write_all(int fd, std::string_view bytes);

// Replaces `target` with `bytes` so that a kill or a power cut leaves either the old or the new
// file, never a mix: writes the bytes to a fresh temporary file beside the target, named after
// `temporary` ("daredove.json.tmp" gives "daredove.json.tmp.<unique>"), created exclusively and
// never through a link; flushes it to disk, renames it over the target and flushes the folder.
// Temporary files of that name left by an earlier writer that was stopped are removed first
// (one that no writer holds any more); a folder in their place fails the write. The folder must
// exist. On failure the target is untouched and the temporary file is removed.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const std::filesystem::path& temporary);

// The same with the temporary files named after the target: "<target>.tmp.<unique>".
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// As write_file_atomically, with a copy of the file at `source` as the new content.
Result<void> copy_file_atomically(const std::filesystem::path& source,
                                  const std::filesystem::path& target);

// The last steps of the above for a file already written at `temporary` (a download's ".part"
// file): flushes it to disk, renames it over `target` and flushes the folder.
Result<void> replace_file(const std::filesystem::path& temporary,
                          const std::filesystem::path& target);

}  // namespace daredove
