// Opens addresses and folders with the desktop's default handlers (GIO), never through a shell.
#pragma once

#include "shell/opener.hpp"

namespace daredove {

class GtkOpener final : public Opener {
public:
    ShellResult<void> open_url(std::string_view url) override;
    ShellResult<void> open_path(const std::filesystem::path& folder) override;
};

}  // namespace daredove
