#include "auth/vault.hpp"

#include <gtest/gtest.h>

#include "fakes/failure_of.hpp"
#include "fakes/memory_secret_store.hpp"

namespace daredove {
namespace {

using testing::MemorySecretStore;

class VaultOnMemory : public ::testing::Test {
  protected:
    MemorySecretStore store;
    Vault vault{store};

    std::optional<std::string> read(const std::string& name) {
        auto secret = vault.read_vault_secret(name);
        EXPECT_TRUE(secret) << secret.error().text;
        return secret ? *secret : std::nullopt;
    }
};

TEST_F(VaultOnMemory, CutsSecretsIntoCountedPieces) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> blobs;  // sizes of "v2:n", "#1", ...
    };
    const Case cases[] = {
        {0, {1}}, {2000, {2001}}, {2001, {2001, 1}}, {4500, {2001, 2000, 500}},
    };
    for (const auto& c : cases) {
        std::string secret(c.size, 'x');
        for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<char>('a' + i % 26);
        ASSERT_TRUE(vault.write_vault_secret("n", secret));
        auto entries = store.entries();
        ASSERT_EQ(entries.size(), c.blobs.size()) << c.size;
        EXPECT_EQ(static_cast<unsigned char>(entries.at("v2:n")[0]), c.blobs.size());
        for (std::size_t i = 0; i < c.blobs.size(); ++i) {
            const std::string name = i == 0 ? "v2:n" : "v2:n#" + std::to_string(i);
            EXPECT_EQ(entries.at(name).size(), c.blobs[i]) << name;
        }
        EXPECT_EQ(read("n"), secret);
        ASSERT_TRUE(vault.delete_vault_secret("n"));
        EXPECT_TRUE(store.entries().empty());
    }
}

TEST_F(VaultOnMemory, AShorterWriteLeavesNoStalePieceAndReplacesTheOnePieceForm) {
    store.put("n", "legacy text");
    EXPECT_EQ(read("n"), "legacy text");
    ASSERT_TRUE(vault.write_vault_secret("n", std::string(4500, 'a')));
    EXPECT_FALSE(store.entry("n"));
    ASSERT_TRUE(vault.write_vault_secret("n", "short"));
    EXPECT_EQ(store.entries().size(), 1u);
    EXPECT_EQ(read("n"), "short");
}

TEST_F(VaultOnMemory, AMissingPieceOrBadTextReadsAsAbsent) {
    ASSERT_TRUE(vault.write_vault_secret("n", std::string(2500, 'a')));
    store.erase("v2:n#1");
    store.put("n", "one-piece text is not a fallback here");
    EXPECT_EQ(read("n"), std::nullopt);

    store.put("v2:bad", std::string("\x01\xff\xfe", 3));
    EXPECT_EQ(read("bad"), std::nullopt);
    store.put("v2:empty", "");
    EXPECT_EQ(read("empty"), std::nullopt);
    EXPECT_EQ(read("nothing"), std::nullopt);
    store.put("v2:zero", std::string("\x00kept", 5));
    EXPECT_EQ(read("zero"), "kept");
}

TEST_F(VaultOnMemory, DeletingWhatIsNotThereSucceeds) {
    EXPECT_TRUE(vault.delete_vault_secret("nothing"));
    EXPECT_TRUE(vault.delete_plain_vault_entry("nothing"));
}

TEST_F(VaultOnMemory, ASecretOverTheLimitIsAnErrorAndTouchesNothing) {
    ASSERT_TRUE(vault.write_vault_secret("n", "kept"));
    const std::size_t calls = store.calls();
    auto written = vault.write_vault_secret("n", std::string(kVaultMaxSecret + 1, 'a'));
    ASSERT_FALSE(written);
    EXPECT_FALSE(written.error().missing);
    EXPECT_EQ(store.calls(), calls);
    EXPECT_EQ(read("n"), "kept");
    EXPECT_TRUE(vault.write_vault_secret("n", std::string(kVaultMaxSecret, 'a')));
}

TEST_F(VaultOnMemory, StoreFailuresArePassedUp) {
    store.set_unavailable("The name org.freedesktop.secrets was not provided");
    for (auto error : {testing::failure_of(vault.write_vault_secret("n", "x")),
                       testing::failure_of(vault.read_vault_secret("n")),
                       testing::failure_of(vault.delete_vault_secret("n")),
                       testing::failure_of(vault.delete_plain_vault_entry("n"))}) {
        EXPECT_EQ(error.text, "The name org.freedesktop.secrets was not provided");
        EXPECT_FALSE(error.missing);
    }
    store.set_unavailable(std::nullopt);
    EXPECT_TRUE(store.entries().empty());
}

// The secret a vault over `store` reads under "n" (none on a failure too).
std::optional<std::string> read_n(Vault& vault) {
    auto secret = vault.read_vault_secret("n");
    return secret ? *secret : std::nullopt;
}

TEST(VaultReplace, AFailedWriteKeepsAWholeSecretAndTheNextWriteSucceeds) {
    const std::string old_secret(4500, 'o');
    const std::string new_secret(3000, 'a');
    // Cut off while the new secret is written aside, the old one stays; cut off while it is
    // copied in, the new one is read whole.
    const std::pair<const char*, std::string> cases[] = {{"v2:n#next#1", old_secret},
                                                         {"v2:n#1", new_secret}};
    for (const auto& [failing, expected] : cases) {
        SCOPED_TRACE(failing);
        MemorySecretStore store;
        Vault vault(store);
        ASSERT_TRUE(vault.write_vault_secret("n", old_secret));
        store.fail_writes_of(failing);
        EXPECT_FALSE(vault.write_vault_secret("n", new_secret));
        EXPECT_EQ(read_n(vault), expected);
    }
}

// Writes `second` killed after `first_cut` keyring calls over `first`, then `third` killed
// after `second_cut`: each read back finds one of the secrets, whole, and never an older one.
void expect_whole_after_cut_writes(MemorySecretStore& store, Vault& vault,
                                   const std::string& first, const std::string& second,
                                   const std::string& third, std::size_t first_cut,
                                   std::size_t second_cut) {
    ASSERT_TRUE(vault.write_vault_secret("n", first));
    store.crash_after(first_cut);
    (void)vault.write_vault_secret("n", second);
    store.crash_after(std::nullopt);
    const auto after_first = read_n(vault);
    ASSERT_TRUE(after_first == first || after_first == second);
    store.crash_after(second_cut);
    (void)vault.write_vault_secret("n", third);
    store.crash_after(std::nullopt);
    const auto after_second = read_n(vault);
    EXPECT_TRUE(after_second == after_first || after_second == third);
}

// A write killed after any number of keyring calls, then another one killed too, reads back
// as one of the secrets, whole; the next full write is read back and leaves no copy aside.
TEST(VaultReplace, AWriteKilledAtAnyPointLeavesOneWholeSecret) {
    const std::string first(4500, 'a'), second(2500, 'b'), third(6100, 'c');
    for (std::size_t first_cut = 0; first_cut < 40; ++first_cut) {
        for (std::size_t second_cut = 0; second_cut < 40; second_cut += 3) {
            SCOPED_TRACE(::testing::Message() << first_cut << " then " << second_cut);
            MemorySecretStore store;
            Vault vault(store);
            expect_whole_after_cut_writes(store, vault, first, second, third, first_cut,
                                          second_cut);
            ASSERT_TRUE(vault.write_vault_secret("n", "whole"));
            EXPECT_EQ(read_n(vault), "whole");
            EXPECT_FALSE(store.entry("v2:n#next"));
            EXPECT_EQ(store.entry("v2:n"), std::string("\x01whole"));
        }
    }
}

// Secrets of one piece count: a copy aside whose first entry came before its pieces would
// count the pieces a cut-off write left of the secret before, and read back as a mix.
TEST(VaultReplace, CutOffWritesOfTheSamePieceCountNeverReadAsAMix) {
    const std::string first(4500, 'a'), second(4500, 'b'), third(4500, 'c');
    for (std::size_t first_cut = 0; first_cut < 30; ++first_cut) {
        for (std::size_t second_cut = 0; second_cut < 30; ++second_cut) {
            SCOPED_TRACE(::testing::Message() << first_cut << " then " << second_cut);
            MemorySecretStore store;
            Vault vault(store);
            expect_whole_after_cut_writes(store, vault, first, second, third, first_cut,
                                          second_cut);
        }
    }
}

}  // namespace
}  // namespace daredove
