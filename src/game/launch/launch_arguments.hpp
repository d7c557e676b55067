// The game's complete Java command line: heap size, the player's extra options, the logging
// configuration, the version files' Java and game arguments (rules evaluated with the two
// quick-play features on), the main class and "--fullscreen", with the launcher's sixteen
// placeholders ("${auth_player_name}", "${classpath}", …) filled in, and the three names that
// Mojang's own version files write for the launcher and the account ("${launcher_name}",
// "${launcher_version}", "${user_type}").
//
// Placeholders are filled in one pass over each original argument: a value that itself holds
// "${…}" (a player name, a folder, an argument from the catalogue) is copied as it is, so the
// access token can only ever land where "${auth_access_token}" was written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/install/install_version.hpp"
#include "game/install/rules.hpp"
#include "game/launch/launch_request.hpp"
#include "lib/paths.hpp"

namespace daredove {

// Who plays: the profile's name and uuid and the Minecraft access token handed to the game.
struct LaunchPlayer {
    std::string name;
    std::string uuid;
    std::string access_token;
};

// The two launch features that are on; every other feature a rule names is off.
inline constexpr std::string_view launch_features[] = {"is_quick_play_multiplayer",
                                                       "has_quick_plays_support"};

// The launcher's name and version as the game sees them.
inline constexpr std::string_view daredove_launcher_name = "brisel-launcher";

// (name, value) in table order.
using Placeholders = std::vector<std::pair<std::string, std::string>>;

// Every "${name}" of the table in `text` replaced by its value, in one left-to-right pass;
// unknown names stay as written.
std::string substitute_placeholders(std::string_view text, const Placeholders& placeholders);

// The values of a version file's argument list, in order, for the launch features.
std::vector<std::string> collect_arguments(std::span<const Argument> arguments,
                                           const TargetPlatform& platform);

// ":" between class-path entries, ";" on Windows.
char classpath_separator(const TargetPlatform& platform);

// folder / name, when name is one plain folder level: not empty, not "." or "..", without a
// separator, NUL or other control character. InvalidVersion otherwise.
Result<std::filesystem::path> launch_folder_named(const std::filesystem::path& folder,
                                                  std::string_view name);

struct LaunchArgumentInputs {
    const LaunchRequest& request;
    const LaunchPlayer& player;
    const Paths& paths;
    const InstalledVersion& installed;
    const std::filesystem::path& natives_folder;
    const std::string& target_address;
    const TargetPlatform& platform;
    std::uint64_t total_memory_mib = 0;  // for the automatic heap size
};

// The sixteen placeholders of a launch, in substitution order.
Placeholders launch_placeholders(const LaunchArgumentInputs& inputs);

// The table followed by the names Mojang's version files use: "launcher_name" and
// "launcher_version" (the values of "daredove_name" and "daredove_version") and "user_type"
// ("msa", the game's name for a Microsoft account).
Placeholders with_version_file_names(Placeholders table);

// The argument list; InvalidVersion "classe principale absente" when neither version file names
// a main class.
Result<std::vector<std::string>> build_launch_arguments(const LaunchArgumentInputs& inputs);

}  // namespace daredove
