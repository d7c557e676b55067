// Installs the catalogue's game version with its Fabric loader: both version files, the Java
// runtime, the libraries, the client jar, the logging configuration, the asset index and the
// asset objects, every file verified. A second run on a complete installation downloads
// nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/common/install_progress.hpp"
#include "game/common/target_platform.hpp"
#include "game/download/download_item.hpp"
#include "game/install/version_json.hpp"
#include "game/manifest/manifest.hpp"
#include "lib/paths.hpp"
#include "net/endpoints.hpp"
#include "net/http_client.hpp"

namespace daredove {

struct InstalledVersion {
    std::filesystem::path java_path;
    VersionJson vanilla;
    VersionJson fabric;
    std::vector<std::filesystem::path> classpath_entries;  // libraries, then the client jar
    std::optional<std::string> logging_argument;
};

// The data folders an installation writes into.
struct InstallFolders {
    std::filesystem::path versions;
    std::filesystem::path libraries;
    std::filesystem::path assets;
    std::filesystem::path runtimes;
};

// The folder of the marks of installations under way (see install_marks.hpp): beside the
// versions folder, "installs-in-progress".
std::filesystem::path install_marks_folder(const InstallFolders& folders);

// Where the version files, assets and runtimes come from, and for which platform.
struct InstallSources {
    std::string version_manifest_base;  // Mojang's version manifest service
    std::string launcher_meta;          // Mojang's launcher metadata server (runtime index)
    std::string asset_base;             // Mojang's asset download service
    std::string fabric_meta;            // Fabric's metadata service
    TargetPlatform platform;
};

// The sources of the shipped program (or of a test's loopback services).
InstallSources install_sources(const Endpoints& endpoints,
                               const TargetPlatform& platform = host_platform());

// The game version `minecraft` with the Fabric loader `loader`; progress goes through the
// phases "java", "libraries" and "assets", in that order.
Result<InstalledVersion> install_game_version(const InstallFolders& folders, const BodyFetch& fetch,
                                              const std::string& minecraft,
                                              const std::string& loader,
                                              const InstallReporter& progress,
                                              const InstallSources& sources);

// The launcher's installation of the catalogue's game version (`minecraft`) and Fabric loader
// (`loader`) into the data folder, for this machine, with the game launch's client.
Result<InstalledVersion> install_version(const Paths& paths, const HttpClient& client,
                                         const Endpoints& endpoints, const std::string& minecraft,
                                         const std::string& loader,
                                         const InstallReporter& progress);

// The same for what the catalogue names: `minecraft.version` and `fabric.loader`.
Result<InstalledVersion> install_version(const Paths& paths, const HttpClient& client,
                                         const Endpoints& endpoints, const Manifest& manifest,
                                         const InstallReporter& progress);

}  // namespace daredove
