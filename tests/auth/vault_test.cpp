#include "auth/vault.hpp"

#include <gtest/gtest.h>

#include <map>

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

// A store that takes secrets whole, as the Secret Service does.
class VaultOnWholeStore : public ::testing::Test {
  protected:
    VaultOnWholeStore() { store.take_whole_secrets(); }

    MemorySecretStore store;
    Vault vault{store};
};

TEST_F(VaultOnWholeStore, KeepsEachSecretInOneCountedEntry) {
    for (std::size_t size : {std::size_t{0}, std::size_t{4500}, kVaultMaxSecret}) {
        SCOPED_TRACE(size);
        std::string secret(size, 'x');
        for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<char>('a' + i % 26);
        ASSERT_TRUE(vault.write_vault_secret("n", secret));
        EXPECT_EQ(store.entries(), (std::map<std::string, std::string>{{"v2:n", "\x01" + secret}}));
        EXPECT_EQ(read_n(vault), secret);
    }
    ASSERT_TRUE(vault.delete_vault_secret("n"));
    EXPECT_TRUE(store.entries().empty());
}

// What earlier writes left (the one-piece text, pieces, a copy aside cut off) is read, and one
// write over it leaves the one entry.
TEST_F(VaultOnWholeStore, ReadsThePiecesOfEarlierWritesAndReplacesThem) {
    const std::string pieces(4500, 'p');
    {
        MemorySecretStore earlier;
        Vault writer(earlier);
        ASSERT_TRUE(writer.write_vault_secret("n", pieces));
        ASSERT_TRUE(writer.write_vault_secret("m", pieces));
        earlier.crash_after(4);  // "m" cut off once its copy aside is whole
        (void)writer.write_vault_secret("m", std::string(2500, 'q'));
        for (const auto& [name, bytes] : earlier.entries()) store.put(name, bytes);
    }
    store.put("legacy", "one-piece text");
    EXPECT_EQ(read_n(vault), pieces);
    EXPECT_EQ(vault.read_vault_secret("m").value(), std::string(2500, 'q'));
    EXPECT_EQ(vault.read_vault_secret("legacy").value(), "one-piece text");
    for (const char* name : {"n", "m", "legacy"}) ASSERT_TRUE(vault.write_vault_secret(name, "new"));
    EXPECT_EQ(store.entries(), (std::map<std::string, std::string>{
                                   {"v2:legacy", "\x01new"}, {"v2:m", "\x01new"}, {"v2:n", "\x01new"}}));
}

// A write killed after any number of keyring calls: the first call is the only one after which
// the old secret may still be read; from the second on, the new one is, whole, also once a
// later write is killed in turn.
TEST_F(VaultOnWholeStore, AReplacementIsReadBackFromItsFirstCallOn) {
    const std::string old_secret(4500, 'o'), new_secret(6100, 'n');
    for (std::size_t cut = 0; cut < 12; ++cut) {
        SCOPED_TRACE(cut);
        MemorySecretStore cut_store;
        cut_store.take_whole_secrets();
        Vault cut_vault(cut_store);
        ASSERT_TRUE(cut_vault.write_vault_secret("n", old_secret));
        cut_store.crash_after(cut);
        (void)cut_vault.write_vault_secret("n", new_secret);
        cut_store.crash_after(std::nullopt);
        EXPECT_EQ(read_n(cut_vault), cut == 0 ? old_secret : new_secret);
        for (std::size_t second = 0; second < 8; ++second) {
            MemorySecretStore again;
            again.take_whole_secrets();
            for (const auto& [name, bytes] : cut_store.entries()) again.put(name, bytes);
            Vault again_vault(again);
            again.crash_after(second);
            (void)again_vault.write_vault_secret("n", "third");
            again.crash_after(std::nullopt);
            const auto read = read_n(again_vault);
            EXPECT_TRUE(read == read_n(cut_vault) || read == "third") << second;
            EXPECT_EQ(second == 0, read != "third") << second;
        }
    }
}

// A secret whose write failed is held: every read answers it and writes it again, until one
// write succeeds; a later write of the name takes its place, a deletion drops it.
TEST_F(VaultOnWholeStore, ASecretWhoseWriteFailedIsHeldAndWrittenAgain) {
    ASSERT_TRUE(vault.write_vault_secret("n", "spent"));
    store.set_unavailable("The name :1.0 was not provided by any .service files");
    auto written = vault.write_or_hold_vault_secret("n", "rotated");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text, "The name :1.0 was not provided by any .service files");
    EXPECT_EQ(read_n(vault), "rotated");
    EXPECT_EQ(read_n(vault), "rotated");
    EXPECT_FALSE(vault.write_vault_secret("n", "rotated again"));
    EXPECT_EQ(read_n(vault), "rotated again");
    store.set_unavailable(std::nullopt);
    EXPECT_EQ(store.entry("v2:n"), std::string("\x01spent"));
    EXPECT_EQ(read_n(vault), "rotated again");
    EXPECT_EQ(store.entry("v2:n"), std::string("\x01rotated again"));
    EXPECT_EQ(Vault(store).read_vault_secret("n").value(), "rotated again");

    store.set_unavailable("gone");
    ASSERT_FALSE(vault.write_or_hold_vault_secret("n", "held"));
    store.set_unavailable(std::nullopt);
    ASSERT_TRUE(vault.delete_vault_secret("n"));
    EXPECT_EQ(read_n(vault), std::nullopt);
    EXPECT_TRUE(store.entries().empty());

    // A plain write that fails holds nothing.
    store.set_unavailable("gone");
    ASSERT_FALSE(vault.write_vault_secret("m", "not held"));
    store.set_unavailable(std::nullopt);
    EXPECT_EQ(vault.read_vault_secret("m").value(), std::nullopt);
}

}  // namespace
}  // namespace daredove
