/*
 * Answers the commands that need only local data, each body turning its outcome into one
 * CommandReply before it returns. Stored state is reached through context.state(): a change is
 * made on a Locked store and saved while that lock is still held, so no other holder of the lock
 * comes between the two. The skin library and the opened folders sit under the store's data root,
 * while personal mods use the folder that daredove_paths gives.
 */
#include "commands/local_commands.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>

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

// Both names are put between backquotes: "state" and "play" give "state not managed for field
// `state` on command `play`".
std::string state_missing_text(std::string_view argument, std::string_view command) {
    return "state not managed for field `" + std::string(argument) + "` on command `" +
           std::string(command) + "`";
}

namespace {

// No file name is longer than this, so a longer id names no mod: it is refused before any work,
// and shown cut (on a character boundary).
constexpr std::size_t kLongestModFileName = 255;
// Counted in bytes, not characters. It must not exceed kLongestModFileName: the cut below reads
// id[64] with no check of its own and relies on the length test before it.
constexpr std::size_t kLongestShownId = 64;

// An empty result means the caller may go on. The cut steps back while the byte it stands on is a
// UTF-8 continuation byte (10xxxxxx). With 300 bytes made of three-byte characters, byte 64 is the
// second byte of the character that starts at 63, so the cut moves to 63 and 21 whole characters
// are shown.
std::optional<CommandReply> refuse_overlong_mod_id(std::string_view id) {
    if (id.size() <= kLongestModFileName) return std::nullopt;
    std::size_t cut = kLongestShownId;
    while (cut > 0 && (static_cast<unsigned char>(id[cut]) & 0xC0) == 0x80) --cut;
    return CommandReply::error(DaredoveError::not_a_mod(std::string(id.substr(0, cut)) + "…"));
}

// The folder is created first so that there is something to open on a fresh install;
// create_directories reports no error for a folder that already exists. folder_name must stay
// relative, since joining an absolute path would replace the data root.
CommandReply open_data_folder(const CommandContext& context, std::string_view folder_name) {
    const fs::path folder = context.state().data_root() / folder_name;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return CommandReply::error_text(IoFailure::from_error_code(error).text);
    if (ShellResult<void> opened = context.app.opener().open_path(folder); !opened) {
        return CommandReply::error_text(opened.error());
    }
    return CommandReply::null();
}

Result<fs::path> personal_mods_folder() {
    const Result<Paths> paths = daredove_paths();
    if (!paths) return fail(paths.error());
    return paths->personal_mods;
}

}  // namespace

CommandReply get_stored_command(const CommandContext& context) {
    return CommandReply::answer(json::write_compact(stored_snapshot(context.state())));
}

CommandReply finish_onboarding_command(const CommandContext& context) {
    AppState::Locked store = context.state().lock();
    store->onboarded = true;
    if (Result<void> saved = store.save(); !saved) return store_save_failed(saved.error());
    return CommandReply::null();
}

CommandReply system_info_command(const CommandContext& context) {
    // The paths go in as a Result, not unwrapped here, so system_info_answer receives a failure to
    // find them and settles what the command answers.
    Result<std::string> answer = system_info_answer(
        daredove_paths(), total_memory_mib(), context.services.package_identity.is_packaged());
    if (!answer) return CommandReply::error(answer.error());
    return CommandReply::answer(std::move(*answer));
}

CommandReply open_game_dir_command(const CommandContext& context) {
    return open_data_folder(context, "game");
}

CommandReply open_logs_dir_command(const CommandContext& context) {
    return open_data_folder(context, "logs");
}

CommandReply game_console_command(const CommandContext& context, const AfterArgs& args) {
    return CommandReply::answer(
        console_snapshot_json(console_since(context.console(), args.after, console_answer_bytes)));
}

CommandReply clear_game_console_command(const CommandContext& context) {
    console_clear(context.console());
    return CommandReply::null();
}

CommandReply add_skin_command(const CommandContext& context, const AddSkinArgs& args) {
    const auto added = add_skin(context.state().data_root(), args.bytes, args.name, args.model);
    // Skin errors reach the page as JSON built by skin_error_reply, hence error_json here and in
    // the two commands below, not the plain error used for a DaredoveError.
    if (!added) return CommandReply::error_json(skin_error_reply(added.error()));
    return CommandReply::answer(serialize_skin_entry(*added));
}

CommandReply rename_skin_command(const CommandContext& context, const RenameSkinArgs& args) {
    const auto renamed = rename_skin(context.state().data_root(), args.id, args.name);
    if (!renamed) return CommandReply::error_json(skin_error_reply(renamed.error()));
    return CommandReply::answer(json_string(*renamed));
}

CommandReply remove_skin_command(const CommandContext& context, const IdArgs& args) {
    const auto removed = remove_skin(context.state().data_root(), args.id);
    if (!removed) return CommandReply::error_json(skin_error_reply(removed.error()));
    return CommandReply::null();
}

CommandReply add_personal_mod_command(const CommandContext& context) {
    const std::string* header = context.call.header("x-filename");
    // A missing header becomes nullopt, not an empty string, so decode_upload_name can tell the
    // two apart.
    const std::string name =
        decode_upload_name(header ? std::optional<std::string_view>(*header) : std::nullopt);
    if (Result<void> stored =
            store_uploaded_mod(personal_mods_folder(), name, context.call.raw_body());
        !stored) {
        return CommandReply::error(stored.error());
    }
    return CommandReply::null();
}

CommandReply remove_personal_mod_command(const CommandContext& context, const IdArgs& args) {
    if (auto refused = refuse_overlong_mod_id(args.id)) return std::move(*refused);
    // The file goes before the list entry: when the deletion fails, the store has not been touched
    // and the mod keeps its disabled state.
    if (Result<void> deleted = delete_personal_mod_file(personal_mods_folder(), args.id);
        !deleted) {
        return CommandReply::error(deleted.error());
    }
    AppState::Locked store = context.state().lock();
    std::erase(store->disabled_personal_mods, args.id);
    if (Result<void> saved = store.save(); !saved) return store_save_failed(saved.error());
    return CommandReply::null();
}

CommandReply set_personal_mod_enabled_command(const CommandContext& context,
                                              const ModEnabledArgs& args) {
    if (auto refused = refuse_overlong_mod_id(args.id)) return std::move(*refused);
    AppState::Locked store = context.state().lock();
    // Erasing first keeps an id from being listed twice. With ["a", "b"], disabling "a" gives
    // ["b", "a"] and enabling it gives ["b"]; the order of the list is therefore not kept.
    std::erase(store->disabled_personal_mods, args.id);
    if (!args.enabled) store->disabled_personal_mods.push_back(args.id);
    if (Result<void> saved = store.save(); !saved) return store_save_failed(saved.error());
    return CommandReply::null();
}

}  // namespace daredove
