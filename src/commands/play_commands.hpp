// `play`: starts the game for the signed-in account. It copies the session and the store, checks
// that a `server` asked for is one of the recent servers (byte for byte), builds the launch
// request and waits for its turn (one launch at a time), then launches. Once the game runs the
// presence shows it in game (before its monitor can report its end) and the main window follows
// the `onLaunch` setting: minimised, hidden to the tray or the launcher closed ("quit" without
// the tray; the game keeps running).
#pragma once

#include "commands/command_arguments.hpp"
#include "commands/command_context.hpp"

namespace daredove {

void play_command(const CommandContext& context, PlayArgs args, LaterAnswer answer);

}  // namespace daredove
