/*
 * Exercises the file helpers on real temporary folders: bounded whole-file reads, atomic writes
 * and copies, and opening a log emptied for append. Many tests first put something awkward at a
 * name, such as a link, a pipe, a folder or a leftover, then check both the result of the call and
 * what remains on disk. Atomic writes fill a temporary file and then rename it over the target, so
 * a reader finds either the old content or the new. Helpers supply the faults: a writer killed
 * midway, a small disk that fills up, a reader stuck on a pipe.
 */
#include "lib/fs.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "fakes/failure_of.hpp"
#include "fakes/file_faults.hpp"
#include "fakes/returns_by_itself.hpp"
#include "fakes/temp_dir.hpp"

namespace daredove {
namespace {

// Writes in place and follows links, unlike the functions under test, so it serves only to set up
// the starting state.
void put(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(WholeFile, AFileOverTheBoundIsUnreadable) {
    testing::TempDir dir;
    const auto file = dir / "grand.json";
    std::ofstream(file) << std::string(1024, 'x');
    // The bound is inclusive: 1024 bytes are read with a limit of 1024 and refused with 1023.
    EXPECT_EQ(read_whole_file(file, 1024).value_or(""), std::string(1024, 'x'));
    EXPECT_EQ(testing::failure_of(read_whole_file(file, 1023)), std::errc::file_too_large);
    // Appended to the 1024 bytes already there, this takes the file 1024 bytes over the default
    // bound, which applies when no limit is passed.
    std::ofstream(file, std::ios::app) << std::string(max_whole_file_bytes, 'x');
    EXPECT_EQ(testing::failure_of(read_whole_file(file)), std::errc::file_too_large);
}

// Opens the pipe's other end and closes it again, so that a reader blocked on it goes on.
void release_pipe(const std::filesystem::path& pipe) { ::close(::open(pipe.c_str(), O_RDWR)); }

TEST(WholeFile, ANamedPipeIsUnreadableAndNeverWaitedOn) {
    testing::TempDir dir;
    const auto pipe = dir / "daredove.json";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Starts out as a success, so the ASSERT_FALSE below shows that the call really stored an
    // error.
    std::expected<std::string, std::error_code> read = std::string();
    // A plain open of a pipe for reading waits until a writer appears. The second callable opens
    // the other end, so a read that did block can be let go and the test can end.
    EXPECT_TRUE(testing::returns_by_itself([&] { read = read_whole_file(pipe); },
                                           [&] { release_pipe(pipe); }));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), not_a_regular_file());
    EXPECT_EQ(testing::failure_of(read_file(pipe)).message(),
              "Erreur disque : ce n'est pas un fichier ordinaire");
}

TEST(WholeFile, ALinkAtTheNameIsUnreadableALinkHigherUpIsFollowed) {
    testing::TempDir outside;
    testing::TempDir dir;
    put(outside / "secret", "someone else's file");
    std::filesystem::create_symlink(outside / "secret", dir / "daredove.json");
    // This is the error that open gives with O_NOFOLLOW when the last part of the path is a link.
    // That flag doesn't concern the folders before it, which fits the read through data/ below.
    EXPECT_EQ(testing::failure_of(read_whole_file(dir / "daredove.json")),
              std::errc::too_many_symbolic_link_levels);

    std::filesystem::create_directory_symlink(outside.path(), dir / "data");
    EXPECT_EQ(read_whole_file(dir / "data" / "secret").value(), "someone else's file");
    EXPECT_EQ(testing::failure_of(read_whole_file(dir.path())), std::errc::is_a_directory);
}

TEST(AtomicWrite, AFolderAtALeftoverNameIsPassedOver) {
    testing::TempDir dir;
    const auto target = dir / "daredove.json";
    // Leftovers are named after the temporary file, with a dot and sixteen hex digits added. Of
    // the three entries set up here, the write removes the plain file, keeps both folders and
    // still succeeds, although one folder sits at the bare temporary name.
    std::filesystem::create_directories(dir / "daredove.json.tmp.0123456789abcdef" / "inside");
    std::filesystem::create_directory(dir / "daredove.json.tmp");
    put(dir / "daredove.json.tmp.fedcba9876543210", "a stopped save's leftover");

    ::testing::internal::CaptureStderr();
    const auto written = write_file_atomically(target, "new", dir / "daredove.json.tmp");
    // Taken before any assertion, since an ASSERT that fails would leave the test with the capture
    // still open.
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(written) << written.error().message();
    EXPECT_EQ(read_file(target).value(), "new");
    EXPECT_EQ(testing::file_names_in(dir.path()),
              (std::vector<std::string>{"daredove.json", "daredove.json.tmp",
                                        "daredove.json.tmp.0123456789abcdef"}));
    // Each folder left in place is noted.
    EXPECT_NE(said.find("daredove.json.tmp.0123456789abcdef : Is a directory (os error 21)"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("daredove.json.tmp : Is a directory (os error 21)"), std::string::npos)
        << said;
}

TEST(EmptiedFile, ALinkOrPipeAtTheNameGivesWayToAFileOfOurOwn) {
    testing::TempDir outside;
    testing::TempDir dir;
    const auto victim = outside / "victim";
    const auto log = dir / "game-output.log";
    // A failed ASSERT_TRUE leaves only this lambda, not the test. The descriptor is closed at the
    // end of each call, so the next round can change what stands at the name.
    const auto append = [&](std::string_view bytes) {
        auto fd = open_emptied_for_append(log);
        ASSERT_TRUE(fd) << fd.error().message();
        EXPECT_FALSE(write_all(fd->get(), bytes));
    };
    put(victim, "someone else's file");
    std::filesystem::create_symlink(victim, log);
    append("symbolic");
    std::filesystem::remove(log);
    // A hard link looks like a regular file, so refusing symbolic links isn't enough: emptying it
    // in place would empty the victim too, as both names share one file.
    std::filesystem::create_hard_link(victim, log);
    append("hard");
    std::filesystem::remove(log);
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    append("pipe");
    EXPECT_EQ(read_file(victim).value(), "someone else's file");
    EXPECT_EQ(read_file(log).value(), "pipe");

    // A file of its own is emptied in place: a writer that holds it goes on in the same file.
    UniqueFd earlier(::open(log.c_str(), O_WRONLY | O_APPEND));
    // The content goes from "pipe" to empty, to "new ", to "new earlier". Had the name been given
    // a new file, "earlier" would have gone into the old one, no longer visible here. O_APPEND
    // puts that write at the current end.
    append("new ");
    EXPECT_FALSE(write_all(earlier.get(), "earlier"));
    EXPECT_EQ(read_file(log).value(), "new earlier");

    std::filesystem::create_directory(dir / "folder");
    EXPECT_EQ(testing::failure_of(open_emptied_for_append(dir / "folder")),
              std::errc::is_a_directory);
}

TEST(AtomicWrite, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    testing::TempDir dir;
    const auto target = dir / "daredove.json";
    const auto temporary = dir / "daredove.json.tmp";
    put(target, "old");
    ASSERT_TRUE(write_file_atomically(target, "new content", temporary));
    EXPECT_EQ(read_file(target).value(), "new content");
    EXPECT_FALSE(std::filesystem::exists(temporary));

    // A temporary file left by an earlier failed save is truncated, not appended to.
    put(temporary, "a much longer leftover from before");
    ASSERT_TRUE(write_file_atomically(target, "short", temporary));
    EXPECT_EQ(read_file(target).value(), "short");
    EXPECT_FALSE(std::filesystem::exists(temporary));
}

TEST(AtomicWrite, NeverWritesThroughALinkAtTheTemporaryName) {
    testing::TempDir outside;
    testing::TempDir dir;
    put(outside / "victim", "someone else's file");
    const auto target = dir / "daredove.json";
    put(target, "old");
    std::filesystem::create_symlink(outside / "victim", dir / "daredove.json.tmp");

    ASSERT_TRUE(write_file_atomically(target, "new", dir / "daredove.json.tmp"));
    EXPECT_EQ(read_file(outside / "victim").value(), "someone else's file");
    // Renaming moves a link itself, not what it leads to. Had the link been kept as the temporary
    // file, the target would now be a link.
    EXPECT_FALSE(std::filesystem::is_symlink(target));
    EXPECT_EQ(read_file(target).value(), "new");
    EXPECT_EQ(testing::file_names_in(dir.path()), std::vector<std::string>{"daredove.json"});
}

TEST(AtomicWrite, AWriterKilledMidwayLeavesTheTargetWholeAndTheNextWriteTidiesUp) {
    testing::TempDir dir;
    const auto target = dir / "index.json";
    const auto temporary = dir / "index.json.tmp";
    put(target, "old");
    // Begins like the temporary name but lacks the dot and hex digits, so the tidying must leave
    // it alone.
    put(dir / "index.json.tmpfile-of-someone-else", "kept");
    const std::string bytes(10'000, 'n');
    // The limit of 4,000 falls within the 10,000 bytes, so the writer dies before it gets to the
    // rename.
    ASSERT_TRUE(testing::killed_while_writing(
        4'000, [&] { (void)write_file_atomically(target, bytes, temporary); }));
    EXPECT_EQ(read_file(target).value(), "old");
    EXPECT_EQ(testing::file_names_in(dir.path()).size(), 3u);  // the torn temporary file is left

    // A killed writer can't clean up after itself, so the next write to the same target removes
    // the torn file.
    ASSERT_TRUE(write_file_atomically(target, "new", temporary));
    EXPECT_EQ(read_file(target).value(), "new");
    EXPECT_EQ(testing::file_names_in(dir.path()),
              (std::vector<std::string>{"index.json", "index.json.tmpfile-of-someone-else"}));
}

TEST(AtomicWrite, AFullDiskLeavesTheOldFileAndNoTemporaryFile) {
    // The disk holds 65,536 bytes: the old 20,000 fit, the new 100,000 can't.
    testing::SmallDisk disk(64 * 1024);
    const auto target = disk / "mod.jar";
    const std::string old(20'000, 'o');
    ASSERT_TRUE(write_file_atomically(target, old, disk / "mod.jar.tmp"));
    const auto written =
        write_file_atomically(target, std::string(100'000, 'n'), disk / "mod.jar.tmp");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text(), "No space left on device (os error 28)");
    EXPECT_EQ(read_file(target).value(), old);
    EXPECT_EQ(testing::file_names_in(disk.path()), std::vector<std::string>{"mod.jar"});
}

TEST(AtomicWrite, WritersAtOnceEachLeaveAWholeFile) {
    testing::TempDir dir;
    const auto target = dir / "daredove.json";
    // Each content has its own letter and length, so a mixed or shortened file equals none of the
    // four.
    const std::vector<std::string> contents{std::string(30'000, 'a'), std::string(50'000, 'b'),
                                            std::string(70'000, 'c'), std::string(90'000, 'd')};
    std::vector<std::thread> writers;
    // Each thread counts in its own element, so no lock is needed; the counts are read only after
    // the joins.
    std::vector<int> failures(contents.size(), 0);
    for (std::size_t w = 0; w < contents.size(); ++w) {
        // The index is captured by value because the loop goes on changing it. The rest is
        // captured by reference and must outlive the threads.
        writers.emplace_back([&, w] {
            for (int round = 0; round < 100; ++round) {
                // All writers pass the same temporary name, so this also checks that they don't
                // spoil each other's temporary files.
                if (!write_file_atomically(target, contents[w], dir / "daredove.json.tmp")) {
                    ++failures[w];
                }
            }
        });
    }
    int torn = 0;
    for (int look = 0; look < 300; ++look) {
        auto now = read_whole_file(target);
        // A failed read isn't counted as torn, since the target doesn't exist until the first
        // writer finishes.
        if (now && std::find(contents.begin(), contents.end(), *now) == contents.end()) ++torn;
    }
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(failures, std::vector<int>(contents.size(), 0));
    EXPECT_EQ(testing::file_names_in(dir.path()), std::vector<std::string>{"daredove.json"});
}

TEST(AtomicWrite, CopiesAFileWholeOverTheTarget) {
    testing::TempDir dir;
    const std::string bytes(200'000, 'j');
    put(dir / "source.jar", bytes);
    put(dir / "copy.jar", "old");
    ASSERT_TRUE(copy_file_atomically(dir / "source.jar", dir / "copy.jar"));
    EXPECT_EQ(read_file(dir / "copy.jar").value(), bytes);
    EXPECT_EQ(testing::file_names_in(dir.path()),
              (std::vector<std::string>{"copy.jar", "source.jar"}));
    // A missing source must be noticed before the target is replaced, so the earlier copy
    // survives.
    EXPECT_FALSE(copy_file_atomically(dir / "missing.jar", dir / "copy.jar"));
    EXPECT_EQ(read_file(dir / "copy.jar").value(), bytes);
}

TEST(AtomicWrite, AFailureLeavesTheTargetUntouched) {
    testing::TempDir dir;
    const auto target = dir / "missing-folder" / "daredove.json";
    // The write doesn't create missing folders; the system's error comes back instead.
    auto result = write_file_atomically(target, "x", dir / "missing-folder" / "daredove.json.tmp");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "No such file or directory (os error 2)");

    // The rename fails when the target is a non-empty folder: the old content stays.
    const auto folder = dir / "taken";
    std::filesystem::create_directories(folder / "inside");
    ASSERT_FALSE(write_file_atomically(folder, "x", dir / "taken.tmp"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));
}

TEST(AtomicWrite, PutsAWrittenFileInPlace) {
    testing::TempDir dir;
    put(dir / "file.part", "downloaded");
    ASSERT_TRUE(replace_file(dir / "file.part", dir / "file"));
    EXPECT_EQ(read_file(dir / "file").value(), "downloaded");
    EXPECT_FALSE(std::filesystem::exists(dir / "file.part"));
    // The first call moved the file away, so a second one finds no source and fails.
    EXPECT_FALSE(replace_file(dir / "file.part", dir / "file"));
}

TEST(ReadFile, GivesTheBytesOrTheSystemsError) {
    testing::TempDir dir;
    std::string bytes(200'000, 'x');
    // A zero byte inside the content would cut the result short if it were handled as a C string.
    bytes[123] = '\0';
    put(dir / "f", bytes);
    EXPECT_EQ(read_file(dir / "f").value(), bytes);
    // read_whole_file fails with a plain std::error_code, while read_file wraps the failure in the
    // launcher's error, whose text carries the number.
    auto missing = read_whole_file(dir / "nothing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(testing::failure_of(read_file(dir / "nothing")).text(),
              "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace daredove
