// The bodies of `check_update` and `install_update`: the refusals in their order, the pending
// update, the progress event and the "[update] " lines on the standard error stream. Answers
// are JSON texts; failures the French texts shown to the player.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "update/installer.hpp"
#include "update/pending_update.hpp"
#include "update/updater.hpp"

namespace daredove {

using CommandAnswer = std::expected<std::string, std::string>;

struct CheckUpdateContext {
    const UpdaterSettings& settings;
    bool packaged;
    PendingUpdate& pending;
    // Where the installers go, with the record of the last one started (none: no record).
    std::filesystem::path cache_root = {};
};

struct InstallUpdateContext {
    bool game_running;
    bool packaged;
    PendingUpdate& pending;
    // Receives each `update-progress` payload.
    std::function<void(std::string_view payload_json)> emit_progress;
    const std::filesystem::path& cache_root;
    InstallerStarter& starter;
    Exiter& exiter;
};

// {"version":"0.3.1"} or null; {"version":"0.3.1","triedBefore":true} when that version's
// installer was started from this very version already and left it running, so that the page
// installs it again only at the player's click, never by itself.
CommandAnswer check_update_answer(const CheckUpdateContext& context);

// null once the installer has started and the exit is under way. The attempt is recorded
// before the installer starts, and forgotten when it could not be started.
CommandAnswer install_update_answer(const InstallUpdateContext& context);

}  // namespace daredove
