#include "game/install/install_version.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "game/common/safe_paths.hpp"
#include "game/download/downloader.hpp"
#include "game/download/fetch_body.hpp"
#include "game/download/http_fetch.hpp"
#include "game/install/asset_index.hpp"
#include "game/install/libraries.hpp"
#include "game/java/ensure_java.hpp"
#include "lib/fs.hpp"

namespace daredove {

namespace {

constexpr std::string_view version_manifest_path = "/mc/game/version_manifest_v2.json";
constexpr std::string_view default_java_component = "java-runtime-epsilon";

bool path_exists(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// versions/<id>/<id>.<extension>, the id kept to one folder level.
Result<std::filesystem::path> version_file(const std::filesystem::path& versions,
                                           const std::string& id, std::string_view extension) {
    auto folder = child_named(versions, id);
    if (!folder) return folder;
    return *folder / (id + std::string(extension));
}

Result<std::filesystem::path> vanilla_file(const std::filesystem::path& path,
                                           const BodyFetch& fetch, const std::string& minecraft,
                                           const InstallSources& sources) {
    if (path_exists(path)) return path;
    auto body =
        fetch_body(fetch, sources.version_manifest_base + std::string(version_manifest_path));
    if (!body) return fail(std::move(body.error()));
    auto manifest = parse_version_manifest(*body);
    if (!manifest) {
        return fail(DaredoveError::network(
            {"error decoding response body: " + manifest.error().payload()}));
    }
    const auto entry = std::ranges::find(manifest->versions, minecraft, &ManifestEntry::id);
    if (entry == manifest->versions.end()) {
        return fail(DaredoveError::invalid_version("version " + minecraft + " inconnue de Mojang"));
    }
    auto downloaded = download_one(
        fetch,
        DownloadItem{std::nullopt, ExpectedHash::sha1(entry->sha1), entry->url, path, false});
    if (!downloaded) return fail(std::move(downloaded.error()));
    return path;
}

DownloadProgress phase(const InstallReporter& progress, std::string name) {
    return [&progress, name = std::move(name)](std::uint64_t done, std::uint64_t total) {
        progress(InstallProgress{name, done, total});
    };
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

InstallSources install_sources(const Endpoints& endpoints, const TargetPlatform& platform) {
    return InstallSources{endpoints.mojang_piston_meta, endpoints.mojang_launcher_meta,
                          endpoints.mojang_resources, endpoints.fabric_meta, platform};
}

Result<InstalledVersion> install_game_version(const InstallFolders& folders, const BodyFetch& fetch,
                                              const std::string& minecraft,
                                              const std::string& loader,
                                              const InstallReporter& progress,
                                              const InstallSources& sources) {
    InstalledVersion installed;

    // 1. The vanilla version file, reused whenever it exists.
    auto vanilla_path = version_file(folders.versions, minecraft, ".json");
    if (!vanilla_path) return fail(std::move(vanilla_path.error()));
    if (auto placed = vanilla_file(*vanilla_path, fetch, minecraft, sources); !placed) {
        return fail(std::move(placed.error()));
    }
    auto vanilla = read_version_json(*vanilla_path);
    if (!vanilla) return fail(std::move(vanilla.error()));
    // Versions before 1.13 write one "minecraftArguments" text instead of these lists: the
    // game could not be started from them, so nothing more is downloaded for it.
    if (vanilla->arguments.game.empty() && vanilla->arguments.jvm.empty()) {
        return fail(DaredoveError::invalid_version(
            "la version " + vanilla->id +
            " est écrite dans l'ancien format (sans « arguments »), que le launcher ne sait "
            "pas lancer"));
    }
    installed.vanilla = std::move(*vanilla);

    // 2. The Fabric profile: its id puts the loader first, its address the game version.
    const std::string fabric_id = "fabric-loader-" + loader + "-" + minecraft;
    auto fabric_path = version_file(folders.versions, fabric_id, ".json");
    if (!fabric_path) return fail(std::move(fabric_path.error()));
    if (!path_exists(*fabric_path)) {
        const std::string url = sources.fabric_meta + "/v2/versions/loader/" +
                                percent_encode_segment(minecraft) + "/" +
                                percent_encode_segment(loader) + "/profile/json";
        auto downloaded =
            download_one(fetch, DownloadItem{std::nullopt, std::nullopt, url, *fabric_path, false});
        if (!downloaded) return fail(std::move(downloaded.error()));
    }
    auto fabric = read_version_json(*fabric_path);
    if (!fabric) return fail(std::move(fabric.error()));
    installed.fabric = std::move(*fabric);
    const VersionJson& version = installed.vanilla;

    // 3. The Java runtime.
    const std::string component = version.java_version ? version.java_version->component
                                                       : std::string(default_java_component);
    auto java = ensure_java(folders.runtimes, component, fetch, progress,
                            JavaSource{sources.launcher_meta, sources.platform});
    if (!java) return fail(std::move(java.error()));
    installed.java_path = std::move(*java);

    // 4. Libraries.
    auto libraries =
        resolve_libraries(version, installed.fabric, folders.libraries, fetch, sources.platform);
    if (!libraries) return fail(std::move(libraries.error()));
    installed.classpath_entries = std::move(libraries->classpath_entries);
    std::vector<DownloadItem> items = std::move(libraries->items);

    // 5. The client jar, last on the class path, and the logging configuration.
    if (!version.downloads) return fail(DaredoveError::invalid_version("client absent"));
    const Artifact& client = version.downloads->client;
    auto jar = version_file(folders.versions, version.id, ".jar");
    if (!jar) return fail(std::move(jar.error()));
    installed.classpath_entries.push_back(*jar);
    std::optional<ExpectedHash> client_hash;
    if (client.sha1) client_hash = ExpectedHash::sha1(*client.sha1);
    items.push_back(DownloadItem{client.size, client_hash, client.url, *jar, false});
    if (version.logging && version.logging->client) {
        const LoggingClient& logging = *version.logging->client;
        auto config = child_named(folders.assets / "log_configs", logging.file.id);
        if (!config) return fail(std::move(config.error()));
        installed.logging_argument = replace_all(logging.argument, "${path}", config->string());
        items.push_back(DownloadItem{logging.file.size, ExpectedHash::sha1(logging.file.sha1),
                                     logging.file.url, *config, false});
    }

    // 6.
    if (auto done = download_all(std::move(items), fetch, phase(progress, "libraries")); !done) {
        return fail(std::move(done.error()));
    }

    // 7. The asset index, fetched when needed and read again from disk.
    if (!version.asset_index) return fail(DaredoveError::invalid_version("index d'assets absent"));
    const AssetIndexRef& reference = *version.asset_index;
    auto index_path = child_named(folders.assets / "indexes", reference.id + ".json");
    if (!index_path) return fail(std::move(index_path.error()));
    if (auto fetched =
            download_one(fetch, DownloadItem{reference.size, ExpectedHash::sha1(reference.sha1),
                                             reference.url, *index_path, false});
        !fetched) {
        return fail(std::move(fetched.error()));
    }
    auto index_text = read_file(*index_path);
    if (!index_text) return fail(std::move(index_text.error()));
    auto index = parse_asset_index(*index_text);
    if (!index) return fail(std::move(index.error()));

    // 8-10. The objects, one download per distinct hash.
    auto objects = asset_download_items(*index, folders.assets / "objects", sources.asset_base);
    if (!objects) return fail(std::move(objects.error()));
    if (auto done = download_all(std::move(*objects), fetch, phase(progress, "assets")); !done) {
        return fail(std::move(done.error()));
    }
    return installed;
}

Result<InstalledVersion> install_version(const Paths& paths, const HttpClient& client,
                                         const Endpoints& endpoints, const std::string& minecraft,
                                         const std::string& loader,
                                         const InstallReporter& progress) {
    return install_game_version({paths.versions, paths.libraries, paths.assets, paths.runtimes},
                                body_fetch(client), minecraft, loader, progress,
                                install_sources(endpoints));
}

Result<InstalledVersion> install_version(const Paths& paths, const HttpClient& client,
                                         const Endpoints& endpoints, const Manifest& manifest,
                                         const InstallReporter& progress) {
    return install_version(paths, client, endpoints, manifest.minecraft.version,
                           manifest.fabric.loader, progress);
}

}  // namespace daredove
