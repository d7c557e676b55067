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

// {"version":"0.3.1"} or null.
CommandAnswer check_update_answer(const CheckUpdateContext& context);

// null once the installer has started and the exit is under way.
CommandAnswer install_update_answer(const InstallUpdateContext& context);

}  // namespace daredove
