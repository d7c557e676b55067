// A secret store whose every vault operation answers within a bound, all its calls together
// (a call outside an operation has the bound to itself). A keyring that starts on demand,
// prompts, stays locked or answers slowly can hold a call for minutes, or an operation of many
// calls for as long; past the bound the call under way fails with a store error of its own, so
// do the operation's later calls, and the vault, whose lock is held across its calls, lets go.
//
// The calls run one after the other on a thread of the store's own, in the order they were
// made, so a call that outlives its bound never overtakes a later one: the later one waits
// behind it, within its own bound, and one given up before it started is never made.
#pragma once

#include <chrono>
#include <memory>

#include "auth/secret_store.hpp"

namespace daredove {

// Each vault operation's bound over the Secret Service.
inline constexpr std::chrono::milliseconds kSecretStoreCallBound{std::chrono::seconds(15)};

class BoundedSecretStore final : public SecretStore {
  public:
    BoundedSecretStore(std::unique_ptr<SecretStore> inner, std::chrono::milliseconds bound);
    ~BoundedSecretStore() override;
    BoundedSecretStore(const BoundedSecretStore&) = delete;
    BoundedSecretStore& operator=(const BoundedSecretStore&) = delete;

    std::expected<void, VaultFailure> set_secret(std::string_view name,
                                                 std::string_view bytes) override;
    std::expected<std::string, VaultFailure> get_secret(std::string_view name) override;
    std::expected<std::string, VaultFailure> get_password(std::string_view name) override;
    std::expected<void, VaultFailure> delete_entry(std::string_view name) override;
    bool takes_whole_secrets() const override;
    void begin_operation() override;
    void end_operation() override;

    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace daredove
