/*
 * Tells from a marker file and two environment variables whether the process is in a Flatpak or
 * Snap; the lookup is passed in, so the rule works without the real environment.
 */
#include "platform/sandbox.hpp"

#include <unistd.h>

#include <cstdlib>

namespace daredove {

bool is_app_sandbox(const EnvironmentLookup& environment, bool flatpak_info_exists) {
    if (flatpak_info_exists) return true;
    const auto set = [&](const char* name) {
        const std::optional<std::string> value = environment(name);
        return value && !value->empty();
    };
    // Both must be non-empty: SNAP alone, or an empty SNAP_NAME, does not count.
    return set("SNAP") && set("SNAP_NAME");
}

bool runs_in_app_sandbox() {
    const EnvironmentLookup environment = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    return is_app_sandbox(environment, access("/.flatpak-info", F_OK) == 0);
}

}  // namespace daredove
