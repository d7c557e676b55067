// The account commands over the bodies of the accounts component: `login`, `restore_session`,
// `use_account`, `remove_account`. Registered only when the program gives them a vault.
#pragma once

#include "auth/auth_services.hpp"
#include "commands/command_arguments.hpp"
#include "commands/command_context.hpp"
#include "commands/command_reply.hpp"

namespace daredove {

CommandReply login_command(const CommandContext& context);
CommandReply restore_session_command(const CommandContext& context);
CommandReply use_account_command(const CommandContext& context, const UuidArgs& args);
CommandReply remove_account_command(const CommandContext& context, const UuidArgs& args);
bool has_vault(const CommandServices& services);
// What the accounts' operations work with, for a command of a program that has a vault.
AuthServices auth_services(const CommandContext& context);

}  // namespace daredove
