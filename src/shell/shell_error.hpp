// Failures of the desktop shell (window, tray, opener) are worded by the shell itself.
#pragma once

#include <expected>
#include <string>

namespace daredove {

template <typename T>
using ShellResult = std::expected<T, std::string>;

inline std::unexpected<std::string> shell_fail(std::string text) {
    return std::unexpected(std::move(text));
}

}  // namespace daredove
