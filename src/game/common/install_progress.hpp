// Progress of an installation, as the page's "install-progress" event carries it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace daredove {

struct InstallProgress {
    std::string phase;  // "java", "libraries", "assets" (the game launch adds "mods")
    std::uint64_t done = 0;
    std::uint64_t total = 0;

    friend bool operator==(const InstallProgress&, const InstallProgress&) = default;
};

using InstallReporter = std::function<void(const InstallProgress&)>;

}  // namespace daredove
