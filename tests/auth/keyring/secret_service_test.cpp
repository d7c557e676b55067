// The vault over the real Secret Service: a gnome-keyring started by the test under its own
// session bus (with no activatable services, so nothing else answers), and the same bus with no
// keyring at all.
#include "auth/secret_service_store.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "auth/vault.hpp"
#include "fakes/temp_dir.hpp"

extern char** environ;

namespace daredove {
namespace {

// `dbus-run-session` with a bus of our own running a shell that starts the keyring (or not),
// prints the bus address and waits; ended by its process group when the test ends.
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
        const std::string script =
            std::string(with_keyring ? "printf 'test' | gnome-keyring-daemon --unlock "
                                       "--components=secrets --daemonize >/dev/null 2>&1; "
                                     : "") +
            "echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec sleep 600";
        int pipe_fds[2];
        if (::pipe(pipe_fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        const std::string config_option = "--config-file=" + config.string();
        const char* argv[] = {"dbus-run-session", config_option.c_str(), "--", "sh", "-c",
                              script.c_str(), nullptr};
        const std::string home = "HOME=" + dir.path().string();
        const std::string data = "XDG_DATA_HOME=" + (dir / "data").string();
        const std::string runtime = "XDG_RUNTIME_DIR=" + (dir / "run").string();
        const char* env[] = {"PATH=/usr/bin:/bin", home.c_str(), data.c_str(), runtime.c_str(),
                             nullptr};
        if (posix_spawnp(&pid_, "dbus-run-session", &actions, &attributes,
                         const_cast<char**>(argv), const_cast<char**>(env)) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(pipe_fds[1]);
        std::string line;
        char c;
        while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        ::close(pipe_fds[0]);
        address = line;
        // Everything this process asks of the Secret Service goes to this bus.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    ~PrivateBus() {
        if (pid_ > 0) {
            ::kill(-pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

    testing::TempDir dir;
    std::string address;

  private:
    pid_t pid_ = -1;
};

TEST(SecretService, TheVaultKeepsItsPiecesInARealKeyring) {
    PrivateBus bus(true);
    ASSERT_FALSE(bus.address.empty());
    SecretServiceStore store;
    Vault vault(store);

    std::string secret(4500, 'a');
    for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(vault.write_vault_secret("session:u", secret));
    auto first = store.get_secret("v2:session:u");
    ASSERT_TRUE(first) << first.error().text;
    EXPECT_EQ(first->size(), 2001u);
    EXPECT_EQ(static_cast<unsigned char>((*first)[0]), 3u);
    EXPECT_EQ(store.get_secret("v2:session:u#2")->size(), 500u);
    EXPECT_EQ(vault.read_vault_secret("session:u").value(), secret);

    ASSERT_TRUE(vault.write_vault_secret("session:u", "short"));
    EXPECT_TRUE(store.get_secret("v2:session:u#1").error().missing);
    EXPECT_EQ(vault.read_vault_secret("session:u").value(), "short");

    // The one-piece form of older versions is read, then gone after a write.
    ASSERT_TRUE(store.set_secret("refresh:u", "legacy"));
    EXPECT_EQ(vault.read_vault_secret("refresh:u").value(), "legacy");
    ASSERT_TRUE(vault.write_vault_secret("refresh:u", "new"));
    EXPECT_TRUE(store.get_secret("refresh:u").error().missing);

    ASSERT_TRUE(vault.delete_vault_secret("session:u"));
    ASSERT_TRUE(vault.delete_vault_secret("refresh:u"));
    EXPECT_EQ(vault.read_vault_secret("session:u").value(), std::nullopt);
    EXPECT_TRUE(vault.delete_vault_secret("never-written"));
}

}  // namespace
}  // namespace daredove
