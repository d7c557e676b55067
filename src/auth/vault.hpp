// The credential vault: every secret of the accounts (sessions, refresh tokens) as named
// entries of the system's secret store, in the counted form: "v2:" + name holds the piece count
// as one byte, then piece 0; "v2:" + name + "#" + i holds piece i. A store that takes a secret
// of any length in one entry (the Secret Service) gets one piece, the whole secret, so that a
// replacement is read back after one call. A store with an entry limit gets pieces of 2000
// bytes (an empty secret is one empty piece), so that secrets of up to 510,000 bytes fit.
// Older versions kept a secret whole, as text, under the bare name: it is still read, and
// deleted with every other form of the name; the pieces that earlier writes left are read too.
//
// A replacement survives being cut off at any point: the new secret is first written whole in
// the same counted form under "v2:" + name + "#next" (its pieces first, its first entry last;
// one call for a whole secret), then copied into the name's own entries, then the "#next" copy
// is deleted. A whole "#next" copy is the newer secret and is read first; a piece-by-piece write
// finishes an interrupted one before it starts. So a read finds the old secret or the new one,
// whole, never a mix, and a finished write leaves only the form above.
//
// A secret whose write failed can be held in memory instead (`write_or_hold_vault_secret`): the
// vault answers it to every read of the name and writes it again at each, until a write of the
// name succeeds or the name is deleted. So a refresh token that the token endpoint has just
// rotated is never dropped while the program runs, whatever the keyring does.
//
// One lock serialises the operations, so two writes of one name never mix their pieces; the
// store is told where each operation begins and ends, so that it can bound it as a whole.
#pragma once

#include <cstddef>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "auth/locked_memory.hpp"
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

    // Replaces the secret as described above. A secret over the limit is refused before
    // anything is touched.
    std::expected<void, VaultFailure> write_vault_secret(std::string_view name,
                                                         std::string_view secret);
    // The same write; when it fails, the secret is held in memory as described above, and the
    // failure is still answered, for the caller to tell.
    std::expected<void, VaultFailure> write_or_hold_vault_secret(std::string_view name,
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
    std::expected<void, VaultFailure> write_holding(std::string_view name,
                                                    std::string_view secret, bool hold);
    std::expected<void, VaultFailure> write_locked(std::string_view name, std::string_view secret);
    // A held secret of the name, written again first; none when the name holds none.
    std::optional<std::string> held_secret_written_again(std::string_view name);
    // The counted form whose first entry is `first`: none when that entry is missing or empty,
    // when a piece is missing or when the data is not UTF-8.
    std::expected<std::optional<std::string>, VaultFailure> read_counted(const std::string& first);
    std::expected<void, VaultFailure> write_counted(const std::string& first,
                                                    std::string_view secret);
    // Deletes the pieces from `from` on, up to the first one missing.
    std::expected<void, VaultFailure> delete_pieces_from(const std::string& first,
                                                         std::size_t from);
    // Copies a whole "#next" secret into the name's own entries, then deletes it.
    std::expected<void, VaultFailure> settle(std::string_view name, std::string_view secret);
    std::expected<void, VaultFailure> delete_plain_locked(std::string_view name);

    SecretStore& store_;
    std::mutex mutex_;
    // In locked memory: a refresh token may wait there for the rest of the run.
    std::map<std::string, LockedString, std::less<>> held_;
};

}  // namespace daredove
