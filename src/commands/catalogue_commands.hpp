// The `get_catalogue` command over the catalogue body the program wires in.
#pragma once

#include "commands/command_context.hpp"
#include "commands/command_reply.hpp"

namespace daredove {

CommandReply get_catalogue_command(const CommandContext& context);
bool has_catalogue_body(const CommandServices& services);

}  // namespace daredove
