// The install step on Linux: the installer program is taken from the verified bytes (an ELF
// executable for this machine, or a ZIP archive holding exactly one), written with mode 0700
// into a fresh private folder under the user's cache folder, and started detached, without a
// shell, in passive mode with the launcher's own arguments for its relaunch. Only once it has
// started does the launcher run its exit clean-up and end.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/updater.hpp"

namespace daredove {

// Starts the installer program from an argument vector (the program's path first) and returns
// its process id. Errors are the system's text.
class InstallerStarter {
  public:
    virtual ~InstallerStarter() = default;
    virtual UpdateResult<pid_t> start(const std::vector<std::string>& argv) = 0;
};

// posix_spawn in a new session: standard input from /dev/null, no descriptor of the launcher
// inherited beyond the standard output and error, default signal handling.
class SpawnInstallerStarter final : public InstallerStarter {
  public:
    UpdateResult<pid_t> start(const std::vector<std::string>& argv) override;
};

// Ends the launcher as a normal exit does: its clean-up (tray, single-instance guard), then the
// process ends with `code`.
class Exiter {
  public:
    virtual ~Exiter() = default;
    virtual void exit_after_cleanup(int code) = 0;
};

// Whether the bytes are an ELF executable (or position-independent executable) of this
// machine's architecture, 64-bit little-endian.
bool is_elf_executable(std::string_view bytes);

// The installer program in the verified bytes: the bytes themselves for an ELF executable, the
// one ELF executable inside a ZIP archive (entries read up to `max_bytes`); otherwise
// "invalid updater binary format".
UpdateResult<std::string> installer_program(std::string bytes, std::uint64_t max_bytes);

// "<cache>/brisel-daredove": $XDG_CACHE_HOME when it holds an absolute path, else
// "<home>/.cache"; the temporary folder is often mounted without execution rights.
std::filesystem::path installer_cache_root(std::optional<std::string_view> xdg_cache_home,
                                           const std::filesystem::path& home);

// Writes the program as "brisel-daredove-installer", mode 0700, into a new folder of mode 0700
// under `cache_root` (created 0700 when missing); the path of the written program.
UpdateResult<std::filesystem::path> write_installer(const std::filesystem::path& cache_root,
                                                    std::string_view program);

// The installer's argument vector: the program, "--passive", "--update", "--relaunch",
// "--relaunch-args", then the launcher's own arguments.
std::vector<std::string> installer_arguments(const std::filesystem::path& program,
                                             const std::vector<std::string>& launcher_arguments);

// The whole install step: the program is written and started, and only then is `exiter` asked
// to end the launcher. A failure removes what it wrote and leaves the launcher running.
UpdateResult<void> install_installer(std::string installer_bytes, const UpdateRelease& release,
                                     const std::filesystem::path& cache_root,
                                     InstallerStarter& starter, Exiter& exiter);

}  // namespace daredove
