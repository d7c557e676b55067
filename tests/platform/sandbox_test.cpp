/*
 * Runs the sandbox decision over a table of environments and a Flatpak flag, with a lookup that
 * reads each case's map instead of the process's environment.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/sandbox.hpp"

namespace daredove {
namespace {

TEST(AppSandbox, FlatpakOrSnapCountsAsPackaged) {
    struct Case {
        std::map<std::string, std::string> environment;
        bool flatpak_info;
        bool packaged;
    };
    // SNAP counts here only when non-empty and with SNAP_NAME set; the flag is enough alone.
    const Case cases[] = {
        {{}, false, false},
        {{}, true, true},
        {{{"SNAP", "/snap/brisel-daredove/12"}, {"SNAP_NAME", "brisel-daredove"}}, false, true},
        {{{"SNAP", "/snap/brisel-daredove/12"}}, false, false},
        {{{"SNAP", ""}, {"SNAP_NAME", "brisel-daredove"}}, false, false},
        {{{"FLATPAK_ID", "zo.dedidozoded.azoderar"}}, false, false},  // a variable is not a sandbox
    };
    for (const Case& item : cases) {
        // An unset name gives nullopt and an empty value stays a value.
        const EnvironmentLookup lookup = [&](const char* name) -> std::optional<std::string> {
            auto found = item.environment.find(name);
            if (found == item.environment.end()) return std::nullopt;
            return found->second;
        };
        EXPECT_EQ(is_app_sandbox(lookup, item.flatpak_info), item.packaged);
    }
}

}  // namespace
}  // namespace daredove
