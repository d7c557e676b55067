#include "commands/system_info.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "fakes/failure_of.hpp"
#include "fakes/temp_dir.hpp"
#include "platform/memory.hpp"

namespace daredove {
namespace {

namespace fs = std::filesystem;

TEST(SystemInfo, MemoryFigures) {
    struct Case {
        std::uint64_t mib;
        std::uint64_t total_gb;
        std::uint64_t auto_gb;
    };
    const Case cases[] = {
        {16'384, 16, 4}, {15'872, 16, 3}, {15'871, 15, 3}, {8'000, 8, 2},
        {12'000, 12, 2}, {32'768, 32, 6}, {0, 0, 2},
    };
    for (const Case& c : cases) {
        const MemoryFigures figures = memory_figures(c.mib);
        EXPECT_EQ(figures.total_gb, c.total_gb) << c.mib;
        EXPECT_EQ(figures.auto_gb, c.auto_gb) << c.mib;
    }
    EXPECT_EQ(auto_memory_mib(8'000), 2048u);
    EXPECT_EQ(auto_memory_mib(32'768), 6144u);
    EXPECT_GT(total_memory_mib(), 0u);
}

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(SystemInfo, JavaVersionFromReleaseFile) {
    struct Case {
        std::string release;
        std::optional<std::string> version;
    };
    const Case cases[] = {
        {"IMPLEMENTOR=\"X\"\nJAVA_VERSION=\"21.0.3\"\n", "21.0.3"},
        {"JAVA_VERSION=17.0.8\r\nOTHER=1\r\n", "17.0.8"},
        {"JAVA_VERSION=\"\"", ""},
        {"JAVA_VERSION=\"a\"b\"", "a\"b"},
        {"  JAVA_VERSION=\"21\"\n", std::nullopt},
        {"java_version=\"21\"\n", std::nullopt},
        {"JAVA_VERSION=\"\xFF\"", std::nullopt},
    };
    for (const Case& c : cases) {
        testing::TempDir root;
        write_file(root / "java-runtime-delta/release", c.release);
        EXPECT_EQ(installed_java_version(root.path()), c.version) << c.release;
    }
}

TEST(SystemInfo, JavaVersionSearch) {
    testing::TempDir root;
    EXPECT_EQ(installed_java_version(root / "missing"), std::nullopt);
    fs::create_directories(root / "empty-runtime");
    write_file(root / "bundle/jre.bundle/Contents/Home/release", "JAVA_VERSION=\"17\"\n");
    EXPECT_EQ(installed_java_version(root.path()), "17");
}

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
    write_file(paths.runtimes / "java-runtime-delta/release", "JAVA_VERSION=\"21.0.3\"\n");
    EXPECT_EQ(
        *system_info_answer(paths, 16'384, false),
        R"({"totalMemoryGb":16,"autoMemoryGb":4,"java":"21.0.3","daredove":"0.3.0","store":false})");
    const Result<Paths> no_home = fail(DaredoveError::io(IoFailure::custom("unknown path")));
    EXPECT_EQ(testing::failure_of(system_info_answer(no_home, 16'384, false)).message(),
              "Erreur disque : unknown path");
}

}  // namespace
}  // namespace daredove
