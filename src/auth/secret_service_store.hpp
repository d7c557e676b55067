// The vault's store on Linux: the freedesktop Secret Service (gnome-keyring, KWallet...)
// through libsecret. One schema; each entry carries the attributes "service" (the application
// identifier) and "user" (the entry name), is labelled "<name>.<service>" and holds its bytes
// as a binary secret in the default (persistent) collection. When no Secret Service answers,
// every operation fails: secrets are never kept anywhere else.
#pragma once

#include "auth/secret_store.hpp"

typedef struct _GError GError;

namespace daredove {

// A failed call of libsecret as the player reads it after "Coffre du système indisponible : ":
// no Secret Service on the session, the keyring gone during the call, a locked keyring, or
// another refusal, each with what to do. The error's own text goes to an "[auth]" line.
VaultFailure keyring_failure(const GError* error);

class SecretServiceStore final : public SecretStore {
  public:
    std::expected<void, VaultFailure> set_secret(std::string_view name,
                                                 std::string_view bytes) override;
    std::expected<std::string, VaultFailure> get_secret(std::string_view name) override;
    // The secret's bytes as UTF-8 text; other bytes are a failure.
    std::expected<std::string, VaultFailure> get_password(std::string_view name) override;
    std::expected<void, VaultFailure> delete_entry(std::string_view name) override;
    // The Secret Service carries a secret as one D-Bus value, of any length the vault keeps.
    bool takes_whole_secrets() const override { return true; }
    // Connects to the Secret Service, which the bus may have to start for it.
    void prepare() override;
};

}  // namespace daredove
