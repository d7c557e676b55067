/*
 * Runs commands the way the page does and checks both the answer and what it leaves behind. A JSON
 * message or raw body enters the bridge, whose dispatch passes it to invoke_handler with the
 * fixture's services and handle; the answer comes back through a sink into a PendingAnswer, often
 * from another thread. The fixture gives a test its own home folder, live store, console and
 * fakes, and the tests fill in or replace services before the call that needs them. Effects are
 * read from the store, the folder or the fakes only once the answer is in.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "commands/invoke_handler.hpp"
#include "auth/vault.hpp"
#include "fakes/memory_secret_store.hpp"
#include "fakes/skin_png.hpp"
#include "crypto/digest.hpp"
#include "fakes/pending_answer.hpp"
#include "crypto/base64.hpp"
#include "fakes/fake_auth_services.hpp"
#include "fakes/fake_minecraft.hpp"
#include "fakes/fake_modrinth.hpp"
#include "fakes/fake_server.hpp"
#include "fakes/loopback_endpoints.hpp"
#include "fakes/scoped_env.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/test_keys.hpp"
#include "fakes/zip_builder.hpp"
#include "game/console/console.hpp"
#include "shell/bridge.hpp"
#include "fakes/fake_shell.hpp"
#include "store/live_store.hpp"

namespace daredove {
namespace {

using testing::PendingAnswer;

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;

// Records the requests to start with the system in place of making them. A call is noted before
// the result is returned, so a request that is told to fail still appears in the list.
class FakeAutostart final : public StartWithSystem {
  public:
    std::expected<void, std::string> enable() override {
        const std::lock_guard lock(mutex);
        calls.push_back("enable");
        return result;
    }
    std::expected<void, std::string> disable() override {
        const std::lock_guard lock(mutex);
        calls.push_back("disable");
        return result;
    }
    // Public so that a test can hold it while it reads calls: saves run on other threads and may
    // be adding to the list.
    std::mutex mutex;
    std::vector<std::string> calls;
    // Starts as success; a test puts an error here to make the following requests fail.
    std::expected<void, std::string> result;
};

class Dispatcher : public ::testing::Test {
  protected:
    // handle and bridge are built from members declared above them. Members are constructed in
    // declaration order, so moving either one up would hand it objects that do not exist yet.
    Dispatcher()
        : runtime(2, 2),
          handle(shell, runtime, states, context, arguments),
          bridge(shell, permissions, {"Brisel Daredove", "0.3.0", "zo.dedidozoded.azoderar"}) {
        // The 1 replaces a HOME that is already set, so a path worked out from it falls in the
        // temporary folder and not in the home of whoever runs the tests.
        setenv("HOME", home.path().c_str(), 1);
        states.register_live_store(std::make_unique<LiveStore>(home / ".brisellauncher"));
        states.register_console(std::make_unique<Console>());
        // The lambda reaches services through this when a call arrives, not when it is set up.
        // That is why services can be declared after bridge, and why a test can change a service
        // between two calls.
        bridge.set_dispatch(
            [this](CommandCall& call) { return invoke_handler(services, handle, call); });
    }

    fs::path root() const { return home / ".brisellauncher"; }

    // Sends a command as the main window. The work may still be running when this returns, so wait
    // on the answer before looking at the store or the disk.
    std::shared_ptr<PendingAnswer> call(const std::string& command, const Json& args) {
        auto answer = std::make_shared<PendingAnswer>();
        bridge.handle_message(Json{{"cmd", command}, {"args", args}}.dump(), {"main", "main", true},
                              answer->sink());
        return answer;
    }

    // A raw body has no room for arguments: the file name travels percent-encoded in the
    // x-filename header and the body is the jar alone.
    std::shared_ptr<PendingAnswer> upload(std::map<std::string, std::string> headers,
                                          std::vector<std::uint8_t> body) {
        auto answer = std::make_shared<PendingAnswer>();
        bridge.handle_raw("add_personal_mod", std::move(headers), std::move(body),
                          {"main", "main", true}, answer->sink());
        return answer;
    }

    // A copy of the store in memory, not of the file on disk. The two can differ: after a failed
    // save the memory holds the change and the file does not.
    Stored stored() { return stored_snapshot(*states.live_store()); }

    testing::TempDir home;
    FakeShell shell;
    AsyncRuntime runtime;
    ManagedStates states;
    AppContext context;
    std::vector<std::string> arguments = {"brisel-daredove"};
    AppHandle handle;
    PermissionTable permissions = PermissionTable::main_window();
    Bridge bridge;
    FakeAutostart autostart;
    NoPackageIdentity identity;
    SwitchesInSaveOrder turns;
    // Holds the fakes declared above it, so it has to stay below them. get_catalogue and the vault
    // are left out at first, and the commands that need them answer "not found" until a test sets
    // them.
    CommandServices services{
        autostart, identity, nullptr, turns, [] { return std::chrono::system_clock::now(); }, {}};
};

TEST_F(Dispatcher, NamesMatchExactly) {
    for (const std::string name : {"Get_stored", "get_stored ", "GET_STORED", "get_store", "",
                                   "login", "list_skin", "search_modrinth_"}) {
        // The name is repeated exactly as it came, spaces and case included; for the empty name
        // the text has two spaces in a row.
        EXPECT_EQ(call(name, Json::object())->error(), "Command " + name + " not found") << name;
    }
    EXPECT_TRUE(call("get_stored", Json::object())->ok());
}

TEST_F(Dispatcher, ArgumentErrors) {
    struct Case {
        const char* command;
        Json args;
        std::string error;
    };
    // An error inside the settings object is reported under the outer key: memoryGb is wrong, but
    // the text names `settings`. 8.0 is refused although it is a whole number, because it is
    // written as a floating point.
    const Case cases[] = {
        {"game_console", Json::object(),
         "invalid args `after` for command `game_console`: command game_console missing "
         "required key after"},
        {"game_console",
         {{"after", -1}},
         "invalid args `after` for command `game_console`: invalid value: integer `-1`, "
         "expected u64"},
        {"game_console",
         {{"after", 1.5}},
         "invalid args `after` for command `game_console`: invalid type: floating point `1.5`, "
         "expected u64"},
        {"rename_skin",
         {{"id", "x"}},
         "invalid args `name` for command `rename_skin`: command rename_skin missing required "
         "key name"},
        {"set_personal_mod_enabled",
         {{"id", "a.jar"}, {"enabled", "yes"}},
         "invalid args `enabled` for command `set_personal_mod_enabled`: invalid type: string "
         "\"yes\", expected a boolean"},
        {"save_settings",
         {{"settings", {{"memoryGb", 8.0}}}},
         "invalid args `settings` for command `save_settings`: invalid type: floating point "
         "`8.0`, expected u32"},
        {"save_settings", Json::object(),
         "invalid args `settings` for command `save_settings`: command save_settings missing "
         "required key settings"},
    };
    for (const Case& c : cases) EXPECT_EQ(call(c.command, c.args)->error(), c.error) << c.command;

    // The upload command takes raw bytes, so this call gets past the payload check and is refused
    // for its name, which is empty without the x-filename header.
    auto bytes_for_json = upload({}, {1, 2});
    EXPECT_EQ(bytes_for_json->error(), "«  » n'est pas un mod Minecraft (.jar).");
    auto json_for_bytes = std::make_shared<PendingAnswer>();
    bridge.handle_raw("game_console", {}, {1}, {"main", "main", true}, json_for_bytes->sink());
    EXPECT_EQ(json_for_bytes->error(),
              "invalid args `after` for command `game_console`: command game_console expected a "
              "value for key after but the IPC call used a bytes payload");
    // A JSON object where the jar's bytes are expected is taken and refused as no mod.
    EXPECT_EQ(call("add_personal_mod", Json::object())->error(),
              "«  » n'est pas un mod Minecraft (.jar).");
}

TEST_F(Dispatcher, OnlyTheUploadTakesARawBody) {
    for (const std::string name :
         {"get_stored", "finish_onboarding", "system_info", "storage_usage", "clean_storage"}) {
        auto answer = std::make_shared<PendingAnswer>();
        bridge.handle_raw(name, {}, {1}, {"main", "main", true}, answer->sink());
        EXPECT_EQ(answer->error(), "command " + name + " does not take a raw body");
    }
    // finish_onboarding was among the refused calls, so a flag still false shows that the refusal
    // came before the command's work.
    EXPECT_FALSE(stored().onboarded);
    auto unknown = std::make_shared<PendingAnswer>();
    bridge.handle_raw("nope", {}, {1}, {"main", "main", true}, unknown->sink());
    // An unknown name is reported as such even with a raw body: the lookup comes before the
    // question whether the command takes one.
    EXPECT_EQ(unknown->error(), "Command nope not found");
}

TEST_F(Dispatcher, StoreCommands) {
    // Compared as text, not as parsed JSON, so the order of the keys is checked along with the
    // first-run values.
    EXPECT_EQ(call("get_stored", Json::object())->json(),
              R"({"settings":{"startWithSystem":false,"keepInTray":true,"autoUpdate":true,)"
              R"("betaChannel":false,"systemNotifications":true,"scale":100,"animations":"system",)"
              R"("animatedSkin":true,"showVotes":true,"memoryAuto":true,"memoryGb":4,)"
              R"("fullscreen":false,"onLaunch":"minimize","javaArgs":"","discordPresence":true,)"
              R"("crashReports":false,"enabledMods":null},"accounts":[],"activeAccount":null,)"
              R"("onboarded":false,"disabledPersonalMods":[],"recentServers":[]})");
    EXPECT_EQ(call("finish_onboarding", Json::object())->json(), "null");
    EXPECT_TRUE(stored().onboarded);
    EXPECT_TRUE(fs::exists(root() / "daredove.json"));

    call("set_personal_mod_enabled", {{"id", "a.jar"}, {"enabled", false}})->wait();
    call("set_personal_mod_enabled", {{"id", "b.jar"}, {"enabled", false}})->wait();
    // Disabling a mod twice does not list it twice but moves it to the end: [a], then [a, b], then
    // [b, a]. Enabling it takes out that one entry.
    call("set_personal_mod_enabled", {{"id", "a.jar"}, {"enabled", false}})->wait();
    EXPECT_EQ(stored().disabled_personal_mods, (std::vector<std::string>{"b.jar", "a.jar"}));
    call("set_personal_mod_enabled", {{"id", "a.jar"}, {"enabled", true}})->wait();
    EXPECT_EQ(stored().disabled_personal_mods, std::vector<std::string>{"b.jar"});
}

TEST_F(Dispatcher, StoreThatCannotBeSaved) {
    // A folder in place of the file: the rename that saves it fails.
    fs::create_directories(root() / "daredove.json" / "occupé");
    const std::string error = call("finish_onboarding", Json::object())->error();
    // rfind with position 0 can only match at the start, so this tests the prefix; the system's
    // own reason follows it and is not fixed here.
    EXPECT_EQ(error.rfind("Impossible d'enregistrer les réglages : ", 0), 0u) << error;
    // A failed save does not undo the change in memory: the error tells the user, and the launcher
    // goes on with the new value.
    EXPECT_TRUE(stored().onboarded);
}

TEST_F(Dispatcher, PersonalMods) {
    // The fabric.mod.json entry is what makes the zip a mod; the archive with only a.txt, further
    // down, is refused.
    const std::vector<std::uint8_t> jar =
        testing::make_zip({{"fabric.mod.json", R"({"id":"a","version":"1"})"}});
    // The header is decoded before use: %20 becomes a space and %2B a plus, which gives "Mon
    // Mod+.jar".
    EXPECT_EQ(upload({{"x-filename", "Mon%20Mod%2B.jar"}}, jar)->json(), "null");
    EXPECT_TRUE(fs::exists(root() / "personal-mods/Mon Mod+.jar"));
    // An unescaped & ends the name, so "a&b.jar" is read as "a", which lacks the .jar ending. A
    // page has to encode the name for this reason.
    EXPECT_EQ(upload({{"x-filename", "a&b.jar"}}, jar)->error(),
              "« a » n'est pas un mod Minecraft (.jar).");
    // %2F turns into a slash, and the refusal shows the decoded name: the check for path
    // separators has to run after the decoding or it would not see this one.
    EXPECT_EQ(upload({{"x-filename", "..%2Fescape.jar"}}, jar)->error(),
              "« ../escape.jar » n'est pas un mod Minecraft (.jar).");
    EXPECT_EQ(upload({{"x-filename", "zip.jar"}}, testing::make_zip({{"a.txt", "x"}}))->error(),
              "« zip.jar » n'est pas un mod Minecraft (.jar).");
    EXPECT_FALSE(fs::exists(root() / "personal-mods/zip.jar"));

    // Disabled first so that the removal has an entry to clear. If the entry stayed, a mod added
    // later under the same name would start out disabled.
    call("set_personal_mod_enabled", {{"id", "Mon Mod+.jar"}, {"enabled", false}})->wait();
    EXPECT_EQ(call("remove_personal_mod", {{"id", "Mon Mod+.jar"}})->json(), "null");
    EXPECT_FALSE(fs::exists(root() / "personal-mods/Mon Mod+.jar"));
    EXPECT_TRUE(stored().disabled_personal_mods.empty());
    // A removal that removed nothing says so.
    EXPECT_EQ(call("remove_personal_mod", {{"id", "absent.jar"}})->error(),
              "Le mod « absent.jar » n'est pas dans le dossier de tes mods : rien n'a été "
              "supprimé.");
    // A real file at the place the id points to: two folders up from personal-mods is the home
    // folder. Without it, the check that nothing was deleted would prove nothing.
    std::ofstream(home / "victim.jar") << "x";
    EXPECT_EQ(call("remove_personal_mod", {{"id", "../../victim.jar"}})->error(),
              "« ../../victim.jar » n'est pas un mod Minecraft (.jar).");
    EXPECT_TRUE(fs::exists(home / "victim.jar"));

    // An id longer than any file name is refused before any work, and not repeated whole.
    const std::string huge = std::string(1 << 20, 'a') + ".jar";
    // The id has 1,048,576 letters before .jar; the error shows the first 64 and an ellipsis, so
    // its size does not follow the input.
    const std::string shown = "« " + std::string(64, 'a') + "… » n'est pas un mod Minecraft (.jar).";
    EXPECT_EQ(call("remove_personal_mod", {{"id", huge}})->error(), shown);
    EXPECT_EQ(call("set_personal_mod_enabled", {{"id", huge}, {"enabled", false}})->error(), shown);
    EXPECT_TRUE(stored().disabled_personal_mods.empty());
}

TEST_F(Dispatcher, Console) {
    // Entries are pushed straight into the console state, with no game running, which is why the
    // session below is 0.
    Console& console = *states.console_state();
    for (const char* message : {"un", "deux", "trois"}) {
        ConsoleEntry entry;
        entry.message = message;
        console_push(console, entry);
    }
    const Json all = Json::parse(call("game_console", {{"after", 0}})->json());
    EXPECT_EQ(all["entries"].size(), 3u);
    EXPECT_EQ(all["session"], 0);
    // after is exclusive: the entries have ids 1 to 3, so 0 returns the three of them and 3
    // returns none.
    EXPECT_EQ(Json::parse(call("game_console", {{"after", 3}})->json())["entries"].size(), 0u);
    EXPECT_EQ(call("clear_game_console", Json::object())->json(), "null");
    EXPECT_EQ(Json::parse(call("game_console", {{"after", 0}})->json())["entries"].size(), 0u);
    ConsoleEntry next;
    next.message = "quatre";
    console_push(console, next);
    // Clearing empties the list but does not restart the ids. The new entry is number 4, so a page
    // that has already read up to 3 still receives it when it asks for what comes after.
    EXPECT_EQ(Json::parse(call("game_console", {{"after", 0}})->json())["entries"][0]["id"], 4);
}

TEST_F(Dispatcher, AConsoleAnswerIsBoundedAndTheRestComesNext) {
    Console& console = *states.console_state();
    const std::string mebibyte(1024 * 1024, 'x');
    // 20 entries of 1 MiB make 20 MiB in all, too much for one answer, so the reader has to ask
    // again from the last id it received.
    for (int i = 0; i < 20; ++i) {
        ConsoleEntry entry;
        entry.message = mebibyte;
        console_push(console, entry);
    }
    std::uint64_t after = 0;
    std::size_t answers = 0;
    std::size_t received = 0;
    while (true) {
        const std::string answer = call("game_console", {{"after", after}})->json();
        const Json parsed = Json::parse(answer);
        // An empty list means that nothing is left. An answer that came back empty because the
        // next entry was too big would end the loop early, and the count of 20 below would fail.
        if (parsed["entries"].empty()) break;
        ++answers;
        // The bound is on the entries; the extra 1024 bytes leave room for the JSON around them.
        EXPECT_LE(answer.size(), console_answer_bytes + 1024);
        for (const Json& entry : parsed["entries"]) {
            // Ids follow each other without a gap across answers, so none is skipped or sent twice
            // where one answer stops and the next begins.
            EXPECT_EQ(entry["id"], after + 1);
            after = entry["id"];
            ++received;
        }
    }
    EXPECT_EQ(received, 20u);
    // Twenty entries in at least five answers means four per answer on average at most.
    EXPECT_GE(answers, 5u);
}

// The smallest header that passes for a 64×64 skin: the PNG signature, then width and height as
// big-endian numbers in bytes 16 to 19 and 20 to 23. Width reads 0, 0, 0, 64. The rest stays zero
// and there is no image data, so this only suits code that looks at the header.
std::vector<std::uint8_t> skin_png() {
    std::vector<std::uint8_t> bytes(64, 0);
    const std::uint8_t head[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::copy(std::begin(head), std::end(head), bytes.begin());
    bytes[18] = 0;
    bytes[19] = 64;
    bytes[23] = 64;
    return bytes;
}

TEST_F(Dispatcher, Skins) {
    Json added = Json::parse(
        call("add_skin", {{"bytes", skin_png()}, {"name", "Mon skin.png"}, {"model", "slim"}})
            ->json());
    // The .png ending is cut from the name given by the page.
    EXPECT_EQ(added["name"], "Mon skin");
    EXPECT_EQ(added["model"], "slim");
    const std::string id = added["id"];
    EXPECT_TRUE(fs::exists(root() / "skins" / (id + ".png")));
    // The answer is the name as it was kept, with the outer spaces removed, so the page can show
    // it without asking for the list again.
    EXPECT_EQ(call("rename_skin", {{"id", id}, {"name", "  Autre  "}})->json(), R"("Autre")");
    // No catalogue can be had here, so no default skins: the library alone.
    const Json listed = Json::parse(call("list_skins", Json::object())->json());
    // Only the name is changed in the expected entry; the comparison of the whole object then
    // shows that the rename left the id, the model and the other fields alone.
    added["name"] = "Autre";
    EXPECT_EQ(listed, (Json{{"library", Json::array({added})}, {"defaults", Json::array()}}));
    EXPECT_EQ(call("add_skin", {{"bytes", {1, 2, 3}}, {"name", "x"}, {"model", "slim"}})->error(),
              "Ce fichier n'est pas un skin Minecraft : il faut une image .png de 64×64 pixels.");
    EXPECT_EQ(call("remove_skin", {{"id", id}})->json(), "null");
    EXPECT_FALSE(fs::exists(root() / "skins" / (id + ".png")));
}

TEST_F(Dispatcher, FileWorkOfAnySizeIsAnsweredAwayFromTheCallingThread) {
    // The rename and the removal in the table act on this skin, so the removal has to stay after
    // the rename.
    const std::string id = Json::parse(
        call("add_skin", {{"bytes", skin_png()}, {"name", "a"}, {"model", "slim"}})->json())["id"];
    const std::vector<std::uint8_t> jar =
        testing::make_zip({{"fabric.mod.json", R"({"id":"a","version":"1"})"},
                           {"big.bin", std::string(8 << 20, 'b')}});
    struct Case {
        const char* command;
        Json args;  // null: the jar as a raw body
    };
    // The names are 10 MiB and the jar holds 8 MiB, large enough to be felt if the work ran on the
    // thread that hands in the call. remove_skin has a small payload and is held to the same rule.
    const Case cases[] = {
        {"add_skin",
         {{"bytes", skin_png()}, {"name", std::string(10 << 20, 'n')}, {"model", "slim"}}},
        {"rename_skin", {{"id", id}, {"name", std::string(10 << 20, 'n')}}},
        {"remove_skin", {{"id", id}}},
        {"add_personal_mod", nullptr},
    };
    for (const Case& c : cases) {
        auto answer = std::make_shared<PendingAnswer>();
        auto answered_on = std::make_shared<std::thread::id>();
        CallAnswerer::Sink sink = [inner = answer->sink(), answered_on](bool ok, std::string json) {
            *answered_on = std::this_thread::get_id();
            inner(ok, std::move(json));
        };
        if (c.args.is_null()) {
            bridge.handle_raw(c.command, {{"x-filename", "gros.jar"}}, jar, {"main", "main", true},
                              std::move(sink));
        } else {
            bridge.handle_message(Json{{"cmd", c.command}, {"args", c.args}}.dump(),
                                  {"main", "main", true}, std::move(sink));
        }
        EXPECT_TRUE(answer->ok()) << c.command << ": " << answer->json();
        EXPECT_NE(*answered_on, std::this_thread::get_id()) << c.command;
    }
    EXPECT_TRUE(fs::exists(root() / "personal-mods/gros.jar"));
}

TEST_F(Dispatcher, SystemInfoAndFolders) {
    const Json info = Json::parse(call("system_info", Json::object())->json());
    EXPECT_EQ(info["daredove"], "0.3.0");
    EXPECT_EQ(info["store"], false);
    EXPECT_EQ(info["java"], nullptr);
    EXPECT_GE(info["autoMemoryGb"].get<int>(), 2);

    EXPECT_EQ(call("open_logs_dir", Json::object())->json(), "null");
    // The home folder starts empty, so this shows that the command creates the folder before it
    // opens it.
    EXPECT_TRUE(fs::is_directory(root() / "logs"));
    EXPECT_EQ(call("open_game_dir", Json::object())->json(), "null");
    EXPECT_EQ(shell.opener_state().opened,
              (std::vector<std::string>{(root() / "logs").string(), (root() / "game").string()}));
}

TEST_F(Dispatcher, StorageCommands) {
    fs::create_directories(root() / "logs");
    std::ofstream(root() / "logs/old.log") << "0123456789";
    // Moves the file's time back 15 days so that it counts as an old log; a fresh one is not what
    // the cleaning is meant to find.
    fs::last_write_time(root() / "logs/old.log",
                        fs::file_time_type::clock::now() - std::chrono::days(15));
    const Json usage = Json::parse(call("storage_usage", Json::object())->json());
    EXPECT_EQ(usage["reclaimable"], 10);
    EXPECT_EQ(usage["gameDir"], (root() / "game").string());
    // The answer is the number of bytes freed: the ten digits written above, then 0 once the file
    // is gone.
    EXPECT_EQ(call("clean_storage", Json::object())->json(), "10");
    EXPECT_EQ(call("clean_storage", Json::object())->json(), "0");
}

TEST_F(Dispatcher, SaveSettingsAppliesOnlyChangedSwitches) {
    EXPECT_EQ(call("save_settings", {{"settings", {{"javaArgs", "-Xss2m"}}}})->json(), "null");
    EXPECT_EQ(stored().settings.java_args, "-Xss2m");
    // The settings sent have no startWithSystem, so it takes its default, false, which equals the
    // stored value: no change, no request to the system.
    EXPECT_TRUE(autostart.calls.empty());

    // Settings may also come as an array, read by position: the first place is startWithSystem.
    // Places not given take their defaults, so javaArgs is empty again. A save replaces the
    // settings as a whole and does not merge them with the old ones.
    EXPECT_EQ(call("save_settings", {{"settings", Json::array({true})}})->json(), "null");
    EXPECT_TRUE(stored().settings.start_with_system);
    EXPECT_EQ(stored().settings.java_args, "");
    EXPECT_EQ(autostart.calls, std::vector<std::string>{"enable"});

    autostart.result = std::unexpected(std::string("Permission denied (os error 13)"));
    EXPECT_EQ(call("save_settings", {{"settings", {{"startWithSystem", false}}}})->error(),
              "Démarrage avec l'ordinateur impossible : Permission denied (os error 13)");
    // The new value is stored before the system is asked, and it stays when the system refuses.
    // That is why sending the same value again, below, is no change and succeeds without a third
    // request.
    EXPECT_FALSE(stored().settings.start_with_system);
    // The same value again makes no new request.
    EXPECT_EQ(call("save_settings", {{"settings", {{"startWithSystem", false}}}})->json(), "null");
    EXPECT_EQ(autostart.calls, (std::vector<std::string>{"enable", "disable"}));

    {
        // The lock sits in its own block so that it is released before the next save, which needs
        // the presence state too; held any longer, that call could wait on this thread for good.
        const std::lock_guard lock(states.presence().mutex);
        // Still off although the setting is on by default: the saves so far left discordPresence
        // as it was, and only a change is passed on. Hence the switch to off and back to on that
        // follows.
        EXPECT_FALSE(states.presence().enabled);
    }
    EXPECT_EQ(call("save_settings", {{"settings", {{"discordPresence", false}}}})->json(), "null");
    EXPECT_EQ(call("save_settings", {{"settings", {{"discordPresence", true}}}})->json(), "null");
    const std::lock_guard lock(states.presence().mutex);
    EXPECT_TRUE(states.presence().enabled);
}

TEST_F(Dispatcher, FailedSaveAppliesNothing) {
    // A folder in place of the file: the rename that saves it fails.
    fs::create_directories(root() / "daredove.json" / "occupé");
    const std::string error =
        call("save_settings",
             {{"settings", {{"startWithSystem", true}, {"discordPresence", false}}}})
            ->error();
    EXPECT_EQ(error.rfind("Impossible d'enregistrer les réglages : ", 0), 0u) << error;
    // Saving comes before the switches: when the file cannot be written, the system is not asked,
    // even though the value in memory has already changed, as the next line shows.
    EXPECT_TRUE(autostart.calls.empty());
    EXPECT_TRUE(stored().settings.start_with_system);
}

TEST_F(Dispatcher, OverlappingSavesEndWithTheLastStoredSwitch) {
    std::vector<std::shared_ptr<PendingAnswer>> answers;
    // Neighbouring saves carry opposite values, so one applied twice or out of turn would leave
    // two equal requests in a row.
    for (int i = 0; i < 40; ++i) {
        answers.push_back(call("save_settings", {{"settings", {{"startWithSystem", i % 2 == 0}}}}));
    }
    // Waits for all 40 answers first; until then a save could still add a request and the last one
    // would not be final.
    for (auto& answer : answers) EXPECT_TRUE(answer->ok());
    const bool stored_value = stored().settings.start_with_system;
    const std::lock_guard lock(autostart.mutex);
    ASSERT_FALSE(autostart.calls.empty());
    // Compared with the value the store ended on, and not with that of the last call made: what
    // matters is that the system and the store agree.
    EXPECT_EQ(autostart.calls.back(), stored_value ? "enable" : "disable");
    // Each change was applied once, alternating.
    for (std::size_t i = 1; i < autostart.calls.size(); ++i) {
        EXPECT_NE(autostart.calls[i], autostart.calls[i - 1]);
    }
}

TEST_F(Dispatcher, CatalogueOnceItsBodyIsWired) {
    // Without a body the command answers as if it did not exist, the same text as for an unknown
    // name.
    EXPECT_EQ(call("get_catalogue", Json::object())->error(), "Command get_catalogue not found");
    services.get_catalogue = [] {
        return Result<std::string>(fail(DaredoveError::manifest_unavailable()));
    };
    EXPECT_EQ(call("get_catalogue", Json::object())->error(),
              "Impossible de récupérer la configuration du jeu. Vérifie ta connexion Internet.");
    // The string is passed on as the JSON of the answer, without being quoted again.
    services.get_catalogue = [] { return Result<std::string>(R"({"serial":7})"); };
    EXPECT_EQ(call("get_catalogue", Json::object())->json(), R"({"serial":7})");
}

TEST_F(Dispatcher, ServerStatusAndSiteFeedAnswerNetworkTroubleAsData) {
    EXPECT_EQ(call("server_status", Json::object())->error(),
              "invalid args `host` for command `server_status`: command server_status missing "
              "required key host");
    // A small server on loopback that gives this status; its player counts have to appear in the
    // answer unchanged.
    testing::FakeMinecraft minecraft(
        testing::FakeMinecraft::status_reply(R"({"players":{"online":2,"max":9}})"));
    EXPECT_EQ(call("server_status", {{"host", "127.0.0.1:" + std::to_string(minecraft.port())}})->json(),
              R"({"online":true,"players":2,"max":9,"favicon":null})");
    // Nothing can be reached on port 0. A server that does not answer is a normal result for the
    // page, so it comes as online false with nulls and not as an error.
    EXPECT_EQ(call("server_status", {{"host", "127.0.0.1:0"}})->json(),
              R"({"online":false,"players":null,"max":null,"favicon":null})");

    testing::FakeServer site;
    // Only the votes are served. The news and the modes are null in the answer, so one part that
    // fails does not take the others with it.
    site.serve("/api/daredove/votes", R"({"votes":[]})");
    services.endpoints = testing::loopback_endpoints(site.base_url());
    const testing::ScopedEnv base("BRISEL_SITE_URL", std::nullopt);
    EXPECT_EQ(call("site_feed", Json::object())->json(), R"({"news":null,"modes":null,"votes":[]})");
}

// A catalogue body that waits on its service until the test lets every call through.
class HeldCatalogue {
  public:
    // The returned function keeps a pointer to this object, so the object has to outlive the calls
    // that use it. The flag is tested before waiting, so a call that arrives after the release
    // goes straight through.
    std::function<Result<std::string>()> body() {
        return [this] {
            std::unique_lock lock(mutex_);
            released_.wait(lock, [&] { return release_; });
            return Result<std::string>(R"({"serial":1})");
        };
    }
    void release() {
        {
            // The flag is set under the lock so that a call between its test and its sleep cannot
            // miss the wake-up.
            const std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
};

TEST_F(Dispatcher, ShortCommandsDoNotQueueBehindNetworkWork) {
    HeldCatalogue held;
    services.get_catalogue = held.body();
    std::vector<std::shared_ptr<PendingAnswer>> catalogues;
    // These six cannot finish before the release, so if the two short commands had to queue behind
    // them, their waits of five seconds would run out.
    for (int i = 0; i < 6; ++i) catalogues.push_back(call("get_catalogue", Json::object()));

    auto usage = call("storage_usage", Json::object());
    auto saved = call("save_settings", {{"settings", {{"javaArgs", "-Xss2m"}}}});
    // EXPECT and not ASSERT: a failed ASSERT would leave the test before the release and the held
    // calls would keep waiting.
    EXPECT_TRUE(usage->wait(5s));
    EXPECT_TRUE(saved->wait(5s));
    EXPECT_EQ(saved->json(), "null");
    held.release();
    for (auto& catalogue : catalogues) EXPECT_EQ(catalogue->json(), R"({"serial":1})");
}

TEST_F(Dispatcher, NetworkCommandsNeverQueueBehindOtherWaits) {
    // Forty calls that wait on a service as long as the test wants, then a server status.
    HeldCatalogue held;
    services.get_catalogue = held.body();
    std::vector<std::shared_ptr<PendingAnswer>> catalogues;
    for (int i = 0; i < 40; ++i) catalogues.push_back(call("get_catalogue", Json::object()));
    testing::FakeMinecraft minecraft(
        testing::FakeMinecraft::status_reply(R"({"players":{"online":2,"max":9}})"));
    auto status = call("server_status", {{"host", "127.0.0.1:" + std::to_string(minecraft.port())}});
    // The result is kept and checked after the release, so the forty calls are let go whether or
    // not the status came in time.
    const bool answered = status->wait(20s);
    held.release();
    EXPECT_TRUE(answered) << "the status waited behind the other calls";
    EXPECT_EQ(status->json(), R"({"online":true,"players":2,"max":9,"favicon":null})");
    for (auto& catalogue : catalogues) EXPECT_EQ(catalogue->json(), R"({"serial":1})");
}

TEST_F(Dispatcher, AServerStatusBoundCountsFromTheCall) {
    testing::FakeMinecraft minecraft(
        testing::FakeMinecraft::status_reply(R"({"players":{"online":2,"max":9}})"));
    const std::string host = "127.0.0.1:" + std::to_string(minecraft.port());
    // A call that reached the shell longer ago than its bound answers offline at once.
    auto answer = std::make_shared<PendingAnswer>();
    // Built by hand and given straight to invoke_handler, because the time of receipt has to be
    // set 7 seconds back. The server is up, so only the time already spent can make the answer
    // offline.
    CommandCall late{.name = "server_status",
                     .payload = JsonArguments{Json{{"host", host}}.dump()},
                     .headers = {},
                     .origin = {"main", "main", true},
                     .answerer = CallAnswerer("server_status", answer->sink()),
                     .received = std::chrono::steady_clock::now() - 7s};
    // This says only that the command was found and taken; the outcome comes through the sink.
    ASSERT_TRUE(invoke_handler(services, handle, late));
    EXPECT_EQ(answer->json(), R"({"online":false,"players":null,"max":null,"favicon":null})");
    // The same host, called now, is online, which rules out the server as the reason for the
    // answer above.
    EXPECT_EQ(call("server_status", {{"host", host}})->json(),
              R"({"online":true,"players":2,"max":9,"favicon":null})");
}

// Two saves run at once may take the store's lock out of the page's order: the settings of the
// call received last stay, and an older save reached late changes nothing, switches included.
TEST_F(Dispatcher, AnOlderSaveReachedLateLeavesTheNewerSettings) {
    EXPECT_EQ(call("save_settings", {{"settings", {{"memoryGb", 3}}}})->json(), "null");
    auto answer = std::make_shared<PendingAnswer>();
    // Received one second before the save above but handled after it. It also asks for
    // startWithSystem, so an older save that was applied by mistake would show in the settings and
    // in the autostart calls.
    CommandCall older{.name = "save_settings",
                      .payload = JsonArguments{
                          Json{{"settings", {{"memoryGb", 2}, {"startWithSystem", true}}}}.dump()},
                      .headers = {},
                      .origin = {"main", "main", true},
                      .answerer = CallAnswerer("save_settings", answer->sink()),
                      .received = std::chrono::steady_clock::now() - 1s};
    ASSERT_TRUE(invoke_handler(services, handle, older));
    // The late save is dropped without an error: the page sees success, since its newer settings
    // are the ones in force.
    EXPECT_EQ(answer->json(), "null");
    EXPECT_EQ(stored().settings.memory_gb, 3);
    EXPECT_FALSE(stored().settings.start_with_system);
    EXPECT_TRUE(autostart.calls.empty());
    // A save received later is applied as usual, so dropping the old one has not blocked the
    // store.
    EXPECT_EQ(call("save_settings", {{"settings", {{"memoryGb", 5}}}})->json(), "null");
    EXPECT_EQ(stored().settings.memory_gb, 5);
}

TEST_F(Dispatcher, ArgumentsGivenTwiceOrNestedDeepAreRefusedOrIgnored) {
    // Sends the message as raw text: call() builds a Json object first, and that cannot hold the
    // same key twice.
    const auto send = [&](const std::string& message) {
        auto answer = std::make_shared<PendingAnswer>();
        bridge.handle_message(message, {"main", "main", true}, answer->sink());
        return answer;
    };
    EXPECT_EQ(
        send(R"({"cmd":"save_settings","args":{"settings":{"scale":90,"scale":125}}})")->error(),
        "invalid args `settings` for command `save_settings`: duplicate field `scale`");
    EXPECT_EQ(send(R"({"cmd":"game_console","args":{"after":1,"after":2}})")->error(),
              "invalid args `after` for command `game_console`: duplicate field `after`");
    // Still the default of 100: a key given twice refuses the whole object, and neither 90 nor 125
    // is kept.
    EXPECT_EQ(stored().settings.scale, 100u);

    // 100,000 arrays inside each other. A reader that calls itself for each level could run out of
    // stack, so both an ignored key and a declared one have to cope with this depth.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(send(R"({"cmd":"save_settings","args":{"settings":{"scale":90,"x":)" + deep + "}}}")
                  ->json(),
              "null");
    // The key x is unknown and is skipped whatever its depth, while the scale beside it is
    // applied.
    EXPECT_EQ(stored().settings.scale, 90u);
    EXPECT_EQ(send(R"({"cmd":"game_console","args":{"after":)" + deep + "}}")->error(),
              "invalid args `after` for command `game_console`: invalid type: sequence, "
              "expected u64");
}

// The mods commands with the catalogue from a local folder and Modrinth on loopback.
class ModsDispatcher : public Dispatcher {
  protected:
    // Sets up a signed catalogue on disk. The folder is the one named by BRISEL_MANIFEST_DIR, and
    // the endpoints carry the public half of the key that signs it. The mod abc has its own text,
    // which the project test relies on.
    ModsDispatcher() {
        const std::string catalogue =
            R"({"schema":1,"serial":1,"minDaredoveVersion":"0.1.0","minecraft":{"version":"1.21.4"},)"
            R"("fabric":{"loader":"0.16.9"},"server":{"host":"play.example"},"modes":[],"mods":[)"
            R"({"id":"abc","name":"Abc","body":"*ours*","default":false,"hidden":false,"available":true}]})";
        fs::create_directories(home / "catalogue");
        std::ofstream(home / "catalogue" / "manifest.json") << catalogue;
        // The signature covers the exact bytes written to manifest.json; even a line break added
        // to one and not the other would make them disagree.
        std::ofstream(home / "catalogue" / "manifest.json.sig") << keys.sign_base64(catalogue);
        // This replaces the endpoints as a whole, so it has to come before the Modrinth address is
        // set or it would wipe that out.
        services.endpoints =
            testing::loopback_endpoints("http://127.0.0.1:1", keys.public_key_base64());
        services.endpoints.modrinth_api = modrinth.api();
        services.http = &http;
    }

    testing::TestKeyPair keys;
    // Uses home, a member of the base class, which is complete before the members here are built.
    testing::ScopedEnv local_catalogue{"BRISEL_MANIFEST_DIR", (home / "catalogue").string()};
    testing::FakeModrinth modrinth;
    HttpClient http;
};

TEST_F(ModsDispatcher, ModsCommandsReachModrinthWithTheCataloguesVersion) {
    modrinth.answer("GET", "search", R"({"hits":[],"total_hits":0})");
    EXPECT_EQ(call("search_modrinth", Json{{"query", "x"}, {"offset", 20}})->json(),
              R"({"hits":[],"totalHits":0})");
    // %3A is an encoded colon: the search asks for versions:1.21.4, the version in the catalogue,
    // which the page did not send.
    EXPECT_NE(modrinth.api_calls().back().find("versions%3A1.21.4"), std::string::npos);

    modrinth.answer(
        "GET", "project/abc",
        R"({"id":"P","slug":"abc","title":"A","description":"","downloads":1,"updated":"u"})");
    // The project is also the catalogue's mod abc, so the description comes from the catalogue:
    // its *ours* becomes emphasis in HTML. Modrinth's reply has no such text.
    EXPECT_NE(call("modrinth_project", Json{{"project", "abc"}})
                  ->json()
                  .find(R"("descriptionHtml":"<p><em>ours</em></p>\n")"),
              std::string::npos);
    EXPECT_EQ(call("modrinth_project", Json{{"project", "../x"}})->error(),
              "Données de version invalides : projet Modrinth « ../x ».");

    // Modrinth down: the listing still answers and says so on the error stream.
    const auto jar = testing::make_zip({{"fabric.mod.json", R"({"id":"m","version":"1"})"}});
    fs::create_directories(root() / "personal-mods");
    std::ofstream(root() / "personal-mods" / "m.jar", std::ios::binary)
        .write(reinterpret_cast<const char*>(jar.data()), static_cast<std::streamsize>(jar.size()));
    // From here on Modrinth does not answer, so the results below show what each command does
    // without it.
    modrinth.go_down();
    ::testing::internal::CaptureStderr();
    // json() has the answer before the capture ends, so what the command prints while it works is
    // inside the captured text.
    const std::string listed = call("list_personal_mods", Json::object())->json();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(listed.find(R"("id":"m.jar","name":"m")"), std::string::npos) << listed;
    EXPECT_NE(printed.find("[mods] Modrinth injoignable pour identifier les mods : Erreur réseau"),
              std::string::npos);
    // The prefix is 15 characters but 16 bytes, since the é takes two in UTF-8, and substr counts
    // bytes. The reason after it depends on the system.
    EXPECT_EQ(call("install_modrinth_mod", Json{{"project", "abc"}})->error().substr(0, 16),
              "Erreur réseau :");
    // Modrinth is still down, yet the error is about the id: the name is checked before the
    // network is used.
    EXPECT_EQ(call("update_personal_mod", Json{{"id", "a/b.jar"}})->error(),
              "« a/b.jar » n'est pas un mod Minecraft (.jar).");
}

}  // namespace
}  // namespace daredove

namespace daredove {
namespace {

TEST_F(Dispatcher, AccountCommandsRunOnlyWithAVaultAndCheckTheirUuid) {
    // Without a vault the account commands are not offered at all, and answer like an unknown
    // name.
    EXPECT_EQ(call("restore_session", Json::object())->error(), "Command restore_session not found");
    testing::MemorySecretStore secrets;
    Vault vault(secrets);
    services.vault = &vault;
    // With an empty vault and no account, there is no session to restore: that is null and not an
    // error.
    EXPECT_EQ(call("restore_session", Json::object())->json(), "null");
    EXPECT_EQ(call("use_account", Json::object())->error(),
              "invalid args `uuid` for command `use_account`: command use_account missing required "
              "key uuid");
    EXPECT_EQ(call("use_account", {{"uuid", "session:other"}})->error(),
              "Ce compte doit se reconnecter.");
    // A removal deletes whatever the vault holds for the uuid, listed or not.
    EXPECT_EQ(call("remove_account", {{"uuid", "session:other"}})->json(), "null");
    EXPECT_TRUE(secrets.entries().empty());
    // None of the calls above made a session current, the refused use_account included.
    EXPECT_FALSE(states.current().snapshot());
}

TEST_F(Dispatcher, ApplySkinChangesTheSignedInProfileOnceAVaultIsThere) {
    const std::string png = testing::skin_png_bytes();
    // The texture travels as a data URL, the image in base64 after the comma. The upload check
    // below compares it with the original bytes, so the decoding is covered as well.
    const Json args = {{"texture", "data:image/png;base64," + base64_encode(png)},
                       {"model", "slim"},
                       {"cape", nullptr}};
    EXPECT_EQ(call("apply_skin", args)->error(), "Command apply_skin not found");

    testing::MemorySecretStore secrets;
    Vault vault(secrets);
    services.vault = &vault;
    testing::FakeAuthServices minecraft;
    services.endpoints = minecraft.endpoints();
    // The vault makes the command available, but nobody is signed in yet; this is a different
    // refusal from the one above.
    EXPECT_EQ(call("apply_skin", args)->error(), "Aucun compte connecté.");
    EXPECT_EQ(call("apply_skin", Json{{"texture", "t"}})->error(),
              "invalid args `model` for command `apply_skin`: command apply_skin missing "
              "required key model");

    // Puts a session in place without going through a login. The token is the one the fake service
    // holds, so both sides agree on it.
    Session session;
    session.profile.uuid = testing::kFakeProfileUuid;
    session.profile.name = "Brisel";
    session.minecraft_token = minecraft.minecraft.access_token;
    session.expires_at = 1'900'000'000;
    states.current().replace(session);
    const Json answer = Json::parse(call("apply_skin", args)->json());
    EXPECT_EQ(answer["uuid"], testing::kFakeProfileUuid) << answer;
    EXPECT_EQ(answer["skin"]["url"], "https://textures.test/new") << answer;
    EXPECT_EQ(answer["skin"]["model"], "slim") << answer;

    ASSERT_EQ(minecraft.minecraft.skin_uploads().size(), 1u);
    // The service receives the decoded image, byte for byte, and not the data URL.
    EXPECT_EQ(minecraft.minecraft.skin_uploads()[0].get_file_value("file").content, png);
    // The store and the current session follow the new profile.
    const Stored after = stored();
    // The account list was empty before, so the command has added the account itself. ASSERT,
    // because the next lines read the first entry.
    ASSERT_EQ(after.accounts.size(), 1u);
    EXPECT_EQ(after.accounts[0].uuid, testing::kFakeProfileUuid);
    EXPECT_EQ(after.accounts[0].skin_url, "https://textures.test/new");
    EXPECT_EQ(states.current().snapshot()->profile.skin->url, "https://textures.test/new");
}

TEST_F(Dispatcher, SelfUpdateCommandsRefuseInTheirOrder) {
    // No endpoint in this context: the updater cannot be built, and says so.
    EXPECT_EQ(call("check_update", Json::object())->error(),
              "Impossible de vérifier les mises à jour du launcher : aucune adresse de mise à jour "
              "n'est configurée.");
    Console& console = *states.console_state();
    // Sessions are counted, not just flagged: two begun and one ended leave one running, so the
    // install is still refused.
    console_begin_session(console);
    console_begin_session(console);
    console_end_session(console);  // one game of two is still running
    EXPECT_EQ(call("install_update", Json::object())->error(),
              "Ferme Minecraft avant de mettre à jour le launcher.");
    console_end_session(console);
    // With no game left, the next check is reached: there is no update to install. The running
    // game is tested first, so a player is told to close it before anything else.
    EXPECT_EQ(call("install_update", Json::object())->error(), "Aucune mise à jour à installer.");
}

}  // namespace
}  // namespace daredove
