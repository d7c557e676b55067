/*
 * Covers the way of the store between memory and disk, and the small edits made to it in between.
 * read_stored parses text into a Stored or an error; load_store adds the file and turns failures
 * into defaults plus a note; stored_text and save_store go the other way. push_recent_server and
 * upsert_account change a Stored in memory only, and read_quick_play_entry reads a separate file
 * for a server to remember. Expected texts are compared exactly, so a change of wording, key order
 * or default shows up here.
 */
#include "store/store_file_io.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fakes/file_faults.hpp"
#include "fakes/temp_dir.hpp"
#include "lib/fs.hpp"

namespace daredove {
namespace {

// Replaces whatever the file held. The parent folder must already exist.
void put(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The comma goes before each entry but the first, as JSON allows none at the end. servers_json(2)
// lists s0.example, then s1.example.
std::string servers_json(int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ",";
        text += "{\"address\":\"s" + std::to_string(i) + ".example\",\"name\":\"S\"}";
    }
    return text + "]";
}

// What a key left out, an absent file and an unreadable file all lead to.
const Stored kDefaults{};

TEST(StoreReading, DocumentsThatLoad) {
    struct Case {
        const char* what;
        std::string text;
        Stored expected;
    };
    Stored onboarded;
    onboarded.onboarded = true;
    Stored start_with_system;
    start_with_system.settings.start_with_system = true;
    Stored with_empty_mods;
    // An empty list differs from no list: null loads as nullopt, the default, while [] loads as a
    // list with nothing in it.
    with_empty_mods.settings.enabled_mods = std::vector<std::string>{};
    Stored full;
    full.settings.memory_gb = 6;
    full.settings.on_launch = "quit";
    full.accounts = {{"u1", "Alice", std::nullopt}, {"u2", "Bob", "https://skins.example/b.png"}};
    full.active_account = "u2";
    full.disabled_personal_mods = {"sodium.jar"};
    full.recent_servers = {{"play.example:25565", "Brisel"}};

    // Objects may also be written as arrays, read by position in the order the fields are saved.
    // In {"settings":[true]} the value goes to startWithSystem, the first setting, and the others
    // keep their defaults; [[true]] does the same one level up, settings being the store's first
    // field. Account arrays are stricter: Bob's has all three elements, whereas Alice's object may
    // leave skinUrl out.
    const Case cases[] = {
        {"empty object", "{}", kDefaults},
        {"only onboarded", R"({"onboarded":true})", onboarded},
        {"no memoryGb", R"({"settings":{"scale":100}})", kDefaults},
        {"null enabledMods", R"({"settings":{"enabledMods":null}})", kDefaults},
        {"empty enabledMods", R"({"settings":{"enabledMods":[]}})", with_empty_mods},
        {"unknown keys at every level",
         R"({"future":{"a":[1,{"b":null}]},"settings":{"theme":"dark"},"onboarded":true})",
         onboarded},
        {"settings as a one-element array", R"({"settings":[true]})", start_with_system},
        {"the whole store as an array", R"([[true]])", start_with_system},
        {"white space around", " \t\r\n{\"onboarded\":true}\n ", onboarded},
        {"everything",
         R"({"settings":{"memoryGb":6,"onLaunch":"quit"},"accounts":[{"uuid":"u1","name":"Alice"},)"
         R"(["u2","Bob","https://skins.example/b.png"]],"activeAccount":"u2",)"
         R"("disabledPersonalMods":["sodium.jar"],"recentServers":[["play.example:25565","Brisel"]]})",
         full},
    };
    for (const Case& c : cases) {
        auto stored = read_stored(c.text);
        // Has to stop the test: *stored below needs a value.
        ASSERT_TRUE(stored) << c.what << ": " << stored.error().text();
        EXPECT_EQ(*stored, c.expected) << c.what;
    }
}

TEST(StoreReading, DocumentsThatAreRefusedWhole) {
    // Columns count from 1 and point at the last character read. In the second row the -1 fills
    // columns 25 and 26, so the error says 26; a duplicate key is reported at its closing quote, a
    // field left out at the closing brace. The array with seven elements fails at column 25, on
    // the 1, because the store has six fields. White space may precede the document, but a byte
    // order mark may not.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"accounts":[{"uuid":"u","name":"A"}],"settings":{"memoryGb":8.0}})",
         "invalid type: floating point `8.0`, expected u32 at line 1 column 64"},
        {R"({"settings":{"memoryGb":-1}})",
         "invalid value: integer `-1`, expected u32 at line 1 column 26"},
        {R"({"settings":{"memoryGb":null}})",
         "invalid type: null, expected u32 at line 1 column 28"},
        {R"({"onboarded":null})", "invalid type: null, expected a boolean at line 1 column 17"},
        {R"({"accounts":null})", "invalid type: null, expected a sequence at line 1 column 16"},
        {R"({"settings":null})",
         "invalid type: null, expected struct Settings at line 1 column 16"},
        {R"({"onboarded":true,"onboarded":false})",
         "duplicate field `onboarded` at line 1 column 29"},
        {R"({"onboarded":true} x)", "trailing characters at line 1 column 20"},
        {"\xEF\xBB\xBF{\"onboarded\":true}", "expected value at line 1 column 1"},
        {R"({"accounts":[["u","A"]]})",
         "invalid length 2, expected struct AccountRef with 3 elements at line 1 column 22"},
        {R"({"accounts":[{"uuid":"u"}]})", "missing field `name` at line 1 column 25"},
        {R"({"recentServers":[{"name":"S"}]})", "missing field `address` at line 1 column 30"},
        {R"({"activeAccount":5})",
         "invalid type: integer `5`, expected a string at line 1 column 18"},
        {"null", "invalid type: null, expected struct Stored at line 1 column 4"},
        {"\"store\"", "invalid type: string \"store\", expected struct Stored at line 1 column 7"},
        {"[{},[],null,false,[],[],1]", "trailing characters at line 1 column 25"},
        {"", "EOF while parsing a value at line 1 column 0"},
    };
    for (const auto& [text, error] : cases) {
        auto stored = read_stored(text);
        ASSERT_FALSE(stored) << text;
        // The text matters to the last character, since LiveStore puts it in the line it logs when
        // it sets the file aside.
        EXPECT_EQ(stored.error().text(), error) << text;
    }
}

TEST(StoreReading, TwentyRecentServersAllLoad) {
    auto stored = read_stored("{\"recentServers\":" + servers_json(20) + "}");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->recent_servers.size(), 20u);
    // Reading applies no limit; pushing does. The new entry goes in front of the twenty and the
    // list is cut to 16: new.example and s0 to s14, so s15 to s19 are dropped.
    EXPECT_TRUE(push_recent_server(*stored, {"new.example", "N"}));
    ASSERT_EQ(stored->recent_servers.size(), 16u);
    EXPECT_EQ(stored->recent_servers.front().address, "new.example");
    EXPECT_EQ(stored->recent_servers.back().address, "s14.example");
}

TEST(StoreLoading, MissingIsSilentUnreadableIsNoted) {
    testing::TempDir dir;
    LoadedStore missing = load_store(dir / "daredove.json");
    EXPECT_EQ(missing.stored, kDefaults);
    // Both cases give the defaults, and only this field tells them apart. LiveStore relies on it
    // to know whether there is a file to set aside before saving.
    EXPECT_FALSE(missing.unreadable);

    put(dir / "daredove.json",
        R"({"accounts":[{"uuid":"u","name":"A"}],"settings":{"memoryGb":8.0}})");
    LoadedStore bad = load_store(dir / "daredove.json");
    EXPECT_EQ(bad.stored, kDefaults);
    ASSERT_TRUE(bad.unreadable);
    EXPECT_EQ(*bad.unreadable,
              "invalid type: floating point `8.0`, expected u32 at line 1 column 64");

    std::filesystem::create_directory(dir / "folder.json");
    // Something is there, so this is not the silent case of an absent store.
    EXPECT_EQ(load_store(dir / "folder.json").unreadable, "Is a directory (os error 21)");
}

TEST(StoreSaving, TheDefaultStoreIsWrittenExactly) {
    testing::TempDir dir;
    // Neither parent folder exists yet; the save has to create both.
    const auto file = dir / "not-yet" / ".brisellauncher" / "daredove.json";
    ASSERT_TRUE(save_store(kDefaults, file));
    // Two-space indents, no newline at the end, and empty values written out as null or [] instead
    // of being left out. The key order matters beyond looks: it is also the order in which arrays
    // are read back.
    EXPECT_EQ(read_file(file).value(),
              "{\n"
              "  \"settings\": {\n"
              "    \"startWithSystem\": false,\n"
              "    \"keepInTray\": true,\n"
              "    \"autoUpdate\": true,\n"
              "    \"betaChannel\": false,\n"
              "    \"systemNotifications\": true,\n"
              "    \"scale\": 100,\n"
              "    \"animations\": \"system\",\n"
              "    \"animatedSkin\": true,\n"
              "    \"showVotes\": true,\n"
              "    \"memoryAuto\": true,\n"
              "    \"memoryGb\": 4,\n"
              "    \"fullscreen\": false,\n"
              "    \"onLaunch\": \"minimize\",\n"
              "    \"javaArgs\": \"\",\n"
              "    \"discordPresence\": true,\n"
              "    \"crashReports\": false,\n"
              "    \"enabledMods\": null\n"
              "  },\n"
              "  \"accounts\": [],\n"
              "  \"activeAccount\": null,\n"
              "  \"onboarded\": false,\n"
              "  \"disabledPersonalMods\": [],\n"
              "  \"recentServers\": []\n"
              "}");
    // The text goes through this temporary name before it takes the store's, so a finished save
    // leaves nothing there.
    EXPECT_FALSE(std::filesystem::exists(file.parent_path() / "daredove.json.tmp"));
}

TEST(StoreSaving, ListsNullsAndAccentsAreWrittenAsTheyAre) {
    Stored stored;
    stored.settings.enabled_mods = std::vector<std::string>{"sodium", "iris"};
    stored.settings.java_args = "-Dname=\"Élodie\"\\x";
    stored.accounts = {{"u1", "Zoé", std::nullopt}};
    stored.recent_servers = {{"Play.Example", "Brisel « Lobby »"}};
    const std::string text = stored_text(stored);
    EXPECT_NE(text.find("    \"javaArgs\": \"-Dname=\\\"Élodie\\\"\\\\x\",\n"), std::string::npos);
    // No comma follows the bracket, because enabledMods is the last setting.
    EXPECT_NE(text.find("    \"enabledMods\": [\n      \"sodium\",\n      \"iris\"\n    ]\n"),
              std::string::npos);
    EXPECT_NE(
        text.find("  \"accounts\": [\n    {\n      \"uuid\": \"u1\",\n      \"name\": \"Zoé\",\n"
                  "      \"skinUrl\": null\n    }\n  ],\n"),
        std::string::npos);
    auto back = read_stored(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, stored);
}

TEST(StoreSaving, UnknownKeysAreGoneAfterTheNextSave) {
    testing::TempDir dir;
    const auto file = dir / "daredove.json";
    put(file, R"({"future":1,"settings":{"theme":"dark"},"onboarded":true})");
    LoadedStore loaded = load_store(file);
    ASSERT_FALSE(loaded.unreadable);
    ASSERT_TRUE(save_store(loaded.stored, file));
    // Reading skips the keys it does not know and keeps no trace of them, so the save cannot write
    // them back.
    const std::string text = read_file(file).value();
    EXPECT_EQ(text.find("future"), std::string::npos);
    EXPECT_EQ(text.find("theme"), std::string::npos);
    EXPECT_EQ(read_stored(text).value(), loaded.stored);
}

TEST(StoreSaving, AFolderThatCannotBeMadeIsAnIoError) {
    testing::TempDir dir;
    // A regular file in the folder's place: creating the folder fails with ENOTDIR, error 20.
    put(dir / "file", "x");
    auto saved = save_store(kDefaults, dir / "file" / "daredove.json");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind(), DaredoveError::Kind::Io);
    EXPECT_EQ(saved.error().text(), "Not a directory (os error 20)");
}

TEST(StoreSaving, ASaveWritesThroughNoLinkAndTidiesWhatAStoppedSaveLeft) {
    testing::TempDir outside;
    testing::TempDir dir;
    put(outside / "victim", "someone else's file");
    const auto file = dir / "daredove.json";
    // A link at the temporary name, then a stale temporary file, then a link at the store itself.
    const auto link_at_temporary = [&] {
        // A save that simply opened this name for writing would follow the link and overwrite the
        // victim.
        std::filesystem::create_symlink(outside / "victim", dir / "daredove.json.tmp");
    };
    // JSON cut off in the middle, as a save killed while writing would leave it. It must be
    // neither loaded nor in the way of the next save.
    const auto stale_temporary = [&] { put(dir / "daredove.json.tmp", "{\"onboarded\":tr"); };
    const auto link_at_store = [&] {
        // create_symlink fails on a name already in use, and the earlier rounds have left a store
        // here.
        std::filesystem::remove(file);
        std::filesystem::create_symlink(outside / "victim", file);
    };
    // Each lambda has a type of its own, so they are wrapped in std::function to share one list.
    // The rounds use the same folder, each starting from the single file the previous one left.
    for (const auto& before : {std::function<void()>(link_at_temporary),
                               std::function<void()>(stale_temporary),
                               std::function<void()>(link_at_store)}) {
        before();
        Stored stored;
        stored.onboarded = true;
        ASSERT_TRUE(save_store(stored, file));
        EXPECT_EQ(read_file(outside / "victim").value(), "someone else's file");
        // The link itself is replaced by a regular file; what it pointed to stays as it was.
        EXPECT_FALSE(std::filesystem::is_symlink(file));
        EXPECT_EQ(load_store(file).stored, stored);
        // Catches a temporary file left under any name.
        EXPECT_EQ(testing::file_names_in(dir.path()), std::vector<std::string>{"daredove.json"});
    }
}

TEST(StoreSaving, AFailedSaveIsAnsweredInFrenchWhereThePlayerCanAct) {
    struct Case {
        int error_number;
        std::string answer;
        std::string logged;
    };
    const Case cases[] = {
        {ENOSPC,
         "Impossible d'enregistrer les réglages : le disque est plein. Libère de la place, puis "
         "réessaie.",
         "[disque] No space left on device (os error 28)\n"},
        {EIO,
         "Impossible d'enregistrer les réglages : le disque n'a pas pu lire ou écrire des données "
         "(il est peut-être abîmé ou débranché). Vérifie le disque, puis réessaie.",
         "[disque] Input/output error (os error 5)\n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        // from_errno builds the failure directly, so no full or broken disk is needed. The
        // player's sentence is the return value; the system's own wording goes to stderr only,
        // captured afresh for each case.
        EXPECT_EQ(store_save_error_text(DaredoveError::io(IoFailure::from_errno(c.error_number))),
                  c.answer);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.logged);
    }
}

TEST(StoreSaving, AnAccentedHomeFolderRoundTrips) {
    testing::TempDir dir;
    // É takes two bytes in UTF-8, and the path has to survive both the creation of the folders and
    // the rename.
    const auto file = dir / "Équipe" / ".brisellauncher" / "daredove.json";
    Stored stored;
    stored.onboarded = true;
    ASSERT_TRUE(save_store(stored, file));
    EXPECT_EQ(load_store(file).stored, stored);
}

TEST(RecentServers, PushKeepsNewestFirstAndSixteenAtMost) {
    const RecentServer a{"a.example", "N"}, b{"b.example", "M"};
    Stored stored;
    stored.recent_servers = {a, b};
    // The same server is already in front, so nothing changes and the answer is false.
    EXPECT_FALSE(push_recent_server(stored, a));
    EXPECT_EQ(stored.recent_servers, (std::vector<RecentServer>{a, b}));

    // A known address with another name replaces the old entry and moves to the front, without
    // making a duplicate.
    EXPECT_TRUE(push_recent_server(stored, {"b.example", "P"}));
    EXPECT_EQ(stored.recent_servers, (std::vector<RecentServer>{{"b.example", "P"}, a}));
    // The entry itself is the same, but moving it to the front counts as a change.
    EXPECT_TRUE(push_recent_server(stored, a));
    EXPECT_EQ(stored.recent_servers, (std::vector<RecentServer>{a, {"b.example", "P"}}));

    // The address is compared exactly, case included.
    EXPECT_TRUE(push_recent_server(stored, {"A.example", "N"}));
    EXPECT_EQ(stored.recent_servers.size(), 3u);

    stored.recent_servers.clear();
    // Leaves s15 in front and s0 at the back, with the list exactly full.
    for (int i = 0; i < 16; ++i) push_recent_server(stored, {"s" + std::to_string(i), "S"});
    // s3 is moved, not added, so nothing falls off and s0 is still last until the next push.
    EXPECT_TRUE(push_recent_server(stored, {"s3", "S"}));
    EXPECT_EQ(stored.recent_servers.size(), 16u);
    EXPECT_EQ(stored.recent_servers.front().address, "s3");
    EXPECT_TRUE(push_recent_server(stored, {"new", "S"}));
    EXPECT_EQ(stored.recent_servers.size(), 16u);
    EXPECT_EQ(stored.recent_servers.back().address, "s1");  // s0, the oldest, is gone
}

TEST(Accounts, UpsertAppendsReplacesAndActivatesTheFirst) {
    Stored stored;
    upsert_account(stored, {"u1", "Alice", std::nullopt});
    EXPECT_EQ(stored.active_account, "u1");
    upsert_account(stored, {"u2", "Bob", std::nullopt});
    EXPECT_EQ(stored.active_account, "u1");
    // Matched by uuid: the name and skin are replaced where the account stands, so u1 stays ahead
    // of u2.
    upsert_account(stored, {"u1", "Alice2", "https://skins.example/a.png"});
    EXPECT_EQ(stored.accounts,
              (std::vector<AccountRef>{{"u1", "Alice2", "https://skins.example/a.png"},
                                       {"u2", "Bob", std::nullopt}}));
    EXPECT_EQ(stored.active_account, "u1");

    // Replacing a known account never makes it active.
    stored.active_account.reset();
    // As in the first call no account is active, but u2 is already in the list, and only an added
    // account may become the active one.
    upsert_account(stored, {"u2", "Bobby", std::nullopt});
    EXPECT_FALSE(stored.active_account);
}

TEST(QuickPlay, OnlyAFirstMultiplayerEntryCounts) {
    // The first entry decides alone: a multiplayer entry behind a singleplayer one is not looked
    // for. Yet the whole file must parse, so a second entry without a name voids a good first one,
    // as does a repeated key. The array form needs exactly type, id and name, the type is compared
    // with its case, and unknown keys such as lastPlayedTime are ignored.
    const std::pair<const char*, std::optional<RecentServer>> cases[] = {
        {R"([{"type":"multiplayer","id":"play.example:25565","name":"Brisel","lastPlayedTime":1}])",
         RecentServer{"play.example:25565", "Brisel"}},
        {R"([["multiplayer","play.example","Brisel"]])", RecentServer{"play.example", "Brisel"}},
        {R"([{"type":"singleplayer","id":"World","name":"W"},{"type":"multiplayer","id":"a","name":"A"}])",
         std::nullopt},
        {R"([{"type":"multiplayer","id":"a","name":"A"},{"type":"multiplayer","id":"b"}])",
         std::nullopt},
        {R"([{"type":"multiplayer","id":"a","name":"A","id":"b"}])", std::nullopt},
        {R"([["multiplayer","a"]])", std::nullopt},
        {R"([["multiplayer","a","A","x"]])", std::nullopt},
        {R"([{"type":"Multiplayer","id":"a","name":"A"}])", std::nullopt},
        {"[]", std::nullopt},
        {"{}", std::nullopt},
        {"\xEF\xBB\xBF[]", std::nullopt},
    };
    testing::TempDir dir;
    const auto file = dir / "quick-play.json";
    // Has to come before the first put: it checks the answer while the file does not exist.
    EXPECT_EQ(read_quick_play_entry(file), std::nullopt);
    for (const auto& [text, expected] : cases) {
        put(file, text);
        EXPECT_EQ(read_quick_play_entry(file), expected) << text;
    }
}

}  // namespace
}  // namespace daredove
