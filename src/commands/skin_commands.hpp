// The skin commands that run as tasks: the listing of the library with the game's default skins.
#pragma once

#include "commands/command_context.hpp"
#include "commands/command_reply.hpp"

namespace daredove {

CommandReply list_skins_command(const CommandContext& context);

}  // namespace daredove
