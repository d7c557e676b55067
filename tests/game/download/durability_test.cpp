// Whether a download is on disk for good when it answers: the flushes it asks of the system are
// watched by taking the place of libc's own functions in this test program.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "fakes/fake_mojang.hpp"
#include "fakes/file_faults.hpp"
#include "fakes/launch_world.hpp"
#include "fakes/temp_dir.hpp"
#include "game/download/downloader.hpp"
#include "game/download/http_fetch.hpp"
#include "game/install/install_version.hpp"

namespace {

// One flush the program asked for: of a whole file system, or of one file; with which of the
// watched files stood at their final names at that moment.
struct Flush {
    bool whole_file_system = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<std::filesystem::path> in_place;
    std::filesystem::path what;  // the flushed file's or folder's name at that moment
};

struct FlushLog {
    std::mutex mutex;
    bool watching = false;
    std::vector<std::filesystem::path> watched;
    // A folder whose every file and link counts as watched, whatever stands there at a flush.
    std::filesystem::path watched_tree;
    std::vector<Flush> flushes;
    // What a flush of a whole file system does instead of flushing: fail with this error, or
    // end the process as a kill at that moment would.
    int fail_file_system_flushes_with = 0;
    bool end_process_at_file_system_flush = false;
};

FlushLog& flush_log() {
    static FlushLog log;
    return log;
}

void note_flush(int fd, bool whole_file_system) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return;
    FlushLog& log = flush_log();
    const std::lock_guard lock(log.mutex);
    if (!log.watching) return;
    Flush flush{whole_file_system, info.st_dev, info.st_ino, {}, {}};
    std::error_code named_error;
    flush.what = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), named_error);
    for (const auto& path : log.watched) {
        struct stat named {};
        if (::stat(path.c_str(), &named) == 0) flush.in_place.push_back(path);
    }
    std::error_code error;
    if (!log.watched_tree.empty()) {
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(log.watched_tree, error)) {
            if (!entry.is_directory(error)) flush.in_place.push_back(entry.path());
        }
    }
    log.flushes.push_back(std::move(flush));
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int syncfs(int fd) noexcept {
    note_flush(fd, true);
    {
        FlushLog& log = flush_log();
        const std::lock_guard lock(log.mutex);
        if (log.end_process_at_file_system_flush) ::_exit(0);
        if (log.fail_file_system_flushes_with != 0) {
            errno = log.fail_file_system_flushes_with;
            return -1;
        }
    }
    static const auto call = real<int (*)(int)>("syncfs");
    return call(fd);
}

extern "C" int fsync(int fd) {
    note_flush(fd, false);
    static const auto call = real<int (*)(int)>("fsync");
    return call(fd);
}

extern "C" int fdatasync(int fd) {
    note_flush(fd, false);
    static const auto call = real<int (*)(int)>("fdatasync");
    return call(fd);
}

namespace daredove {
namespace {

struct DurabilityTest : ::testing::Test {
    testing::TempDir dir;

    DurabilityTest() {
        const std::lock_guard lock(flush_log().mutex);
        flush_log().watching = true;
        flush_log().watched.clear();
        flush_log().watched_tree.clear();
        flush_log().flushes.clear();
        flush_log().fail_file_system_flushes_with = 0;
        flush_log().end_process_at_file_system_flush = false;
    }
    ~DurabilityTest() override {
        const std::lock_guard lock(flush_log().mutex);
        flush_log().watching = false;
        flush_log().fail_file_system_flushes_with = 0;
        flush_log().end_process_at_file_system_flush = false;
    }

    static BodyFetch answering(std::string body) {
        return [body](const std::string&, const PieceSink& sink) -> Result<void> {
            if (!sink(body)) return fail(DaredoveError::network({"abandoned"}));
            return {};
        };
    }

    DownloadItem item(const std::string& name) const {
        DownloadItem result;
        result.size = 5;
        result.url = "http://fake/" + name;
        result.dest = dir / "objects" / name.substr(0, 1) / name;
        const std::lock_guard lock(flush_log().mutex);
        flush_log().watched.push_back(result.dest);
        return result;
    }

    // The file at `path` reached the disk: its own inode was flushed, or its file system was
    // after the file had taken its final name.
    static bool flushed_in_place(const std::filesystem::path& path,
                                 const std::vector<Flush>& flushes) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) return false;
        for (const Flush& flush : flushes) {
            if (flush.device != info.st_dev) continue;
            if (!flush.whole_file_system && flush.inode == info.st_ino) return true;
            if (flush.whole_file_system && std::ranges::find(flush.in_place, path) !=
                                               flush.in_place.end()) {
                return true;
            }
        }
        return false;
    }

    static std::vector<Flush> flushes() {
        const std::lock_guard lock(flush_log().mutex);
        return flush_log().flushes;
    }
};

TEST_F(DurabilityTest, EveryFetchedFileReachesTheDiskBeforeTheBatchAnswers) {
    std::vector<DownloadItem> items{item("a1"), item("b1"), item("b2")};
    std::vector<Flush> before_last_report;
    std::uint64_t reports = 0;
    ASSERT_TRUE(download_all(items, answering("hello"), [&](std::uint64_t done, std::uint64_t) {
        ++reports;
        if (done == 3) before_last_report = flushes();
    }));
    EXPECT_EQ(reports, 4u);
    for (const auto& it : items) {
        EXPECT_TRUE(flushed_in_place(it.dest, before_last_report)) << it.dest;
    }
}

TEST_F(DurabilityTest, ASingleDownloadReachesTheDiskBeforeItAnswers) {
    const auto one = item("c1");
    ASSERT_TRUE(download_one(answering("hello"), one));
    EXPECT_TRUE(flushed_in_place(one.dest, flushes()));
}

TEST_F(DurabilityTest, FilesAlreadyInPlaceAskForNoFlush) {
    const auto kept = item("e1");
    ASSERT_TRUE(download_one(answering("hello"), kept));
    {
        const std::lock_guard lock(flush_log().mutex);
        flush_log().flushes.clear();
    }
    ASSERT_TRUE(download_all({kept}, answering("hello"), [](std::uint64_t, std::uint64_t) {}));
    ASSERT_TRUE(download_one(answering("hello"), kept));
    EXPECT_TRUE(flushes().empty());
}

// A flush of an installation's mark or of the folders that hold it, made while no other file of
// the installation stood at its final name.
bool is_mark_flush_before_any_file(const Flush& flush, const std::filesystem::path& root) {
    const std::filesystem::path marks = root / "installs-in-progress";
    const bool of_mark = flush.what == root || flush.what == marks ||
                         flush.what.parent_path() == marks;
    const bool before_any_file = std::ranges::all_of(
        flush.in_place, [&](const std::filesystem::path& path) {
            return path.parent_path() == marks || path.extension() == ".part";
        });
    return of_mark && before_any_file;
}

// Every file and link below `root`.
std::vector<std::filesystem::path> files_below(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_directory()) found.push_back(entry.path());
    }
    return found;
}

// An installation is several batches and single downloads (version files, runtime, libraries,
// asset index, assets): it flushes once, after the last, rather than after each; and a failed
// one flushes what it put in place, which the next start trusts by its size.
TEST_F(DurabilityTest, AnInstallationFlushesOnceAfterItsLastFileWhateverItsOutcome) {
    for (const bool an_asset_is_missing : {false, true}) {
        SCOPED_TRACE(an_asset_is_missing ? "failed install" : "whole install");
        testing::FakeServer server;
        testing::FakeMojang mojang{server};
        if (an_asset_is_missing) {
            mojang.asset_index["objects"]["minecraft/missing.ogg"] = {
                {"hash", std::string(40, '0')}, {"size", 3}};
        }
        mojang.publish();
        const auto root = dir / (an_asset_is_missing ? "failed" : "whole");
        {
            const std::lock_guard lock(flush_log().mutex);
            flush_log().watched_tree = root;
            flush_log().flushes.clear();
        }
        const HttpClient client;
        auto installed = install_game_version(
            {root / "versions", root / "libraries", root / "assets", root / "runtimes"},
            body_fetch(client), mojang.minecraft, mojang.loader, [](const InstallProgress&) {},
            install_sources(mojang.endpoints()));
        EXPECT_EQ(static_cast<bool>(installed), !an_asset_is_missing);

        // Besides the one flush of the file system, only the installation's mark and its
        // folders are flushed, before the first file is renamed into place.
        std::vector<Flush> all;
        for (const Flush& flush : flushes()) {
            if (flush.whole_file_system) {
                all.push_back(flush);
            } else {
                EXPECT_TRUE(is_mark_flush_before_any_file(flush, root)) << flush.what;
            }
        }
        ASSERT_EQ(all.size(), 1u);
        const auto placed = files_below(root);
        // The failed one stops in the assets, after the runtime and the libraries.
        EXPECT_TRUE(std::filesystem::exists(root / "versions/1.21.1/1.21.1.jar"));
        for (const auto& path : placed) {
            EXPECT_NE(std::ranges::find(all.front().in_place, path), all.front().in_place.end())
                << path;
        }
    }
}

// An installation of FakeMojang's version into `root`, watched by the flush log.
Result<InstalledVersion> install_into(const std::filesystem::path& root,
                                      const testing::FakeMojang& mojang) {
    {
        const std::lock_guard lock(flush_log().mutex);
        flush_log().watched_tree = root;
        flush_log().flushes.clear();
    }
    const HttpClient client;
    return install_game_version(
        {root / "versions", root / "libraries", root / "assets", root / "runtimes"},
        body_fetch(client), mojang.minecraft, mojang.loader, [](const InstallProgress&) {},
        install_sources(mojang.endpoints()));
}

// Every file of an installation with its bytes, the marks of installations under way left out.
std::map<std::filesystem::path, std::string> installed_files(const std::filesystem::path& root) {
    std::map<std::filesystem::path, std::string> files;
    for (const auto& path : files_below(root)) {
        if (path.parent_path().filename() == "installs-in-progress") continue;
        if (std::filesystem::is_symlink(path)) continue;
        files.emplace(path, testing::file_bytes(path));
    }
    return files;
}

// What a power cut leaves of a file whose data had not reached the disk: its size, all zeros.
void zero_in_place(const std::filesystem::path& path) {
    const auto size = std::filesystem::file_size(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(size, '\0');
}

// Every file of an installation by its name below the root, with its bytes.
std::map<std::filesystem::path, std::string> files_by_name(const std::filesystem::path& root) {
    std::map<std::filesystem::path, std::string> files;
    for (auto& [path, bytes] : installed_files(root)) {
        files.emplace(std::filesystem::relative(path, root), std::move(bytes));
    }
    return files;
}

// An installation stopped before its flush had succeeded (the flush failed, or the process was
// killed in it), then a power cut that zeroed files it had put in place: the next installation
// checks the files by their digest, replaces the zeroed ones, and has flushed every file before
// it answers success.
TEST_F(DurabilityTest, AfterAnInstallationStoppedBeforeItsFlushTheNextChecksAndFlushesAll) {
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed in its flush" : "its flush failed");
        const auto root = dir / (killed ? "killed" : "failed");
        if (killed) {
            // Forked while this process has no other thread (no fake server yet), so that the
            // child holds no lock of a thread it lacks; it serves its own copy of the version.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                testing::FakeServer own_server;
                testing::FakeMojang own_mojang{own_server};
                own_mojang.publish();
                {
                    const std::lock_guard lock(flush_log().mutex);
                    flush_log().end_process_at_file_system_flush = true;
                }
                (void)install_into(root, own_mojang);
                ::_exit(3);  // the flush never came
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        testing::FakeServer server;
        testing::FakeMojang mojang{server};
        mojang.publish();
        if (!killed) {
            {
                const std::lock_guard lock(flush_log().mutex);
                flush_log().fail_file_system_flushes_with = EIO;
            }
            const auto first = install_into(root, mojang);
            ASSERT_FALSE(first);
            EXPECT_EQ(first.error().kind(), DaredoveError::Kind::Io);
            const std::lock_guard lock(flush_log().mutex);
            flush_log().fail_file_system_flushes_with = 0;
        }
        const auto reference = dir / (std::string(killed ? "killed" : "failed") + "-reference");
        ASSERT_TRUE(install_into(reference, mojang));
        for (const char* zeroed :
             {"versions/1.21.1/1.21.1.jar", "runtimes/java-runtime-delta/lib/libjli.so",
              "libraries/com/example/alpha/1.0/alpha-1.0.jar"}) {
            ASSERT_TRUE(std::filesystem::exists(root / zeroed)) << zeroed;
            zero_in_place(root / zeroed);
        }

        ASSERT_TRUE(install_into(root, mojang));
        EXPECT_EQ(files_by_name(root), files_by_name(reference));
        const auto all = flushes();
        const auto last_flush = std::ranges::find_if(
            all.rbegin(), all.rend(), [](const Flush& flush) { return flush.whole_file_system; });
        ASSERT_NE(last_flush, all.rend());
        for (const auto& [path, bytes] : installed_files(root)) {
            EXPECT_NE(std::ranges::find(last_flush->in_place, path), last_flush->in_place.end())
                << path;
        }
        // Flushed, the next installation trusts the files again by their size: no flush.
        ASSERT_TRUE(install_into(root, mojang));
        EXPECT_TRUE(flushes().empty());
    }
}

// A version file or asset index that does not read (zeroed by a power cut at its size) is
// fetched again, not a lasting error.
TEST_F(DurabilityTest, AZeroedVersionFileOrAssetIndexIsFetchedAgain) {
    testing::FakeServer server;
    testing::FakeMojang mojang{server};
    mojang.publish();
    const auto root = dir / "data";
    ASSERT_TRUE(install_into(root, mojang));
    const auto whole = installed_files(root);
    for (const char* zeroed : {"versions/1.21.1/1.21.1.json", "assets/indexes/17.json",
                               "versions/fabric-loader-0.16.9-1.21.1/fabric-loader-0.16.9-1.21.1.json"}) {
        SCOPED_TRACE(zeroed);
        zero_in_place(root / zeroed);
        const auto again = install_into(root, mojang);
        ASSERT_TRUE(again) << again.error().message();
        EXPECT_EQ(installed_files(root), whole);
    }
}

// Two installations of one folder at once, as two launchers make them: two lock holders, whose
// download threads each hold partial files' locks while the other wants them. Both end, with
// success, and the files are whole and flushed.
TEST_F(DurabilityTest, TwoInstallationsOfOneFolderAtOnceBothEnd) {
    testing::FakeServer server;
    testing::FakeMojang mojang{server};
    mojang.publish();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto root = dir / ("shared-" + std::to_string(round));
        std::atomic<int> ended{0};
        std::atomic<int> succeeded{0};
        std::vector<std::thread> installations;
        for (int i = 0; i < 2; ++i) {
            installations.emplace_back([&] {
                if (install_into(root, mojang)) ++succeeded;
                ++ended;
            });
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ended < 2 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (ended < 2) {
            // The installations still wait on each other: nothing here can end them.
            std::fprintf(stderr, "an installation of round %d never ended\n", round);
            std::abort();
        }
        for (auto& installation : installations) installation.join();
        EXPECT_EQ(succeeded, 2);
        const auto again = install_into(root, mojang);
        ASSERT_TRUE(again) << again.error().message();
        EXPECT_TRUE(flushes().empty()) << "both ended flushed, their marks removed";
    }
}

// A failed final flush is the installation's failure, never its success.
TEST_F(DurabilityTest, AFailedFinalFlushIsAnsweredAsAFailure) {
    testing::FakeServer server;
    testing::FakeMojang mojang{server};
    mojang.publish();
    {
        const std::lock_guard lock(flush_log().mutex);
        flush_log().fail_file_system_flushes_with = EIO;
    }
    const auto installed = install_into(dir / "data", mojang);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().kind(), DaredoveError::Kind::Io);
    EXPECT_NE(installed.error().text().find("os error 5"), std::string::npos)
        << installed.error().text();
}

}  // namespace
}  // namespace daredove
