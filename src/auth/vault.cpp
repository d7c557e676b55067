/*
 * Stores each secret as counted entries in a secret store, replacing it in two stages so that an
 * interrupted write loses neither the old secret nor the new. A write goes to the "#next" entries
 * first, and settle then copies it over the name's own entries and clears the staging copy. A read
 * asks the memory of held secrets, then "#next", then the own entries, and last the bare name. The
 * public methods take the mutex and open a StoreOperation; the private helpers expect both to be
 * in place already.
 */
#include "auth/vault.hpp"

#include <algorithm>
#include <string>

#include "lib/propagate.hpp"
#include "lib/utf8.hpp"

namespace daredove {

namespace {

std::string first_piece_name(std::string_view name) { return "v2:" + std::string(name); }

// Where a replacement is written whole before it is copied into the name's own entries.
std::string next_piece_name(std::string_view name) { return first_piece_name(name) + "#next"; }

// Entry 0 carries no suffix, so the name "a" gives "v2:a", "v2:a#1", "v2:a#2", and its staging
// copy "v2:a#next", "v2:a#next#1".
std::string piece_name(const std::string& first, std::size_t index) {
    if (index == 0) return first;
    return first + "#" + std::to_string(index);
}

// A missing entry counts as deleted, so a deletion that stopped halfway can be run again from the
// start.
std::expected<void, VaultFailure> delete_ignoring_missing(SecretStore& store,
                                                          std::string_view name) {
    auto deleted = store.delete_entry(name);
    if (!deleted && !deleted.error().missing) return std::unexpected(deleted.error());
    return {};
}

// One vault operation for the store, from its first call to its last.
class StoreOperation {
  public:
    // Declared after the lock in each public method, so it is destroyed first: the store hears the
    // end of the operation before another thread can begin one. A copy would announce that end
    // twice, hence the deleted copy operations.
    explicit StoreOperation(SecretStore& store) : store_(store) { store_.begin_operation(); }
    ~StoreOperation() { store_.end_operation(); }
    StoreOperation(const StoreOperation&) = delete;
    StoreOperation& operator=(const StoreOperation&) = delete;

  private:
    SecretStore& store_;
};

// Rounds up: 4500 bytes give (4500 + 1999) / 2000 = 3 pieces. An empty secret still needs one,
// since the first entry holds the count.
std::size_t piece_count(std::string_view secret) {
    return secret.empty() ? 1 : (secret.size() + kVaultPieceSize - 1) / kVaultPieceSize;
}

}  // namespace

// A failure does not prove that the old secret still stands: if "#next" was written whole and
// settle failed afterwards, later reads find the new one.
std::expected<void, VaultFailure> Vault::write_vault_secret(std::string_view name,
                                                            std::string_view secret) {
    return write_holding(name, secret, false);
}

std::expected<void, VaultFailure> Vault::write_or_hold_vault_secret(std::string_view name,
                                                                    std::string_view secret) {
    return write_holding(name, secret, true);
}

std::expected<void, VaultFailure> Vault::write_holding(std::string_view name,
                                                       std::string_view secret, bool hold) {
    // Checked before the lock and the hold logic, so an oversized secret is never held in memory
    // and one already held stays. The limit also keeps the count at 255 or less, which fits its
    // single byte.
    if (secret.size() > kVaultMaxSecret) {
        return std::unexpected(VaultFailure{"secret de plus de 500 Ko : non enregistré"});
    }
    std::lock_guard lock(mutex_);
    const StoreOperation operation(store_);
    auto written = write_locked(name, secret);
    auto held = held_.find(name);
    if (written) {
        if (held != held_.end()) held_.erase(held);
    } else if (hold || held != held_.end()) {
        // A secret held for the name is older than this one, which takes its place.
        held_.insert_or_assign(std::string(name), LockedString(secret));
    }
    return written;
}

std::expected<void, VaultFailure> Vault::write_locked(std::string_view name,
                                                      std::string_view secret) {
    const std::string next = next_piece_name(name);
    if (store_.takes_whole_secrets()) {
        // One call makes the new secret the one read: a whole "#next" copy is read first.
        DAREDOVE_TRY(write_counted(next, secret));
        return settle(name, secret);
    }
    // A replacement cut off before it was copied goes in first: it is the newest secret.
    auto staged = DAREDOVE_TRY(read_counted(next));
    if (staged) {
        DAREDOVE_TRY(settle(name, *staged));
    }
    // Removing the first entry of "#next" makes its old pieces unreadable before new ones
    // overwrite them; otherwise an old count could join pieces of two secrets.
    DAREDOVE_TRY(delete_ignoring_missing(store_, next));
    DAREDOVE_TRY(write_counted(next, secret));
    return settle(name, secret);
}

// Answers the held secret whether or not the new attempt succeeds; a failed write leaves it held
// for the next read. The text is copied out first because erasing the entry destroys it.
std::optional<std::string> Vault::held_secret_written_again(std::string_view name) {
    auto held = held_.find(name);
    if (held == held_.end()) return std::nullopt;
    std::string secret(held->second);
    if (write_locked(name, secret)) held_.erase(held);
    return secret;
}

// Runs once "#next" holds the same secret whole. That copy covers the gap in which the own first
// entry is gone, so it must be deleted last.
std::expected<void, VaultFailure> Vault::settle(std::string_view name, std::string_view secret) {
    const std::string first = first_piece_name(name);
    // Pieces are written over a first entry that no longer counts them; one whole entry is
    // replaced in one call.
    if (!store_.takes_whole_secrets()) {
        DAREDOVE_TRY(delete_ignoring_missing(store_, first));
    }
    DAREDOVE_TRY(write_counted(first, secret));
    const std::size_t count = store_.takes_whole_secrets() ? 1 : piece_count(secret);
    // Drops what a longer predecessor left: going from 7 pieces to 3 deletes "#3" to "#6" and
    // stops at the missing "#7".
    DAREDOVE_TRY(delete_pieces_from(first, count));
    DAREDOVE_TRY(delete_plain_locked(name));
    const std::string next = next_piece_name(name);
    DAREDOVE_TRY(delete_ignoring_missing(store_, next));
    return delete_pieces_from(next, 1);
}

std::expected<void, VaultFailure> Vault::write_counted(const std::string& first,
                                                       std::string_view secret) {
    if (store_.takes_whole_secrets()) {
        // The count byte is 1 even for a long secret, so read_counted handles this form without
        // asking what kind of store wrote it.
        std::string blob(1, '\x01');
        blob.append(secret);
        return store_.set_secret(first, blob);
    }
    const std::size_t count = piece_count(secret);
    // The first entry, which holds the count, goes last: it makes the pieces count.
    for (std::size_t index = count; index-- > 0;) {
        std::string_view piece = secret.substr(std::min(secret.size(), index * kVaultPieceSize),
                                               kVaultPieceSize);
        std::string blob;
        if (index == 0) blob.push_back(static_cast<char>(static_cast<unsigned char>(count)));
        blob.append(piece);
        DAREDOVE_TRY(store_.set_secret(piece_name(first, index), blob));
    }
    return {};
}

std::expected<void, VaultFailure> Vault::delete_pieces_from(const std::string& first,
                                                            std::size_t from) {
    // Never touches entry 0, whatever `from` is; callers delete that one themselves.
    for (std::size_t index = std::max<std::size_t>(from, 1); index < kVaultMaxPieces; ++index) {
        auto deleted = store_.delete_entry(piece_name(first, index));
        if (!deleted) {
            if (deleted.error().missing) return {};
            return std::unexpected(deleted.error());
        }
    }
    return {};
}

std::expected<std::optional<std::string>, VaultFailure> Vault::read_counted(
    const std::string& first_name) {
    auto first = store_.get_secret(first_name);
    if (!first) {
        if (first.error().missing) return std::optional<std::string>();
        return std::unexpected(first.error());
    }
    if (first->empty()) return std::optional<std::string>();
    // Without the unsigned cast, a count above 127 could turn negative where char is signed and
    // become a huge size. Counts 0 and 1 both skip the loop and leave the rest of this entry as
    // the text.
    const std::size_t count = static_cast<unsigned char>((*first)[0]);
    std::string data = first->substr(1);
    for (std::size_t index = 1; index < count; ++index) {
        auto piece = store_.get_secret(piece_name(first_name, index));
        if (!piece) {
            if (piece.error().missing) return std::optional<std::string>();
            return std::unexpected(piece.error());
        }
        data += *piece;
    }
    // Checked on the joined text, because pieces are cut by bytes and a character may straddle two
    // of them.
    if (!is_valid_utf8(data)) return std::optional<std::string>();
    return std::optional<std::string>(std::move(data));
}

std::expected<std::optional<std::string>, VaultFailure> Vault::read_vault_secret(
    std::string_view name) {
    std::lock_guard lock(mutex_);
    const StoreOperation operation(store_);
    if (auto held = held_secret_written_again(name)) return std::optional(std::move(*held));
    auto staged = read_counted(next_piece_name(name));
    // A store failure is passed on here too: falling back to the own entries could answer an older
    // secret as if it were current.
    if (!staged || *staged) return staged;
    auto first = store_.get_secret(first_piece_name(name));
    if (!first) {
        // The bare name is tried only when the first entry is missing. A counted form that exists
        // but is damaged answers none, not the older plain text.
        if (!first.error().missing) return std::unexpected(first.error());
        auto plain = store_.get_password(name);
        if (plain) return std::optional<std::string>(std::move(*plain));
        if (plain.error().missing) return std::optional<std::string>();
        return std::unexpected(plain.error());
    }
    return read_counted(first_piece_name(name));
}

std::expected<void, VaultFailure> Vault::delete_vault_secret(std::string_view name) {
    std::lock_guard lock(mutex_);
    const StoreOperation operation(store_);
    // Forgotten before the store is touched, even if the deletion then fails; otherwise the next
    // read would write the secret back.
    if (auto held = held_.find(name); held != held_.end()) held_.erase(held);
    return delete_locked(name);
}

std::expected<void, VaultFailure> Vault::delete_plain_vault_entry(std::string_view name) {
    std::lock_guard lock(mutex_);
    const StoreOperation operation(store_);
    return delete_plain_locked(name);
}

std::expected<std::optional<std::string>, VaultFailure> Vault::read_plain_vault_entry(
    std::string_view name) {
    std::lock_guard lock(mutex_);
    const StoreOperation operation(store_);
    auto plain = store_.get_password(name);
    if (plain) return std::optional<std::string>(std::move(*plain));
    if (plain.error().missing) return std::optional<std::string>();
    return std::unexpected(plain.error());
}

std::expected<void, VaultFailure> Vault::delete_locked(std::string_view name) {
    const std::string next = next_piece_name(name);
    DAREDOVE_TRY(delete_ignoring_missing(store_, next));
    DAREDOVE_TRY(delete_pieces_from(next, 1));
    // The count has to be read before the loop, whose first deletion removes the entry that holds
    // it. A missing or empty first entry leaves it at 1.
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
        DAREDOVE_TRY(delete_ignoring_missing(store_, piece_name(first_piece_name(name), index)));
    }
    return delete_plain_locked(name);
}

// Takes no lock, since settle and delete_locked call it with the mutex held and std::mutex cannot
// be locked twice by one thread.
std::expected<void, VaultFailure> Vault::delete_plain_locked(std::string_view name) {
    return delete_ignoring_missing(store_, name);
}

}  // namespace daredove
