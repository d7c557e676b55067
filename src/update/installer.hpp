// The install step on Linux: the installer program is taken from the verified bytes (an ELF
// executable for this machine, or a ZIP archive holding exactly one), written with mode 0700
// into a fresh private folder under the user's cache folder, and started detached, without a
// shell, in passive mode with the launcher's own arguments for its relaunch. Only once it has
// started does the launcher run its exit clean-up and end; the folder goes at the next start.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/unique_fd.hpp"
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

// The installer on disk, and the lock on its folder: while it is held, no sweep removes the
// folder.
struct WrittenInstaller {
    std::filesystem::path program;
    UniqueFd folder_lock;
};

// Writes the program as "brisel-daredove-installer", mode 0700 (through a temporary name and a
// rename, so the name never holds a partial program), into a new folder "update-XXXXXX" of mode
// 0700 under `cache_root` (created 0700 when missing). Earlier installers' folders are swept
// first. Disk errors are the launcher's French disk texts.
UpdateResult<WrittenInstaller> write_installer(const std::filesystem::path& cache_root,
                                               std::string_view program);

// Removes the "update-*" folders under `cache_root` that no writer holds: installers that have
// run, or whose writing was cut off. Run at start and before each new installer is written; a
// link or a file of that name is left as it is, and nothing is reached through a link.
void sweep_installer_folders(const std::filesystem::path& cache_root);

// installer_cache_root for this process: $XDG_CACHE_HOME, else the home folder; empty when
// neither is known, which write_installer refuses.
std::filesystem::path installer_cache_root_of_user();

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
