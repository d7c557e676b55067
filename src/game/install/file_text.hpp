// A whole file read into memory (version files, asset indexes).
#pragma once

#include <filesystem>
#include <string>

#include "lib/error.hpp"

namespace daredove {

// Io with the system's error when the file cannot be opened or read.
Result<std::string> read_file_text(const std::filesystem::path& path);

}  // namespace daredove
