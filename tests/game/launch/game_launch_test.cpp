// Launches through the real process layer, with the scripted fake game installed as the test
// runtime's Java program.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "fakes/failure_of.hpp"
#include "fakes/file_faults.hpp"
#include "fakes/launch_harness.hpp"
#include "game/launch/launch_queue.hpp"
#include "lib/fs.hpp"

namespace daredove {
namespace {

using testing::LaunchHarness;
using Args = std::vector<std::string>;

// Every test gets its own harness, built around the bytes of the fake Java program. The world is
// published before the test body runs, so a test that edits the catalogue afterwards has to
// publish it again itself.
class GameLaunch : public ::testing::Test {
  protected:
    LaunchHarness h{testing::file_bytes(DAREDOVE_FAKE_JAVA)};

    void SetUp() override { h.world.publish(); }

    LaunchRequest request(LaunchTarget target = launch_target::Mode{"lobby"}) {
        LaunchRequest r;
        r.target = std::move(target);
        return r;
    }
    // Reads the console from its beginning. A new session drops the entries of the one before,
    // which is why tests that play several times can still expect exact sizes.
    std::vector<ConsoleEntry> entries() { return console_since(h.console, 0).entries; }
    std::string recorded(const std::string& name) { return (h.scratch / name).string(); }
    // The record ends each argument with a NUL byte, so empty arguments survive: a, NUL, NUL, b,
    // NUL gives "a", "" and "b". The last argument needs its NUL as well, and the file must exist,
    // so call this after the game has exited.
    Args recorded_arguments(const std::string& name) {
        const std::string bytes = *read_file(recorded(name));
        Args args;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t end = bytes.find('\0', at);
            args.push_back(bytes.substr(at, end - at));
            at = end + 1;
        }
        return args;
    }
};

TEST_F(GameLaunch, ExitCodesClosingEntriesAndEvents) {
    struct Case {
        const char* script_end;
        const char* message;
        ConsoleLevel level;
        const char* payload;
    };
    // Code 0 is the one ending shown as information. A killed game has no exit code, so the player
    // reads "inconnu" and the event carries null instead of a number.
    const Case cases[] = {
        {"exit 0", "Minecraft s'est fermé (code 0).", ConsoleLevel::info, "0"},
        {"exit 1", "Minecraft s'est fermé (code 1).", ConsoleLevel::error, "1"},
        {"kill", "Minecraft s'est fermé (code inconnu).", ConsoleLevel::error, "null"},
    };
    std::size_t games = 0;
    for (const Case& c : cases) {
        h.script({"event INFO hello", c.script_end});
        ASSERT_TRUE(h.play(request()));
        // Events add up over the whole test, so each round waits for one more exit than the last;
        // waiting for one each time would be satisfied at once by the first game.
        ASSERT_TRUE(h.events.wait_for(game_exited_event, ++games));
        EXPECT_EQ(h.events.payloads(game_exited_event).back(), c.payload);
        const std::vector<ConsoleEntry> shown = entries();
        // The game's own line and the closing entry, nothing else: entries left from the previous
        // round would make this larger.
        ASSERT_EQ(shown.size(), 2u) << c.script_end;
        EXPECT_EQ(shown[0].message, "hello");
        EXPECT_EQ(shown[1].message, c.message);
        EXPECT_EQ(shown[1].level, c.level);
        EXPECT_EQ(shown[1].logger, "Brisel Daredove");
        EXPECT_TRUE(shown[1].time.has_value());
        EXPECT_FALSE(console_is_running(h.console));
    }
    EXPECT_EQ(console_since(h.console, 0).session, 3u);

    // Every launch reports its phases; the mods phase at least once with nothing to fetch.
    const Args progress = h.events.payloads(install_progress_event);
    for (const char* phase : {"\"java\"", "\"libraries\"", "\"assets\""}) {
        EXPECT_TRUE(std::any_of(progress.begin(), progress.end(),
                                [&](const std::string& p) { return p.find(phase) != std::string::npos; }))
            << phase;
    }
    EXPECT_EQ(std::count(progress.begin(), progress.end(), R"({"phase":"mods","done":0,"total":0})"), 3);
}

TEST_F(GameLaunch, TheExactCommandLine) {
    // One record command leaves three files: the arguments under the given name, the working
    // folder in args.cwd and the open descriptors in args.fds.
    h.script({"record " + recorded("args"), "exit 0"});
    // A descriptor of the launcher without close-on-exec still stays out of the game.
    const UniqueFd null_device(::open("/dev/null", O_RDONLY));
    // F_DUPFD gives the first free number from 100 up and leaves close-on-exec off on the copy.
    // Such a high number is unlikely to be one the game opened for itself, so meeting it in the
    // game's list points to this descriptor.
    const UniqueFd leaky(::fcntl(null_device.get(), F_DUPFD, 100));
    LaunchRequest r = request();
    r.memory_mib = 3072;
    r.java_args = {"-Xss2M", "-Dpath=${game_directory}"};
    r.fullscreen = true;
    ASSERT_TRUE(h.play(r));
    ASSERT_TRUE(h.events.wait_for(game_exited_event, 1));

    const Paths& p = h.world.paths;
    const std::string fabric_id = "fabric-loader-0.16.9-1.21.1";
    const Args args = recorded_arguments("args");
    // Seven options and -cp come before the classpath, which puts it at index 8. The check must
    // stop the test here, as the next line reads that index.
    ASSERT_GT(args.size(), 8u);
    const std::string classpath = args[8];
    // The order is part of the check: heap size, the player's Java options, logging, the version's
    // options, Fabric's, the main class, then the game's arguments. ${game_directory} in a
    // player's option is filled in too. The classpath is copied from the recorded line, so this
    // comparison says nothing about it; its entries are checked one by one below.
    const Args expected{
        "-Xmx3072M",
        "-Xss2M",
        "-Dpath=" + p.game.string(),
        "-Dlog4j.configurationFile=" + (p.assets / "log_configs" / "client-1.12.xml").string(),
        "-Djava.library.path=" + (p.natives / fabric_id).string(),
        "-Dminecraft.launcher.brand=brisel-launcher",
        "-Dminecraft.launcher.version=0.3.0",
        "-cp",
        classpath,
        "-DFabricMcEmu= net.minecraft.client.main.Main ",
        "net.fabricmc.loader.impl.launch.knot.KnotClient",
        "--username", "Steve",
        "--version", fabric_id,
        "--gameDir", p.game.string(),
        "--assetsDir", p.assets.string(),
        "--assetIndex", "17",
        "--uuid", "0123abcd456789ef0123456789abcdef",
        "--accessToken", "tok-SECRET-42",
        "--clientId", "",
        "--xuid", "",
        "--versionType", "release",
        "--quickPlayPath", p.quick_play_file.string(),
        "--quickPlayMultiplayer", "lobby.brisel.example",
        "--fullscreen",
    };
    EXPECT_EQ(args, expected);
    // Libraries joined with ":" and the client jar last, every entry installed.
    std::vector<std::string> entries_on_path;
    // The loop runs while at is not past the size, so a classpath ending in ":" would yield a last
    // empty entry and fail the checks below. For "a:b" at goes 0, 2, 4 and gives two entries.
    for (std::size_t at = 0; at <= classpath.size();) {
        const std::size_t end = std::min(classpath.find(':', at), classpath.size());
        entries_on_path.push_back(classpath.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(entries_on_path.size(), 4u) << classpath;
    EXPECT_EQ(entries_on_path.back(), (p.versions / "1.21.1" / "1.21.1.jar").string());
    for (const std::string& entry : entries_on_path) EXPECT_TRUE(std::filesystem::exists(entry)) << entry;
    EXPECT_EQ(*read_file(recorded("args.cwd")), p.game.string());
    EXPECT_TRUE(std::filesystem::is_directory(p.natives / fabric_id));
    std::istringstream fds(*read_file(recorded("args.fds")));
    std::string line;
    std::getline(fds, line);
    // The first line of the list is checked as a path; the later ones are compared as descriptor
    // numbers.
    EXPECT_EQ(line, "/dev/null");
    while (std::getline(fds, line)) EXPECT_NE(line, std::to_string(leaky.get()));
}

TEST_F(GameLaunch, OutputIsMaskedLeveledAndLogged) {
    // The fake game writes the player's token wherever the script says {token}. The log4j event is
    // spread over four lines and must come out as one entry, with its level, message and throwable
    // together.
    h.script({
        "out plain {token} twice {token}",
        "event WARN warned",
        "out <log4j:Event logger=\"net.minecraft.A\" timestamp=\"12\" level=\"ERROR\" thread=\"Main\">",
        "out   <log4j:Message><![CDATA[multi]]></log4j:Message>",
        "out   <log4j:Throwable><![CDATA[java.lang.Error: {token}\\n\\tat A]]></log4j:Throwable>",
        "out </log4j:Event>",
        "out bad \\xFF\\xFE bytes",
        "err WARNING: stderr warning",
        "err stderr error",
        "exit 0",
    });
    ASSERT_TRUE(h.play(request(launch_target::Mode{})));
    ASSERT_TRUE(h.events.wait_for(game_exited_event, 1));
    const std::vector<ConsoleEntry> shown = entries();
    // Returns the first entry containing the text, as a pointer into shown, which therefore must
    // not change while the pointers are in use. A missing text gives null.
    auto find = [&](std::string_view text) -> const ConsoleEntry* {
        for (const ConsoleEntry& e : shown) {
            if (e.message.find(text) != std::string::npos) return &e;
        }
        return nullptr;
    };
    ASSERT_NE(find("plain"), nullptr);
    EXPECT_EQ(find("plain")->message, "plain <jeton masqué> twice <jeton masqué>");
    EXPECT_EQ(find("warned")->level, ConsoleLevel::warn);
    const ConsoleEntry* multi = find("multi");
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->level, ConsoleLevel::error);
    EXPECT_EQ(multi->throwable, "java.lang.Error: <jeton masqué>\n\tat A");
    // Each byte that is not valid UTF-8 becomes one replacement character, EF BF BD, so two bad
    // bytes give two of them and the text around them is kept.
    EXPECT_EQ(find("bytes")->message, "bad \xEF\xBF\xBD\xEF\xBF\xBD bytes");
    // A line from the error stream is an error unless its own text says WARNING.
    EXPECT_EQ(find("stderr warning")->level, ConsoleLevel::warn);
    EXPECT_EQ(find("stderr error")->level, ConsoleLevel::error);
    const std::string log = *read_file(h.world.paths.game_output_log);
    // The file is a second place the token could end up, so masking is checked there apart from
    // the console.
    EXPECT_EQ(log.find("tok-SECRET-42"), std::string::npos);
    EXPECT_NE(log.find("plain <jeton masqué> twice <jeton masqué>\n"), std::string::npos);
    EXPECT_NE(log.find("WARNING: stderr warning\n"), std::string::npos);
}

TEST_F(GameLaunch, JoinedServersBecomeRecentWhileRunningAndAtTheEnd) {
    h.script({"quick-play mc.during.example", "sleep 400", "exit 0"});
    ASSERT_TRUE(h.play(request()));
    ASSERT_TRUE(h.events.wait_for(game_exited_event, 1));
    ASSERT_FALSE(stored_snapshot(h.state).recent_servers.empty());
    EXPECT_EQ(stored_snapshot(h.state).recent_servers[0].address, "mc.during.example");

    // A server joined just before the end, long before the next tick, is read once more.
    h.timings.quick_play_period = std::chrono::hours(1);
    // With a period of an hour no tick comes during this game, so the server can be found by the
    // last reading alone. The play itself targets the address already in the list, so the new
    // first entry has to come from what the game wrote.
    h.script({"sleep 200", "quick-play mc.last.example", "exit 0"});
    ASSERT_TRUE(h.play(request(launch_target::Server{"mc.during.example"})));
    ASSERT_TRUE(h.events.wait_for(game_exited_event, 2));
    EXPECT_EQ(stored_snapshot(h.state).recent_servers[0].address, "mc.last.example");
}

TEST_F(GameLaunch, TheDrainEndsEvenWhenAChildKeepsThePipesOpen) {
    // The child holds the pipes for 4000 milliseconds after the game is gone, longer than the
    // three seconds allowed below. Waiting for the end of the pipes would therefore fail the test;
    // the drain has to give up by itself.
    h.script({"out before", "hold-output 4000", "exit 0"});
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(h.play(request()));
    ASSERT_TRUE(h.events.wait_for(game_exited_event, 1, std::chrono::seconds(3)));
    // Counted from before the play, so the time spent on installing and starting is included in
    // the three seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    const std::vector<ConsoleEntry> shown = entries();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].message, "before");
    // The closing entry is shown in the console but is not written to the log, which holds what
    // the game printed.
    EXPECT_EQ(*read_file(h.world.paths.game_output_log), "before\n");
}

TEST_F(GameLaunch, TheGameLogIsNeverWrittenThroughALink) {
    namespace fs = std::filesystem;
    const fs::path log = h.world.paths.game_output_log;
    const fs::path victim = h.scratch / "victim.txt";
    std::ofstream(victim) << "someone else's file\n";
    fs::create_directories(log.parent_path());
    fs::create_symlink(victim, log);
    h.script({"out first", "exit 0"});
    ASSERT_TRUE(h.play(request()));
    ASSERT_TRUE(h.events.wait_for(game_exited_event, 1));
    EXPECT_EQ(*read_file(victim), "someone else's file\n");
    // The link has been replaced by a real file at the same path, so the launch neither followed
    // it nor gave up on logging.
    EXPECT_FALSE(fs::is_symlink(log));
    EXPECT_EQ(*read_file(log), "first\n");

    fs::remove(log);
    // A hard link does not show up as a symbolic link, yet emptying the log through it would empty
    // the other file too. The launcher has to notice it in another way or start from a new file.
    fs::create_hard_link(victim, log);
    h.script({"out second", "exit 0"});
    ASSERT_TRUE(h.play(request()));
    ASSERT_TRUE(h.events.wait_for(game_exited_event, 2));
    EXPECT_EQ(*read_file(victim), "someone else's file\n");
    // A count of one shows that the log is now a file of its own, no longer sharing its contents
    // with the victim.
    EXPECT_EQ(fs::hard_link_count(log), 1u);
    EXPECT_EQ(*read_file(log), "second\n");
}

// A linked game, mods or logs folder (shared with another game folder, say) stops the play with
// the player's sentence, and nothing in what the link leads to is written or deleted.
TEST_F(GameLaunch, ALinkedGameModsOrLogsFolderStopsThePlayTouchingNothing) {
    namespace fs = std::filesystem;
    struct Linked {
        const char* folder;    // below the data root
        bool before_install;  // refused before anything is fetched
    };
    for (const Linked linked : {Linked{"game", true}, Linked{"game/mods", true},
                                Linked{"logs", false}}) {
        SCOPED_TRACE(linked.folder);
        // Each round has the same three names in the linked folder, whichever folder it stands in
        // for, so one pair of listings serves all rounds. The log and the mods are there because
        // they are what a launch would overwrite or clean up.
        const fs::path elsewhere = h.scratch / "players-own" / linked.folder;
        fs::create_directories(elsewhere / "mods");
        std::ofstream(elsewhere / "keep.jar") << "another game's mod";
        std::ofstream(elsewhere / "mods/keep.jar") << "another game's mod";
        std::ofstream(elsewhere / "game-output.log") << "another program's log";
        const fs::path link = h.world.paths.root / linked.folder;
        // Real folders from setup or an earlier round have to go before the link can take their
        // place. Linking game/mods then needs a real game folder again, which the parent creation
        // below provides.
        fs::remove_all(h.world.paths.game);
        fs::remove_all(h.world.paths.logs);
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(elsewhere, link);
        // The server remembers the requests of all rounds, so what matters is the difference, not
        // the total.
        const std::size_t requests_before = h.world.server.requests().size();

        const Result<void> played = h.play(request());
        ASSERT_FALSE(played);
        EXPECT_EQ(played.error().message(),
                  "Erreur disque : le dossier « " + std::string(linked.folder) +
                      " » est un lien vers un autre dossier. Le launcher n'écrit ni ne supprime "
                      "rien à travers un lien, pour ne jamais toucher à des fichiers hors de son "
                      "dossier : remplace ce lien par un vrai dossier (déplaces-y les fichiers "
                      "que tu veux garder), puis réessaie.");
        if (linked.before_install) {
            EXPECT_EQ(h.world.server.requests().size(), requests_before);
        }
        EXPECT_EQ(testing::file_names_in(elsewhere),
                  (std::vector<std::string>{"game-output.log", "keep.jar", "mods"}));
        EXPECT_EQ(testing::file_names_in(elsewhere / "mods"), std::vector<std::string>{"keep.jar"});
        EXPECT_EQ(*read_file(elsewhere / "game-output.log"), "another program's log");
        // Removes the link itself and leaves its target alone, so the next round can have a real
        // folder at that path.
        fs::remove(link);
    }
}

TEST_F(GameLaunch, AMissingJavaProgramIsASpawnErrorAndLeavesTheConsole) {
    ConsoleEntry previous;
    previous.message = "previous run";
    console_push(h.console, previous);
    InstalledVersion installed;
    installed.java_path = h.world.paths.runtimes / "nowhere" / "bin" / "java";
    installed.fabric.id = "fabric-loader-0.16.9-1.21.1";
    installed.fabric.main_class = "Main";
    // Calls the launch step directly, because a full play would install Java first and the missing
    // program would never be met.
    const Result<void> launched = launch_game(h.services(), h.player, request(), h.world.paths,
                                              installed, "lobby.brisel.example");
    ASSERT_FALSE(launched);
    // The text is the system's own reason, while the message is the sentence for the player; both
    // have to survive the trip back from the failed start.
    EXPECT_EQ(launched.error().text(), "No such file or directory (os error 2)");
    EXPECT_EQ(launched.error().message(),
              "Java n'a pas pu démarrer : son programme est introuvable. Réessaie : le launcher "
              "vérifiera son installation.");
    const ConsoleSnapshot console = console_since(h.console, 0);
    // The session number has not moved and the old entry is still there: a console session may
    // begin only once the program has really started, or a failed launch would wipe the previous
    // run's output.
    EXPECT_EQ(console.session, 0u);
    EXPECT_FALSE(console.running);
    ASSERT_EQ(console.entries.size(), 1u);
    EXPECT_EQ(console.entries[0].message, "previous run");
}

TEST_F(GameLaunch, AModeWithoutHostEndsBeforeAnythingIsInstalled) {
    for (const char* mode : {"survie", "inconnu"}) {
        const Result<void> launched = h.play(request(launch_target::Mode{mode}));
        ASSERT_FALSE(launched);
        EXPECT_EQ(launched.error(), DaredoveError::no_quick_play());
    }
    // The mode is refused before the server is asked for anything, and no versions folder has been
    // made.
    EXPECT_EQ(h.world.server.requests().size(), 0u);
    EXPECT_FALSE(std::filesystem::exists(h.world.paths.versions));
}

TEST_F(GameLaunch, TheLauncherVersionGate) {
    struct Case {
        const char* min_version;
        bool passes;
    };
    // The first catalogue published here has serial 11 and the last 16, as each round raises the
    // number before using it. An unchanged serial would let the cached copy win and the new
    // minimum go unseen.
    std::uint64_t serial = 10;
    // The launcher is 0.3.0 and versions are compared part by part as numbers: 0.2.99 passes
    // because 2 is below 3, whatever follows. A missing last part does not raise the minimum, nor
    // does a suffix such as -beta.
    for (const Case& c : {Case{"0.3.0", true}, Case{"0.3.1", false}, Case{"1.0.0", false},
                          Case{"0.2.99", true}, Case{"0.3", true}, Case{"0.3.0-beta", true}}) {
        h.world.catalogue["serial"] = ++serial;  // newer than the cached copy
        h.world.catalogue["minDaredoveVersion"] = c.min_version;
        h.world.publish_catalogue();
        // A mode that is not there ends right after the gate, before any installation.
        const Result<void> launched = h.play(request(launch_target::Mode{"inconnu"}));
        EXPECT_EQ(testing::failure_of(launched),
                  c.passes ? DaredoveError::no_quick_play() : DaredoveError::outdated())
            << c.min_version;
    }
}

TEST_F(GameLaunch, TwoGamesRunAtOnceAndTheFirstToEndLeavesTheOtherRunning) {
    const std::string first = recorded("first-may-end");
    const std::string second = recorded("second-may-end");
    // Each game waits for a file that the test creates, so the test decides which one ends first
    // and no timing is involved. The first-started record tells when the script has been read.
    h.script({"record " + recorded("first-started"), "wait-for " + first, "exit 0"});
    ASSERT_TRUE(h.play(request()));
    // After a start: a new session, running, no entries, an empty log.
    ConsoleSnapshot started = console_since(h.console, 0);
    EXPECT_EQ(started.session, 1u);
    EXPECT_TRUE(started.running);
    EXPECT_TRUE(started.entries.empty());
    EXPECT_EQ(*read_file(h.world.paths.game_output_log), "");

    // The first game has read its script before the second one's replaces it.
    while (!std::filesystem::exists(recorded("first-started"))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    h.script({"event INFO second game", "wait-for " + second, "exit 3"});
    ASSERT_TRUE(h.play(request()));
    // The second start opens a new session without ending the first game, so the number of games
    // running is kept apart from the session number.
    EXPECT_EQ(console_running_games(h.console), 2u);
    EXPECT_EQ(console_since(h.console, 0).session, 2u);

    std::ofstream(first).put('x');
    ASSERT_TRUE(h.events.wait_for(game_exited_event, 1));
    EXPECT_TRUE(console_is_running(h.console));
    // The session shown belongs to the second game, so the end of the first must not mark it as
    // stopped.
    EXPECT_TRUE(console_since(h.console, 0).running);

    std::ofstream(second).put('x');
    ASSERT_TRUE(h.events.wait_for(game_exited_event, 2));
    EXPECT_FALSE(console_is_running(h.console));
    // Exit codes come in the order the games ended. The second game was released after the first
    // one's event had arrived, so this order is fixed.
    EXPECT_EQ(h.events.payloads(game_exited_event), (Args{"0", "3"}));
    // Both games appended to the one log: the second game's line is there.
    EXPECT_NE(read_file(h.world.paths.game_output_log)->find("second game"), std::string::npos);
}

TEST_F(GameLaunch, OverlappingPlaysWaitForEachOther) {
    LaunchQueue queue;
    AsyncRuntime pool(1, 3);
    std::atomic<int> inside{0};
    std::atomic<int> most_inside{0};
    std::atomic<int> succeeded{0};
    std::atomic<int> finished{0};
    // The queue does not run jobs by itself: it hands them to this function, which puts them on
    // the pool's blocking threads.
    auto post = [&pool](std::function<void()> job) { pool.spawn_blocking(std::move(job)); };
    for (int i = 0; i < 3; ++i) {
        queue.submit(post, [&] {
            // The count includes the job itself, so a play on its own sees 1 and two overlapping
            // plays would see 2.
            most_inside = std::max(most_inside.load(), ++inside);
            if (h.play(request())) ++succeeded;
            --inside;
            ++finished;
        });
    }
    // A play returns while its game is still running, so exits and finished jobs are waited for
    // separately. The jobs use the counters and the harness by reference, and the loop below keeps
    // those alive until the last job is done with them.
    ASSERT_TRUE(h.events.wait_for(game_exited_event, 3));
    while (finished < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(succeeded, 3);
    // Only the plays are kept apart; the games they start may still overlap.
    EXPECT_EQ(most_inside, 1);
    EXPECT_EQ(console_since(h.console, 0).session, 3u);
}

}  // namespace
}  // namespace daredove
