#include "auth/bounded_secret_store.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "auth/account_operations.hpp"
#include "auth/sign_in.hpp"
#include "auth/vault.hpp"
#include "auth_fixture.hpp"
#include "fakes/failure_of.hpp"
#include "fakes/memory_secret_store.hpp"

namespace daredove {
namespace {

// What a keyring that does not answer within its 1 s bound reads as: locked, or waiting for its
// password.
constexpr const char* kLateKeyring =
    "le trousseau de clés n'a pas répondu en 1 s : il est sans doute verrouillé ou attend son mot "
    "de passe. Déverrouille-le, puis réessaie.";

// A keyring that answers from `answers`, each call once `wait` has returned.
class DelayedStore : public SecretStore {
  public:
    explicit DelayedStore(SecretStore& answers) : answers_(answers) {}

    std::expected<void, VaultFailure> set_secret(std::string_view name,
                                                 std::string_view bytes) override {
        wait();
        return answers_.set_secret(name, bytes);
    }
    std::expected<std::string, VaultFailure> get_secret(std::string_view name) override {
        wait();
        return answers_.get_secret(name);
    }
    std::expected<std::string, VaultFailure> get_password(std::string_view name) override {
        wait();
        return answers_.get_password(name);
    }
    std::expected<void, VaultFailure> delete_entry(std::string_view name) override {
        wait();
        return answers_.delete_entry(name);
    }

  protected:
    virtual void wait() = 0;

  private:
    SecretStore& answers_;
};

// A keyring that keeps every call waiting (as one that prompts or starts on demand does) until
// the test lets it answer.
class HangingStore final : public DelayedStore {
  public:
    using DelayedStore::DelayedStore;

    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

  private:
    void wait() override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return released_; });
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
};

// A keyring that answers every call, each after `pace_ms`.
class SlowStore final : public DelayedStore {
  public:
    using DelayedStore::DelayedStore;

    std::atomic<std::chrono::milliseconds::rep> pace_ms{0};

  private:
    void wait() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(pace_ms.load()));
    }
};

// A store of type `Store` over `answers`, handed to the bounded store while the test keeps its
// address in `watched`.
template <typename Store>
std::unique_ptr<SecretStore> watched_store(SecretStore& answers, Store*& watched) {
    auto store = std::make_unique<Store>(answers);
    watched = store.get();
    return store;
}

class HangingKeyring : public testing::AuthFixture {
  protected:
    ~HangingKeyring() override { hanging->release(); }

    testing::MemorySecretStore answers;
    HangingStore* hanging = nullptr;
    // Once the keyring answers again, a vault write of some ten calls must fit in the bound: on
    // a loaded machine each call's hand-over to the store's thread and back can take
    // milliseconds (84 ms for the whole write, seen under load).
    BoundedSecretStore bounded{watched_store(answers, hanging), std::chrono::seconds(1)};
    Vault hanging_vault{bounded};
};

TEST_F(HangingKeyring, EveryAccountCommandAnswersTheVaultErrorAndTheLockIsLetGo) {
    const std::string expected =
        std::string("Coffre du système indisponible : ") + kLateKeyring;
    AuthServices made = services();
    AuthServices on_hanging{made.endpoints, hanging_vault, made.timings, made.unix_now,
                            made.diagnostic};
    {
        auto stored = state.lock();
        upsert_account(*stored, AccountRef{"a", "A", std::nullopt});
        ASSERT_TRUE(stored.save());
    }
    // Each call gives up at its bound, so the vault's lock is free for the next one.
    EXPECT_EQ(testing::failure_of(restore_session(on_hanging, state, current)), expected);
    EXPECT_EQ(testing::failure_of(use_account(on_hanging, state, current, "a")), expected);
    EXPECT_EQ(testing::failure_of(remove_account(on_hanging, state, current, "a")), expected);
    EXPECT_EQ(testing::failure_of(login(on_hanging, browser, state, current)), expected);
    EXPECT_EQ(stored_snapshot(state).accounts.size(), 1u);

    // Once the keyring answers again, so does the vault.
    hanging->release();
    const auto written = hanging_vault.write_vault_secret("n", "secret");
    ASSERT_TRUE(written) << written.error().text;
    const auto read = hanging_vault.read_vault_secret("n");
    ASSERT_TRUE(read) << read.error().text;
    EXPECT_EQ(*read, "secret");
}

// Every call of a slow keyring is well within the bound, but a write of many pieces is not: the
// bound holds for the whole operation, which fails and lets the vault go.
TEST(SlowKeyring, TheBoundHoldsForAWholeVaultOperation) {
    testing::MemorySecretStore answers;
    SlowStore* slow = nullptr;
    BoundedSecretStore bounded(watched_store(answers, slow), std::chrono::seconds(1));
    Vault vault(bounded);
    const std::string old_secret = "old";
    const std::string new_secret(5 * kVaultPieceSize, 'n');
    ASSERT_TRUE(vault.write_vault_secret("n", old_secret));

    // Some twenty calls of 150 ms each.
    slow->pace_ms = 150;
    auto written = vault.write_vault_secret("n", new_secret);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text, kLateKeyring);

    slow->pace_ms = 0;
    const auto read = vault.read_vault_secret("n");
    ASSERT_TRUE(read) << read.error().text;
    EXPECT_TRUE(*read == old_secret || *read == new_secret);
    EXPECT_TRUE(vault.write_vault_secret("n", new_secret));
    EXPECT_EQ(vault.read_vault_secret("n").value(), new_secret);
}

// A keyring whose connection, made ahead, waits until the test lets it through; its calls
// answer from `answers`.
class SlowToPrepareStore final : public DelayedStore {
  public:
    using DelayedStore::DelayedStore;

    void prepare() override {
        std::unique_lock lock(mutex_);
        prepared_on_ = std::this_thread::get_id();
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
        prepared_ = true;
    }

    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

    // The thread the preparation runs on, once it has begun.
    std::thread::id preparing_thread() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return prepared_on_ != std::thread::id(); });
        return prepared_on_;
    }

  private:
    // A call comes only once the preparation is over.
    void wait() override {
        std::lock_guard lock(mutex_);
        EXPECT_TRUE(prepared_);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    bool prepared_ = false;
    std::thread::id prepared_on_;
};

TEST(PreparedKeyring, TheStoreReadiesItselfOnItsThreadAndACallMeanwhileKeepsItsBound) {
    testing::MemorySecretStore answers;
    ASSERT_TRUE(answers.set_secret("n", "secret"));
    SlowToPrepareStore* store = nullptr;
    // Made while the preparation waits: the program's start is not held up by it.
    BoundedSecretStore bounded(watched_store(answers, store), std::chrono::milliseconds(200));

    EXPECT_NE(store->preparing_thread(), std::this_thread::get_id());

    const auto early = bounded.get_secret("n");
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error().text, kLateKeyring);

    store->release();
    const auto read = bounded.get_secret("n");
    ASSERT_TRUE(read) << read.error().text;
    EXPECT_EQ(*read, "secret");
}

}  // namespace
}  // namespace daredove
