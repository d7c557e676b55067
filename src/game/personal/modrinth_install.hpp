// Installing from Modrinth into the `personal-mods` folder: one version's file, or a project
// with its required dependencies, project by project, skipping projects whose files the player
// already has. Each file is checked against its SHA-512 before it takes its name.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/modrinth/client.hpp"
#include "game/modrinth/records.hpp"

namespace daredove {

// Far above any real mod file.
inline constexpr std::uint64_t max_jar_bytes = 512ull << 20;
// At most this many files installed by one call, and projects looked at by it.
inline constexpr std::size_t max_installed_projects = 100;
inline constexpr std::size_t max_walked_projects = 4 * max_installed_projects;

// The version's file to install: its primary one, else its first. NoUpdate without a file or a
// "sha512" digest; NotAMod for a name that is not a plain jar name; InvalidVersion for a file
// declared larger than `max_jar_bytes`.
Result<const modrinth::File*> version_file(const modrinth::Version& version);

// Fetches the version's file (its primary one, else its first) into `folder` and gives its
// name. NoUpdate without a file or a "sha512" digest; NotAMod for a name that is not a plain
// jar name; InvalidVersion for a file declared larger than `max_jar_bytes`; the downloader's
// error otherwise (a `Network` failure when the download, its attempts included, takes longer
// than `time_limit`). A file already there under that name is kept only when its digest is the
// expected one; otherwise it is replaced once the new file checked out.
Result<std::string> download_version_file(
    const HttpClient& http, const std::filesystem::path& folder, const modrinth::Version& version,
    std::chrono::milliseconds time_limit = modrinth::file_download_timeout);

// The body of `install_modrinth_mod`: the installed file names, the requested project's first
// (unless the player already had it). The required dependencies of projects the player already
// has are walked too, so that a rerun installs what an interrupted call left out. Every project
// is resolved and its file checked (`version_file`) before the first download, so that a refusal
// there, or InvalidVersion when more than `max_installed_projects` files would be installed,
// leaves the folder as it was. A failure ends the call at once; files downloaded before a failed
// download stay.
Result<std::vector<std::string>> install_with_dependencies(
    const modrinth::Client& client, const std::filesystem::path& personal_mods,
    std::string_view project, std::string_view game_version);

}  // namespace daredove
