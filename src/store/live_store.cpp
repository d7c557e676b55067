/*
 * Keeps the launcher's store in memory and passes copies of it to the StoreWriter. A change goes
 * through Locked, whose save() and save_then() queue the copy before they release the mutex. In
 * the write callback, a file that could not be read at load is renamed aside before save_store()
 * replaces it.
 */
#include "store/live_store.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <future>
#include <memory>
#include <system_error>

#include "lib/propagate.hpp"

namespace daredove {

// data_root is copied, not moved, into the first argument: the second reads it, and the order of
// the two is unspecified.
LiveStore::LiveStore(std::filesystem::path data_root)
    : LiveStore(data_root, load_store(data_root / "daredove.json")) {}

LiveStore::LiveStore(std::filesystem::path data_root, LoadedStore loaded)
    : data_root_(std::move(data_root)),
      store_file_(data_root_ / "daredove.json"),
      store_(std::move(loaded.stored)),
      unreadable_(std::move(loaded.unreadable)),
      writer_([this](const Stored& copy) -> Result<void> {
          // When setting aside fails, the save fails too and the old file stays in place;
          // unreadable_ is kept, so the next save tries again.
          if (unreadable_) {
              DAREDOVE_TRY(keep_unreadable_file_aside());
          }
          return save_store(copy, store_file_);
      }) {}

Stored LiveStore::snapshot() const {
    std::lock_guard lock(mutex_);
    return store_;
}

Result<void> LiveStore::keep_unreadable_file_aside() {
    std::filesystem::path aside = store_file_;
    aside += ".bad";
    std::error_code code;
    for (int n = 1; std::filesystem::exists(aside, code) && n < 1000; ++n) {
        aside = store_file_;
        aside += fmt::format(".bad.{}", n);
    }
    std::filesystem::rename(store_file_, aside, code);
    if (code == std::errc::no_such_file_or_directory) {
        unreadable_.reset();  // gone meanwhile: nothing left to keep
        return {};
    }
    if (code) return fail(DaredoveError::io(IoFailure::from_error_code(code)));
    fmt::print(stderr, "[store] {} illisible ({}) : conservé sous {}\n",
               store_file_.filename().string(), *unreadable_, aside.filename().string());
    // Cleared only after the message has used the text; later saves then replace the file without
    // moving it aside.
    unreadable_.reset();
    return {};
}

Result<void> LiveStore::Locked::save() {
    // Shared because std::function needs a copyable callable and a promise can only be moved.
    auto written = std::make_shared<std::promise<Result<void>>>();
    std::future<Result<void>> result = written->get_future();
    save_then([written](const Result<void>& saved) { written->set_value(saved); });
    return result.get();
}

void LiveStore::Locked::save_then(StoreWriter::Saved saved) {
    state_.writer_.hand_over(state_.store_, std::move(saved));
    // One save per Locked: unlocking a second time throws.
    lock_.unlock();
}

void remember_recent_server(LiveStore& state, const RecentServer& server) {
    auto store = state.lock();
    if (!push_recent_server(*store, server)) return;
    if (auto saved = store.save(); !saved) {
        fmt::print(stderr, "[store] serveur récent non enregistré : {}\n", saved.error().text());
    }
}

}  // namespace daredove
