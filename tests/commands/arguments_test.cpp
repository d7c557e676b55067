#include "commands/arguments.hpp"

#include <gtest/gtest.h>

#include "commands/command_arguments.hpp"
#include "commands/command_names.hpp"

namespace daredove {
namespace {

using Json = nlohmann::json;

TEST(CommandNames, MatchExactlyAndOnlyTheirOwnName) {
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        const auto command = static_cast<Command>(i);
        EXPECT_EQ(match_command(command_name(command)), command);
    }
    for (const char* name : {"Get_stored", "get_stored ", " play", "PLAY", "pla", "", "plays",
                             "install_modrinth_mod_", "a_name_of_twenty-five_byt"}) {
        EXPECT_EQ(match_command(name), std::nullopt) << name;
    }
    std::size_t synchronous = 0;
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        synchronous += is_synchronous(static_cast<Command>(i)) ? 1 : 0;
    }
    EXPECT_EQ(synchronous, 13u);
}

// Reads with the given reader and gives the error text, or "" on success.
template <typename Read>
std::string error_of(const char* command, const std::optional<Json>& arguments, Read read) {
    const ArgumentReader reader(command, arguments ? &*arguments : nullptr);
    const auto result = read(reader);
    return result ? "" : result.error();
}

TEST(CommandArguments, ErrorTexts) {
    struct Case {
        const char* command;
        std::optional<Json> arguments;
        std::string error;
    };
    const auto game_console = [](const ArgumentReader& r) { return read_after_args(r); };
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
        EXPECT_EQ(error_of(c.command, c.arguments, game_console), c.error);
    }

    const auto search = [](const ArgumentReader& r) { return read_search_args(r); };
    EXPECT_EQ(error_of("search_modrinth", Json{{"query", "x"}, {"offset", 4294967296ull}}, search),
              "invalid args `offset` for command `search_modrinth`: invalid value: integer "
              "`4294967296`, expected u32");
    EXPECT_EQ(error_of("search_modrinth", Json{{"query", "x"}, {"offset", 4294967295ull}}, search),
              "");
    EXPECT_EQ(error_of("search_modrinth", Json{{"offset", 1}}, search),
              "invalid args `query` for command `search_modrinth`: command search_modrinth "
              "missing required key query");

    const auto add_skin = [](const ArgumentReader& r) { return read_add_skin_args(r); };
    EXPECT_EQ(
        error_of("add_skin", Json{{"bytes", {1, 256}}, {"name", "n"}, {"model", "m"}}, add_skin),
        "invalid args `bytes` for command `add_skin`: invalid value: integer `256`, "
        "expected u8");
    EXPECT_EQ(error_of("add_skin", Json{{"bytes", "abc"}, {"name", "n"}, {"model", "m"}}, add_skin),
              "invalid args `bytes` for command `add_skin`: invalid type: string \"abc\", "
              "expected a sequence");
    EXPECT_EQ(
        error_of("add_skin", Json{{"bytes", {0, 255}}, {"name", 1}, {"model", "m"}}, add_skin),
        "invalid args `name` for command `add_skin`: invalid type: integer `1`, expected a "
        "string");

    const auto enabled = [](const ArgumentReader& r) { return read_mod_enabled_args(r); };
    EXPECT_EQ(error_of("set_personal_mod_enabled", Json{{"id", "a"}, {"enabled", 1.0}}, enabled),
              "invalid args `enabled` for command `set_personal_mod_enabled`: invalid type: "
              "floating point `1.0`, expected a boolean");
}

TEST(CommandArguments, OptionalStrings) {
    const Json empty = Json::object();
    const auto play = read_play_args(ArgumentReader("play", &empty));
    ASSERT_TRUE(play);
    EXPECT_FALSE(play->mode);
    EXPECT_FALSE(play->server);
    const Json both = {{"mode", nullptr}, {"server", "mc.example:25565"}};
    EXPECT_EQ(read_play_args(ArgumentReader("play", &both))->server, "mc.example:25565");
    const Json wrong = {{"mode", false}};
    EXPECT_EQ(read_play_args(ArgumentReader("play", &wrong)).error(),
              "invalid args `mode` for command `play`: invalid type: boolean `false`, expected a "
              "string");
    const Json cape = {{"texture", "t"}, {"model", "slim"}};
    EXPECT_EQ(read_apply_skin_args(ArgumentReader("apply_skin", &cape))->cape, std::nullopt);
}

}  // namespace
}  // namespace daredove
