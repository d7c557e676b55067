// The online services' commands: a Minecraft server's status and the web site's feed. Neither
// has an error answer: trouble on the network is part of what they answer.
#pragma once

#include "commands/command_arguments.hpp"
#include "commands/command_context.hpp"
#include "commands/command_reply.hpp"

namespace daredove {

CommandReply server_status_command(const CommandContext& context, const HostArgs& args);
CommandReply site_feed_command(const CommandContext& context);

}  // namespace daredove
