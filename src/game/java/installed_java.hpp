// The Java version of the runtimes already installed, as the page's system panel shows it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace daredove {

// The version that the first installed runtime's "release" file declares, in listing order.
std::optional<std::string> installed_java_version(const std::filesystem::path& runtimes);

}  // namespace daredove
