#include "game/launch/launch_arguments.hpp"

#include <gtest/gtest.h>

#include "game/install/version_json.hpp"

namespace daredove {
namespace {

using Args = std::vector<std::string>;

VersionJson version(std::string_view text) { return *parse_version_json(text); }

struct Fixture {
    LaunchRequest request;
    LaunchPlayer player{"Steve_${auth_access_token}", "0123abcd-4567-89ef-0123-456789abcdef",
                        "secret-token"};
    Paths paths = paths_under("/home/joueur");
    InstalledVersion installed;
    std::filesystem::path natives = "/home/joueur/.brisellauncher/natives/fabric-loader";
    std::string target = "lobby.brisel.example";
    TargetPlatform platform = windows_x64_platform();
    std::uint64_t total_memory = 16384;

    Fixture() {
        installed.vanilla = version(R"({"id":"1.21.1","mainClass":"net.minecraft.client.main.Main",
            "type":"release","assetIndex":{"id":"17","url":"u","sha1":"s","size":1},
            "arguments":{"jvm":["-cp","${classpath}"],"game":["--username","${auth_player_name}",
            "--accessToken","${auth_access_token}",
            {"rules":[{"action":"allow","features":{"is_demo_user":true}}],"value":"--demo"},
            {"rules":[{"action":"allow","features":{"is_quick_play_multiplayer":true}}],
             "value":["--quickPlayMultiplayer","${quickPlayMultiplayer}"]}]}})");
        installed.fabric = version(R"({"id":"fabric-loader-0.16.9-1.21.1",
            "mainClass":"net.fabricmc.loader.impl.launch.knot.KnotClient",
            "arguments":{"jvm":["-DFabricMcEmu= net.minecraft.client.main.Main "]}})");
        installed.classpath_entries = {"/l/a.jar", "/l/b.jar", "/v/client.jar"};
        installed.logging_argument = "-Dlog4j.configurationFile=/a/${auth_access_token}/c.xml";
    }

    Result<Args> build() const {
        return build_launch_arguments(
            {request, player, paths, installed, natives, target, platform, total_memory});
    }
};

TEST(LaunchArguments, OrderFeaturesAndFullscreen) {
    Fixture f;
    f.request.java_args = {"-Xss4M"};
    f.request.fullscreen = true;
    EXPECT_EQ(*f.build(),
              (Args{"-Xmx4096M", "-Xss4M",
                    "-Dlog4j.configurationFile=/a/${auth_access_token}/c.xml", "-cp",
                    "/l/a.jar;/l/b.jar;/v/client.jar", "-DFabricMcEmu= net.minecraft.client.main.Main ",
                    "net.fabricmc.loader.impl.launch.knot.KnotClient", "--username",
                    "Steve_${auth_access_token}", "--accessToken", "secret-token",
                    "--quickPlayMultiplayer", "lobby.brisel.example", "--fullscreen"}));
    f.platform = host_platform();
    f.request.fullscreen = false;
    const Args on_linux = *f.build();
    EXPECT_EQ(on_linux[4], "/l/a.jar:/l/b.jar:/v/client.jar");
    EXPECT_NE(on_linux.back(), "--fullscreen");
}

TEST(LaunchArguments, HeapSize) {
    struct Case {
        std::optional<std::uint64_t> memory_mib;
        std::uint64_t total;
        const char* expected;
    };
    for (const Case& c : {Case{std::nullopt, 16384, "-Xmx4096M"}, Case{std::nullopt, 8000, "-Xmx2048M"},
                          Case{std::nullopt, 32768, "-Xmx6144M"}, Case{std::nullopt, 0, "-Xmx2048M"},
                          Case{512, 16384, "-Xmx512M"}, Case{65536, 8000, "-Xmx65536M"}}) {
        Fixture f;
        f.request.memory_mib = c.memory_mib;
        f.total_memory = c.total;
        EXPECT_EQ(f.build()->front(), c.expected) << c.total;
    }
}

TEST(LaunchArguments, SixteenPlaceholdersInOnePass) {
    Fixture f;
    f.installed.vanilla.type.reset();
    f.installed.vanilla.asset_index.reset();
    f.installed.classpath_entries.clear();
    const Placeholders table = launch_placeholders(
        {f.request, f.player, f.paths, f.installed, f.natives, f.target, f.platform, 0});
    ASSERT_EQ(table.size(), 16u);
    const std::map<std::string, std::string> values(table.begin(), table.end());
    EXPECT_EQ(values.at("auth_uuid"), "0123abcd456789ef0123456789abcdef");
    EXPECT_EQ(values.at("version_type"), "release");
    EXPECT_EQ(values.at("assets_index_name"), "");
    EXPECT_EQ(values.at("classpath"), "");
    EXPECT_EQ(values.at("version_name"), "fabric-loader-0.16.9-1.21.1");
    EXPECT_EQ(values.at("daredove_name"), "brisel-launcher");
    EXPECT_EQ(values.at("daredove_version"), "0.3.0");
    EXPECT_EQ(values.at("quickPlayPath"), "/home/joueur/.brisellauncher/quick-play.json");

    EXPECT_EQ(substitute_placeholders("${auth_xuid}|${clientid}|${auth_player_name}${auth_player_name}",
                                      table),
              "||Steve_${auth_access_token}Steve_${auth_access_token}");
    EXPECT_EQ(substitute_placeholders("${resolution_width}x${nope", table), "${resolution_width}x${nope");
    EXPECT_EQ(substitute_placeholders("${${auth_uuid}}", table), "${0123abcd456789ef0123456789abcdef}");
    EXPECT_EQ(substitute_placeholders("$${game_directory}}", table),
              "$/home/joueur/.brisellauncher/game}");
}

TEST(LaunchArguments, MainClassFromEitherVersion) {
    Fixture f;
    f.installed.fabric.main_class.reset();
    EXPECT_EQ((*f.build())[5], "net.minecraft.client.main.Main");
    f.installed.vanilla.main_class.reset();
    EXPECT_EQ(f.build().error(), DaredoveError::invalid_version("classe principale absente"));
}

TEST(LaunchArguments, FolderNamesFromDownloadedDataStayOneLevel) {
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "../up", "tab\there", "nl\n"}) {
        EXPECT_EQ(launch_folder_named("/n", bad).error().kind(), DaredoveError::Kind::InvalidVersion)
            << bad;
    }
    EXPECT_EQ(launch_folder_named("/n", std::string("a\0b", 3)).error().kind(),
              DaredoveError::Kind::InvalidVersion);
    EXPECT_EQ(*launch_folder_named("/n", "fabric-loader-0.16.9-1.21.1"),
              std::filesystem::path("/n/fabric-loader-0.16.9-1.21.1"));
}

}  // namespace
}  // namespace daredove
