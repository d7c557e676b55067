// The vault over the real Secret Service: a gnome-keyring started by the test under its own
// session bus (with no activatable services, so nothing else answers), and the same bus with no
// keyring at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "auth/secret_service_store.hpp"
#include "auth/vault.hpp"
#include "fakes/failure_of.hpp"
#include "fakes/temp_dir.hpp"

extern char** environ;

namespace daredove {
namespace {

// `dbus-run-session` with a bus of our own running a shell that starts the keyring (or not),
// waits until the keyring owns its bus name, prints the bus address and waits for the test to
// close its end of a pipe (also when the test dies); the shell then ends the keyring and waits for
// it, and `dbus-run-session` ends the bus.
class PrivateBus {
  public:
    explicit PrivateBus(bool with_keyring) {
        const std::filesystem::path config = dir / "bus.conf";
        std::ofstream(config) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:tmpdir=)" << dir.path().string()
                              << R"(</listen><auth>EXTERNAL</auth><policy context="default">
<allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>
</policy></busconfig>)";
        std::filesystem::create_directories(dir / "run");
        std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
        // Each `gdbus wait` gives up after a second, so a keyring that died is noticed; 300 of
        // them bound the wait on a very busy machine.
        const std::string start_keyring = R"(
printf test | gnome-keyring-daemon --foreground --unlock --components=secrets >"$HOME/keyring.log" 2>&1 &
keyring=$!
tries=0
until gdbus wait --session --timeout 1 org.freedesktop.secrets 2>/dev/null; do
    tries=$((tries + 1))
    if ! kill -0 "$keyring" 2>/dev/null || [ "$tries" -ge 300 ]; then
        kill "$keyring" 2>/dev/null; wait "$keyring"; exit 1
    fi
done
)";
        const std::string script = "keyring=\n" + (with_keyring ? start_keyring : "") + R"(
echo "$DBUS_SESSION_BUS_ADDRESS"
read -r _
if [ -n "$keyring" ]; then kill "$keyring"; wait "$keyring"; fi
)";
        int out[2];
        int in[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        if (::pipe2(in, O_CLOEXEC) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string config_option = "--config-file=" + config.string();
        const char* argv[] = {"dbus-run-session", config_option.c_str(), "--", "sh", "-c",
                              script.c_str(), nullptr};
        const std::string home = "HOME=" + dir.path().string();
        const std::string data = "XDG_DATA_HOME=" + (dir / "data").string();
        const std::string runtime = "XDG_RUNTIME_DIR=" + (dir / "run").string();
        const char* env[] = {"PATH=/usr/bin:/bin", home.c_str(), data.c_str(), runtime.c_str(),
                             nullptr};
        if (posix_spawnp(&pid_, "dbus-run-session", &actions, nullptr, const_cast<char**>(argv),
                         const_cast<char**>(env)) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        hold_ = in[1];
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        ::close(out[0]);
        address = line;
        // Everything this process asks of the Secret Service goes to this bus.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    ~PrivateBus() {
        if (hold_ >= 0) ::close(hold_);
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

    // What the keyring wrote, to tell why it did not come up.
    std::string keyring_log() const {
        std::ifstream in(dir / "keyring.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    testing::TempDir dir;
    std::string address;

  private:
    pid_t pid_ = -1;
    int hold_ = -1;
};

TEST(SecretService, TheVaultKeepsItsPiecesInARealKeyring) {
    PrivateBus bus(true);
    ASSERT_FALSE(bus.address.empty()) << "the keyring did not come up: " << bus.keyring_log();
    SecretServiceStore store;
    Vault vault(store);

    std::string secret(4500, 'a');
    for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<char>('a' + i % 26);
    auto written = vault.write_vault_secret("session:u", secret);
    ASSERT_TRUE(written) << written.error().text;
    auto first = store.get_secret("v2:session:u");
    ASSERT_TRUE(first) << first.error().text;
    EXPECT_EQ(first->size(), 2001u);
    EXPECT_EQ(static_cast<unsigned char>((*first)[0]), 3u);
    EXPECT_EQ(store.get_secret("v2:session:u#2")->size(), 500u);
    EXPECT_EQ(vault.read_vault_secret("session:u").value(), secret);

    written = vault.write_vault_secret("session:u", "short");
    ASSERT_TRUE(written) << written.error().text;
    EXPECT_TRUE(testing::failure_of(store.get_secret("v2:session:u#1")).missing);
    EXPECT_EQ(vault.read_vault_secret("session:u").value(), "short");

    // The one-piece form of older versions is read, then gone after a write.
    auto set = store.set_secret("refresh:u", "legacy");
    ASSERT_TRUE(set) << set.error().text;
    EXPECT_EQ(vault.read_vault_secret("refresh:u").value(), "legacy");
    written = vault.write_vault_secret("refresh:u", "new");
    ASSERT_TRUE(written) << written.error().text;
    EXPECT_TRUE(testing::failure_of(store.get_secret("refresh:u")).missing);

    for (const char* name : {"session:u", "refresh:u"}) {
        auto deleted = vault.delete_vault_secret(name);
        ASSERT_TRUE(deleted) << deleted.error().text;
    }
    EXPECT_EQ(vault.read_vault_secret("session:u").value(), std::nullopt);
    EXPECT_TRUE(vault.delete_vault_secret("never-written"));
}

// A session bus where nothing provides the Secret Service: the player reads that no keyring
// answers and what to do, and D-Bus's own words go to the log. (Like the test above, it needs a
// process of its own, as CTest gives each test: GLib and libsecret keep the first bus they reach.)
TEST(SecretService, ABusWithoutAKeyringSaysSoInFrench) {
    PrivateBus bus(false);
    ASSERT_FALSE(bus.address.empty());
    SecretServiceStore store;
    Vault vault(store);
    ::testing::internal::CaptureStderr();
    auto written = vault.write_vault_secret("session:u", "secret");
    const std::string logged = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(written);
    EXPECT_EQ(AuthError::vault(written.error()).message(),
              "Coffre du système indisponible : aucun trousseau de clés (Secret Service) ne répond "
              "sur cette session. Installe ou démarre GNOME Keyring ou KWallet, puis relance le "
              "launcher.");
    EXPECT_EQ(logged.rfind("[auth] trousseau : ", 0), 0u) << logged;
    EXPECT_NE(logged.find("org.freedesktop.secrets"), std::string::npos) << logged;
}

}  // namespace
}  // namespace daredove
