// The credential vault: every secret of the accounts (sessions, refresh tokens) as named
// entries of the system's secret store, cut into pieces so that secrets of any length up to
// 510,000 bytes fit.
//
// A secret of n bytes is cut into pieces of 2000 bytes (an empty secret is one empty piece);
// "v2:" + name holds the piece count as one byte, then piece 0; "v2:" + name + "#" + i holds
// piece i. Older versions kept a secret whole, as text, under the bare name: it is still read,
// and deleted with every other form of the name.
//
// One lock serialises the operations, so two writes of one name never mix their pieces.
#pragma once

#include <cstddef>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "auth/secret_store.hpp"

namespace daredove {

inline constexpr std::size_t kVaultPieceSize = 2000;
inline constexpr std::size_t kVaultMaxPieces = 255;
inline constexpr std::size_t kVaultMaxSecret = kVaultPieceSize * kVaultMaxPieces;

class Vault {
  public:
    explicit Vault(SecretStore& store) : store_(store) {}
    Vault(const Vault&) = delete;
    Vault& operator=(const Vault&) = delete;

    // Deletes every form of the name, then writes the pieces in order. A secret over the limit
    // is refused before anything is touched.
    std::expected<void, VaultFailure> write_vault_secret(std::string_view name,
                                                         std::string_view secret);
    // The secret as UTF-8 text; none when absent, when a piece is missing or when the data is
    // not UTF-8.
    std::expected<std::optional<std::string>, VaultFailure> read_vault_secret(
        std::string_view name);
    // Deletes the pieces and the one-piece entry; a missing entry is no error.
    std::expected<void, VaultFailure> delete_vault_secret(std::string_view name);
    // Deletes only the one-piece entry of older versions.
    std::expected<void, VaultFailure> delete_plain_vault_entry(std::string_view name);
    // The one-piece entry's text, or none when it is missing.
    std::expected<std::optional<std::string>, VaultFailure> read_plain_vault_entry(
        std::string_view name);

  private:
    std::expected<void, VaultFailure> delete_locked(std::string_view name);
    std::expected<void, VaultFailure> delete_plain_locked(std::string_view name);

    SecretStore& store_;
    std::mutex mutex_;
};

}  // namespace daredove
