#include "game/launch/game_log.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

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

TEST(GameLog, WithoutAFileEverythingIsDropped) {
    GameLog log{UniqueFd()};
    for (int i = 0; i < 3; ++i) log.write_lines(std::string(1024 * 1024, 'x'));
    log.flush();
    GameLog moved(std::move(log));
    moved.write_line("encore");
}

}  // namespace
}  // namespace daredove
