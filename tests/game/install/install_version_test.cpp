/*
 * Runs whole installations of a game version and its loader against a fake server on this machine,
 * writing below a temporary folder, and checks the classpath, the files on disk, the requests made
 * and the error messages. A test edits the JSON documents held by the fake, calls publish, then
 * installs, so an edit has to come before publish to be served. The fixture's install helper
 * collects the progress reports, which phases reduces to the order of the steps. Tests that go
 * through several bad documents build a new server, fake and folder for each one. The last test
 * forks two processes that install into the same folder at once.
 */
#include "game/install/install_version.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>

#include "fakes/fake_mojang.hpp"
#include "fakes/quiet_fork.hpp"
#include "fakes/temp_dir.hpp"
#include "game/download/http_fetch.hpp"

namespace daredove {
namespace {

using testing::FakeMojang;
using testing::FakeServer;
using testing::TempDir;

// Every path below `root`, so that a test can tell nothing was written elsewhere.
std::vector<std::string> tree(const std::filesystem::path& root) {
    // Folders are listed as well as files, so even an empty folder left behind shows up. A root
    // that doesn't exist gives the same empty list as an empty one.
    std::vector<std::string> out;
    if (!std::filesystem::exists(root)) return out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        out.push_back(entry.path().lexically_relative(root).string());
    }
    // A directory iterator promises no order; sorting lets a test compare the whole list with a
    // literal, which must then be written in sorted order too.
    std::sort(out.begin(), out.end());
    return out;
}

// Members are initialised in the order they are declared: server has to stay above mojang, whose
// initialiser uses it.
struct InstallTest : ::testing::Test {
    TempDir dir;
    FakeServer server;
    FakeMojang mojang{server};
    HttpClient client;
    std::vector<InstallProgress> reports;

    // The four folders sit under "data", which nothing here creates: the installation makes what
    // it needs, and a test can tell an untouched folder from a used one.
    InstallFolders folders() const {
        const auto root = dir / "data";
        return {root / "versions", root / "libraries", root / "assets", root / "runtimes"};
    }
    // Clearing the reports first makes them describe the latest run only. The result is handed
    // back unchecked, as many tests expect a failure. The platform is a parameter so that another
    // system's choices can be tested on this host.
    Result<InstalledVersion> install(const TargetPlatform& platform = host_platform()) {
        reports.clear();
        return install_game_version(
            folders(), body_fetch(client), mojang.minecraft, mojang.loader,
            [&](const InstallProgress& p) { reports.push_back(p); },
            install_sources(mojang.endpoints(), platform));
    }
    // Only neighbouring repeats are merged: java, java, libraries, assets, assets gives three
    // entries, while java, libraries, java would keep all three. A phase that starts again after
    // another has begun is therefore visible.
    std::vector<std::string> phases() const {
        std::vector<std::string> out;
        for (const auto& report : reports) {
            if (out.empty() || out.back() != report.phase) out.push_back(report.phase);
        }
        return out;
    }
};

TEST_F(InstallTest, InstallsEndToEndAndASecondRunDownloadsNothing) {
    mojang.publish();
    auto installed = install();
    ASSERT_TRUE(installed) << installed.error().message();
    EXPECT_EQ(phases(), (std::vector<std::string>{"java", "libraries", "assets"}));
    // The last report has done equal to total. Two of the asset names share one object, which is
    // fetched and counted once.
    EXPECT_EQ(reports.back(), (InstallProgress{"assets", 12, 12}));  // 13 names, 12 objects

    const auto root = dir / "data";
    const auto libraries = root / "libraries";
    // The comparison below covers order as well as content: the loader comes first and the game's
    // own jar last.
    const std::vector<std::filesystem::path> classpath{
        libraries / "net/fabricmc/fabric-loader/0.16.9/fabric-loader-0.16.9.jar",
        libraries / "org/ow2/asm/asm/9.7/asm-9.7.jar",
        libraries / "com/example/alpha/1.0/alpha-1.0.jar",
        root / "versions/1.21.1/1.21.1.jar",
    };
    EXPECT_EQ(installed->classpath_entries, classpath);
    for (const auto& entry : classpath) EXPECT_TRUE(std::filesystem::exists(entry)) << entry;
    EXPECT_EQ(installed->java_path, root / "runtimes" / mojang.component / "bin" / "java");
    EXPECT_EQ(
        installed->logging_argument,
        "-Dlog4j.configurationFile=" + (root / "assets/log_configs/client-1.12.xml").string());
    EXPECT_EQ(installed->vanilla.id, "1.21.1");
    EXPECT_EQ(installed->fabric.id, "fabric-loader-0.16.9-1.21.1");
    EXPECT_TRUE(std::filesystem::exists(root / "assets/indexes/17.json"));
    EXPECT_TRUE(std::filesystem::exists(
        root / "versions/fabric-loader-0.16.9-1.21.1/fabric-loader-0.16.9-1.21.1.json"));
    // The library meant for Windows is not just left off the classpath, it is never downloaded on
    // this host.
    EXPECT_FALSE(std::filesystem::exists(libraries / "com/example/win"));

    // Second run: only the runtime's two documents and the ".sha1" companion are asked for.
    const auto before = server.requests().size();
    // The number of requests was taken just before, so the loop below sees only what this second
    // run asked for.
    ASSERT_TRUE(install());
    std::vector<std::string> again;
    for (auto i = before; i < server.requests().size(); ++i)
        again.push_back(server.requests()[i].path);
    EXPECT_EQ(again.size(), 3u);
    for (const auto& path : again) {
        EXPECT_TRUE(path.ends_with("all.json") || path.ends_with("manifest.json") ||
                    path.ends_with(".sha1"))
            << path;
    }
}

TEST_F(InstallTest, TheCatalogueNamesTheVersionAndTheLoggingPathIsFilledEverywhere) {
    // The placeholder stands twice because replacing only the first would still pass with a single
    // one.
    mojang.vanilla["logging"]["client"]["argument"] = "-Da=${path} -Db=${path}";
    mojang.vanilla["downloads"]["client"].erase("sha1");  // fetched without a digest test
    mojang.publish();
    Manifest manifest;
    manifest.minecraft.version = mojang.minecraft;
    manifest.fabric.loader = mojang.loader;
    const Paths paths = paths_under(dir / "home");
    auto installed =
        install_version(paths, client, mojang.endpoints(), manifest, [](const InstallProgress&) {});
    ASSERT_TRUE(installed) << installed.error().message();
    const std::string config = (paths.assets / "log_configs" / "client-1.12.xml").string();
    EXPECT_EQ(installed->logging_argument, "-Da=" + config + " -Db=" + config);
    // The game jar is the last classpath entry. With its digest gone from the version file, its
    // size on disk is what shows here that it arrived whole.
    EXPECT_EQ(std::filesystem::file_size(installed->classpath_entries.back()), 3000u);
}

TEST_F(InstallTest, OnWindowsTheWindowsLibrariesAndRuntimeAreChosen) {
    // The fake must offer its runtime under the Windows key before publish, to match the platform
    // passed to install below.
    mojang.platform_key = "windows-x64";
    mojang.publish();
    auto installed = install(windows_x64_platform());
    ASSERT_TRUE(installed) << installed.error().message();
    // One more than the four entries of the Linux installation: the Windows library is now
    // included.
    EXPECT_EQ(installed->classpath_entries.size(), 5u);
    EXPECT_EQ(installed->java_path.filename(), "javaw.exe");
}

TEST_F(InstallTest, AVersionMojangDoesNotListWritesNothing) {
    mojang.publish();
    reports.clear();
    auto installed = install_game_version(
        folders(), body_fetch(client), "9.9", mojang.loader, [](const InstallProgress&) {},
        install_sources(mojang.endpoints()));
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().message(),
              "Données de version invalides : version 9.9 inconnue de Mojang.");
    // Not even the folder of installation marks may exist, so the version has to be looked up
    // before anything is created. The older-format test below differs: there the version file is
    // already written when the refusal comes.
    EXPECT_TRUE(tree(dir / "data").empty());
}

TEST_F(InstallTest, MissingPiecesOfTheVersionFile) {
    struct Case {
        const char* key;
        const char* message;
    };
    for (const Case c :
         {Case{"downloads", "Données de version invalides : client absent."},
          Case{"assetIndex", "Données de version invalides : index d'assets absent."}}) {
        SCOPED_TRACE(c.key);
        // Everything is rebuilt for each case, so the key removed in one is present again in the
        // next and no file on disk is reused.
        FakeServer fresh_server;
        FakeMojang fresh{fresh_server};
        // The key stays in the document with a JSON null as its value, which has to be treated
        // like a missing key.
        fresh.vanilla[c.key] = nullptr;
        fresh.publish();
        const TempDir fresh_dir;
        const HttpClient fresh_client;
        auto installed = install_game_version(
            {fresh_dir / "v", fresh_dir / "l", fresh_dir / "a", fresh_dir / "r"},
            body_fetch(fresh_client), fresh.minecraft, fresh.loader, [](const InstallProgress&) {},
            install_sources(fresh.endpoints()));
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error().message(), c.message);
    }
}

TEST_F(InstallTest, TheOlderVersionFileFormIsRefusedBeforeAnythingElseIsDownloaded) {
    // Versions before 1.13 write one `minecraftArguments` text and natives classifiers in place
    // of the `arguments` lists.
    mojang.vanilla.erase("arguments");
    mojang.vanilla["minecraftArguments"] =
        "--username ${auth_player_name} --version ${version_name} --gameDir ${game_directory} "
        "--assetsDir ${assets_root} --assetIndex ${assets_index_name} --uuid ${auth_uuid} "
        "--accessToken ${auth_access_token} --userType ${user_type} --versionType ${version_type}";
    mojang.vanilla["libraries"].push_back(
        {{"name", "org.lwjgl.lwjgl:lwjgl-platform:2.9.4-nightly-20150209"},
         {"natives", {{"linux", "natives-linux"}, {"windows", "natives-windows"}}},
         {"extract", {{"exclude", {"META-INF/"}}}}});
    mojang.publish();
    auto installed = install();
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().message(),
              "Données de version invalides : la version " + mojang.minecraft +
                  " est écrite dans l'ancien format (sans « arguments »), que le launcher ne "
                  "sait pas lancer.");
    // No report at all means the refusal came before the java phase, the first one to report.
    EXPECT_TRUE(reports.empty());
    // Nothing but the version file, and the (emptied) folder of the installations' marks.
    EXPECT_EQ(tree(dir / "data"),
              (std::vector<std::string>{"installs-in-progress", "versions",
                                        "versions/" + mojang.minecraft,
                                        "versions/" + mojang.minecraft + "/" + mojang.minecraft +
                                            ".json"}));
}

TEST_F(InstallTest, WithoutJavaVersionTheDefaultComponentIsAsked) {
    // The fake offers a different component, so the installation fails, and the error text reveals
    // which component was asked for when the version file names none.
    mojang.vanilla.erase("javaVersion");
    mojang.publish();
    auto installed = install();
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().message(),
              "Système non pris en charge : linux, java-runtime-epsilon.");
}

TEST_F(InstallTest, AnExistingVersionFileIsReusedWithoutAskingMojang) {
    mojang.publish();
    const Paths paths = paths_under(dir / "home");
    const auto run = [&] {
        return install_version(paths, client, mojang.endpoints(), mojang.minecraft, mojang.loader,
                               [](const InstallProgress&) {});
    };
    ASSERT_TRUE(run());
    EXPECT_TRUE(std::filesystem::exists(paths.versions / "1.21.1" / "1.21.1.json"));
    // Only the difference counts: however often the first run fetched the version list, the second
    // must add no request, since the version file on disk answers for it.
    const auto manifest_requests = server.request_count("/mc/game/version_manifest_v2.json");
    ASSERT_TRUE(run());
    EXPECT_EQ(server.request_count("/mc/game/version_manifest_v2.json"), manifest_requests);
}

TEST_F(InstallTest, NamesFromDownloadedDataNeverLeaveTheDataFolder) {
    struct Case {
        const char* what;
        std::function<void(FakeMojang&)> edit;
    };
    const Case cases[] = {
        {"vanilla id", [](FakeMojang& m) { m.vanilla["id"] = "../../escape"; }},
        {"logging id",
         [](FakeMojang& m) { m.vanilla["logging"]["client"]["file"]["id"] = "../../../escape"; }},
        {"asset index id",
         [](FakeMojang& m) {
             m.vanilla["assetIndex"] = {{"id", "../../../escape"}};
         }},
        {"asset hash",
         [](FakeMojang& m) {
             m.asset_index["objects"]["evil"] = {{"hash", "../../../../escape"}, {"size", 1}};
         }},
        {"library path",
         [](FakeMojang& m) {
             m.vanilla["libraries"][0]["downloads"]["artifact"]["path"] = "../../escape.jar";
         }},
        {"absolute library path",
         [](FakeMojang& m) {
             // An absolute path needs its own case: joining one to a folder with the / operator of
             // std::filesystem drops the folder, so a test for ".." alone would let it through.
             m.vanilla["libraries"][0]["downloads"]["artifact"]["path"] = "/tmp/escape.jar";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServer fresh_server;
        FakeMojang fresh{fresh_server};
        c.edit(fresh);
        fresh.publish();
        const TempDir fresh_dir;
        const HttpClient fresh_client;
        // Nested two folders deep so that a name climbing out still lands inside fresh_dir, where
        // tree can see it. For example, "../../../escape" taken from a/b/data/assets/log_configs
        // gives a/b/escape, which the check below rejects.
        const auto root = fresh_dir / "a" / "b" / "data";
        auto installed = install_game_version(
            {root / "versions", root / "libraries", root / "assets", root / "runtimes"},
            body_fetch(fresh_client), fresh.minecraft, fresh.loader, [](const InstallProgress&) {},
            install_sources(fresh.endpoints()));
        ASSERT_FALSE(installed);
        // The kind tells a name that was refused from a download that merely failed, which would
        // also leave nothing outside the folder.
        EXPECT_EQ(installed.error().kind(), DaredoveError::Kind::InvalidVersion)
            << installed.error().message();
        for (const auto& path : tree(fresh_dir.path())) {
            EXPECT_TRUE(path == "a" || path == "a/b" || path.starts_with("a/b/data")) << path;
        }
    }
    // Names from the catalogue too.
    mojang.publish();
    // Here the bad name is the loader version passed in by the caller. Counted from data/versions,
    // "../../x" is the x beside data that the last check looks for.
    auto installed = install_game_version(
        folders(), body_fetch(client), mojang.minecraft, "../../x", [](const InstallProgress&) {},
        install_sources(mojang.endpoints()));
    ASSERT_FALSE(installed);
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

// Runs `body` in a child process (forked once the fake servers' threads sleep) once the pipe
// `go` is closed by every other process; its exit status is 0 when `body` is true.
pid_t start_process(const int (&go)[2], const std::function<bool()>& body) {
    // The child never returns from this function: it leaves through _exit, which skips the
    // destructors of the fixture it shares with the parent. A failed fork gives -1, which goes
    // back to the caller like a child's id.
    const pid_t child = testing::fork_once_other_threads_sleep();
    if (child != 0) return child;
    ::close(go[1]);
    // Nothing is ever written to the pipe. The read blocks until the last write end is closed and
    // then returns 0, which is why the child first closes its own copy; a signal only makes it
    // read again.
    char byte = 0;
    while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::_exit(body() ? 0 : 1);
}

TEST_F(InstallTest, TwoProcessesInstallingIntoOneFolderAtOnceBothSucceed) {
    // Many links widen the moment at which both place the same one.
    for (int i = 0; i < 2000; ++i) {
        mojang.runtime_manifest["files"]["lib/link-" + std::to_string(i)] = {
            {"type", "link"}, {"target", "libjli.so"}};
    }
    mojang.publish();
    // The pipe is the starting gate: both children wait on it until the parent, having forked them
    // both, closes its write end, so that neither gets a head start.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> installs;
    for (int n = 0; n < 2; ++n) {
        installs.push_back(start_process(go, [&] {
            const HttpClient own_client;  // nothing of the parent's connections is shared
            auto installed = install_game_version(
                folders(), body_fetch(own_client), mojang.minecraft, mojang.loader,
                [](const InstallProgress&) {}, install_sources(mojang.endpoints()));
            // Only the exit status reaches the parent, so the child prints the reason itself.
            if (!installed) std::fprintf(stderr, "%s\n", installed.error().message().c_str());
            return installed.has_value();
        }));
        ASSERT_GT(installs.back(), 0);
    }
    ::close(go[0]);
    ::close(go[1]);
    for (const pid_t install : installs) {
        // The limit turns two installations waiting on each other into a failed test instead of a
        // hang. It applies to each child in turn.
        const testing::ChildEnd end = testing::wait_for_child(install, std::chrono::minutes(2));
        EXPECT_TRUE(end.in_time) << "an install did not end within 2 minutes";
        EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << end.status;
    }
    // Both left the folder as one install leaves it: whole files and no partial file.
    auto installed = install();
    // A third installation over the shared folder has to accept what the two left there.
    ASSERT_TRUE(installed) << installed.error().message();
    for (const auto& entry : installed->classpath_entries) {
        EXPECT_TRUE(std::filesystem::exists(entry)) << entry;
    }
    for (const std::string& path : tree(dir / "data")) {
        EXPECT_FALSE(path.ends_with(".part")) << path;
    }
}

}  // namespace
}  // namespace daredove
