// An in-memory secret store for tests: entries by name, every call recorded, and failures that
// a test switches on (the whole store unavailable, or one entry name failing on write).
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "auth/secret_store.hpp"

namespace daredove::testing {

class MemorySecretStore : public SecretStore {
  public:
    std::expected<void, VaultFailure> set_secret(std::string_view name,
                                                 std::string_view bytes) override;
    std::expected<std::string, VaultFailure> get_secret(std::string_view name) override;
    std::expected<std::string, VaultFailure> get_password(std::string_view name) override;
    std::expected<void, VaultFailure> delete_entry(std::string_view name) override;
    bool takes_whole_secrets() const override { return whole_secrets_; }

    // Direct access to the entries, bypassing failures and the call log.
    std::map<std::string, std::string> entries() const;
    std::optional<std::string> entry(const std::string& name) const;
    void put(const std::string& name, std::string bytes);
    void erase(const std::string& name);

    // Every call fails with this text (no store answers).
    void set_unavailable(std::optional<std::string> text);
    // Writing this entry fails.
    void fail_writes_of(std::string name);
    // Plays a process killed after `calls` more calls: every later call fails and changes
    // nothing, until `crash_after(std::nullopt)` (the next start).
    void crash_after(std::optional<std::size_t> calls);
    std::size_t calls() const;
    // Takes each secret in one entry, as the Secret Service does (set before any call).
    void take_whole_secrets() { whole_secrets_ = true; }

  private:
    std::expected<void, VaultFailure> check(std::string_view name, bool writing) const;

    mutable std::mutex mutex_;
    std::map<std::string, std::string> entries_;
    std::optional<std::string> unavailable_;
    std::set<std::string> failing_writes_;
    std::size_t calls_ = 0;
    std::optional<std::size_t> crash_after_;
    bool whole_secrets_ = false;
};

}  // namespace daredove::testing
