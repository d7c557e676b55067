#include "commands/local_commands.hpp"

#include <algorithm>
#include <filesystem>

#include "commands/command_arguments.hpp"
#include "commands/invoke_handler.hpp"
#include "commands/personal_mod_files.hpp"
#include "commands/system_info.hpp"
#include "commands/upload_name.hpp"
#include "game/console/console.hpp"
#include "json/record.hpp"
#include "lib/paths.hpp"
#include "platform/memory.hpp"
#include "skins/skin_library.hpp"
#include "store/app_state.hpp"

namespace daredove {

namespace fs = std::filesystem;

CommandReply store_save_failed(const DaredoveError& error) {
    return CommandReply::error_text("Impossible d'enregistrer les réglages : " + error.payload());
}

std::string state_missing_text(std::string_view argument, std::string_view command) {
    return "state not managed for field `" + std::string(argument) + "` on command `" +
           std::string(command) + "`";
}

// Unwraps an argument or answers its error from the enclosing body.
#define DAREDOVE_ARGS(name, expression) \
    auto name = (expression);           \
    if (!name) return CommandReply::error_text(name.error())

#define DAREDOVE_STATE(name, lookup, argument, command) \
    auto* name = (lookup);                              \
    if (name == nullptr) return CommandReply::error_text(state_missing_text(argument, command))

CommandReply get_stored_command(const AppHandle& app) {
    DAREDOVE_STATE(state, app.states().app_state(), "state", "get_stored");
    return CommandReply::answer(json::write_compact(stored_snapshot(*state)));
}

CommandReply finish_onboarding_command(const AppHandle& app) {
    DAREDOVE_STATE(state, app.states().app_state(), "state", "finish_onboarding");
    AppState::Locked store = state->lock();
    store->onboarded = true;
    if (Result<void> saved = store.save(); !saved) return store_save_failed(saved.error());
    return CommandReply::null();
}

CommandReply system_info_command(const CommandServices& services, const AppHandle&) {
    Result<std::string> answer = system_info_answer(daredove_paths(), total_memory_mib(),
                                                    services.package_identity.is_packaged());
    if (!answer) return CommandReply::error(answer.error());
    return CommandReply::answer(std::move(*answer));
}

CommandReply open_data_folder_command(const AppHandle& app, Command command,
                                      std::string_view folder_name) {
    DAREDOVE_STATE(state, app.states().app_state(), "state", command_name(command));
    const fs::path folder = state->data_root() / folder_name;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return CommandReply::error_text(IoFailure::from_error_code(error).text);
    if (ShellResult<void> opened = app.opener().open_path(folder); !opened) {
        return CommandReply::error_text(opened.error());
    }
    return CommandReply::null();
}

CommandReply game_console_command(const AppHandle& app, const ArgumentReader& reader) {
    DAREDOVE_ARGS(args, read_after_args(reader));
    DAREDOVE_STATE(console, app.states().console_state(), "console", "game_console");
    return CommandReply::answer(console_snapshot_json(console_since(*console, args->after)));
}

CommandReply clear_game_console_command(const AppHandle& app) {
    DAREDOVE_STATE(console, app.states().console_state(), "console", "clear_game_console");
    console_clear(*console);
    return CommandReply::null();
}

CommandReply add_skin_command(const AppHandle& app, const ArgumentReader& reader) {
    DAREDOVE_ARGS(args, read_add_skin_args(reader));
    DAREDOVE_STATE(state, app.states().app_state(), "state", "add_skin");
    const auto added = add_skin(state->data_root(), args->bytes, args->name, args->model);
    if (!added) return CommandReply::error_json(skin_error_reply(added.error()));
    return CommandReply::answer(serialize_skin_entry(*added));
}

CommandReply rename_skin_command(const AppHandle& app, const ArgumentReader& reader) {
    DAREDOVE_ARGS(args, read_rename_skin_args(reader));
    DAREDOVE_STATE(state, app.states().app_state(), "state", "rename_skin");
    const auto renamed = rename_skin(state->data_root(), args->id, args->name);
    if (!renamed) return CommandReply::error_json(skin_error_reply(renamed.error()));
    return CommandReply::answer(json_string(*renamed));
}

CommandReply remove_skin_command(const AppHandle& app, const ArgumentReader& reader) {
    DAREDOVE_ARGS(args, read_id_args(reader));
    DAREDOVE_STATE(state, app.states().app_state(), "state", "remove_skin");
    const auto removed = remove_skin(state->data_root(), args->id);
    if (!removed) return CommandReply::error_json(skin_error_reply(removed.error()));
    return CommandReply::null();
}

CommandReply add_personal_mod_command(const CommandCall& call) {
    const std::string* header = call.header("x-filename");
    const std::string name =
        decode_upload_name(header ? std::optional<std::string_view>(*header) : std::nullopt);
    const Result<Paths> paths = daredove_paths();
    const Result<fs::path> folder =
        paths ? Result<fs::path>(paths->personal_mods) : fail(paths.error());
    if (Result<void> stored = store_uploaded_mod(folder, name, call.raw_body()); !stored) {
        return CommandReply::error(stored.error());
    }
    return CommandReply::null();
}

CommandReply remove_personal_mod_command(const AppHandle& app, const ArgumentReader& reader) {
    DAREDOVE_ARGS(args, read_id_args(reader));
    DAREDOVE_STATE(state, app.states().app_state(), "state", "remove_personal_mod");
    const Result<Paths> paths = daredove_paths();
    const Result<fs::path> folder =
        paths ? Result<fs::path>(paths->personal_mods) : fail(paths.error());
    if (Result<void> deleted = delete_personal_mod_file(folder, args->id); !deleted) {
        return CommandReply::error(deleted.error());
    }
    AppState::Locked store = state->lock();
    std::erase(store->disabled_personal_mods, args->id);
    if (Result<void> saved = store.save(); !saved) return store_save_failed(saved.error());
    return CommandReply::null();
}

CommandReply set_personal_mod_enabled_command(const AppHandle& app, const ArgumentReader& reader) {
    DAREDOVE_ARGS(args, read_mod_enabled_args(reader));
    DAREDOVE_STATE(state, app.states().app_state(), "state", "set_personal_mod_enabled");
    AppState::Locked store = state->lock();
    std::erase(store->disabled_personal_mods, args->id);
    if (!args->enabled) store->disabled_personal_mods.push_back(args->id);
    if (Result<void> saved = store.save(); !saved) return store_save_failed(saved.error());
    return CommandReply::null();
}

#undef DAREDOVE_ARGS
#undef DAREDOVE_STATE

}  // namespace daredove
