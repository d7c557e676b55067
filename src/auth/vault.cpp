#include "auth/vault.hpp"

#include <string>

#include "lib/utf8.hpp"

namespace daredove {

namespace {

std::string first_piece_name(std::string_view name) { return "v2:" + std::string(name); }

std::string piece_name(std::string_view name, std::size_t index) {
    if (index == 0) return first_piece_name(name);
    return first_piece_name(name) + "#" + std::to_string(index);
}

std::expected<void, VaultFailure> delete_ignoring_missing(SecretStore& store,
                                                          std::string_view name) {
    auto deleted = store.delete_entry(name);
    if (!deleted && !deleted.error().missing) return std::unexpected(deleted.error());
    return {};
}

}  // namespace

std::expected<void, VaultFailure> Vault::write_vault_secret(std::string_view name,
                                                            std::string_view secret) {
    if (secret.size() > kVaultMaxSecret) {
        return std::unexpected(VaultFailure{"secret de plus de 500 Ko : non enregistré"});
    }
    std::lock_guard lock(mutex_);
    if (auto deleted = delete_locked(name); !deleted) return deleted;

    const std::size_t count =
        secret.empty() ? 1 : (secret.size() + kVaultPieceSize - 1) / kVaultPieceSize;
    for (std::size_t index = 0; index < count; ++index) {
        std::string_view piece = secret.substr(std::min(secret.size(), index * kVaultPieceSize),
                                               kVaultPieceSize);
        std::string blob;
        if (index == 0) blob.push_back(static_cast<char>(static_cast<unsigned char>(count)));
        blob.append(piece);
        if (auto set = store_.set_secret(piece_name(name, index), blob); !set) return set;
    }
    return {};
}

std::expected<std::optional<std::string>, VaultFailure> Vault::read_vault_secret(
    std::string_view name) {
    std::lock_guard lock(mutex_);
    auto first = store_.get_secret(first_piece_name(name));
    if (!first) {
        if (!first.error().missing) return std::unexpected(first.error());
        auto plain = store_.get_password(name);
        if (plain) return std::optional<std::string>(std::move(*plain));
        if (plain.error().missing) return std::optional<std::string>();
        return std::unexpected(plain.error());
    }
    if (first->empty()) return std::optional<std::string>();

    const std::size_t count = static_cast<unsigned char>((*first)[0]);
    std::string data = first->substr(1);
    for (std::size_t index = 1; index < count; ++index) {
        auto piece = store_.get_secret(piece_name(name, index));
        if (!piece) {
            if (piece.error().missing) return std::optional<std::string>();
            return std::unexpected(piece.error());
        }
        data += *piece;
    }
    if (!is_valid_utf8(data)) return std::optional<std::string>();
    return std::optional<std::string>(std::move(data));
}

std::expected<void, VaultFailure> Vault::delete_vault_secret(std::string_view name) {
    std::lock_guard lock(mutex_);
    return delete_locked(name);
}

std::expected<void, VaultFailure> Vault::delete_plain_vault_entry(std::string_view name) {
    std::lock_guard lock(mutex_);
    return delete_plain_locked(name);
}

std::expected<std::optional<std::string>, VaultFailure> Vault::read_plain_vault_entry(
    std::string_view name) {
    std::lock_guard lock(mutex_);
    auto plain = store_.get_password(name);
    if (plain) return std::optional<std::string>(std::move(*plain));
    if (plain.error().missing) return std::optional<std::string>();
    return std::unexpected(plain.error());
}

std::expected<void, VaultFailure> Vault::delete_locked(std::string_view name) {
    std::size_t count = 1;
    auto first = store_.get_secret(first_piece_name(name));
    if (first) {
        if (!first->empty()) count = static_cast<unsigned char>((*first)[0]);
    } else if (!first.error().missing) {
        return std::unexpected(first.error());
    }
    // A count byte of 0 still names the first entry.
    if (count == 0) count = 1;
    for (std::size_t index = 0; index < count; ++index) {
        if (auto deleted = delete_ignoring_missing(store_, piece_name(name, index)); !deleted) {
            return deleted;
        }
    }
    return delete_plain_locked(name);
}

std::expected<void, VaultFailure> Vault::delete_plain_locked(std::string_view name) {
    return delete_ignoring_missing(store_, name);
}

}  // namespace daredove
