// `check_update` and `install_update` over the self-update bodies: the updater settings of the
// application context with the process arguments, the managed pending update and console, the
// `update-progress` event, the package test, the real installer start and the shell's exit.
#pragma once

#include "commands/command_context.hpp"
#include "commands/command_reply.hpp"
#include "update/installer.hpp"

namespace daredove {

// Whether a game started by this launcher runs: the install refusal's one look at the console.
bool game_is_running(Console& console);

// Ends the launcher through the shell: the event loop stops, the tray and the single-instance
// guard are released, and the process ends with the code.
class ShellExiter final : public Exiter {
  public:
    explicit ShellExiter(Shell& shell) : shell_(shell) {}
    void exit_after_cleanup(int code) override { shell_.request_exit(code); }

  private:
    Shell& shell_;
};

CommandReply check_update_command(const CommandContext& context);
CommandReply install_update_command(const CommandContext& context);

}  // namespace daredove
