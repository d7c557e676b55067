// Names taken from downloaded data become file and folder names only when the path they form
// stays inside its folder, and parts of addresses are percent-encoded before they are joined.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "lib/error.hpp"

namespace daredove {

// folder / name, when name is one plain folder level (not empty, ".", "..", and without a
// separator or a NUL byte). Otherwise InvalidVersion naming the refused name.
Result<std::filesystem::path> child_named(const std::filesystem::path& folder,
                                          std::string_view name);

// folder joined with a relative path of "/"-separated levels, when it stays inside folder:
// no root, no ".." level, no backslash or NUL, and at least one level. Otherwise InvalidVersion.
Result<std::filesystem::path> relative_inside(const std::filesystem::path& folder,
                                              std::string_view relative);

// The error for a name that would leave its folder.
DaredoveError unsafe_name(std::string_view name);

// Exactly 40 lower-case hexadecimal digits.
bool is_sha1_hex(std::string_view text);

// The error for an asset hash that is not in that form (InvalidVersion, saying what it must be).
DaredoveError invalid_asset_hash(std::string_view hash);

// One path segment of an address: every byte outside RFC 3986's "pchar" becomes %XX.
std::string percent_encode_segment(std::string_view segment);

// Every "/"-separated segment of a relative path percent-encoded, the slashes kept.
std::string percent_encode_path(std::string_view path);

}  // namespace daredove
