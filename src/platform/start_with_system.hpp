// Start with the system: the facility that registers the launcher to start when the user logs
// in (on Linux an XDG autostart entry), and the packaged app's startup task.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daredove {

// Registers or unregisters the launcher's own start at log-in. Errors are the facility's text.
class StartWithSystem {
  public:
    virtual ~StartWithSystem() = default;
    virtual std::expected<void, std::string> enable() = 0;
    // A registration that is already gone counts as success.
    virtual std::expected<void, std::string> disable() = 0;
};

// The XDG autostart entry "<app id>.desktop" in the user's autostart folder, whose Exec runs the
// given executable with the given arguments. The session's starters (GLib, dex, systemd's
// generator) each read some characters of an Exec path their own way (' " $ ` \ %): an
// executable whose path holds one is named through a link "<link folder>/brisel-daredove",
// made anew at each enable, and when that path holds one too, enabling fails with a French text.
class XdgAutostart final : public StartWithSystem {
  public:
    XdgAutostart(std::filesystem::path autostart_folder, std::string app_id,
                 std::filesystem::path executable, std::vector<std::string> arguments,
                 std::filesystem::path link_folder = {});

    std::expected<void, std::string> enable() override;
    std::expected<void, std::string> disable() override;

    std::filesystem::path entry_path() const;

  private:
    // The path the entry names: the executable's own, or the link to it.
    std::expected<std::filesystem::path, std::string> program_to_name() const;

    std::filesystem::path folder_;
    std::string app_id_;
    std::filesystem::path executable_;
    std::vector<std::string> arguments_;
    std::filesystem::path link_folder_;
};

// Whether every starter of the session reads this path as it stands in a quoted Exec.
bool every_starter_reads(std::string_view path);

// "$XDG_DATA_HOME/brisel-daredove" when that variable holds an absolute path, else
// "<home>/.local/share/brisel-daredove": where the autostart link goes.
std::filesystem::path autostart_link_folder(std::optional<std::string_view> xdg_data_home,
                                            const std::filesystem::path& home);

// "$XDG_CONFIG_HOME/autostart" when that variable holds an absolute path, else
// "<home>/.config/autostart".
std::filesystem::path xdg_autostart_folder(std::optional<std::string_view> xdg_config_home,
                                           const std::filesystem::path& home);

// The Exec value of a desktop entry running `program` with `arguments`, each quoted as the
// desktop entry format requires; none when one of them holds a control character.
std::optional<std::string> desktop_exec_line(std::string_view program,
                                             const std::vector<std::string>& arguments);

// The running program's own executable.
std::optional<std::filesystem::path> own_executable_path();

// States of a packaged app's startup task, numbered as the system reports them.
enum class StartupTaskState {
    Disabled = 0,
    DisabledByUser = 1,
    Enabled = 2,
    DisabledByPolicy = 3,
    EnabledByPolicy = 4,
};

// The packaged app's startup tasks, as the system exposes them. Errors are the system's text.
class StartupTasks {
  public:
    virtual ~StartupTasks() = default;
    virtual std::expected<StartupTaskState, std::string> request_enable(std::string_view task) = 0;
    virtual std::expected<void, std::string> disable(std::string_view task) = 0;
};

inline constexpr std::string_view kStartupTaskId = "BriselDaredoveStartup";

// Switches the packaged app's startup task; the error is the text shown to the player.
std::expected<void, std::string> set_startup_task(StartupTasks& tasks, bool enable);

// How the launcher is installed, asked each time start with the system is applied.
class PackageIdentity {
  public:
    virtual ~PackageIdentity() = default;
    virtual bool is_packaged() const = 0;
};

// On Linux the launcher never runs as a packaged app.
class NoPackageIdentity final : public PackageIdentity {
  public:
    bool is_packaged() const override { return false; }
};

// Applies a changed "startWithSystem": the startup task when packaged, the facility otherwise.
// The error is the text shown to the player.
std::expected<void, std::string> apply_start_with_system(const PackageIdentity& identity,
                                                         StartWithSystem& facility,
                                                         StartupTasks* tasks, bool enable);

}  // namespace daredove
