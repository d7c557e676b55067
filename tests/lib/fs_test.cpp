#include "lib/fs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fakes/temp_dir.hpp"

namespace daredove {
namespace {

void put(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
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
}

TEST(AtomicWrite, AFailureLeavesTheTargetUntouched) {
    testing::TempDir dir;
    const auto target = dir / "missing-folder" / "daredove.json";
    auto result = write_file_atomically(target, "x", dir / "missing-folder" / "daredove.json.tmp");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "Erreur disque : No such file or directory (os error 2)");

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
    EXPECT_FALSE(replace_file(dir / "file.part", dir / "file"));
}

TEST(ReadFile, GivesTheBytesOrTheSystemsError) {
    testing::TempDir dir;
    std::string bytes(200'000, 'x');
    bytes[123] = '\0';
    put(dir / "f", bytes);
    EXPECT_EQ(read_file(dir / "f").value(), bytes);
    auto missing = read_whole_file(dir / "nothing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(read_file(dir / "nothing").error().message(),
              "Erreur disque : No such file or directory (os error 2)");
}

}  // namespace
}  // namespace daredove
