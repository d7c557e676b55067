#include "game/launch/play_game.hpp"

#include <cstdio>

#include "game/download/http_fetch.hpp"
#include "game/manifest/fetch.hpp"
#include "game/manifest/version_gate.hpp"
#include "game/mods/mod_sync.hpp"
#include "lib/contained_folders.hpp"
#include "lib/fs.hpp"
#include "net/http_client.hpp"
#include "platform/memory.hpp"

namespace daredove {

namespace fs = std::filesystem;

namespace {

Result<void> create_folder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail(DaredoveError::io(IoFailure::from_error_code(error)));
    return {};
}

// The launcher's logs folder, made when missing, never reached through a link: the game's log
// is written there.
Result<void> create_logs_folder(const fs::path& data_root) {
    auto folder = open_folder_below(data_root, "logs", MissingFolders::Create);
    if (!folder) return fail(own_folder_error(folder.error(), "logs"));
    return {};
}

// Emptied for this launch, then appended to, so that a game still running from an earlier
// launch adds its lines after the new game's instead of over them. Never through a link: a
// link there is replaced by a file of our own.
Result<UniqueFd> open_game_log(const fs::path& path) {
    auto file = open_emptied_for_append(path);
    if (!file) return fail(DaredoveError::io(IoFailure::from_error_code(file.error())));
    return std::move(*file);
}

}  // namespace

Result<std::string> target_address(const Manifest& manifest, const LaunchTarget& target) {
    if (const auto* server = std::get_if<launch_target::Server>(&target)) return server->address;
    const auto& mode = std::get<launch_target::Mode>(target);
    if (!mode.mode_id) return manifest.server.host;
    for (const Mode& candidate : manifest.modes) {
        if (candidate.id != *mode.mode_id) continue;
        if (candidate.host) return *candidate.host;
        break;
    }
    return fail(DaredoveError::no_quick_play());
}

std::set<std::string> enabled_mod_set(const Manifest& manifest, const LaunchRequest& request) {
    if (request.enabled_mods) return *request.enabled_mods;
    std::set<std::string> defaults;
    for (const Mod& mod : manifest.mods) {
        if (mod.default_on && !mod.hidden && mod.available) defaults.insert(mod.id);
    }
    return defaults;
}

Result<void> play_game(const LaunchServices& services, const LaunchPlayer& player,
                       const LaunchRequest& request) {
    Result<Paths> paths = services.paths();
    if (!paths) return fail(paths.error());
    // A linked game or mods folder stops the launch before anything is fetched or written.
    if (auto mods = open_game_mods_folder(paths->root); !mods) return fail(std::move(mods.error()));
    const HttpClient client = http_client(services.endpoints);

    Result<Manifest> manifest = fetch_manifest(paths->manifest, client, services.endpoints);
    if (!manifest) return fail(manifest.error());
    if (auto gate = check_launcher_version(*manifest); !gate) return gate;
    Result<std::string> target = target_address(*manifest, request.target);
    if (!target) return fail(target.error());
    const std::set<std::string> enabled = enabled_mod_set(*manifest, request);
    std::fprintf(stderr, "[manifest] n°%llu : Minecraft %s, Fabric %s, %zu mods activés\n",
                 static_cast<unsigned long long>(manifest->serial),
                 manifest->minecraft.version.c_str(), manifest->fabric.loader.c_str(),
                 enabled.size());

    Result<InstalledVersion> installed = install_version(
        *paths, client, services.endpoints, *manifest, play_install_progress(services.emit));
    if (!installed) return fail(installed.error());

    const std::vector<fs::path> personal = select_personal_jars(
        paths->personal_mods, request.disabled_personal_mods, manifest->minecraft.version);
    const ModSyncInputs sync{paths->root, *manifest, enabled, personal};
    if (auto synced = sync_mods(body_fetch(client), sync, play_mods_progress(services.emit));
        !synced) {
        return synced;
    }
    return launch_game(services, player, request, *paths, *installed, *target);
}

Result<void> launch_game(const LaunchServices& services, const LaunchPlayer& player,
                         const LaunchRequest& request, const Paths& paths,
                         const InstalledVersion& installed, const std::string& target) {
    Result<fs::path> natives = launch_folder_named(paths.natives, installed.fabric.id);
    if (!natives) return fail(natives.error());
    if (auto made = create_folder(*natives); !made) return made;

    const std::uint64_t total_memory =
        services.total_memory_mib ? services.total_memory_mib() : total_memory_mib();
    Result<std::vector<std::string>> arguments = build_launch_arguments(
        {request, player, paths, installed, *natives, target, services.platform, total_memory});
    if (!arguments) return fail(arguments.error());

    if (auto made = create_folder(paths.game); !made) return made;
    if (auto made = create_logs_folder(paths.root); !made) return made;
    Result<UniqueFd> log = open_game_log(paths.game_output_log);
    if (!log) return fail(log.error());

    Result<std::unique_ptr<GameProcess>> process = services.starter.start(
        GameCommand{installed.java_path, std::move(*arguments), paths.game});
    if (!process) return fail(process.error());

    console_begin_session(services.console);
    if (services.game_started) services.game_started();
    const GameMonitorServices monitor{services.console, services.state, services.emit,
                                      services.timings};
    spawn_game_monitor(services.monitor_executor,
                       GameMonitorInputs{std::move(*process), GameLog(std::move(*log)),
                                         player.access_token, paths.quick_play_file},
                       monitor);
    return {};
}

}  // namespace daredove
