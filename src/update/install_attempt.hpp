// The last installer the launcher started: from which running version, for which offered one.
// An installer that left the running version as it was must not be started again by itself at
// each start (a restart loop); the player's own click still may.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace daredove {

struct InstallAttempt {
    std::string from_version;
    std::string to_version;
};

// "<cache root>/last-install.json".
std::filesystem::path install_attempt_file(const std::filesystem::path& cache_root);

// Replaces the record whole; false when it could not be written.
bool record_install_attempt(const std::filesystem::path& cache_root, const InstallAttempt& attempt);
void forget_install_attempt(const std::filesystem::path& cache_root);
// None when absent or unreadable.
std::optional<InstallAttempt> read_install_attempt(const std::filesystem::path& cache_root);

// Whether the installer of `offered` already ran from `running` and left it running: the
// launcher still is that version.
bool installer_left_version_unchanged(const std::filesystem::path& cache_root,
                                      const std::string& running, const std::string& offered);

}  // namespace daredove
