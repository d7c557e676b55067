// `check_update` and `install_update` as the dispatcher runs them, inside their own tasks: the
// updater settings from the application context, the managed states, the progress event, the
// platform's package test, the installer start and the shell's exit.
#pragma once

#include "app/app_handle.hpp"
#include "platform/start_with_system.hpp"
#include "shell/command_call.hpp"
#include "update/installer.hpp"

namespace daredove {

// Whether a game started by this launcher runs; the install refusal's one look at the console.
bool game_is_running(const AppHandle& app);

// Ends the launcher through the shell: the event loop stops, the tray and the single-instance
// guard are released, and the process ends with the code.
class ShellExiter final : public Exiter {
  public:
    explicit ShellExiter(Shell& shell) : shell_(shell) {}
    void exit_after_cleanup(int code) override { shell_.request_exit(code); }

  private:
    Shell& shell_;
};

void check_update_command(const AppHandle& app, const PackageIdentity& identity,
                          CallAnswerer& answerer);

void install_update_command(const AppHandle& app, const PackageIdentity& identity,
                            InstallerStarter& starter, CallAnswerer& answerer);

}  // namespace daredove
