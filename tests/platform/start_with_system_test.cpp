/*
 * Tests two ways of starting with the session: a desktop entry written in an autostart folder, and
 * a Windows startup task reached through an interface. The entry tests go from the quoting of the
 * Exec line to real files in a temporary folder, while the task tests feed scripted answers
 * through a fake that records its calls. The last test hands both to one function and checks that
 * the package identity picks which one is touched.
 */
#include "platform/start_with_system.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fakes/failure_of.hpp"
#include "fakes/temp_dir.hpp"

namespace daredove {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(DesktopExec, Quoting) {
    struct Case {
        std::string program;
        std::optional<std::string> line;
    };
    // One backslash in a path becomes two by quoting, then four by the string escape. A percent
    // sign is doubled, and a newline or an empty program gives no line at all.
    const Case cases[] = {
        {"/usr/bin/brisel-daredove", R"("/usr/bin/brisel-daredove" --minimized)"},
        {"/opt/Brisel Daredove/bin", R"("/opt/Brisel Daredove/bin" --minimized)"},
        // Quoting escapes come first, then the string escape doubles each backslash.
        {"/home/a\"b/$HOME/`x`", R"("/home/a\\"b/\\$HOME/\\`x\\`" --minimized)"},
        {"/home/back\\slash", R"("/home/back\\\\slash" --minimized)"},
        {"/home/100%/l", R"("/home/100%%/l" --minimized)"},
        {"/home/new\nline", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(desktop_exec_line(c.program, {"--minimized"}), c.line) << c.program;
    }
    // The program is quoted even when plain, an argument here only when it holds a space.
    EXPECT_EQ(desktop_exec_line("/p", {"a b", "c"}), R"("/p" "a b" c)");
}

TEST(XdgAutostart, OnOffAndOffAgain) {
    testing::TempDir home;
    const fs::path folder = xdg_autostart_folder(std::nullopt, home.path());
    EXPECT_EQ(folder, home / ".config/autostart");
    XdgAutostart autostart(folder, "zo.dedidozoded.azoderar", "/opt/Brisel Daredove/brisel",
                           {"--minimized"});
    ASSERT_TRUE(autostart.enable());
    const std::string entry = read_file(autostart.entry_path());
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=\"/opt/Brisel Daredove/brisel\" --minimized\n"),
              std::string::npos);
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
    // Enabling over an existing entry succeeds, so a caller need not check the current state
    // first.
    ASSERT_TRUE(autostart.enable());
    EXPECT_EQ(fs::directory_iterator(folder)->path(), autostart.entry_path());
    ASSERT_TRUE(autostart.disable());
    EXPECT_FALSE(fs::exists(autostart.entry_path()));
    // The entry is already gone, and turning off again still counts as success.
    EXPECT_TRUE(autostart.disable());
}

TEST(XdgAutostart, FolderFromEnvironmentAndFailures) {
    testing::TempDir home;
    EXPECT_EQ(xdg_autostart_folder("/cfg", home.path()), fs::path("/cfg/autostart"));
    // A relative configuration folder is passed over as if unset.
    EXPECT_EQ(xdg_autostart_folder("relative", home.path()), home / ".config/autostart");
    // A plain file stands where the folder should be, so the entry cannot be written and the
    // system's error shows in the text.
    std::ofstream(home / "blocked") << "file";
    XdgAutostart blocked(home / "blocked", "app", "/p", {"--minimized"});
    const auto enabled = blocked.enable();
    ASSERT_FALSE(enabled);
    EXPECT_NE(enabled.error().find("(os error"), std::string::npos);
    EXPECT_TRUE(own_executable_path().has_value());
}

class FakeStartupTasks final : public StartupTasks {
  public:
    std::expected<StartupTaskState, std::string> next = StartupTaskState::Enabled;
    // Default-made, this holds success, so disabling works until a test assigns an error.
    std::expected<void, std::string> disable_result;
    std::vector<std::string> calls;

    std::expected<StartupTaskState, std::string> request_enable(std::string_view task) override {
        calls.push_back("enable " + std::string(task));
        return next;
    }
    std::expected<void, std::string> disable(std::string_view task) override {
        calls.push_back("disable " + std::string(task));
        return disable_result;
    }
};

class Packaged final : public PackageIdentity {
  public:
    bool is_packaged() const override { return true; }
};

TEST(StartupTask, StatesAndTexts) {
    const std::string by_user =
        "Windows a coupé le démarrage de Brisel Daredove : rallume-le dans Paramètres › "
        "Applications › Démarrage.";
    const std::string by_policy =
        "Le démarrage avec l'ordinateur est bloqué par une stratégie de Windows.";
    struct Case {
        std::expected<StartupTaskState, std::string> state;
        std::optional<std::string> error;
    };
    // A task still Disabled after the request gets the policy text; only DisabledByUser sends the
    // user to the settings.
    const Case cases[] = {
        {StartupTaskState::Enabled, std::nullopt},
        {StartupTaskState::EnabledByPolicy, std::nullopt},
        {StartupTaskState::DisabledByUser, by_user},
        {StartupTaskState::Disabled, by_policy},
        {StartupTaskState::DisabledByPolicy, by_policy},
        {std::unexpected(std::string("Accès refusé.")),
         "Démarrage avec l'ordinateur impossible : Accès refusé."},
    };
    for (const Case& c : cases) {
        FakeStartupTasks tasks;
        tasks.next = c.state;
        const auto result = set_startup_task(tasks, true);
        // Success is turned into nullopt, so one comparison covers both the outcome and its text.
        EXPECT_EQ(result ? std::nullopt : std::optional(result.error()), c.error);
        EXPECT_EQ(tasks.calls, std::vector<std::string>{"enable BriselDaredoveStartup"});
    }
    FakeStartupTasks tasks;
    EXPECT_TRUE(set_startup_task(tasks, false));
    tasks.disable_result = std::unexpected(std::string("Échec."));
    EXPECT_EQ(testing::failure_of(set_startup_task(tasks, false)),
              "Démarrage avec l'ordinateur impossible : Échec.");
}

TEST(StartupTask, ChosenByPackageIdentity) {
    testing::TempDir home;
    XdgAutostart autostart(home / "autostart", "app", "/p", {"--minimized"});
    FakeStartupTasks tasks;
    ASSERT_TRUE(apply_start_with_system(NoPackageIdentity{}, autostart, &tasks, true));
    EXPECT_TRUE(fs::exists(autostart.entry_path()));
    EXPECT_TRUE(tasks.calls.empty());
    // The entry from the step above must survive: a packaged program changes its task alone, even
    // when turning off.
    ASSERT_TRUE(apply_start_with_system(Packaged{}, autostart, &tasks, false));
    EXPECT_TRUE(fs::exists(autostart.entry_path()));
    EXPECT_EQ(tasks.calls, std::vector<std::string>{"disable BriselDaredoveStartup"});

    // The entry file written above serves as this one's folder, so enabling fails. The null task
    // pointer is fine without a package identity, and rfind from 0 gives 0 only when the text
    // begins with the prefix.
    XdgAutostart blocked(home / "autostart/app.desktop", "x", "/p", {});
    EXPECT_EQ(
        testing::failure_of(apply_start_with_system(NoPackageIdentity{}, blocked, nullptr, true))
            .rfind("Démarrage avec l'ordinateur impossible : ", 0),
        0u);
}

}  // namespace
}  // namespace daredove
