// The real program in a private desktop: its window, its page and bridge, a second launch, the
// tray, the ways it ends and what an abort leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "desktop_session.hpp"
#include "fakes/trickling_peer.hpp"
#include "fake_tray_host.hpp"

namespace daredove {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
using testing::kPatience;
using testing::wait_until;

constexpr const char* title = "Brisel Daredove";
// The placeholder page turns its status green once the bridge has answered.
constexpr std::uint32_t answered_green = 0x1e9e55;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session.ready()) << "no private display or bus"; }

    std::optional<testing::WindowInfo> wait_for_window(bool viewable) {
        std::optional<testing::WindowInfo> window;
        wait_until(
            [&] {
                window = session.find_window(title);
                return window && window->viewable == viewable;
            },
            kPatience);
        return window;
    }

    // Launches a variant of the program and waits until it prints `report` on standard error.
    std::optional<std::string> report_of(const char* variant, const std::string& report,
                                         std::chrono::milliseconds limit) {
        return session.wait_for_report(session.launch(variant), report, limit);
    }

    // The menu path and entries of the item registered with `host`, once it has published its
    // title and both entries.
    struct TrayMenu {
        std::string path;
        std::vector<testing::TrayMenuEntry> entries;
    };
    std::optional<TrayMenu> registered_menu(testing::FakeTrayHost& host) {
        const bool registered = wait_until(
            [&] {
                host.pump();
                return host.item().has_value();
            },
            kPatience);
        if (!registered) return std::nullopt;
        // The item registers before it has published everything: wait for its title and menu.
        std::optional<std::string> path;
        wait_until(
            [&] {
                path = host.item_property("Menu");
                return path && host.item_property("Title") == "Brisel Daredove";
            },
            kPatience);
        if (!path) return std::nullopt;
        TrayMenu menu{*path, {}};
        wait_until(
            [&] {
                menu.entries = host.menu_entries(menu.path);
                return menu.entries.size() >= 2;
            },
            kPatience);
        return menu;
    }

    // The menu's first entry shows the running launcher's window, and the launcher left no
    // item of an earlier indicator exported, nor let one go twice.
    void expect_the_menu_brings_the_window_back(testing::FakeTrayHost& host, const TrayMenu& menu,
                                                pid_t app) {
        ASSERT_EQ(menu.entries.size(), 2u) << "menu at " << menu.path;
        EXPECT_TRUE(host.click(menu.path, menu.entries[0].id));
        EXPECT_TRUE(wait_for_window(true));
        EXPECT_EQ(session.exit_code(app, 0ms), std::nullopt);
        const std::string printed = session.printed(app);
        EXPECT_EQ(printed.find("already exported"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("CRITICAL"), std::string::npos) << printed;
    }

    DesktopSession session;
};

TEST_F(WindowTest, OpensAnUndecoratedCentredWindowWhosePageReachesTheBridge) {
    // A tray host shows the icon, so that a close may hide the window.
    testing::FakeTrayHost host(session.bus_address());
    ASSERT_TRUE(host.ready());
    pid_t app = session.launch(DAREDOVE_PLACEHOLDER_EXE);
    ASSERT_TRUE(registered_menu(host));
    auto window = wait_for_window(true);
    ASSERT_TRUE(window && window->viewable);
    EXPECT_EQ(window->width, 1100);
    EXPECT_EQ(window->height, 680);
    EXPECT_EQ(window->x, (1920 - 1100) / 2);
    EXPECT_EQ(window->y, (1080 - 680) / 2);
    EXPECT_TRUE(session.undecorated(window->id));
    // The program's icon, whole, reaches the window manager once the window is up.
    EXPECT_TRUE(wait_until([&] { return session.icon_size(window->id) == 256; }, kPatience));

    DesktopSession::PixelCount pixels;
    bool answered = wait_until(
        [&] {
            pixels = session.count_pixels(*window, answered_green);
            return pixels.matching > 5000;
        },
        kPatience);
    session.screenshot(std::filesystem::path(DAREDOVE_ARTIFACTS) / "placeholder.png");
    EXPECT_TRUE(answered) << "the page never showed the bridge's answer";
    EXPECT_GT(pixels.distinct, 20) << "blank page";
    // Nothing has been exchanged with a service: the network library is not loaded yet, so it
    // took nothing from the way to the first screen.
    std::ifstream maps("/proc/" + std::to_string(app) + "/maps");
    ASSERT_TRUE(maps) << "the launcher's memory map cannot be read";
    const std::string mapped((std::istreambuf_iterator<char>(maps)), {});
    EXPECT_NE(mapped.find("libgtk-3"), std::string::npos) << "no libraries in the memory map";
    EXPECT_EQ(mapped.find("libcurl"), std::string::npos) << "libcurl was loaded at the start";

    // keepInTray is on by default: with the icon on screen closing only hides the window; a
    // second launch brings it back and ends with 0.
    session.request_close(window->id);
    EXPECT_TRUE(wait_for_window(false));
    EXPECT_FALSE(session.exit_code(app, 500ms)) << "closing ended the launcher";
    pid_t second = session.launch(DAREDOVE_PLACEHOLDER_EXE);
    EXPECT_EQ(session.exit_code(second, kPatience), 0);
    EXPECT_TRUE(wait_for_window(true));
}

TEST_F(WindowTest, StartedMinimizedItStaysHiddenUntilASecondLaunch) {
    pid_t first = session.launch(DAREDOVE_EXE, {"--minimized"});
    // The launcher runs, listening for later launches, and shows no window. (The runtime folder
    // exists before the launcher does: its socket tells that the launcher got that far.)
    const auto socket = session.home() / "run" / "zo.dedidozoded.azoderar-sic.sock";
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(socket); }, kPatience));
    std::this_thread::sleep_for(3s);
    auto hidden = session.find_window(title);
    EXPECT_FALSE(hidden && hidden->viewable);
    ASSERT_FALSE(session.exit_code(first, 0ms)) << "the launcher ended";

    // A local peer that sends a byte every half second and never ends holds up neither the
    // window nor the next launch.
    testing::TricklingPeer trickler(socket, 500ms);
    ASSERT_TRUE(trickler.connected());
    pid_t second = session.launch(DAREDOVE_EXE, {"whatever", "--minimized"});
    EXPECT_EQ(session.exit_code(second, kPatience), 0);
    auto window = wait_for_window(true);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->viewable);
    EXPECT_FALSE(session.exit_code(first, 0ms)) << "the first launcher ended";

    // The page of the real program draws something.
    DesktopSession::PixelCount pixels;
    EXPECT_TRUE(wait_until(
        [&] {
            pixels = session.count_pixels(*window, 0x000000);
            return pixels.distinct > 20;
        },
        kPatience))
        << "blank page";
    session.screenshot(std::filesystem::path(DAREDOVE_ARTIFACTS) / "window.png");
}

TEST_F(WindowTest, ALaunchWhileTheFirstIsFrozenEndsWithinItsDeadlinesAndSaysSo) {
    pid_t first = session.launch(DAREDOVE_PLACEHOLDER_EXE);
    const auto socket = session.home() / "run" / "zo.dedidozoded.azoderar-sic.sock";
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(socket); }, kPatience));
    ASSERT_EQ(kill(first, SIGSTOP), 0);
    pid_t second = session.launch(DAREDOVE_PLACEHOLDER_EXE);
    const auto code = session.exit_code(second, kPatience);
    kill(first, SIGCONT);
    EXPECT_EQ(code, 1);
    const std::string printed = session.printed(second);
    EXPECT_NE(printed.find("[shell] Brisel Daredove est déjà ouvert mais ne répond pas"),
              std::string::npos)
        << printed;
}

TEST_F(WindowTest, ALaunchWhoseSocketWasRemovedUnderTheFirstNeverStartsASecondInstance) {
    pid_t first = session.launch(DAREDOVE_PLACEHOLDER_EXE);
    const auto socket = session.home() / "run" / "zo.dedidozoded.azoderar-sic.sock";
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(socket); }, kPatience));
    ASSERT_TRUE(std::filesystem::remove(socket));
    pid_t second = session.launch(DAREDOVE_PLACEHOLDER_EXE);
    EXPECT_EQ(session.exit_code(second, kPatience), 1);
    EXPECT_FALSE(session.exit_code(first, 0ms)) << "the first launcher ended";
    const std::string printed = session.printed(second);
    EXPECT_NE(printed.find("[shell] Brisel Daredove est déjà ouvert mais ne peut pas être joint"),
              std::string::npos)
        << printed;
}

TEST_F(WindowTest, AnswersComingTenToThirtySecondsLateReachThePageWithoutACrash) {
    // Three waves of eleven calls, 11 s apart, the last answered about 52 s after the page
    // started; a third of them refused, the others of up to 1 MiB.
    const auto printed = report_of(DAREDOVE_LATE_ANSWERS_EXE, "late answers seen:", 120s);
    ASSERT_TRUE(printed);
    EXPECT_NE(printed->find("late answers seen: 33\n"), std::string::npos) << *printed;
}

TEST_F(WindowTest, ARawBodyIsGatheredWholeIntoOneBufferOfItsDeclaredLength) {
    const auto printed = report_of(DAREDOVE_RAW_UPLOAD_EXE, "raw uploads:", kPatience);
    ASSERT_TRUE(printed);
    EXPECT_NE(printed->find("raw uploads: 1 exact=true pattern=true"
                            " | 3145733 exact=true pattern=true"
                            " | 20971523 exact=true pattern=true"
                            " | declared 300 MiB: 400 \"Le fichier est trop volumineux (256 Mio "
                            "au plus).\"\n"),
              std::string::npos)
        << *printed;
}

// The launcher keeps the accounts' secrets out of core dumps: aborted with dumps allowed, it
// leaves no core, where a plain process in the same folder leaves one.
TEST_F(WindowTest, AnAbortedLauncherLeavesNoCore) {
    struct RaisedCoreLimit {
        rlimit saved{};
        RaisedCoreLimit() {
            getrlimit(RLIMIT_CORE, &saved);
            rlimit raised = saved;
            raised.rlim_cur = raised.rlim_max;
            setrlimit(RLIMIT_CORE, &raised);
        }
        ~RaisedCoreLimit() { setrlimit(RLIMIT_CORE, &saved); }
    } const raised;
    testing::TempDir folder;
    const auto cores = [&] {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            if (entry.path().filename().string().starts_with("core")) ++count;
        }
        return count;
    };
    const pid_t plain = session.launch("sh", {"-c", "kill -ABRT $$"}, folder.path());
    const std::optional<int> plain_status = session.wait_status(plain, kPatience);
    ASSERT_TRUE(plain_status);
    if (!WCOREDUMP(*plain_status)) {
        GTEST_SKIP() << "no core is taken here (core_pattern, core limit): nothing to compare with";
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        std::filesystem::remove(entry.path());
    }

    const pid_t app = session.launch(DAREDOVE_EXE, {}, folder.path());
    const auto log = [&] {
        std::stringstream text;
        text << std::ifstream(session.home() / "app-1.log").rdbuf();
        return text.str();
    };
    ASSERT_TRUE(wait_for_window(true)) << log();
    ASSERT_EQ(kill(app, SIGABRT), 0);
    const std::optional<int> status = session.wait_status(app, kPatience);
    ASSERT_TRUE(status) << log();
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGABRT) << *status << "\n" << log();
    EXPECT_FALSE(WCOREDUMP(*status)) << log();
    EXPECT_EQ(cores(), 0u);
}

TEST_F(WindowTest, WithKeepInTrayOffClosingEndsTheLauncher) {
    std::filesystem::create_directories(session.home() / ".brisellauncher");
    std::ofstream(session.home() / ".brisellauncher" / "daredove.json")
        << R"({"settings":{"keepInTray":false},"accounts":[],"activeAccount":null,)"
        << R"("onboarded":false,"disabledPersonalMods":[],"recentServers":[]})";
    pid_t app = session.launch(DAREDOVE_EXE);
    auto window = wait_for_window(true);
    ASSERT_TRUE(window);
    session.request_close(window->id);
    EXPECT_EQ(session.exit_code(app, kPatience), 0);
}

TEST_F(WindowTest, TheTrayOffersTwoEntriesAndQuitEndsTheLauncher) {
    testing::FakeTrayHost host(session.bus_address());
    ASSERT_TRUE(host.ready());
    const pid_t app = session.launch(DAREDOVE_EXE, {"--minimized"});
    const auto menu = registered_menu(host);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->entries.size(), 2u) << "menu at " << menu->path;
    EXPECT_EQ(menu->entries[0].label, "Ouvrir le Brisel Daredove");
    EXPECT_EQ(menu->entries[1].label, "Quitter");

    EXPECT_TRUE(host.click(menu->path, menu->entries[0].id));
    EXPECT_TRUE(wait_for_window(true));

    // The launcher may end before it answers the click.
    host.click(menu->path, menu->entries[1].id);
    EXPECT_EQ(session.exit_code(app, kPatience), 0);
}

TEST_F(WindowTest, TheTrayIconIsMadeAnewWhenItsHostDidNotTakeIt) {
    // A host busy with its own start refuses the first two items; the third is taken, with its
    // menu, and the launcher goes on.
    testing::FakeTrayHost host(session.bus_address());
    ASSERT_TRUE(host.ready());
    host.refuse_registrations(2);
    const pid_t app = session.launch(DAREDOVE_EXE, {"--minimized"});
    const auto menu = registered_menu(host);
    ASSERT_TRUE(menu);
    EXPECT_EQ(host.refused(), 2);
    expect_the_menu_brings_the_window_back(host, *menu, app);
}

TEST_F(WindowTest, TheTrayIconGoesToAHostThatStartsAgain) {
    // The panel restarts while the launcher runs: its item registers with the new host, and
    // its menu still works.
    std::optional<testing::FakeTrayHost> host(std::in_place, session.bus_address());
    ASSERT_TRUE(host->ready());
    const pid_t app = session.launch(DAREDOVE_EXE, {"--minimized"});
    ASSERT_TRUE(registered_menu(*host));
    host.reset();
    testing::FakeTrayHost again(session.bus_address());
    ASSERT_TRUE(again.ready());
    const auto menu = registered_menu(again);
    ASSERT_TRUE(menu);
    expect_the_menu_brings_the_window_back(again, *menu, app);
}

TEST_F(WindowTest, TheTrayIconReplacesWhatLiesAtItsNameWithoutWritingThroughIt) {
    // The folder the tray's host reads the icon from, named after the application's identifier.
    const auto icons = session.runtime() / "zo.dedidozoded.azoderar-icons";
    std::filesystem::create_directories(icons);
    const auto elsewhere = session.home() / "elsewhere.txt";
    std::ofstream(elsewhere) << "not an icon";
    const auto icon = icons / "brisel-daredove.png";
    std::filesystem::create_symlink(elsewhere, icon);

    session.launch(DAREDOVE_EXE, {"--minimized"});
    EXPECT_TRUE(wait_until(
        [&] { return !std::filesystem::is_symlink(icon) && std::filesystem::exists(icon); },
        kPatience));
    std::ifstream written(icon, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(written), {}};
    EXPECT_TRUE(bytes.starts_with("\x89PNG\r\n\x1a\n")) << bytes.size() << " bytes";
    std::ifstream left(elsewhere);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(left), {}), "not an icon");
}

}  // namespace
}  // namespace daredove
