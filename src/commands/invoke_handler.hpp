// The command dispatcher: matches each call of the page against the launcher's commands, runs
// the synchronous ones at once on the main thread and hands the others to the asynchronous
// runtime as tasks. A command whose body is not built yet is not registered: its calls are
// left to the shell, which answers "Command {name} not found".
#pragma once

#include <chrono>
#include <functional>

#include "app/app_handle.hpp"
#include "commands/command_names.hpp"
#include "commands/in_turn.hpp"
#include "lib/error.hpp"
#include "platform/start_with_system.hpp"
#include "shell/command_call.hpp"

namespace daredove {

// What the command bodies need beyond the application handle. Lives as long as the process.
struct CommandServices {
    StartWithSystem& start_with_system;
    const PackageIdentity& package_identity;
    // The packaged app's startup tasks; none on Linux.
    StartupTasks* startup_tasks = nullptr;
    // Orders the application of the settings switches by the order the settings were stored.
    InTurn& settings_turns;
    std::function<std::chrono::system_clock::time_point()> now = [] {
        return std::chrono::system_clock::now();
    };
    // Bodies of other subsystems, run on the blocking pool inside the command's task; an empty
    // one leaves its command unregistered.
    std::function<Result<std::string>()> get_catalogue;
};

bool is_registered(const CommandServices& services, Command command);

// Takes one call on the main thread; false when no registered command has that name.
bool invoke_handler(const CommandServices& services, const AppHandle& app, CommandCall& call);

// The dispatcher as the shell's start-up installs it.
InvokeHandler make_invoke_handler(const CommandServices& services);

}  // namespace daredove
