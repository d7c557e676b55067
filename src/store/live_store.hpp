// The store of the running launcher: read once at start, then the one truth, changed only
// under its lock. A save copies the store under the lock, releases it and hands the copy to the
// store's writer, so that no one waits on the disk while holding the lock.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>

#include "lib/error.hpp"
#include "store/store_file_io.hpp"
#include "store/store_records.hpp"
#include "store/store_writer.hpp"

namespace daredove {

class LiveStore {
  public:
    // Loads "daredove.json" from the data root (the defaults when it is missing or unreadable).
    explicit LiveStore(std::filesystem::path data_root);
    LiveStore(std::filesystem::path data_root, LoadedStore loaded);
    LiveStore(const LiveStore&) = delete;
    LiveStore& operator=(const LiveStore&) = delete;

    const std::filesystem::path& store_file() const { return store_file_; }
    const std::filesystem::path& data_root() const { return data_root_; }

    // The store under its lock, for one change and its save. The save ends the lock: the store
    // is not to be touched through this object after it.
    class Locked {
      public:
        Stored& operator*() { return state_.store_; }
        Stored* operator->() { return &state_.store_; }

        // Whether the settings of a call received at `received` are newer than those the store
        // holds, then noted as held: saves that run at once may take the lock out of the page's
        // order, and an older one must not undo a newer one.
        bool settings_newer_than_held(std::chrono::steady_clock::time_point received) {
            if (received < state_.settings_received_) return false;
            state_.settings_received_ = received;
            return true;
        }

        // Copies the store, releases the lock and returns once the copy (or a later one) is
        // written by save_store to the store file. A file found unreadable at start is first
        // kept aside as "daredove.json.bad" (never replacing an earlier one), so that the
        // player's accounts and settings are not overwritten for good. Waits on the disk: never
        // on the main thread.
        Result<void> save();
        // The same without waiting: `saved` is called on the store writer's thread once the
        // copy is written (or has failed to be).
        void save_then(StoreWriter::Saved saved);

      private:
        friend class LiveStore;
        explicit Locked(LiveStore& state) : state_(state), lock_(state.mutex_) {}

        LiveStore& state_;
        std::unique_lock<std::mutex> lock_;
    };

    Locked lock() { return Locked(*this); }
    // A deep copy of the whole store, taken under the lock.
    Stored snapshot() const;

  private:
    Result<void> keep_unreadable_file_aside();

    std::filesystem::path data_root_;
    std::filesystem::path store_file_;
    mutable std::mutex mutex_;
    Stored store_;
    std::chrono::steady_clock::time_point settings_received_{};  // of the settings held
    std::optional<std::string> unreadable_;  // used by the writer's thread only
    // Last, so that it ends first, its last copies written, while what it writes with remains.
    StoreWriter writer_;
};

inline Stored stored_snapshot(const LiveStore& state) { return state.snapshot(); }

// Records a server joined during a game: pushes it and saves when the list changed; a failed
// save is reported on standard error and the change stays in memory.
void remember_recent_server(LiveStore& state, const RecentServer& server);

}  // namespace daredove
