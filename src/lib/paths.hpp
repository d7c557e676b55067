// The data-folder layout: the root ".brisellauncher" in the user's home folder and the fixed
// folders and files under it. Computing it only builds path values; nothing is created or
// checked on disk. Each operation that needs the layout computes it afresh.
#pragma once

#include <filesystem>

#include "lib/error.hpp"

namespace daredove {

struct Paths {
    std::filesystem::path root;             // <home>/.brisellauncher, also holds daredove.json
    std::filesystem::path libraries;        // root/libraries
    std::filesystem::path assets;           // root/assets
    std::filesystem::path versions;         // root/versions
    std::filesystem::path runtimes;         // root/runtimes
    std::filesystem::path natives;          // root/natives
    std::filesystem::path logs;             // root/logs
    std::filesystem::path game_output_log;  // root/logs/game-output.log
    std::filesystem::path manifest;         // root/manifest
    std::filesystem::path game;             // root/game, the game directory
    std::filesystem::path mods;             // root/game/mods
    std::filesystem::path personal_mods;    // root/personal-mods
    std::filesystem::path quick_play_file;  // root/quick-play.json (in the root, not in game)

    friend bool operator==(const Paths&, const Paths&) = default;
};

// The layout under the given home folder.
Paths paths_under(const std::filesystem::path& home);

// The user's home folder: $HOME when it is set and not empty, else the password database's
// entry of the current user. Io "unknown path" when neither gives one.
Result<std::filesystem::path> home_folder();

// The layout under the user's home folder.
Result<Paths> daredove_paths();

}  // namespace daredove
