#include "game/install/install_version.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "crypto/digest.hpp"
#include "game/common/safe_paths.hpp"
#include "game/download/downloader.hpp"
#include "game/download/fetch_body.hpp"
#include "game/download/http_fetch.hpp"
#include "game/install/asset_index.hpp"
#include "game/install/install_marks.hpp"
#include "game/install/libraries.hpp"
#include "game/java/ensure_java.hpp"
#include "lib/fs.hpp"
#include "lib/propagate.hpp"
#include "net/failure_text.hpp"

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
    auto folder = DAREDOVE_TRY(child_named(versions, id));
    return folder / (id + std::string(extension));
}

// The vanilla version file fetched by its published digest: a file in place that does not
// match it is replaced.
Result<std::filesystem::path> vanilla_file(const std::filesystem::path& path,
                                           const BodyFetch& fetch, const std::string& minecraft,
                                           const InstallSources& sources,
                                           FileSystemSync& written) {
    const std::string manifest_url =
        sources.version_manifest_base + std::string(version_manifest_path);
    auto body = DAREDOVE_TRY(fetch_body(fetch, manifest_url));
    auto manifest = parse_version_manifest(body);
    if (!manifest) {
        return fail(
            DaredoveError::network(unexpected_answer(manifest_url, manifest.error().text())));
    }
    const auto entry = std::ranges::find(manifest->versions, minecraft, &ManifestEntry::id);
    if (entry == manifest->versions.end()) {
        return fail(DaredoveError::invalid_version("version " + minecraft + " inconnue de Mojang"));
    }
    DAREDOVE_TRY(download_one(
        fetch, DownloadItem{std::nullopt, ExpectedHash::sha1(entry->sha1), entry->url, path, false},
        written));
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

// The version file in place, when it reads and files in place are trusted without their digest;
// none otherwise, and then it is fetched again: a file that does not read (cut off by a power
// cut, say) is never a lasting error.
std::optional<VersionJson> reusable_version_file(const std::filesystem::path& path,
                                                 const FileSystemSync& written) {
    if (written.checks_digests_in_place() || !path_exists(path)) return std::nullopt;
    auto version = read_version_json(path);
    if (!version) return std::nullopt;
    return std::move(*version);
}

// The vanilla version file, reused whenever it exists and reads. Versions before 1.13 write one
// "minecraftArguments" text instead of the argument lists: the game could not be started from
// them, so such a file is refused before anything more is downloaded for it.
Result<VersionJson> vanilla_version(const InstallFolders& folders, const BodyFetch& fetch,
                                    const std::string& minecraft, const InstallSources& sources,
                                    FileSystemSync& written) {
    auto path = DAREDOVE_TRY(version_file(folders.versions, minecraft, ".json"));
    std::optional<VersionJson> reused = reusable_version_file(path, written);
    if (!reused) {
        DAREDOVE_TRY(vanilla_file(path, fetch, minecraft, sources, written));
    }
    auto vanilla =
        DAREDOVE_TRY(reused ? Result<VersionJson>(std::move(*reused)) : read_version_json(path));
    if (vanilla.arguments.game.empty() && vanilla.arguments.jvm.empty()) {
        return fail(DaredoveError::invalid_version(
            "la version " + vanilla.id +
            " est écrite dans l'ancien format (sans « arguments »), que le launcher ne sait "
            "pas lancer"));
    }
    return vanilla;
}

// The Fabric profile, reused whenever it exists and reads (it has no published digest): its id
// puts the loader first, its address the game version.
Result<VersionJson> fabric_version(const InstallFolders& folders, const BodyFetch& fetch,
                                   const std::string& minecraft, const std::string& loader,
                                   const InstallSources& sources, FileSystemSync& written) {
    const std::string fabric_id = "fabric-loader-" + loader + "-" + minecraft;
    auto path = DAREDOVE_TRY(version_file(folders.versions, fabric_id, ".json"));
    if (auto reused = reusable_version_file(path, written)) return std::move(*reused);
    {
        // A profile that does not read goes first: with no size or digest to check it by, the
        // downloader would keep it.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        const std::string url = sources.fabric_meta + "/v2/versions/loader/" +
                                percent_encode_segment(minecraft) + "/" +
                                percent_encode_segment(loader) + "/profile/json";
        DAREDOVE_TRY(download_one(fetch, DownloadItem{std::nullopt, std::nullopt, url, path, false},
                                  written));
    }
    return read_version_json(path);
}

// The Java runtime the version asks for, or the default one; the path of its Java program.
Result<std::filesystem::path> java_runtime(const InstallFolders& folders, const BodyFetch& fetch,
                                           const VersionJson& version,
                                           const InstallReporter& progress,
                                           const InstallSources& sources,
                                           FileSystemSync& written) {
    const std::string component = version.java_version ? version.java_version->component
                                                       : std::string(default_java_component);
    return ensure_java(folders.runtimes, component, fetch, progress,
                       JavaSource{sources.launcher_meta, sources.platform}, written);
}

// What the game is started from besides the runtime and the assets: the libraries, the client
// jar (last on the class path) and the logging configuration, with their downloads.
struct GameFiles {
    std::vector<std::filesystem::path> classpath_entries;
    std::optional<std::string> logging_argument;
    std::vector<DownloadItem> items;
};

Result<GameFiles> game_files(const InstallFolders& folders, const BodyFetch& fetch,
                             const VersionJson& version, const VersionJson& fabric,
                             const TargetPlatform& platform) {
    auto libraries =
        DAREDOVE_TRY(resolve_libraries(version, fabric, folders.libraries, fetch, platform));
    GameFiles files{std::move(libraries.classpath_entries), std::nullopt,
                    std::move(libraries.items)};

    if (!version.downloads) return fail(DaredoveError::invalid_version("client absent"));
    const Artifact& client = version.downloads->client;
    auto jar = DAREDOVE_TRY(version_file(folders.versions, version.id, ".jar"));
    files.classpath_entries.push_back(jar);
    std::optional<ExpectedHash> client_hash;
    if (client.sha1) client_hash = ExpectedHash::sha1(*client.sha1);
    files.items.push_back(DownloadItem{client.size, client_hash, client.url, jar, false});

    if (version.logging && version.logging->client) {
        const LoggingClient& logging = *version.logging->client;
        auto config = DAREDOVE_TRY(child_named(folders.assets / "log_configs", logging.file.id));
        files.logging_argument = replace_all(logging.argument, "${path}", config.string());
        files.items.push_back(DownloadItem{logging.file.size, ExpectedHash::sha1(logging.file.sha1),
                                           logging.file.url, config, false});
    }
    return files;
}

// The asset index, fetched when needed and read again from disk; one in place that does not read,
// or whose digest does not match the published one, is fetched again.
Result<AssetIndex> asset_index(const InstallFolders& folders, const BodyFetch& fetch,
                               const VersionJson& version, FileSystemSync& written) {
    if (!version.asset_index) return fail(DaredoveError::invalid_version("index d'assets absent"));
    const AssetIndexRef& reference = *version.asset_index;
    auto path = DAREDOVE_TRY(child_named(folders.assets / "indexes", reference.id + ".json"));
    const DownloadItem item{reference.size, ExpectedHash::sha1(reference.sha1), reference.url, path,
                            false};
    for (bool again = false;; again = true) {
        DAREDOVE_TRY(download_one(fetch, item, written));
        auto text = DAREDOVE_TRY(read_file(path));
        auto index = parse_asset_index(text);
        if (index || again || sha1_hex(text) == reference.sha1) return index;
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
}

// The index's objects, one download per distinct hash.
Result<void> download_assets(const InstallFolders& folders, const BodyFetch& fetch,
                             const AssetIndex& index, const InstallReporter& progress,
                             const InstallSources& sources, FileSystemSync& written) {
    auto objects =
        DAREDOVE_TRY(asset_download_items(index, folders.assets / "objects", sources.asset_base));
    return download_all(std::move(objects), fetch, phase(progress, "assets"), written);
}

// Every part of the installation, its files' file systems noted in `written`.
Result<InstalledVersion> install_parts(const InstallFolders& folders, const BodyFetch& fetch,
                                       const std::string& minecraft, const std::string& loader,
                                       const InstallReporter& progress,
                                       const InstallSources& sources, FileSystemSync& written) {
    auto vanilla = DAREDOVE_TRY(vanilla_version(folders, fetch, minecraft, sources, written));
    auto fabric = DAREDOVE_TRY(fabric_version(folders, fetch, minecraft, loader, sources, written));
    auto java = DAREDOVE_TRY(java_runtime(folders, fetch, vanilla, progress, sources, written));
    auto files = DAREDOVE_TRY(game_files(folders, fetch, vanilla, fabric, sources.platform));
    DAREDOVE_TRY(
        download_all(std::move(files.items), fetch, phase(progress, "libraries"), written));
    auto index = DAREDOVE_TRY(asset_index(folders, fetch, vanilla, written));
    DAREDOVE_TRY(download_assets(folders, fetch, index, progress, sources, written));
    return InstalledVersion{std::move(java), std::move(vanilla), std::move(fabric),
                            std::move(files.classpath_entries), std::move(files.logging_argument)};
}

// Every existing folder of the installation, so that a flush covers their file systems.
void note_install_folders(const InstallFolders& folders, FileSystemSync& written) {
    for (const auto* folder :
         {&folders.versions, &folders.libraries, &folders.assets, &folders.runtimes}) {
        struct stat info {};
        if (::stat(folder->c_str(), &info) == 0) written.add(info.st_dev, *folder);
    }
}

}  // namespace

std::filesystem::path install_marks_folder(const InstallFolders& folders) {
    return folders.versions.parent_path() / "installs-in-progress";
}

InstallSources install_sources(const Endpoints& endpoints, const TargetPlatform& platform) {
    return InstallSources{endpoints.mojang_piston_meta, endpoints.mojang_launcher_meta,
                          endpoints.mojang_resources, endpoints.fabric_meta, platform};
}

Result<InstalledVersion> install_game_version(const InstallFolders& folders, const BodyFetch& fetch,
                                              const std::string& minecraft,
                                              const std::string& loader,
                                              const InstallReporter& progress,
                                              const InstallSources& sources) {
    // One flush for the whole installation, after its last part, whatever the outcome: the
    // files put in place are trusted by their size on the next start, and each part's files
    // reach the disk while the next part arrives. The marks say when that trust does not hold.
    InstallMarks marks = InstallMarks::look(install_marks_folder(folders));
    FileSystemSync written;
    if (marks.earlier_cut_off()) written.check_digests_in_place();
    written.before_first_rename([&marks] { return marks.write_own(); });
    auto installed = install_parts(folders, fetch, minecraft, loader, progress, sources, written);
    // Files another installation renamed may not be on disk yet, nor those of one cut off: they
    // are trusted here too, so they are flushed before this one answers. Marks are looked at
    // again, for an installation that started meanwhile.
    if (marks.any() || InstallMarks::look(install_marks_folder(folders)).any()) {
        note_install_folders(folders, written);
    }
    auto flushed = written.sync();
    if (flushed) marks.clear(installed.has_value());
    if (installed && !flushed) return fail(std::move(flushed.error()));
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
