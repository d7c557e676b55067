#include "commands/invoke_handler.hpp"

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "commands/arguments.hpp"
#include "commands/command_arguments.hpp"
#include "commands/local_commands.hpp"
#include "commands/settings_command.hpp"
#include "commands/storage.hpp"

namespace daredove {

namespace {

using Json = nlohmann::json;

// The call's JSON arguments, parsed once; none for a raw byte body.
std::optional<Json> parse_arguments(const CommandCall& call) {
    const std::string* text = call.json_text();
    if (text == nullptr) return std::nullopt;
    return Json::parse(*text, nullptr, false);
}

void run_synchronous(const CommandServices& services, const AppHandle& app, Command command,
                     CommandCall& call) {
    const std::optional<Json> arguments = parse_arguments(call);
    const ArgumentReader reader(call.name, arguments ? &*arguments : nullptr);
    const CommandReply reply = [&]() -> CommandReply {
        switch (command) {
            case Command::get_stored:
                return get_stored_command(app);
            case Command::finish_onboarding:
                return finish_onboarding_command(app);
            case Command::system_info:
                return system_info_command(services, app);
            case Command::open_game_dir:
                return open_data_folder_command(app, command, "game");
            case Command::open_logs_dir:
                return open_data_folder_command(app, command, "logs");
            case Command::game_console:
                return game_console_command(app, reader);
            case Command::clear_game_console:
                return clear_game_console_command(app);
            case Command::add_skin:
                return add_skin_command(app, reader);
            case Command::rename_skin:
                return rename_skin_command(app, reader);
            case Command::remove_skin:
                return remove_skin_command(app, reader);
            case Command::add_personal_mod:
                return add_personal_mod_command(call);
            case Command::remove_personal_mod:
                return remove_personal_mod_command(app, reader);
            case Command::set_personal_mod_enabled:
                return set_personal_mod_enabled_command(app, reader);
            default:
                return CommandReply::error_text("Command " + call.name + " not found");
        }
    }();
    reply.send(call.answerer);
}

void run_asynchronous(const CommandServices& services, const AppHandle& app, Command command,
                      CommandCall& call) {
    switch (command) {
        case Command::save_settings:
            save_settings_command(services, app, call);
            return;
        case Command::storage_usage:
        case Command::clean_storage:
            storage_command(services, app, command, call);
            return;
        case Command::get_catalogue: {
            auto answerer = std::make_shared<CallAnswerer>(std::move(call.answerer));
            app.runtime().spawn_blocking([&services, answerer] {
                Result<std::string> catalogue = services.get_catalogue();
                if (catalogue) {
                    answerer->resolve(std::move(*catalogue));
                } else {
                    answerer->reject_json(error_to_string(catalogue.error()));
                }
            });
            return;
        }
        default:
            return;
    }
}

}  // namespace

bool is_registered(const CommandServices& services, Command command) {
    if (is_synchronous(command)) return true;
    switch (command) {
        case Command::save_settings:
        case Command::storage_usage:
        case Command::clean_storage:
            return true;
        case Command::get_catalogue:
            return static_cast<bool>(services.get_catalogue);
        default:
            return false;
    }
}

bool invoke_handler(const CommandServices& services, const AppHandle& app, CommandCall& call) {
    const std::optional<Command> command = match_command(call.name);
    if (!command || !is_registered(services, *command)) return false;
    if (is_synchronous(*command)) {
        run_synchronous(services, app, *command, call);
        return true;
    }
    // The whole call moves into its task; nobody waits for the task or can cancel it.
    auto task = std::make_shared<CommandCall>(std::move(call));
    app.runtime().spawn([&services, app, command = *command, task] {
        run_asynchronous(services, app, command, *task);
    });
    return true;
}

InvokeHandler make_invoke_handler(const CommandServices& services) {
    return [&services](const AppHandle& app, CommandCall& call) {
        return invoke_handler(services, app, call);
    };
}

}  // namespace daredove
