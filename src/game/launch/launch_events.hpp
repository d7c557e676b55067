// The two events of a launch: "install-progress" while the game and its mods are installed, and
// "game-exited" when a game ends. Both go to the page and to the launcher's own listeners; a
// launch never waits for anybody to receive them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "game/common/install_progress.hpp"
#include "game/download/download_item.hpp"

namespace daredove {

// Sends one event (name, JSON payload) to every listener; from any thread, never fails.
using EmitEvent = std::function<void(std::string_view event, std::string_view payload_json)>;

inline constexpr std::string_view install_progress_event = "install-progress";
inline constexpr std::string_view game_exited_event = "game-exited";

// {"phase":"mods","done":3,"total":7}
std::string install_progress_json(const InstallProgress& progress);
void emit_install_progress(const EmitEvent& emit, const InstallProgress& progress);

// The installation's reporter: every report becomes an event, unchanged.
InstallReporter play_install_progress(EmitEvent emit);
// The mod downloads' reporter: (done, total) becomes phase "mods".
DownloadProgress play_mods_progress(EmitEvent emit);

// The exit code as a JSON number, or null for a game that has none (ended by a signal).
std::string game_exited_json(std::optional<int> code);

}  // namespace daredove
