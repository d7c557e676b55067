// Without any Secret Service on the session bus, the vault fails and keeps nothing elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>

#include "auth/secret_service_store.hpp"
#include "auth/vault.hpp"
#include "fakes/temp_dir.hpp"

namespace daredove {
namespace {

TEST(NoSecretService, EveryVaultOperationIsAVaultFailure) {
    testing::TempDir home;
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    // A bus address nobody listens on: no session bus, so no Secret Service.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home / "no-bus").string()).c_str(), 1);
    SecretServiceStore store;
    Vault vault(store);
    auto written = vault.write_vault_secret("session:u", "secret");
    ASSERT_FALSE(written);
    EXPECT_FALSE(written.error().missing);
    EXPECT_FALSE(written.error().text.empty());
    EXPECT_EQ(AuthError::vault(written.error()).message().rfind("Coffre du système indisponible : ", 0),
              0u);
    EXPECT_FALSE(vault.read_vault_secret("session:u"));
    EXPECT_FALSE(vault.delete_vault_secret("session:u"));
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

}  // namespace
}  // namespace daredove
