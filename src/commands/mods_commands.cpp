/*
 * Serves the mods screen by joining the personal-mods folder, the store's list of disabled mods
 * and Modrinth. Commands that depend on the game version load the manifest first and answer its
 * error before they go further. Removing a mod and switching it on or off take a LaterAnswer,
 * because their reply may have to wait for the store to be saved; the others return a
 * CommandReply. The store is locked just around edits of the disabled list, not during the
 * manifest or Modrinth work started here.
 */
#include "commands/mods_commands.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>

#include "commands/store_commands.hpp"
#include "game/manifest/fetch.hpp"
#include "game/modrinth/project.hpp"
#include "game/modrinth/search.hpp"
#include "game/mods/upload_name.hpp"
#include "game/personal/modrinth_install.hpp"
#include "game/personal/personal_mod_files.hpp"
#include "game/personal/personal_mods.hpp"
#include "game/personal/personal_update.hpp"
#include "lib/paths.hpp"
#include "lib/propagate.hpp"
#include "store/live_store.hpp"

namespace daredove {

namespace fs = std::filesystem;

namespace {

// No file name is longer than this, so a longer id names no mod: it is refused before any work,
// and shown cut (on a character boundary).
constexpr std::size_t kLongestModFileName = 255;
// Counted in bytes. It has to stay within kLongestModFileName, whose test is what makes reading
// id[64] below valid.
constexpr std::size_t kLongestShownId = 64;

// Gives nothing when the id may be used. Otherwise the cut moves left off any UTF-8 continuation
// byte: in a long id of one ASCII letter followed by two-byte characters, byte 64 is the second
// half of a character, so 63 bytes are kept, then the ellipsis.
std::optional<CommandReply> refuse_overlong_mod_id(std::string_view id) {
    if (id.size() <= kLongestModFileName) return std::nullopt;
    std::size_t cut = kLongestShownId;
    while (cut > 0 && (static_cast<unsigned char>(id[cut]) & 0xC0) == 0x80) --cut;
    return CommandReply::error(DaredoveError::not_a_mod(std::string(id.substr(0, cut)) + "…"));
}

// DAREDOVE_TRY leaves the function with the error when the paths are not known; callers hand the
// Result on to the file functions unopened.
Result<fs::path> personal_mods_folder() {
    const Paths paths = DAREDOVE_TRY(daredove_paths());
    return paths.personal_mods;
}

modrinth::Client modrinth_client(const CommandContext& context) {
    return modrinth::Client(context.http(), context.endpoints());
}

// What is left of a Modrinth request's bound from the call; a millisecond once it has passed
// (a request's zero time limit would mean none).
std::chrono::milliseconds left_at_least_1ms(const CommandContext& context) {
    return std::max(context.left_of(modrinth::request_timeout), std::chrono::milliseconds(1));
}

CommandReply answer_or_error(Result<std::string> answer) {
    if (!answer) return CommandReply::error(answer.error());
    return CommandReply::answer(std::move(*answer));
}

}  // namespace

CommandReply add_personal_mod_command(const CommandContext& context) {
    const std::string* header = context.call.header("x-filename");
    const std::string name =
        decode_upload_name(header ? std::optional<std::string_view>(*header) : std::nullopt);
    if (Result<void> stored =
            store_uploaded_mod(personal_mods_folder(), name, context.call.raw_body());
        !stored) {
        return CommandReply::error(stored.error());
    }
    return CommandReply::null();
}

void remove_personal_mod_command(const CommandContext& context, IdArgs args, LaterAnswer answer) {
    if (auto refused = refuse_overlong_mod_id(args.id)) return refused->send(*answer);
    // Three outcomes: an error, false when there was nothing to remove, and true. The disabled
    // list is edited for true alone, so a refused or pointless removal leaves the store as it was.
    const Result<bool> deleted = delete_personal_mod_file(personal_mods_folder(), args.id);
    if (!deleted) return CommandReply::error(deleted.error()).send(*answer);
    if (!*deleted) return CommandReply::error_text(nothing_removed_text(args.id)).send(*answer);
    LiveStore::Locked store = context.state().lock();
    // A mod that was not listed as disabled changes nothing: nothing to write.
    if (std::erase(store->disabled_personal_mods, args.id) == 0) return answer->resolve("null");
    // The answer is moved away here and must not be used afterwards. The store goes along still
    // locked, with the edit already made.
    answer_once_saved(store, std::move(answer));
}

void set_personal_mod_enabled_command(const CommandContext& context, ModEnabledArgs args,
                                      LaterAnswer answer) {
    if (auto refused = refuse_overlong_mod_id(args.id)) return refused->send(*answer);
    LiveStore::Locked store = context.state().lock();
    // Kept to tell whether the call changes anything. Disabling "b" in ["a", "b"] erases it and
    // appends it again, which gives the same list, as does enabling a mod that is not listed: both
    // answer at once with no save.
    const std::vector<std::string> before = store->disabled_personal_mods;
    std::erase(store->disabled_personal_mods, args.id);
    if (!args.enabled) store->disabled_personal_mods.push_back(args.id);
    if (store->disabled_personal_mods == before) return answer->resolve("null");
    answer_once_saved(store, std::move(answer));
}

CommandReply list_personal_mods_command(const CommandContext& context) {
    auto paths = daredove_paths();
    if (!paths) return CommandReply::error(paths.error());
    auto manifest = load_manifest(context.endpoints());
    if (!manifest) return CommandReply::error(manifest.error());
    // Copied out after the manifest has loaded, so the listing works on one fixed list and holds
    // no store lock while it talks to Modrinth.
    const std::vector<std::string> disabled =
        stored_snapshot(context.state()).disabled_personal_mods;
    const auto mods = list_personal_mods(modrinth_client(context), paths->personal_mods, disabled,
                                         manifest->minecraft.version, std::cerr);
    return CommandReply::answer(personal_mods_json(mods));
}

CommandReply update_personal_mod_command(const CommandContext& context, const IdArgs& args) {
    auto paths = daredove_paths();
    if (!paths) return CommandReply::error(paths.error());
    auto manifest = load_manifest(context.endpoints());
    if (!manifest) return CommandReply::error(manifest.error());
    // Lets update_personal_mod change the disabled list without knowing the store. Each call takes
    // the lock, applies the change and saves before the lock is released, so the lock is not held
    // for the rest of the update. The lambda captures by reference and is valid only within this
    // command.
    const DisabledListEdit edit = [&](const auto& change) {
        LiveStore::Locked store = context.state().lock();
        change(store->disabled_personal_mods);
        return store.save();
    };
    auto updated = update_personal_mod(modrinth_client(context), paths->personal_mods, args.id,
                                       manifest->minecraft.version, edit);
    // A failure to save the store gets the settings message instead of the mod's own error, so
    // this test has to come before the general one.
    if (!updated && updated.error().saving_store) return store_save_failed(updated.error().error);
    if (!updated) return CommandReply::error(updated.error().error);
    return CommandReply::null();
}

CommandReply search_modrinth_command(const CommandContext& context, const SearchArgs& args) {
    // The search's bound counts from the player's call: the catalogue (for the game version)
    // and then Modrinth share it.
    auto manifest = load_manifest(context.endpoints(), left_at_least_1ms(context));
    if (!manifest) return CommandReply::error(manifest.error());
    modrinth::Client client = modrinth_client(context);
    // Measured again after the manifest, so Modrinth gets only what that step left. If the bound
    // were 10 s and the manifest took 4 s, the client would get 6 s; if nothing were left, it
    // would get 1 ms and not an unlimited wait.
    client.timeout = left_at_least_1ms(context);
    return answer_or_error(
        modrinth::search_modrinth(client, manifest->minecraft.version, args.query, args.offset));
}

CommandReply modrinth_project_command(const CommandContext& context, const ProjectArgs& args) {
    const Endpoints& endpoints = context.endpoints();
    // The manifest is passed as a callable, not loaded up front as in the other commands, so
    // modrinth_project decides if and when to load it.
    return answer_or_error(modrinth::modrinth_project(modrinth_client(context), args.project,
                                                      endpoints.modrinth_site,
                                                      [&] { return load_manifest(endpoints); }));
}

CommandReply install_modrinth_mod_command(const CommandContext& context, const ProjectArgs& args) {
    auto paths = daredove_paths();
    if (!paths) return CommandReply::error(paths.error());
    auto manifest = load_manifest(context.endpoints());
    if (!manifest) return CommandReply::error(manifest.error());
    auto installed = install_with_dependencies(modrinth_client(context), paths->personal_mods,
                                               args.project, manifest->minecraft.version);
    if (!installed) return CommandReply::error(installed.error());
    return CommandReply::answer(json::write_compact(*installed));
}

}  // namespace daredove
