// Installing from Modrinth into the `personal-mods` folder: one version's file, or a project
// with its required dependencies, project by project, skipping projects whose files the player
// already has. Each file is checked against its SHA-512 before it takes its name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/modrinth/client.hpp"
#include "game/modrinth/records.hpp"

namespace daredove {

// Fetches the version's file (its primary one, else its first) into `folder` and gives its
// name. NoUpdate without a file or a "sha512" digest; NotAMod for a name that is not a plain
// jar name; the downloader's error otherwise. A file already there under that name is kept only
// when its digest is the expected one; otherwise it is replaced once the new file checked out.
Result<std::string> download_version_file(const HttpClient& http,
                                          const std::filesystem::path& folder,
                                          const modrinth::Version& version);

// The body of `install_modrinth_mod`: the installed file names, the requested project's first
// (unless the player already had it). A failure ends the call at once; files installed before
// it stay.
Result<std::vector<std::string>> install_with_dependencies(
    const modrinth::Client& client, const std::filesystem::path& personal_mods,
    std::string_view project, std::string_view game_version);

}  // namespace daredove
