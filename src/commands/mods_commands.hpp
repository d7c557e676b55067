// The mods screen's commands over the personal-mods folder and the Modrinth client: a jar
// uploaded by the page, removed or switched off and on, the listing, the update of one jar, the
// search, a project's page and the install with dependencies.
#pragma once

#include "commands/command_arguments.hpp"
#include "commands/command_context.hpp"
#include "commands/command_reply.hpp"

namespace daredove {

// Reads the raw body and its "x-filename" header itself.
CommandReply add_personal_mod_command(const CommandContext& context);
void remove_personal_mod_command(const CommandContext& context, IdArgs args, LaterAnswer answer);
void set_personal_mod_enabled_command(const CommandContext& context, ModEnabledArgs args,
                                      LaterAnswer answer);
CommandReply list_personal_mods_command(const CommandContext& context);
CommandReply update_personal_mod_command(const CommandContext& context, const IdArgs& args);
CommandReply search_modrinth_command(const CommandContext& context, const SearchArgs& args);
CommandReply modrinth_project_command(const CommandContext& context, const ProjectArgs& args);
CommandReply install_modrinth_mod_command(const CommandContext& context, const ProjectArgs& args);

}  // namespace daredove
