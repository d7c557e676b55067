// The skin commands: the library's additions, renames and removals, its listing with the game's
// default skins, and the skin and cape change on the Minecraft profile.
#pragma once

#include "commands/command_arguments.hpp"
#include "commands/command_context.hpp"
#include "commands/command_reply.hpp"
#include "skins/skin_change.hpp"

namespace daredove {

CommandReply add_skin_command(const CommandContext& context, const AddSkinArgs& args);
CommandReply rename_skin_command(const CommandContext& context, const RenameSkinArgs& args);
CommandReply remove_skin_command(const CommandContext& context, const IdArgs& args);
CommandReply list_skins_command(const CommandContext& context);
// Holds the current session for the whole change; every request is bounded.
CommandReply apply_skin_command(const CommandContext& context, const ApplySkinArgs& args);

}  // namespace daredove
