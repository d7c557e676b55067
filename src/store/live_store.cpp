#include "store/live_store.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <system_error>

namespace daredove {

LiveStore::LiveStore(std::filesystem::path data_root)
    : LiveStore(data_root, load_store(data_root / "daredove.json")) {}

LiveStore::LiveStore(std::filesystem::path data_root, LoadedStore loaded)
    : data_root_(std::move(data_root)),
      store_file_(data_root_ / "daredove.json"),
      store_(std::move(loaded.stored)),
      unreadable_(std::move(loaded.unreadable)) {}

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
    unreadable_.reset();
    return {};
}

Result<void> LiveStore::Locked::save() {
    if (state_.unreadable_) {
        if (auto kept = state_.keep_unreadable_file_aside(); !kept) return kept;
    }
    return save_store(state_.store_, state_.store_file_);
}

void remember_recent_server(LiveStore& state, const RecentServer& server) {
    auto store = state.lock();
    if (!push_recent_server(*store, server)) return;
    if (auto saved = store.save(); !saved) {
        fmt::print(stderr, "[store] serveur récent non enregistré : {}\n", saved.error().payload());
    }
}

}  // namespace daredove
