// The skin commands that run as tasks: the listing of the library with the game's default
// skins, and the skin and cape change on the Minecraft profile.
#pragma once

#include "commands/command_context.hpp"
#include "commands/command_reply.hpp"
#include "skins/skin_change.hpp"

namespace daredove {

CommandReply list_skins_command(const CommandContext& context);
// Holds the current session for the whole change; every request is bounded.
CommandReply apply_skin_command(const CommandContext& context, const ApplySkinArgs& args);

}  // namespace daredove
