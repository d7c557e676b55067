// The storage commands: how much disk space the launcher's data takes, and the cleanup of old
// log files.
#pragma once

#include "commands/command_context.hpp"
#include "commands/command_reply.hpp"

namespace daredove {

CommandReply storage_usage_command(const CommandContext& context);
CommandReply clean_storage_command(const CommandContext& context);

}  // namespace daredove
