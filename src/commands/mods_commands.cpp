#include "commands/mods_commands.hpp"

#include <iostream>

#include "game/manifest/fetch.hpp"
#include "game/modrinth/project.hpp"
#include "game/modrinth/search.hpp"
#include "game/personal/modrinth_install.hpp"
#include "game/personal/personal_mods.hpp"
#include "game/personal/personal_update.hpp"
#include "lib/paths.hpp"

namespace daredove {

namespace {

modrinth::Client modrinth_client(const CommandContext& context) {
    return modrinth::Client(context.http(), context.endpoints());
}

CommandReply answer_or_error(Result<std::string> answer) {
    if (!answer) return CommandReply::error(answer.error());
    return CommandReply::answer(std::move(*answer));
}

}  // namespace

CommandReply list_personal_mods_command(const CommandContext& context) {
    auto paths = daredove_paths();
    if (!paths) return CommandReply::error(paths.error());
    auto manifest = load_manifest(context.endpoints());
    if (!manifest) return CommandReply::error(manifest.error());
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
    const DisabledListEdit edit = [&](const auto& change) {
        AppState::Locked store = context.state().lock();
        change(store->disabled_personal_mods);
        return store.save();
    };
    auto updated = update_personal_mod(modrinth_client(context), paths->personal_mods, args.id,
                                       manifest->minecraft.version, edit);
    if (!updated && updated.error().saving_store) return store_save_failed(updated.error().error);
    if (!updated) return CommandReply::error(updated.error().error);
    return CommandReply::null();
}

CommandReply search_modrinth_command(const CommandContext& context, const SearchArgs& args) {
    auto manifest = load_manifest(context.endpoints());
    if (!manifest) return CommandReply::error(manifest.error());
    return answer_or_error(modrinth::search_modrinth(
        modrinth_client(context), manifest->minecraft.version, args.query, args.offset));
}

CommandReply modrinth_project_command(const CommandContext& context, const ProjectArgs& args) {
    const Endpoints& endpoints = context.endpoints();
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
