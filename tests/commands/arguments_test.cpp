/*
 * Checks the lookup of commands by name and the exact error texts for arguments that do not fit,
 * without running a command. call_of wraps a JSON text or a byte body into a call, read_arguments
 * turns that call into a typed struct, and error_of folds the result into one string, so a table
 * can hold refusals and accepted calls side by side. The texts are compared whole: a change of
 * wording, of a key's name or of the order in which keys are read shows up here.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/command_arguments.hpp"
#include "commands/command_table.hpp"
#include "fakes/failure_of.hpp"
#include "skins/skin_change.hpp"

namespace daredove {
namespace {

using Json = nlohmann::json;

TEST(CommandTable, NamesMatchExactlyAndOnlyTheirOwnRow) {
    // Compares addresses, not names: the lookup has to return the table's own row, so a second row
    // with a name already taken would fail.
    for (const CommandRow& row : command_table()) {
        EXPECT_EQ(match_command(row.name), &row) << row.name;
    }
    // Near misses in case, spaces and length. The last two are 25 bytes long, one more than the 24
    // of set_personal_mod_enabled.
    for (const char* name :
         {"Get_stored", "get_stored ", " get_stored", "GET_STORED", "get", "", "get_storedd",
          "set_personal_mod_enabled_", "a_name_of_twenty-five_byt"}) {
        EXPECT_EQ(match_command(name), nullptr) << name;
    }
}

// A call of `command` with these JSON arguments (or a byte body when none).
CommandCall call_of(const char* command, const std::optional<Json>& arguments) {
    CommandCall call;
    call.name = command;
    if (arguments) {
        call.payload = JsonArguments{arguments->dump()};
    } else {
        // No arguments is not the same as an empty object: this gives a bytes payload, the object
        // a JSON text without keys, and the table below expects a different error for each.
        call.payload = RawBody{{1, 2}};
    }
    return call;
}

// Reads the call into `Args` and gives the error text, or "" on success.
template <class Args>
std::string error_of(const char* command, const std::optional<Json>& arguments) {
    const auto result = read_arguments<Args>(call_of(command, arguments));
    return result ? "" : result.error();
}

TEST(CommandArguments, ErrorTexts) {
    struct Case {
        const char* command;
        std::optional<Json> arguments;
        std::string error;
    };
    // An empty expected text means the call must be read. 18446744073709551615 is 2^64 - 1, the
    // largest u64, and passes; -1 is an integer out of range, hence "invalid value", while 1.5,
    // "3" and null are of the wrong type. An array at the top counts as having no keys, and an
    // unknown key is ignored.
    const Case console_cases[] = {
        {"game_console", Json::object(),
         "invalid args `after` for command `game_console`: command game_console missing "
         "required key after"},
        {"game_console", Json{{"after", -1}},
         "invalid args `after` for command `game_console`: invalid value: integer `-1`, "
         "expected u64"},
        {"game_console", Json{{"after", 1.5}},
         "invalid args `after` for command `game_console`: invalid type: floating point `1.5`, "
         "expected u64"},
        {"game_console", Json{{"after", "3"}},
         "invalid args `after` for command `game_console`: invalid type: string \"3\", "
         "expected u64"},
        {"game_console", Json{{"after", nullptr}},
         "invalid args `after` for command `game_console`: invalid type: null, expected u64"},
        {"game_console", std::nullopt,
         "invalid args `after` for command `game_console`: command game_console expected a "
         "value for key after but the IPC call used a bytes payload"},
        {"game_console", Json{{"after", 18446744073709551615ull}}, ""},
        {"game_console", Json{{"after", 0}, {"other", true}}, ""},
        {"game_console", Json::array({1}),
         "invalid args `after` for command `game_console`: command game_console missing "
         "required key after"},
    };
    for (const Case& c : console_cases) {
        EXPECT_EQ(error_of<AfterArgs>(c.command, c.arguments), c.error);
    }

    // 4294967296 is 2^32, one past the largest u32; the next check takes 4294967295.
    EXPECT_EQ(
        error_of<SearchArgs>("search_modrinth", Json{{"query", "x"}, {"offset", 4294967296ull}}),
        "invalid args `offset` for command `search_modrinth`: invalid value: integer "
        "`4294967296`, expected u32");
    EXPECT_EQ(
        error_of<SearchArgs>("search_modrinth", Json{{"query", "x"}, {"offset", 4294967295ull}}),
        "");
    EXPECT_EQ(error_of<SearchArgs>("search_modrinth", Json{{"offset", 1}}),
              "invalid args `query` for command `search_modrinth`: command search_modrinth "
              "missing required key query");

    EXPECT_EQ(
        error_of<AddSkinArgs>("add_skin", Json{{"bytes", {1, 256}}, {"name", "n"}, {"model", "m"}}),
        "invalid args `bytes` for command `add_skin`: invalid value: integer `256`, "
        "expected u8");
    EXPECT_EQ(
        error_of<AddSkinArgs>("add_skin", Json{{"bytes", "abc"}, {"name", "n"}, {"model", "m"}}),
        "invalid args `bytes` for command `add_skin`: invalid type: string \"abc\", "
        "expected a sequence");
    // 0 and 255 are the two ends of a u8, so the bytes pass and the error moves on to the name.
    EXPECT_EQ(
        error_of<AddSkinArgs>("add_skin", Json{{"bytes", {0, 255}}, {"name", 1}, {"model", "m"}}),
        "invalid args `name` for command `add_skin`: invalid type: integer `1`, expected a "
        "string");

    EXPECT_EQ(
        error_of<ModEnabledArgs>("set_personal_mod_enabled", Json{{"id", "a"}, {"enabled", 1.0}}),
        "invalid args `enabled` for command `set_personal_mod_enabled`: invalid type: "
        "floating point `1.0`, expected a boolean");
}

TEST(CommandArguments, OptionalStrings) {
    const auto play = read_arguments<PlayArgs>(call_of("play", Json::object()));
    ASSERT_TRUE(play);
    EXPECT_FALSE(play->mode);
    EXPECT_FALSE(play->server);
    // A null mode reads like an absent one and does not spoil the server beside it; false, below,
    // is a wrong type.
    const Json both = {{"mode", nullptr}, {"server", "mc.example:25565"}};
    EXPECT_EQ(read_arguments<PlayArgs>(call_of("play", both))->server, "mc.example:25565");
    EXPECT_EQ(error_of<PlayArgs>("play", Json{{"mode", false}}),
              "invalid args `mode` for command `play`: invalid type: boolean `false`, expected a "
              "string");
    const Json cape = {{"texture", "t"}, {"model", "slim"}};
    EXPECT_EQ(read_arguments<ApplySkinArgs>(call_of("apply_skin", cape))->cape, std::nullopt);
}

TEST(CommandArguments, KeysAreReadInDeclaredOrderAndOnlyOnce) {
    // The page's order does not matter: the first declared key that fails is reported.
    CommandCall call = call_of("add_skin", std::nullopt);
    // Written as text because a Json object would sort the keys and could not hold one twice. The
    // model comes first here and is wrong too, yet the name is reported.
    call.payload = JsonArguments{R"({"model":1,"name":2,"bytes":[]})"};
    EXPECT_EQ(testing::failure_of(read_arguments<AddSkinArgs>(call)),
              "invalid args `name` for command `add_skin`: invalid type: integer `2`, expected a "
              "string");
    call.payload = JsonArguments{R"({"after":1,"after":2})"};
    call.name = "game_console";
    EXPECT_EQ(testing::failure_of(read_arguments<AfterArgs>(call)),
              "invalid args `after` for command `game_console`: duplicate field `after`");
    // Only a declared key may not be repeated: "other" is given twice and the call is still read.
    call.payload = JsonArguments{R"({"other":1,"other":2,"after":3})"};
    EXPECT_EQ(read_arguments<AfterArgs>(call)->after, 3u);
    // A later key given twice names itself.
    call.name = "search_modrinth";
    call.payload = JsonArguments{R"({"query":"x","offset":1,"offset":2})"};
    EXPECT_EQ(testing::failure_of(read_arguments<SearchArgs>(call)),
              "invalid args `offset` for command `search_modrinth`: duplicate field `offset`");
}

}  // namespace
}  // namespace daredove
