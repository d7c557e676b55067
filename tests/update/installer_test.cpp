#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fakes/scoped_env.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/zip_builder.hpp"
#include "update/install_probes.hpp"
#include "update/installer.hpp"
#include "update/minisign_signer.hpp"

namespace daredove {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const std::string& test_installer() {
    static const std::string bytes = testing::read_whole_file(DAREDOVE_TEST_INSTALLER);
    return bytes;
}

std::string zip_of(const testing::ZipEntries& entries) {
    const std::vector<std::uint8_t> bytes = testing::make_zip(entries);
    return std::string(bytes.begin(), bytes.end());
}

unsigned mode_of(const fs::path& path) {
    struct stat status{};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

UpdateRelease release_with_arguments(std::vector<std::string> arguments) {
    UpdateRelease release;
    release.version = "0.3.1";
    release.settings.launcher_arguments = std::move(arguments);
    return release;
}

TEST(InstallerKind, TheProgramComesFromAnElfFileOrAZipHoldingExactlyOne) {
    const std::string& elf = test_installer();
    ASSERT_TRUE(is_elf_executable(elf));
    EXPECT_EQ(installer_program(elf, kMaxInstallerBytes).value(), elf);
    EXPECT_EQ(installer_program(zip_of({{"README.txt", "lis-moi"},
                                        {"../../escape/brisel-setup", elf}}),
                                kMaxInstallerBytes)
                  .value(),
              elf);

    std::string other_machine = elf;
    other_machine[18] = 0x28;  // EM_ARM
    std::string relocatable = elf;
    relocatable[16] = 1;  // ET_REL
    const std::pair<const char*, std::string> refused[] = {
        {"Windows setup program", "MZ" + std::string(200, '\0')},
        {"Windows Installer", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + std::string(200, 0)},
        {"text", "#!/bin/sh\necho installed\n"},
        {"another machine", other_machine},
        {"relocatable object", relocatable},
        {"cut header", elf.substr(0, 40)},
        {"archive without installer", zip_of({{"README.txt", "rien"}})},
        {"archive with two installers", zip_of({{"a", elf}, {"b", elf}})},
        {"broken archive", "PK\x03\x04" + std::string(100, 'x')},
    };
    for (const auto& [name, bytes] : refused) {
        EXPECT_EQ(installer_program(bytes, kMaxInstallerBytes).error(),
                  "invalid updater binary format")
            << name;
    }
    // An entry over the bound is refused, whatever its header says.
    EXPECT_EQ(installer_program(zip_of({{"setup", elf}}), elf.size() - 1).error(),
              "invalid updater binary format");
}

TEST(InstallerFiles, WrittenPrivatelyUnderTheCacheFolder) {
    EXPECT_EQ(installer_cache_root("/cache", "/home/joueur"), "/cache/brisel-daredove");
    EXPECT_EQ(installer_cache_root("relative", "/home/joueur"),
              "/home/joueur/.cache/brisel-daredove");
    EXPECT_EQ(installer_cache_root(std::nullopt, "/home/joueur"),
              "/home/joueur/.cache/brisel-daredove");

    TempDir folder;
    const fs::path root = folder / "cache" / "brisel-daredove";
    const auto first = write_installer(root, "program");
    const auto second = write_installer(root, "program");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->parent_path(), second->parent_path());
    EXPECT_EQ(first->filename(), "brisel-daredove-installer");
    EXPECT_EQ(first->parent_path().parent_path(), root);
    EXPECT_EQ(mode_of(root), 0700u);
    EXPECT_EQ(mode_of(first->parent_path()), 0700u);
    EXPECT_EQ(mode_of(*first), 0700u);
    EXPECT_EQ(testing::read_whole_file(*first), "program");

    // A link in place of the launcher's folder is not followed.
    fs::create_directory(folder / "elsewhere");
    fs::create_directory_symlink(folder / "elsewhere", folder / "linked");
    EXPECT_FALSE(write_installer(folder / "linked", "program"));
    EXPECT_TRUE(fs::is_empty(folder / "elsewhere"));
}

TEST(InstallerStart, TheInstallerRunsWithTheExactArgumentVectorThenTheLauncherExits) {
    TempDir folder;
    const testing::ScopedEnv record("DAREDOVE_INSTALLER_RECORD", (folder / "record").string());
    std::vector<std::string> journal;
    testing::NotingStarter starter(journal);
    testing::NotingExiter exiter(journal);

    const std::vector<std::string> launcher = {"--minimized", "deux mots", "", "--x=\"y\""};
    auto installed = install_installer(test_installer(), release_with_arguments(launcher),
                                       folder / "cache", starter, exiter);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(journal, (std::vector<std::string>{"started", "exit 0"}));

    ASSERT_EQ(starter.arguments.size(), 9u);
    const fs::path program = starter.arguments[0];
    EXPECT_EQ(program.parent_path().parent_path(), folder / "cache");
    const std::vector<std::string> expected = {program.string(), "--passive", "--update",
                                               "--relaunch", "--relaunch-args", "--minimized",
                                               "deux mots", "", "--x=\"y\""};
    EXPECT_EQ(starter.arguments, expected);
    EXPECT_EQ(testing::wait_for_recorded_arguments(folder / "record"), expected);
}

TEST(InstallerStart, AFailedStartLeavesTheLauncherRunningAndNothingBehind) {
    TempDir folder;
    std::vector<std::string> journal;
    testing::NotingExiter exiter(journal);
    class Refusing final : public InstallerStarter {
      public:
        UpdateResult<pid_t> start(const std::vector<std::string>&) override {
            return std::unexpected(std::string("Permission denied (os error 13)"));
        }
    } refusing;
    auto installed = install_installer(test_installer(), release_with_arguments({}),
                                       folder / "cache", refusing, exiter);
    EXPECT_EQ(installed.error(), "Permission denied (os error 13)");
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(fs::is_empty(folder / "cache"));

    // The real starter reports the system's text.
    SpawnInstallerStarter real;
    EXPECT_EQ(real.start({(folder / "absent").string()}).error(),
              "No such file or directory (os error 2)");
    EXPECT_EQ(installer_program("no", 10).error(), "invalid updater binary format");
    EXPECT_FALSE(install_installer("no", release_with_arguments({}), folder / "cache", real, exiter));
    EXPECT_TRUE(journal.empty());
}

}  // namespace
}  // namespace daredove
