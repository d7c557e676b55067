#include "game/launch/game_log.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include "fakes/temp_dir.hpp"
#include "lib/fs.hpp"

namespace daredove {
namespace {

UniqueFd open_log(const std::filesystem::path& path) {
    return UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644));
}

// Several blocks' worth, some of it handed to the log's own thread: after a flush the file holds
// everything so far, in order, and the end of the log writes the rest.
TEST(GameLog, WritesEverythingInOrderAcrossBlocks) {
    testing::TempDir dir;
    const std::filesystem::path path = dir / "game-output.log";
    std::string expected;
    {
        GameLog log(open_log(path));
        for (int i = 0; i < 60'000; ++i) {
            const std::string line = "ligne " + std::to_string(i) + " " + std::string(i % 97, 'x');
            if (i % 3 == 0) {
                log.write_lines(line + "\n" + line + "\n");
                expected += line + "\n" + line + "\n";
            } else {
                log.write_line(line);
                expected += line + "\n";
            }
            if (i == 40'000) {
                log.flush();
                EXPECT_EQ(*read_file(path), expected);
            }
        }
        log.write_lines(std::string(3 * 1024 * 1024, 'b') + "\n");
        expected += std::string(3 * 1024 * 1024, 'b') + "\n";
        log.write_line("fin");
        expected += "fin\n";
    }
    EXPECT_GT(expected.size(), 5u * 1024 * 1024);
    EXPECT_EQ(*read_file(path), expected);
}

// The bytes the heap holds for the program now, small and large allocations alike.
std::size_t heap_in_use() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A game whose log could not be opened still runs: what it writes is dropped as it comes, never
// kept, however much it writes, also by a log moved elsewhere.
TEST(GameLog, WithoutAFileEverythingIsDropped) {
    constexpr std::size_t mib = 1024 * 1024;
    const std::string block(mib, 'x');
    const std::size_t before = heap_in_use();
    GameLog log{UniqueFd()};
    for (int i = 0; i < 16; ++i) log.write_lines(block);
    for (int i = 0; i < 100'000; ++i) log.write_line("ligne de la partie");
    log.flush();
    GameLog moved(std::move(log));
    for (int i = 0; i < 16; ++i) moved.write_lines(block);
    moved.write_line("encore");
    moved.flush();
    // One block's buffer and the log's thread at most, against the 34 MiB written.
    EXPECT_LT(heap_in_use(), before + 3 * mib);
}

}  // namespace
}  // namespace daredove
