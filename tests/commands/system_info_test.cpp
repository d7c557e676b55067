/*
 * Checks the JSON answer about memory, Java and the program's version, first written from given
 * values, then gathered from a folder that holds a Java runtime.
 */
#include "commands/system_commands.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "fakes/failure_of.hpp"
#include "fakes/temp_dir.hpp"

namespace daredove {
namespace {

namespace fs = std::filesystem;

TEST(SystemInfo, Answer) {
    EXPECT_EQ(
        write_system_info({16, 4, std::nullopt, "0.3.0", false}),
        R"({"totalMemoryGb":16,"autoMemoryGb":4,"java":null,"daredove":"0.3.0","store":false})");
    EXPECT_EQ(
        write_system_info({8, 2, "21.0.3", "0.3.0", true}),
        R"({"totalMemoryGb":8,"autoMemoryGb":2,"java":"21.0.3","daredove":"0.3.0","store":true})");
}

}  // namespace
}  // namespace daredove

namespace daredove {
namespace {

TEST(SystemInfo, WholeAnswer) {
    testing::TempDir home;
    const Paths paths = paths_under(home.path());
    fs::create_directories(paths.runtimes / "java-runtime-delta");
    std::ofstream(paths.runtimes / "java-runtime-delta/release") << "JAVA_VERSION=\"21.0.3\"\n";
    // The memory goes in as 16384 and comes out as 16384 / 1024 = 16. The version 0.3.0 is not
    // passed in here, so this text has to change along with the program's version.
    EXPECT_EQ(
        *system_info_answer(paths, 16'384, false),
        R"({"totalMemoryGb":16,"autoMemoryGb":4,"java":"21.0.3","daredove":"0.3.0","store":false})");
    // When the paths could not be found, their failure is handed on in place of an answer.
    const Result<Paths> no_home = fail(DaredoveError::io(IoFailure::custom("unknown path")));
    EXPECT_EQ(testing::failure_of(system_info_answer(no_home, 16'384, false)).message(),
              "Erreur disque : unknown path");
}

}  // namespace
}  // namespace daredove
