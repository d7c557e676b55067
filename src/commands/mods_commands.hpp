// The mods screen's commands over the Modrinth client and the personal-mods folder: the
// listing, the update of one jar, the search, a project's page and the install with
// dependencies. Each waits on Modrinth and runs as a network task.
#pragma once

#include "commands/command_arguments.hpp"
#include "commands/command_context.hpp"
#include "commands/command_reply.hpp"

namespace daredove {

CommandReply list_personal_mods_command(const CommandContext& context);
CommandReply update_personal_mod_command(const CommandContext& context, const IdArgs& args);
CommandReply search_modrinth_command(const CommandContext& context, const SearchArgs& args);
CommandReply modrinth_project_command(const CommandContext& context, const ProjectArgs& args);
CommandReply install_modrinth_mod_command(const CommandContext& context, const ProjectArgs& args);

}  // namespace daredove
