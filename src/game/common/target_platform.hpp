// The platform the game is installed for: the operating-system name and architecture that
// version-file rules are matched against, the key of the Java-runtime index, and where a runtime
// keeps its Java program. One value carries all four so that they can never disagree.
#pragma once

#include <filesystem>
#include <string>

namespace daredove {

struct TargetPlatform {
    std::string os_name;                 // "linux", "windows"
    std::string arch;                    // "x86_64", "aarch64", ...
    std::string runtime_platform;        // key of the Java-runtime index: "linux", "windows-x64"
    std::filesystem::path java_program;  // inside the runtime folder: "bin/java"

    friend bool operator==(const TargetPlatform&, const TargetPlatform&) = default;
};

// The machine this program runs on.
TargetPlatform host_platform();

// 64-bit Windows, as version files and the runtime index name it.
TargetPlatform windows_x64_platform();

}  // namespace daredove
