// Opens addresses with the system's default handler and folders in the file manager.
#pragma once

#include <filesystem>
#include <string_view>

#include "shell/shell_error.hpp"

namespace daredove {

class Opener {
public:
    virtual ~Opener() = default;
    // Refuses every address outside `opener_url_allowed`.
    virtual ShellResult<void> open_url(std::string_view url) = 0;
    virtual ShellResult<void> open_path(const std::filesystem::path& folder) = 0;
};

// The addresses the opener takes: http, https, mailto and tel, nothing else.
bool opener_url_allowed(std::string_view url);

}  // namespace daredove
