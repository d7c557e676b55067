// The store's commands: the stored data as the page reads it, and the end of the onboarding.
#pragma once

#include "commands/command_context.hpp"
#include "commands/command_reply.hpp"

namespace daredove {

CommandReply get_stored_command(const CommandContext& context);
CommandReply finish_onboarding_command(const CommandContext& context);

}  // namespace daredove
