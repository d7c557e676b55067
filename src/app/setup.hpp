// The setup hook: runs once on the main thread when the event loop starts, after the hidden main
// window exists and before anything else is dispatched.
#pragma once

#include "app/app_handle.hpp"
#include "shell/shell_error.hpp"

namespace daredove {

ShellResult<void> setup_app(const AppHandle& app);

// Calls `on_game_exited` of the presence for each `game-exited` event.
void listen_game_exited(const AppHandle& app);

}  // namespace daredove
