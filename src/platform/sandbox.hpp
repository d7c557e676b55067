// Whether the launcher runs as a packaged app: on Linux, inside a Flatpak or Snap sandbox,
// whose package manager installs its updates. `system_info` and the self-update ask the same.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/start_with_system.hpp"

namespace daredove {

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// Flatpak: the sandbox's "/.flatpak-info" file exists; Snap: SNAP and SNAP_NAME are set.
bool is_app_sandbox(const EnvironmentLookup& environment, bool flatpak_info_exists);

// The running process's own answer.
bool runs_in_app_sandbox();

class SandboxPackageIdentity final : public PackageIdentity {
  public:
    bool is_packaged() const override { return runs_in_app_sandbox(); }
};

}  // namespace daredove
