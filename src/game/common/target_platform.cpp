/*
 * Describes the running Linux machine, or a fixed 64-bit Windows target whatever the host.
 */
#include "game/common/target_platform.hpp"

#include <sys/utsname.h>

namespace daredove {

TargetPlatform host_platform() {
    std::string arch;
    utsname name{};
    if (uname(&name) == 0) arch = name.machine;
    // When uname gives no machine name, the architecture this program was compiled for is used.
    if (arch.empty()) {
#if defined(__x86_64__)
        arch = "x86_64";
#elif defined(__aarch64__)
        arch = "aarch64";
#endif
    }
    return TargetPlatform{"linux", arch, "linux", std::filesystem::path("bin") / "java"};
}

TargetPlatform windows_x64_platform() {
    return TargetPlatform{"windows", "x86_64", "windows-x64",
                          std::filesystem::path("bin") / "javaw.exe"};
}

}  // namespace daredove
