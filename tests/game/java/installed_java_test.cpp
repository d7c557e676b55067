/*
 * Checks that installed_java_version finds a release file at some depth below a folder and takes
 * the JAVA_VERSION value out of it. Each table case gets a fresh temporary folder, so no earlier
 * release file can answer for it.
 */
#include "game/java/installed_java.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "fakes/temp_dir.hpp"

namespace daredove {
namespace {

namespace fs = std::filesystem;

void write_release(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(InstalledJava, VersionFromReleaseFile) {
    struct Case {
        std::string release;
        std::optional<std::string> version;
    };
    // One pair of outer quotes is dropped and inner quotes stay, so "a"b" gives a"b. An empty
    // value still counts as found, while an indented key, a lower-case key or a value that is not
    // UTF-8 gives nothing.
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
        write_release(root / "java-runtime-delta/release", c.release);
        EXPECT_EQ(installed_java_version(root.path()), c.version) << c.release;
    }
}

TEST(InstalledJava, VersionSearch) {
    testing::TempDir root;
    EXPECT_EQ(installed_java_version(root / "missing"), std::nullopt);
    fs::create_directories(root / "empty-runtime");
    write_release(root / "bundle/jre.bundle/Contents/Home/release", "JAVA_VERSION=\"17\"\n");
    EXPECT_EQ(installed_java_version(root.path()), "17");
}

}  // namespace
}  // namespace daredove
