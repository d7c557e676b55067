/*
 * Keeps secrets in a map behind one mutex and answers the store interface from it. Interface calls
 * are counted under the lock, then pass through check(), which applies the failures a test has
 * switched on, and only then reach the map. The direct accessors take the same lock but skip both
 * the count and the check, so a test can prepare or inspect entries while the store is refusing
 * calls.
 */
#include "fakes/memory_secret_store.hpp"

#include "lib/utf8.hpp"

namespace daredove::testing {

// Runs with mutex_ already held, and after the caller has counted its own call, since the crash
// limit is compared with a count that includes it.
std::expected<void, VaultFailure> MemorySecretStore::check(std::string_view name,
                                                           bool writing) const {
    if (unavailable_) return std::unexpected(VaultFailure{*unavailable_});
    if (crash_after_ && calls_ > *crash_after_) return std::unexpected(VaultFailure{"killed"});
    if (writing && failing_writes_.contains(std::string(name))) {
        return std::unexpected(VaultFailure{"write refused"});
    }
    return {};
}

std::expected<void, VaultFailure> MemorySecretStore::set_secret(std::string_view name,
                                                                std::string_view bytes) {
    std::lock_guard lock(mutex_);
    ++calls_;
    // A refused write is counted but leaves the earlier value in place.
    if (auto ok = check(name, true); !ok) return ok;
    entries_[std::string(name)] = std::string(bytes);
    return {};
}

std::expected<std::string, VaultFailure> MemorySecretStore::get_secret(std::string_view name) {
    std::lock_guard lock(mutex_);
    ++calls_;
    if (auto ok = check(name, false); !ok) return std::unexpected(ok.error());
    auto found = entries_.find(std::string(name));
    if (found == entries_.end()) return std::unexpected(VaultFailure::not_found());
    return found->second;
}

std::expected<std::string, VaultFailure> MemorySecretStore::get_password(std::string_view name) {
    // No lock here: get_secret() takes the mutex, which the same thread cannot lock twice, and
    // counts this as one call.
    auto bytes = get_secret(name);
    if (bytes && !is_valid_utf8(*bytes)) {
        return std::unexpected(VaultFailure{"the stored password is not valid text"});
    }
    return bytes;
}

std::expected<void, VaultFailure> MemorySecretStore::delete_entry(std::string_view name) {
    std::lock_guard lock(mutex_);
    ++calls_;
    // Deleting is not checked as a write, so an entry named in fail_writes_of() can still be
    // deleted.
    if (auto ok = check(name, false); !ok) return ok;
    if (entries_.erase(std::string(name)) == 0) return std::unexpected(VaultFailure::not_found());
    return {};
}

std::map<std::string, std::string> MemorySecretStore::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::optional<std::string> MemorySecretStore::entry(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(name);
    if (found == entries_.end()) return std::nullopt;
    return found->second;
}

void MemorySecretStore::put(const std::string& name, std::string bytes) {
    std::lock_guard lock(mutex_);
    entries_[name] = std::move(bytes);
}

void MemorySecretStore::erase(const std::string& name) {
    std::lock_guard lock(mutex_);
    entries_.erase(name);
}

void MemorySecretStore::set_unavailable(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    unavailable_ = std::move(text);
}

void MemorySecretStore::fail_writes_of(std::string name) {
    std::lock_guard lock(mutex_);
    failing_writes_.insert(std::move(name));
}

std::size_t MemorySecretStore::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void MemorySecretStore::crash_after(std::optional<std::size_t> calls) {
    std::lock_guard lock(mutex_);
    // Stored as an absolute count: with 5 calls made and 2 more allowed it holds 7, so calls 6 and
    // 7 pass and call 8 fails.
    crash_after_ = calls ? std::optional(calls_ + *calls) : std::nullopt;
}

}  // namespace daredove::testing
