// The system's secret store as the vault sees it: entries addressed by a name (the store adds
// the application's service), each holding raw bytes. A missing entry is reported as a
// `VaultFailure` with `missing` set, apart from every other failure. The Linux layer is the
// Secret Service (`SecretServiceStore`); tests use an in-memory store.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "auth/auth_error.hpp"

namespace daredove {

// The application identifier every entry is filed under.
inline constexpr std::string_view kVaultService = "zo.dedidozoded.azoderar";

class SecretStore {
  public:
    virtual ~SecretStore() = default;

    virtual std::expected<void, VaultFailure> set_secret(std::string_view name,
                                                         std::string_view bytes) = 0;
    virtual std::expected<std::string, VaultFailure> get_secret(std::string_view name) = 0;
    // The one-piece text form older versions wrote; bytes that are not that form's text are
    // a failure (not a missing entry).
    virtual std::expected<std::string, VaultFailure> get_password(std::string_view name) = 0;
    virtual std::expected<void, VaultFailure> delete_entry(std::string_view name) = 0;

    // Whether one entry takes a secret of any length the vault keeps (up to 510,001 bytes);
    // otherwise the vault cuts secrets into pieces of 2000 bytes.
    virtual bool takes_whole_secrets() const { return false; }

    // Readies the store for its first call, such as a connection to the keyring made ahead;
    // what fails here is left for that call to meet.
    virtual void prepare() {}

    // The calls between these two make one vault operation (the vault takes them one
    // operation at a time), so that a store can bound the operation as a whole.
    virtual void begin_operation() {}
    virtual void end_operation() {}
};

}  // namespace daredove
