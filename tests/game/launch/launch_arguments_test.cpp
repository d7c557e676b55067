/*
 * Checks how a launch request, a player and an installed version become the game's command line.
 * Most tests change a field of a shared fixture and build the arguments again, comparing either
 * the whole list or the position that matters. Placeholders are also tested by themselves, since a
 * value put in must never be read again as a placeholder. The rest covers version file rules, the
 * choice of main class and folder names taken from downloaded data.
 */
#include "game/launch/launch_arguments.hpp"

#include <gtest/gtest.h>

#include "fakes/failure_of.hpp"
#include "game/install/version_json.hpp"

namespace daredove {
namespace {

using Args = std::vector<std::string>;

// Takes the parsed result without looking for an error, so it is meant for texts in this file that
// are known to parse.
VersionJson version(std::string_view text) { return *parse_version_json(text); }

// A launch that works as it stands, made awkward on purpose: the player's name and the logging
// argument both contain ${auth_access_token}. If either were expanded, the token would show up in
// a place where the tests expect the literal text.
struct Fixture {
    LaunchRequest request;
    LaunchPlayer player{"Steve_${auth_access_token}", "0123abcd-4567-89ef-0123-456789abcdef",
                        "secret-token"};
    Paths paths = paths_under("/home/joueur");
    InstalledVersion installed;
    std::filesystem::path natives = "/home/joueur/.brisellauncher/natives/fabric-loader";
    std::string target = "lobby.brisel.example";
    // Windows by default, so the classpath is joined with ";" whatever system runs the tests.
    TargetPlatform platform = windows_x64_platform();
    std::uint64_t total_memory = 16384;

    Fixture() {
        // Two optional arguments with opposite outcomes: the demo rule does not apply to a launch
        // and --demo is left out, while the multiplayer rule holds because there is a target
        // address.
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

    // Gathers the fields anew at each call, so a test can change the fixture between two builds
    // and see the effect.
    Result<Args> build() const {
        return build_launch_arguments(
            {request, player, paths, installed, natives, target, platform, total_memory});
    }
};

TEST(LaunchArguments, OrderFeaturesAndFullscreen) {
    Fixture f;
    f.request.java_args = {"-Xss4M"};
    f.request.fullscreen = true;
    // The logging argument goes in exactly as given, with its placeholder unexpanded. The player's
    // name keeps its placeholder text as well, although the token itself is filled in two
    // arguments later. --fullscreen comes after everything from the version files.
    EXPECT_EQ(*f.build(),
              (Args{"-Xmx4096M", "-Xss4M",
                    "-Dlog4j.configurationFile=/a/${auth_access_token}/c.xml", "-cp",
                    "/l/a.jar;/l/b.jar;/v/client.jar", "-DFabricMcEmu= net.minecraft.client.main.Main ",
                    "net.fabricmc.loader.impl.launch.knot.KnotClient", "--username",
                    "Steve_${auth_access_token}", "--accessToken", "secret-token",
                    "--quickPlayMultiplayer", "lobby.brisel.example", "--fullscreen"}));
    // The separator follows the platform given, so the same three entries are now joined with ":".
    // The classpath is at index 4, after the heap size, the player's option, the logging argument
    // and -cp.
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
    // Without a choice the heap follows the machine's memory within limits: 16384 gives 4096, but
    // twice that gives 6144 and not 8192, and 8000 or even 0 gives 2048. A size chosen by the
    // player is used unchanged, even 65536 on a machine with 8000.
    for (const Case& c : {Case{std::nullopt, 16384, "-Xmx4096M"}, Case{std::nullopt, 8000, "-Xmx2048M"},
                          Case{std::nullopt, 32768, "-Xmx6144M"}, Case{std::nullopt, 0, "-Xmx2048M"},
                          Case{512, 16384, "-Xmx512M"}, Case{65536, 8000, "-Xmx65536M"}}) {
        Fixture f;
        f.request.memory_mib = c.memory_mib;
        f.total_memory = c.total;
        // The heap size is the first argument, before the player's own Java options.
        EXPECT_EQ(f.build()->front(), c.expected) << c.total;
    }
}

TEST(LaunchArguments, SixteenPlaceholdersInOnePass) {
    Fixture f;
    // With these three gone the table must still have all its names: the type falls back to
    // release, the asset index and the classpath to empty text.
    f.installed.vanilla.type.reset();
    f.installed.vanilla.asset_index.reset();
    f.installed.classpath_entries.clear();
    const Placeholders table = launch_placeholders(
        {f.request, f.player, f.paths, f.installed, f.natives, f.target, f.platform, 0});
    ASSERT_EQ(table.size(), 16u);
    const std::map<std::string, std::string> values(table.begin(), table.end());
    // The dashes of the account's identifier are dropped, since the game is given the plain 32
    // digits.
    EXPECT_EQ(values.at("auth_uuid"), "0123abcd456789ef0123456789abcdef");
    EXPECT_EQ(values.at("version_type"), "release");
    EXPECT_EQ(values.at("assets_index_name"), "");
    EXPECT_EQ(values.at("classpath"), "");
    EXPECT_EQ(values.at("version_name"), "fabric-loader-0.16.9-1.21.1");
    EXPECT_EQ(values.at("daredove_name"), "brisel-launcher");
    EXPECT_EQ(values.at("daredove_version"), "0.3.0");
    EXPECT_EQ(values.at("quickPlayPath"), "/home/joueur/.brisellauncher/quick-play.json");

    // The first two placeholders have empty values and vanish, leaving the bars. The name is put
    // in twice, and the placeholder inside it stays as text because inserted values are not
    // scanned.
    EXPECT_EQ(substitute_placeholders("${auth_xuid}|${clientid}|${auth_player_name}${auth_player_name}",
                                      table),
              "||Steve_${auth_access_token}Steve_${auth_access_token}");
    // A name that is not in the table stays as written, and so does an opening that is never
    // closed; neither is an error.
    EXPECT_EQ(substitute_placeholders("${resolution_width}x${nope", table), "${resolution_width}x${nope");
    // The outer opening has no valid name after it and stays, while the inner placeholder is
    // replaced. The result looks like a placeholder again but is left alone, as there is one pass.
    EXPECT_EQ(substitute_placeholders("${${auth_uuid}}", table), "${0123abcd456789ef0123456789abcdef}");
    // The first $ is not followed by a brace, so it is plain text and the placeholder starts at
    // the second. The extra closing brace is kept too.
    EXPECT_EQ(substitute_placeholders("$${game_directory}}", table),
              "$/home/joueur/.brisellauncher/game}");
}

// The shape of Mojang's 1.20.1 version file: its whole `arguments` block (operating-system and
// feature rules, the launcher's and the account's placeholders as Mojang names them).
constexpr std::string_view mojang_1_20_1 = R"({
  "arguments": {
    "game": [
      "--username", "${auth_player_name}", "--version", "${version_name}",
      "--gameDir", "${game_directory}", "--assetsDir", "${assets_root}",
      "--assetIndex", "${assets_index_name}", "--uuid", "${auth_uuid}",
      "--accessToken", "${auth_access_token}", "--clientId", "${clientid}",
      "--xuid", "${auth_xuid}", "--userType", "${user_type}", "--versionType", "${version_type}",
      {"rules": [{"action": "allow", "features": {"is_demo_user": true}}], "value": "--demo"},
      {"rules": [{"action": "allow", "features": {"has_custom_resolution": true}}],
       "value": ["--width", "${resolution_width}", "--height", "${resolution_height}"]},
      {"rules": [{"action": "allow", "features": {"has_quick_plays_support": true}}],
       "value": ["--quickPlayPath", "${quickPlayPath}"]},
      {"rules": [{"action": "allow", "features": {"is_quick_play_singleplayer": true}}],
       "value": ["--quickPlaySingleplayer", "${quickPlaySingleplayer}"]},
      {"rules": [{"action": "allow", "features": {"is_quick_play_multiplayer": true}}],
       "value": ["--quickPlayMultiplayer", "${quickPlayMultiplayer}"]},
      {"rules": [{"action": "allow", "features": {"is_quick_play_realms": true}}],
       "value": ["--quickPlayRealms", "${quickPlayRealms}"]}
    ],
    "jvm": [
      {"rules": [{"action": "allow", "os": {"name": "osx"}}], "value": ["-XstartOnFirstThread"]},
      {"rules": [{"action": "allow", "os": {"name": "windows"}}],
       "value": "-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_minecraft.exe.heapdump"},
      {"rules": [{"action": "allow", "os": {"name": "windows", "version": "^10\\."}}],
       "value": ["-Dos.name=Windows 10", "-Dos.version=10.0"]},
      {"rules": [{"action": "allow", "os": {"arch": "x86"}}], "value": "-Xss1M"},
      "-Djava.library.path=${natives_directory}", "-Djna.tmpdir=${natives_directory}",
      "-Dorg.lwjgl.system.SharedLibraryExtractPath=${natives_directory}",
      "-Dio.netty.native.workdir=${natives_directory}",
      "-Dminecraft.launcher.brand=${launcher_name}",
      "-Dminecraft.launcher.version=${launcher_version}",
      "-cp", "${classpath}"
    ]
  },
  "assetIndex": {"id": "5", "sha1": "b6e5a1ef3e1bb2ae8e94ab2a2e2e43ebc1fd8b9b", "size": 413378,
                 "totalSize": 620342237, "url": "https://example.invalid/5.json"},
  "assets": "5",
  "complianceLevel": 1,
  "id": "1.20.1",
  "javaVersion": {"component": "java-runtime-gamma", "majorVersion": 17},
  "libraries": [
    {"downloads": {"artifact": {"path": "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar",
       "sha1": "1de885aba434f934201b99f2f1afb142036ac189", "size": 110704,
       "url": "https://example.invalid/lwjgl-3.3.1-natives-linux.jar"}},
     "name": "org.lwjgl:lwjgl:3.3.1:natives-linux",
     "rules": [{"action": "allow", "os": {"name": "linux"}}]}
  ],
  "logging": {"client": {"argument": "-Dlog4j.configurationFile=${path}",
    "file": {"id": "client-1.12.xml", "sha1": "bd65e7d2e3c237be76cfbef4c2405033d7f91521",
             "size": 888, "url": "https://example.invalid/client-1.12.xml"},
    "type": "log4j2-xml"}},
  "mainClass": "net.minecraft.client.main.Main",
  "minimumLauncherVersion": 21,
  "releaseTime": "2023-06-12T12:14:13+00:00",
  "time": "2023-06-12T12:14:13+00:00",
  "type": "release"
})";

// Builds the line from a version file in Mojang's own shape, once for each platform, and compares
// every argument, so a rule wrongly kept or dropped shows up as a difference in the list.
TEST(LaunchArguments, MojangVersionFileArgumentByArgument) {
    Fixture f;
    f.installed.vanilla = version(mojang_1_20_1);
    f.installed.fabric = version(R"({"id":"fabric-loader-0.16.9-1.20.1",
        "mainClass":"net.fabricmc.loader.impl.launch.knot.KnotClient",
        "arguments":{"game":[],"jvm":["-DFabricMcEmu= net.minecraft.client.main.Main "]}})");
    f.installed.logging_argument = "-Dlog4j.configurationFile=/home/joueur/.brisellauncher/"
                                   "assets/log_configs/client-1.12.xml";
    f.player.name = "Steve";
    const std::string natives = f.natives.string();
    const std::string game = "/home/joueur/.brisellauncher/game";
    // Builds the expected line from the two things that differ between platforms, the extra Java
    // options and the classpath. The options go between the logging argument and the library path,
    // the place the version file gives them; the rest is shared.
    const auto launch = [&](Args platform_jvm, std::string classpath) {
        Args all{"-Xmx4096M",
                 "-Dlog4j.configurationFile=/home/joueur/.brisellauncher/assets/log_configs/"
                 "client-1.12.xml"};
        all.insert(all.end(), platform_jvm.begin(), platform_jvm.end());
        // The resolution, demo, single-player and Realms arguments are missing because their
        // features are off, while both the quick-play file and the server address are passed.
        // Empty client and xuid values stay as empty arguments: dropping them would make the next
        // option name the value of the one before.
        const Args rest{"-Djava.library.path=" + natives,
                        "-Djna.tmpdir=" + natives,
                        "-Dorg.lwjgl.system.SharedLibraryExtractPath=" + natives,
                        "-Dio.netty.native.workdir=" + natives,
                        "-Dminecraft.launcher.brand=brisel-launcher",
                        "-Dminecraft.launcher.version=0.3.0",
                        "-cp", classpath,
                        "-DFabricMcEmu= net.minecraft.client.main.Main ",
                        "net.fabricmc.loader.impl.launch.knot.KnotClient",
                        "--username", "Steve",
                        "--version", "fabric-loader-0.16.9-1.20.1",
                        "--gameDir", game,
                        "--assetsDir", "/home/joueur/.brisellauncher/assets",
                        "--assetIndex", "5",
                        "--uuid", "0123abcd456789ef0123456789abcdef",
                        "--accessToken", "secret-token",
                        "--clientId", "",
                        "--xuid", "",
                        "--userType", "msa",
                        "--versionType", "release",
                        "--quickPlayPath", "/home/joueur/.brisellauncher/quick-play.json",
                        "--quickPlayMultiplayer", "lobby.brisel.example"};
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    struct Case {
        TargetPlatform platform;
        Args expected;
    };
    // The operating-system rules keep only their own platform's options: none on Linux; on
    // Windows its heap-dump path and the Windows 10 names, whose version pattern is not
    // looked at. The 32-bit stack size and the macOS thread option are never taken.
    const Case cases[] = {
        {TargetPlatform{"linux", "x86_64", "linux", "bin/java"},
         launch({}, "/l/a.jar:/l/b.jar:/v/client.jar")},
        {windows_x64_platform(),
         launch({"-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_minecraft.exe"
                 ".heapdump",
                 "-Dos.name=Windows 10", "-Dos.version=10.0"},
                "/l/a.jar;/l/b.jar;/v/client.jar")},
    };
    for (const Case& c : cases) {
        f.platform = c.platform;
        const Result<Args> built = f.build();
        // Stops the test on a failed build, because the next line reads the result.
        ASSERT_TRUE(built) << c.platform.os_name;
        EXPECT_EQ(*built, c.expected) << c.platform.os_name;
    }

    // The launcher's own names for the same values still work.
    EXPECT_EQ(substitute_placeholders("${daredove_name}/${daredove_version}",
                                      with_version_file_names(launch_placeholders(
                                          {f.request, f.player, f.paths, f.installed, f.natives,
                                           f.target, f.platform, 0}))),
              "brisel-launcher/0.3.0");
}

TEST(LaunchArguments, MainClassFromEitherVersion) {
    Fixture f;
    f.installed.fabric.main_class.reset();
    // Without options from the player the main class is at index 5, after the heap size, the
    // logging argument, -cp, the classpath and Fabric's option. Fabric's class is preferred, so
    // vanilla's appears here just because Fabric has none.
    EXPECT_EQ((*f.build())[5], "net.minecraft.client.main.Main");
    f.installed.vanilla.main_class.reset();
    // With no class in either version there is nothing to start, and the build fails instead of
    // giving a line without one.
    EXPECT_EQ(testing::failure_of(f.build()),
              DaredoveError::invalid_version("classe principale absente"));
}

TEST(LaunchArguments, FolderNamesFromDownloadedDataStayOneLevel) {
    // These names would give the parent folder itself, climb out of it, add a level or put a
    // control character in the path. The backslash is refused on every platform, since Windows
    // treats it as a separator.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "../up", "tab\there", "nl\n"}) {
        EXPECT_EQ(testing::failure_of(launch_folder_named("/n", bad)).kind(),
                  DaredoveError::Kind::InvalidVersion)
            << bad;
    }
    // The length is given because a plain C string would end at the NUL and arrive as "a", which
    // is an acceptable name.
    EXPECT_EQ(testing::failure_of(launch_folder_named("/n", std::string("a\0b", 3))).kind(),
              DaredoveError::Kind::InvalidVersion);
    // Dots inside a name are fine, as version numbers need them; it is the names made of dots
    // alone that are refused above.
    EXPECT_EQ(*launch_folder_named("/n", "fabric-loader-0.16.9-1.21.1"),
              std::filesystem::path("/n/fabric-loader-0.16.9-1.21.1"));
}

}  // namespace
}  // namespace daredove
