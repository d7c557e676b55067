// The asynchronous commands of the launcher core: `save_settings`, which stores the settings and
// applies the two switches that act outside the launcher, and the storage walks.
#pragma once

#include "app/app_handle.hpp"
#include "commands/command_names.hpp"
#include "shell/command_call.hpp"

namespace daredove {

struct CommandServices;

// Each runs inside the command's task and answers through the call's answerer.
void save_settings_command(const CommandServices& services, const AppHandle& app,
                           CommandCall& call);
void storage_command(const CommandServices& services, const AppHandle& app, Command command,
                     CommandCall& call);

}  // namespace daredove
