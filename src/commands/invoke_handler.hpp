// The command dispatcher: matches each call of the page against the command table, runs the
// main-thread commands at once and hands the others to the asynchronous runtime as tasks. A
// name that is not in the table is left to the shell, which answers "Command {name} not found".
#pragma once

#include "app/app_handle.hpp"
#include "commands/command_context.hpp"
#include "shell/command_call.hpp"

namespace daredove {

// Takes one call on the main thread; false when no registered command has that name.
bool invoke_handler(const CommandServices& services, const AppHandle& app, CommandCall& call);

// The dispatcher as the shell's start-up installs it.
InvokeHandler make_invoke_handler(const CommandServices& services);

}  // namespace daredove
