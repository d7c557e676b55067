/*
 * Drives the main window, its tray icon and the setup hook against a fake shell, with HOME
 * pointing at a temporary directory. Events and closes go in through the handle, and the tests
 * read back what the fake window and tray recorded: the requests made, visibility, minimised state
 * and exit code. The setup tests first write files under the data root, then run setup_app once
 * and check the state objects it registered. Changes made to the shell, the states or the
 * arguments after the handle exists must still be seen through it.
 */
#include "app/main_window.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/setup.hpp"
#include "fakes/scoped_env.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/fake_shell.hpp"
#include "store/store_file_io.hpp"

namespace daredove {
namespace {

class AppFixture : public ::testing::Test {
protected:
    // The handle comes last because it is built from the other members, and members are
    // initialised in declaration order.
    AppFixture() : runtime(1, 1), handle(shell, runtime, states, context, arguments) {
        // Three bytes stand for a PNG; the tray test expects exactly these back, which shows where
        // the tray takes its icon from.
        context.default_window_icon = IconImage{{1, 2, 3}};
    }

    testing::TempDir home;
    // Must stay declared after home, since its initialiser reads the directory's path. It is also
    // destroyed first, while the directory object still exists.
    testing::ScopedEnv home_env{"HOME", home.path().string()};
    FakeShell shell;
    AsyncRuntime runtime;
    ManagedStates states;
    AppContext context;
    std::vector<std::string> arguments = {"brisel-daredove"};
    AppHandle handle;
};

using MainWindow = AppFixture;

TEST_F(MainWindow, ShowingBringsTheWindowBackInOrder) {
    shell.main_window->minimized = true;
    // The first of the three requests is made to fail, so the expected list also proves that a
    // window refusing to unminimise is still shown and focused.
    shell.main_window->failing = {"unminimize"};
    show_main_window(handle);
    EXPECT_EQ(shell.main_window->requests,
              (std::vector<std::string>{"unminimize", "show", "set_focus"}));
    EXPECT_TRUE(shell.main_window->visible);
}

TEST_F(MainWindow, OnlyAReleasedLeftClickShowsTheWindow) {
    using K = TrayIconEvent::Kind;
    struct Case {
        TrayIconEvent event;
        bool shows;
    };
    // Each row changes one field of the single accepted event, a left button released in a plain
    // click. A double click with the same button and state must not count.
    for (const auto& c : std::vector<Case>{
             {{K::Click, MouseButton::Left, ButtonState::Up}, true},
             {{K::Click, MouseButton::Left, ButtonState::Down}, false},
             {{K::Click, MouseButton::Right, ButtonState::Up}, false},
             {{K::Click, MouseButton::Middle, ButtonState::Up}, false},
             {{K::DoubleClick, MouseButton::Left, ButtonState::Up}, false},
             {{K::Enter, MouseButton::Left, ButtonState::Up}, false},
             {{K::Move, MouseButton::Left, ButtonState::Up}, false},
             {{K::Leave, MouseButton::Left, ButtonState::Up}, false}}) {
        // A new window for each row starts hidden, so the visibility left by the first row cannot
        // leak into the next ones.
        shell.main_window = std::make_unique<FakeWindow>("main");
        on_tray_icon_event(handle, c.event);
        EXPECT_EQ(shell.main_window->visible, c.shows);
    }
}

TEST_F(MainWindow, TrayMenuOpensOrQuits) {
    // An id that belongs to no entry must neither show the window nor ask for an exit.
    on_tray_menu_event(handle, "autre");
    EXPECT_FALSE(shell.main_window->visible);
    EXPECT_FALSE(shell.exit_code);
    on_tray_menu_event(handle, "open");
    EXPECT_TRUE(shell.main_window->visible);
    on_tray_menu_event(handle, "quit");
    EXPECT_EQ(shell.exit_code, 0);
}

TEST_F(MainWindow, TheTrayHasItsTooltipIconAndTwoEntries) {
    TraySpec spec = build_tray_spec(handle);
    EXPECT_EQ(spec.id, "main");
    EXPECT_EQ(spec.tooltip, "Brisel Daredove");
    // Asserted rather than expected because the next check dereferences the icon; the size of the
    // menu is asserted before indexing for the same reason.
    ASSERT_TRUE(spec.icon);
    EXPECT_EQ(spec.icon->png, (std::vector<std::uint8_t>{1, 2, 3}));
    // A left click is left to the click handler that shows the window, so it must not open the
    // menu as well.
    EXPECT_FALSE(spec.menu_on_left_click);
    ASSERT_EQ(spec.menu.size(), 2u);
    EXPECT_EQ(spec.menu[0].id, "open");
    EXPECT_EQ(spec.menu[0].label, "Ouvrir le Brisel Daredove");
    EXPECT_EQ(spec.menu[1].id, "quit");
    EXPECT_EQ(spec.menu[1].label, "Quitter");
}

TEST_F(MainWindow, ClosingHidesWhileKeepInTrayIsOn) {
    bool keep = true;
    (void)shell.create_tray(build_tray_spec(handle));
    shell.main_window->visible = true;
    // The lambda captures keep by reference. The handler is registered once, and flipping the
    // variable later has to change the outcome of the next close.
    register_main_window_handler(handle, *shell.main_window, [&] { return keep; });
    (void)shell.main_window->close();
    // Keeping in the tray means the close is refused and the window hidden, so closed stays false
    // while visible drops.
    EXPECT_FALSE(shell.main_window->closed);
    EXPECT_FALSE(shell.main_window->visible);

    keep = false;
    (void)shell.main_window->show();
    (void)shell.main_window->close();
    EXPECT_TRUE(shell.main_window->closed);
}

TEST_F(MainWindow, WithNoTrayOnScreenClosingMinimizesUntilAHostShowsTheIcon) {
    // One object is shared by the tray spec and the close handler, so that a close made while no
    // tray was on screen can be acted on when the icon appears.
    auto closed = std::make_shared<ClosedWithoutTray>();
    (void)shell.create_tray(build_tray_spec(handle, closed));
    // The tray has been created but is not displayed, which is a different case from having no
    // tray at all.
    shell.tray_shown = false;
    shell.main_window->visible = true;
    register_main_window_handler(handle, *shell.main_window, [] { return true; }, closed);

    (void)shell.main_window->close();
    // With no icon to click, a hidden window would be out of the player's reach, so it is
    // minimised and stays visible in the task bar.
    EXPECT_FALSE(shell.main_window->closed);
    EXPECT_TRUE(shell.main_window->visible);
    EXPECT_TRUE(shell.main_window->minimized);

    // A panel starts: the window leaves the task bar for the tray.
    shell.tray_shown = true;
    // The flag alone notifies nobody in this test; the callback is called by hand, as a host would
    // when it displays the icon.
    shell.tray->on_appeared();
    EXPECT_FALSE(shell.main_window->visible);

    // Brought back and closed again, with the icon on screen: hidden at once; a later
    // appearance of the host leaves a window the player minimised alone.
    show_main_window(handle);
    (void)shell.main_window->close();
    EXPECT_FALSE(shell.main_window->visible);
    show_main_window(handle);
    (void)shell.main_window->minimize();
    // The window is minimised here as it was after the first close, but not by a close. The
    // callback must tell the two apart, so the earlier close without a tray may not still count.
    shell.tray->on_appeared();
    EXPECT_TRUE(shell.main_window->visible);
    EXPECT_TRUE(shell.main_window->minimized);
}

TEST_F(MainWindow, OnlyTheExactMinimizedArgumentCounts) {
    struct Case {
        std::vector<std::string> arguments;
        bool minimized;
    };
    // The third row has the flag in first position and still counts, so the first element is not
    // skipped as a program name. The other rows rule out a different case, an attached value and a
    // leading space.
    for (const auto& c : std::vector<Case>{{{"daredove"}, false},
                                           {{"daredove", "--minimized"}, true},
                                           {{"--minimized"}, true},
                                           {{"daredove", "--Minimized"}, false},
                                           {{"daredove", "--minimized=1"}, false},
                                           {{"daredove", " --minimized"}, false}}) {
        EXPECT_EQ(has_minimized_arg(c.arguments), c.minimized);
    }
    EXPECT_FALSE(launched_by_startup_task());
}

class SetupHookTest : public AppFixture {
protected:
    // Resolves under the temporary HOME, so the paths checked here are the ones setup_app derives
    // from the environment.
    std::filesystem::path root() const { return home / ".brisellauncher"; }
    // Creates the parent directories first, since an output stream does not. The stream is a
    // temporary that closes at the end of its statement, so the text is in the file before
    // setup_app reads it.
    void write(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
};

TEST_F(SetupHookTest, RegistersTheStateAndConsoleBuildsTheTrayAndShowsTheWindow) {
    ASSERT_TRUE(setup_app(handle));
    // Asserted because the following checks dereference the live store.
    ASSERT_NE(states.live_store(), nullptr);
    EXPECT_EQ(states.live_store()->data_root(), root());
    EXPECT_EQ(states.live_store()->store_file(), root() / "daredove.json");
    EXPECT_NE(states.console_state(), nullptr);
    ASSERT_TRUE(shell.tray);
    EXPECT_EQ(shell.tray->menu.size(), 2u);
    EXPECT_TRUE(shell.main_window->visible);
    // A first start only asks for show. The unminimize and set_focus of show_main_window are not
    // expected here.
    EXPECT_EQ(shell.main_window->requests, (std::vector<std::string>{"show"}));
    // Without a store file the defaults are used and nothing is written.
    EXPECT_FALSE(std::filesystem::exists(root() / "daredove.json"));
    EXPECT_TRUE(stored_snapshot(*states.live_store()).settings.keep_in_tray);
}

TEST_F(SetupHookTest, TheCloseHandlerReadsKeepInTrayAtEachClose) {
    ASSERT_TRUE(setup_app(handle));
    (void)shell.main_window->close();
    EXPECT_FALSE(shell.main_window->closed);
    EXPECT_FALSE(shell.main_window->visible);
    // Changes the setting in memory without saving it. The lock is a temporary released at the end
    // of this statement, before the close below makes the handler read the setting.
    states.live_store()->lock()->settings.keep_in_tray = false;
    (void)shell.main_window->close();
    EXPECT_TRUE(shell.main_window->closed);
}

TEST_F(SetupHookTest, ABrokenStoreGivesTheDefaultsAndStaysUntouched) {
    // The JSON stops after the key, so it cannot be parsed.
    write(root() / "daredove.json", "{\"settings\":");
    ASSERT_TRUE(setup_app(handle));
    EXPECT_EQ(stored_snapshot(*states.live_store()), Stored{});
    // Reads the raw bytes instead of going through load_store, so a rewritten file would show up
    // even if it loaded as the same defaults.
    std::ifstream in(root() / "daredove.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\"settings\":");
}

TEST_F(SetupHookTest, AQuickPlayServerGoesFirstAndIsSaved) {
    write(root() / "quick-play.json",
          R"([{"type":"multiplayer","id":"play.brisel.example","name":"Brisel","lastPlayedTime":1}])");
    ASSERT_TRUE(setup_app(handle));
    Stored stored = stored_snapshot(*states.live_store());
    ASSERT_FALSE(stored.recent_servers.empty());
    EXPECT_EQ(stored.recent_servers.front().address, "play.brisel.example");
    // The main thread hands the save to the store's writer and does not wait for the disk.
    LoadedStore saved;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 5 ms and leaves as soon as a server is read back. The ten second limit only
    // bounds a failing run, and the checks after the loop then report it.
    do {
        saved = load_store(root() / "daredove.json");
        if (!saved.stored.recent_servers.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < limit);
    EXPECT_FALSE(saved.unreadable);
    ASSERT_FALSE(saved.stored.recent_servers.empty());
    EXPECT_EQ(saved.stored.recent_servers.front().address, "play.brisel.example");
}

TEST_F(SetupHookTest, TheConsoleIsFilledFromThePreviousLog) {
    // One plain line and one log4j event spread over markup: the expected result is two entries,
    // the second holding only the text of its message element.
    write(root() / "logs" / "game-output.log",
          "ligne\n<log4j:Event level=\"WARN\"><log4j:Message>attention</log4j:Message>"
          "</log4j:Event>\n");
    ASSERT_TRUE(setup_app(handle));
    ConsoleSnapshot snapshot = console_since(*states.console_state(), 0);
    ASSERT_EQ(snapshot.entries.size(), 2u);
    EXPECT_EQ(snapshot.entries[0].id, 1u);
    EXPECT_EQ(snapshot.entries[1].message, "attention");
    // Filling the console from an old log must not look like a game run: the session number stays
    // 0 and nothing is running.
    EXPECT_EQ(snapshot.session, 0u);
    EXPECT_FALSE(snapshot.running);
}

TEST_F(SetupHookTest, StartedMinimizedTheWindowStaysHiddenButIsWired) {
    // Added after the handle was built but before setup_app, which must therefore read the current
    // arguments.
    arguments.push_back("--minimized");
    ASSERT_TRUE(setup_app(handle));
    EXPECT_FALSE(shell.main_window->visible);
    EXPECT_TRUE(shell.tray);
    // The handler is needed even while hidden, because the window can be opened from the tray
    // later and then closed.
    EXPECT_TRUE(shell.main_window->close_handler);
}

TEST_F(SetupHookTest, ATrayThatCannotBeBuiltAbortsTheStart) {
    shell.tray_error = "pas de zone de notification";
    auto result = setup_app(handle);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "pas de zone de notification");
    // The failure must come back before the window is shown, so the player never sees a window
    // from a start that was given up.
    EXPECT_FALSE(shell.main_window->visible);
}

TEST_F(SetupHookTest, AWindowThatCannotBeShownAbortsTheStart) {
    // Fatal here, unlike the refused unminimize that show_main_window passes over.
    shell.main_window->failing = {"show"};
    EXPECT_FALSE(setup_app(handle));
}

TEST_F(SetupHookTest, WithoutAMainWindowTheHookStillSucceeds) {
    // An absent window is not an error, in contrast to one that exists and refuses to be shown.
    shell.main_window.reset();
    EXPECT_TRUE(setup_app(handle));
}

}  // namespace
}  // namespace daredove
