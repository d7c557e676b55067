/*
 * Carries a launch request through to a running game in two halves. play_game settles the
 * catalogue, the address to join, the enabled mods, the installed version and the mods folder,
 * then hands the results to launch_game, which prepares folders, arguments and log before it
 * starts the process. A step that can fail returns a Result, and DAREDOVE_TRY leaves at the first
 * failure, so later steps can rely on earlier ones. One manifest record picks the server, the
 * version to install and the mods to sync, which keeps the three consistent.
 */
#include "game/launch/play_game.hpp"

#include <cstdio>

#include "game/download/http_fetch.hpp"
#include "game/manifest/fetch.hpp"
#include "game/manifest/version_gate.hpp"
#include "game/mods/mod_sync.hpp"
#include "lib/contained_folders.hpp"
#include "lib/fs.hpp"
#include "lib/propagate.hpp"
#include "net/http_client.hpp"
#include "platform/memory.hpp"

namespace daredove {

namespace fs = std::filesystem;

namespace {

// A folder that already exists is not an error for create_directories, so a second launch passes
// here unchanged.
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
    // UniqueFd is moved out, so the caller becomes the descriptor's owner.
    return std::move(*file);
}

}  // namespace

// A server target wins without a look at the catalogue, and a mode target without an id means the
// main server. Only a mode with an id is searched for.
Result<std::string> target_address(const Manifest& manifest, const LaunchTarget& target) {
    if (const auto* server = std::get_if<launch_target::Server>(&target)) return server->address;
    const auto& mode = std::get<launch_target::Mode>(target);
    if (!mode.mode_id) return manifest.server.host;
    for (const Mode& candidate : manifest.modes) {
        if (candidate.id != *mode.mode_id) continue;
        if (candidate.host) return *candidate.host;
        // The first mode with the id decides. If it has no host, the launch fails here instead of
        // quietly joining the main server.
        break;
    }
    return fail(DaredoveError::no_quick_play());
}

std::set<std::string> enabled_mod_set(const Manifest& manifest, const LaunchRequest& request) {
    // A set that is present but empty is still the player's choice: it gives no mods at all, not
    // the defaults.
    if (request.enabled_mods) return *request.enabled_mods;
    std::set<std::string> defaults;
    for (const Mod& mod : manifest.mods) {
        if (mod.default_on && !mod.hidden && mod.available) defaults.insert(mod.id);
    }
    return defaults;
}

Result<void> play_game(const LaunchServices& services, const LaunchPlayer& player,
                       const LaunchRequest& request) {
    Paths paths = DAREDOVE_TRY(services.paths());
    // A linked game or mods folder stops the launch before anything is fetched or written.
    DAREDOVE_TRY(open_game_mods_folder(paths.root));
    const HttpClient client = http_client(services.endpoints);

    Manifest manifest = DAREDOVE_TRY(fetch_manifest(paths.manifest, client, services.endpoints));
    DAREDOVE_TRY(check_launcher_version(manifest));
    // Resolved before the installation, so a mode that cannot be joined fails before any game file
    // is installed.
    std::string target = DAREDOVE_TRY(target_address(manifest, request.target));
    const std::set<std::string> enabled = enabled_mod_set(manifest, request);
    std::fprintf(stderr, "[manifest] n°%llu : Minecraft %s, Fabric %s, %zu mods activés\n",
                 static_cast<unsigned long long>(manifest.serial),
                 manifest.minecraft.version.c_str(), manifest.fabric.loader.c_str(),
                 enabled.size());

    InstalledVersion installed = DAREDOVE_TRY(install_version(
        paths, client, services.endpoints, manifest, play_install_progress(services.emit)));

    // Jars are chosen against the catalogue's Minecraft version, the same one installed above, and
    // not against a version named by the request.
    const std::vector<fs::path> personal = select_personal_jars(
        paths.personal_mods, request.disabled_personal_mods, manifest.minecraft.version);
    const ModSyncInputs sync{paths.root, manifest, enabled, personal};
    DAREDOVE_TRY(sync_mods(body_fetch(client), sync, play_mods_progress(services.emit)));
    return launch_game(services, player, request, paths, installed, target);
}

Result<void> launch_game(const LaunchServices& services, const LaunchPlayer& player,
                         const LaunchRequest& request, const Paths& paths,
                         const InstalledVersion& installed, const std::string& target) {
    // The natives folder takes its name from the installed Fabric id, so two different ids do not
    // share one.
    fs::path natives = DAREDOVE_TRY(launch_folder_named(paths.natives, installed.fabric.id));
    DAREDOVE_TRY(create_folder(natives));

    // An empty std::function throws when called, hence the test before the call. The second name
    // is the free function, not the member.
    const std::uint64_t total_memory =
        services.total_memory_mib ? services.total_memory_mib() : total_memory_mib();
    std::vector<std::string> arguments = DAREDOVE_TRY(build_launch_arguments(
        {request, player, paths, installed, natives, target, services.platform, total_memory}));

    DAREDOVE_TRY(create_folder(paths.game));
    DAREDOVE_TRY(create_logs_folder(paths.root));
    // Opened before the process starts, so a log that cannot be opened fails the launch with no
    // game left running.
    UniqueFd log = DAREDOVE_TRY(open_game_log(paths.game_output_log));

    std::unique_ptr<GameProcess> process = DAREDOVE_TRY(
        services.starter.start(GameCommand{installed.java_path, std::move(arguments), paths.game}));

    // The game runs from here on and no step below returns an error. The session must open before
    // the monitor is spawned, since the monitor is given the same console.
    console_begin_session(services.console);
    if (services.game_started) services.game_started();
    const GameMonitorServices monitor{services.console, services.state, services.emit,
                                      services.timings};
    // The process and the log move into the monitor's inputs, so neither may be used in this
    // function afterwards.
    spawn_game_monitor(services.monitor_executor,
                       GameMonitorInputs{std::move(process), GameLog(std::move(log)),
                                         player.access_token, paths.quick_play_file},
                       monitor);
    return {};
}

}  // namespace daredove
