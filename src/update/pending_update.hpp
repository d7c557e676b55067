// The update found by the last update check, shared by the update commands.
#pragma once

#include <mutex>
#include <optional>

#include "update/updater.hpp"

namespace daredove {

// Replaced by each check, copied by each install, and held only for that, never across
// network work.
struct PendingUpdate {
    std::mutex mutex;
    std::optional<UpdateRelease> update;
};

}  // namespace daredove
