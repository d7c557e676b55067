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

#include "auth/bounded_secret_store.hpp"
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
start_keyring() {
    printf test | gnome-keyring-daemon --foreground --unlock --components=secrets >>"$HOME/keyring.log" 2>&1 &
    keyring=$!
    tries=0
    until gdbus wait --session --timeout 1 org.freedesktop.secrets 2>/dev/null; do
        tries=$((tries + 1))
        if ! kill -0 "$keyring" 2>/dev/null || [ "$tries" -ge 300 ]; then
            kill "$keyring" 2>/dev/null; wait "$keyring"; exit 1
        fi
    done
}
start_keyring
)";
        // Each line the test writes has the keyring replaced by a new daemon, then "ready".
        const std::string script = "keyring=\n" + (with_keyring ? start_keyring : "") + R"(
echo "$DBUS_SESSION_BUS_ADDRESS"
while read -r _; do
    if [ -n "$keyring" ]; then kill "$keyring"; wait "$keyring"; start_keyring; fi
    echo ready
done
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
        answers_ = out[0];
        address = next_line();
        // Everything this process asks of the Secret Service goes to this bus.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    ~PrivateBus() {
        if (hold_ >= 0) ::close(hold_);
        if (answers_ >= 0) ::close(answers_);
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

    // Ends the keyring's daemon and starts another on the same bus and keyring files; true once
    // the new one owns the Secret Service's name.
    bool replace_keyring() {
        if (::write(hold_, "\n", 1) != 1) return false;
        return next_line() == "ready";
    }

    // What the keyring wrote, to tell why it did not come up.
    std::string keyring_log() const {
        std::ifstream in(dir / "keyring.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    testing::TempDir dir;
    std::string address;

  private:
    std::string next_line() {
        std::string line;
        char c;
        while (::read(answers_, &c, 1) == 1 && c != '\n') line.push_back(c);
        return line;
    }

    pid_t pid_ = -1;
    int hold_ = -1;
    int answers_ = -1;
};

// One bus for the whole program: GLib keeps its first session-bus connection for the process,
// so a bus that ended under it is not replaced by another one.
class SecretService : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { bus_ = new PrivateBus(true); }
    static void TearDownTestSuite() {
        delete bus_;
        bus_ = nullptr;
    }
    void SetUp() override {
        ASSERT_FALSE(bus_->address.empty()) << "the keyring did not come up: " << bus_->keyring_log();
    }

    static PrivateBus* bus_;
    PrivateBus& bus = *bus_;
};

PrivateBus* SecretService::bus_ = nullptr;

TEST_F(SecretService, TheVaultKeepsWholeSecretsInARealKeyringAndReadsEarlierPieces) {
    SecretServiceStore store;
    Vault vault(store);

    std::string secret(4500, 'a');
    for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<char>('a' + i % 26);
    auto written = vault.write_vault_secret("session:u", secret);
    ASSERT_TRUE(written) << written.error().text;
    auto first = store.get_secret("v2:session:u");
    ASSERT_TRUE(first) << first.error().text;
    EXPECT_EQ(*first, "\x01" + secret);
    EXPECT_TRUE(testing::failure_of(store.get_secret("v2:session:u#next")).missing);
    EXPECT_EQ(vault.read_vault_secret("session:u").value(), secret);

    // Pieces that an earlier version wrote are read, and replaced by one entry.
    for (const auto& [name, blob] : std::initializer_list<std::pair<const char*, std::string>>{
             {"v2:session:p#1", secret.substr(2000, 2000)},
             {"v2:session:p#2", secret.substr(4000)},
             {"v2:session:p", "\x03" + secret.substr(0, 2000)}}) {
        auto set = store.set_secret(name, blob);
        ASSERT_TRUE(set) << set.error().text;
    }
    EXPECT_EQ(vault.read_vault_secret("session:p").value(), secret);
    written = vault.write_vault_secret("session:p", "short");
    ASSERT_TRUE(written) << written.error().text;
    EXPECT_TRUE(testing::failure_of(store.get_secret("v2:session:p#1")).missing);
    EXPECT_TRUE(testing::failure_of(store.get_secret("v2:session:p#2")).missing);
    EXPECT_EQ(vault.read_vault_secret("session:p").value(), "short");

    // The one-piece form of older versions is read, then gone after a write.
    auto set = store.set_secret("refresh:u", "legacy");
    ASSERT_TRUE(set) << set.error().text;
    EXPECT_EQ(vault.read_vault_secret("refresh:u").value(), "legacy");
    written = vault.write_vault_secret("refresh:u", "new");
    ASSERT_TRUE(written) << written.error().text;
    EXPECT_TRUE(testing::failure_of(store.get_secret("refresh:u")).missing);

    for (const char* name : {"session:u", "session:p", "refresh:u"}) {
        auto deleted = vault.delete_vault_secret(name);
        ASSERT_TRUE(deleted) << deleted.error().text;
    }
    EXPECT_EQ(vault.read_vault_secret("session:u").value(), std::nullopt);
    EXPECT_TRUE(vault.delete_vault_secret("never-written"));
}

// A session bus where nothing provides the Secret Service: the player reads that no keyring
// answers and what to do, and D-Bus's own words go to the log. (Like the test above, it needs a
// process of its own, as CTest gives each test: GLib and libsecret keep the first bus they reach.)
TEST(SecretServiceMissing, ABusWithoutAKeyringSaysSoInFrench) {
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

// The keyring's daemon replaced under a running vault, twice: each next call reaches the new
// daemon, a read, a write and a deletion alike, through the bounded store the program uses.
TEST_F(SecretService, AReplacedKeyringIsReachedAgainByTheNextCalls) {
    BoundedSecretStore store(std::make_unique<SecretServiceStore>(), kSecretStoreCallBound);
    Vault vault(store);
    auto written = vault.write_vault_secret("refresh:u", "before");
    ASSERT_TRUE(written) << written.error().text;

    ASSERT_TRUE(bus.replace_keyring()) << bus.keyring_log();
    auto read = vault.read_vault_secret("refresh:u");
    ASSERT_TRUE(read) << read.error().text;
    EXPECT_EQ(*read, "before");

    ASSERT_TRUE(bus.replace_keyring()) << bus.keyring_log();
    written = vault.write_vault_secret("refresh:u", "after");
    ASSERT_TRUE(written) << written.error().text;
    ASSERT_TRUE(bus.replace_keyring()) << bus.keyring_log();
    EXPECT_EQ(vault.read_vault_secret("refresh:u").value(), "after");
    ASSERT_TRUE(bus.replace_keyring()) << bus.keyring_log();
    auto deleted = vault.delete_vault_secret("refresh:u");
    ASSERT_TRUE(deleted) << deleted.error().text;
    EXPECT_EQ(vault.read_vault_secret("refresh:u").value(), std::nullopt);
}

}  // namespace
}  // namespace daredove
