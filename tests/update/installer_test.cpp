/*
 * Checks the install step from received bytes to a started program. installer_program picks the
 * executable out of the bytes, write_installer stores it in a private folder of its own under the
 * cache root, and install_installer joins these with a starter and an exiter. The WrittenInstaller
 * that is returned holds its folder: sweeps pass over it while it lives and remove it afterwards.
 * The starter and exiter used here share a journal, which shows whether each was called and in
 * what order.
 */
#include "update/installer.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "fakes/failure_of.hpp"
#include "fakes/file_faults.hpp"
#include "fakes/scoped_env.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/zip_builder.hpp"
#include "update/install_probes.hpp"
#include "update/minisign_signer.hpp"

namespace daredove {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Read once from the path given at build time, then shared by the tests. The reference stays valid
// because the string is static.
const std::string& test_installer() {
    static const std::string bytes = testing::read_whole_file(DAREDOVE_TEST_INSTALLER);
    return bytes;
}

std::string zip_of(const testing::ZipEntries& entries) {
    const std::vector<std::uint8_t> bytes = testing::make_zip(entries);
    return std::string(bytes.begin(), bytes.end());
}

// lstat describes a link itself, not its target. The mask drops the file type but keeps the
// setuid, setgid and sticky bits, so comparing with 0700 also proves that those are clear. A
// failed lstat leaves the zeroed status and gives 0.
unsigned mode_of(const fs::path& path) {
    struct stat status{};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Fills only the version and the launcher's arguments; the download fields keep their defaults, as
// the bytes are handed to install_installer directly.
UpdateRelease release_with_arguments(std::vector<std::string> arguments) {
    UpdateRelease release;
    release.version = "0.3.1";
    release.settings.launcher_arguments = std::move(arguments);
    return release;
}

TEST(InstallerKind, TheProgramComesFromAnElfFileOrAZipHoldingExactlyOne) {
    const std::string& elf = test_installer();
    // The altered copies below mean something only if the unaltered program is accepted first.
    ASSERT_TRUE(is_elf_executable(elf));
    EXPECT_EQ(installer_program(elf, kMaxInstallerBytes).value(), elf);
    // The entry's name climbs out of its folder, yet only its bytes are returned: the name never
    // decides where something is written. The README beside it is passed over.
    EXPECT_EQ(installer_program(zip_of({{"README.txt", "lis-moi"},
                                        {"../../escape/brisel-setup", elf}}),
                                kMaxInstallerBytes)
                  .value(),
              elf);

    // The ELF header starts with 16 identification bytes, then two bytes for the file type at
    // offset 16 and two for the machine at offset 18. Each copy changes the low byte of one of
    // these fields and leaves the rest intact.
    std::string other_machine = elf;
    other_machine[18] = 0x28;  // EM_ARM
    std::string relocatable = elf;
    relocatable[16] = 1;  // ET_REL
    // The cut header keeps 40 bytes, less than a whole ELF header. Two programs in one archive are
    // refused just like none, since nothing tells which one to run.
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
    const std::string not_an_installer =
        "le fichier reçu n'est pas un programme d'installation pour ce système : ce n'est sans "
        "doute pas le bon fichier. Réessaie plus tard.";
    for (const auto& [name, bytes] : refused) {
        ::testing::internal::CaptureStderr();
        // Captured afresh for each case, so every refusal has to log exactly one line.
        EXPECT_EQ(testing::failure_of(installer_program(bytes, kMaxInstallerBytes)), not_an_installer) << name;
        // The updater's own words, for the log.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "[update] invalid updater binary format\n")
            << name;
    }
    // An entry over the bound is refused, whatever its header says.
    EXPECT_EQ(testing::failure_of(installer_program(zip_of({{"setup", elf}}), elf.size() - 1)),
              not_an_installer);
}

TEST(InstallerFiles, WrittenPrivatelyUnderTheCacheFolder) {
    EXPECT_EQ(installer_cache_root("/cache", "/home/joueur"), "/cache/brisel-daredove");
    // A relative cache path is treated like an unset one: both fall back to .cache in the home
    // folder.
    EXPECT_EQ(installer_cache_root("relative", "/home/joueur"),
              "/home/joueur/.cache/brisel-daredove");
    EXPECT_EQ(installer_cache_root(std::nullopt, "/home/joueur"),
              "/home/joueur/.cache/brisel-daredove");

    TempDir folder;
    const fs::path root = folder / "cache" / "brisel-daredove";
    // Both results live until the end of the test, so the second write must choose another folder
    // and leave the first, still held, in place.
    const auto first = write_installer(root, "program");
    const auto second = write_installer(root, "program");
    ASSERT_TRUE(first && second);
    const fs::path program = first->program;
    EXPECT_NE(program.parent_path(), second->program.parent_path());
    EXPECT_EQ(program.filename(), "brisel-daredove-installer");
    EXPECT_EQ(program.parent_path().parent_path(), root);
    EXPECT_EQ(mode_of(root), 0700u);
    EXPECT_EQ(mode_of(program.parent_path()), 0700u);
    EXPECT_EQ(mode_of(program), 0700u);
    EXPECT_EQ(testing::read_whole_file(program), "program");
    // No temporary file is left beside the finished program.
    EXPECT_EQ(testing::file_names_in(program.parent_path()),
              std::vector<std::string>{"brisel-daredove-installer"});

    // A link in place of the launcher's folder is not followed.
    fs::create_directory(folder / "elsewhere");
    fs::create_directory_symlink(folder / "elsewhere", folder / "linked");
    // Both checks are needed: the call has to fail, and it must not have written through the link
    // before failing.
    EXPECT_FALSE(write_installer(folder / "linked", "program"));
    EXPECT_TRUE(fs::is_empty(folder / "elsewhere"));
}

// Selects by name alone, so a link called update-something is listed too. The sweep test relies on
// this to see that its link is still there.
std::vector<std::string> update_folders(const fs::path& root) {
    std::vector<std::string> names;
    for (const std::string& name : testing::file_names_in(root)) {
        if (name.starts_with("update-")) names.push_back(name);
    }
    return names;
}

// Each installer is up to 512 MiB: neither one cut off while it was written nor one that ran
// stays behind once the next is written, or after the sweep at start.
TEST(InstallerFiles, EarlierInstallersAreSweptUnlessAWriterHoldsThem) {
    TempDir folder;
    const fs::path root = folder / "cache";
    // The kill comes at 100 KiB of these 256 KiB, in the middle of the program.
    const std::string program = testing::incompressible_bytes(256 * 1024);
    for (int kill = 0; kill < 3; ++kill) {
        ASSERT_TRUE(testing::killed_while_writing(100 * 1024,
                                                  [&] { (void)write_installer(root, program); }));
    }
    // Each write swept the folder the one before left.
    ASSERT_EQ(update_folders(root).size(), 1u);
    for (const std::string& name : update_folders(root)) {
        // Never a partial program at the name that is started.
        EXPECT_FALSE(fs::exists(root / name / "brisel-daredove-installer")) << name;
    }

    // An optional, so that the hold can be ended with reset() halfway through the test.
    std::optional<WrittenInstaller> held;
    {
        // The local result is destroyed at the end of this block after being moved from. The hold
        // has to travel with the move, or the folder would already be free for the sweep that is
        // expected to keep it.
        auto written = write_installer(root, program);
        ASSERT_TRUE(written) << written.error();
        held.emplace(std::move(*written));
    }
    EXPECT_EQ(update_folders(root),
              std::vector<std::string>{held->program.parent_path().filename().string()});
    EXPECT_EQ(testing::read_whole_file(held->program), program);

    // A link of that name is left, and what it leads to is not touched.
    fs::create_directory(folder / "mine");
    // The temporary stream closes at the end of the statement, so the document is complete before
    // the sweeps run.
    std::ofstream(folder / "mine" / "document.txt") << "à moi";
    fs::create_directory_symlink(folder / "mine", root / "update-linked");

    // Held: kept by the sweep; once let go, swept.
    sweep_installer_folders(root);
    EXPECT_TRUE(fs::exists(held->program));
    // Ends the hold; the next sweep can then take the folder.
    held.reset();
    sweep_installer_folders(root);
    EXPECT_EQ(update_folders(root), std::vector<std::string>{"update-linked"});
    EXPECT_EQ(testing::file_names_in(folder / "mine"), std::vector<std::string>{"document.txt"});

    // An installer that has started leaves its folder to the next sweep.
    std::vector<std::string> journal;
    // Keeps a reference to the journal, as the exiter does, so the journal is declared before
    // both.
    testing::NotingStarter starter(journal);
    testing::NotingExiter exiter(journal);
    TempDir record_folder;
    // Set before the start, because the installer inherits its environment at that moment and
    // reads the record's path from it.
    const testing::ScopedEnv record("DAREDOVE_INSTALLER_RECORD",
                                    (record_folder / "record").string());
    ASSERT_TRUE(
        install_installer(test_installer(), release_with_arguments({}), root, starter, exiter));
    // Waiting for the record makes sure that the program has run before its folder is swept.
    ASSERT_TRUE(testing::wait_for_recorded_arguments(record_folder / "record"));
    // Two names: the link update-linked and the folder of the installer just started. Starting
    // does not remove that folder, but no hold is left on it either, so the sweep below takes it.
    EXPECT_EQ(update_folders(root).size(), 2u);
    sweep_installer_folders(root);
    EXPECT_EQ(update_folders(root), std::vector<std::string>{"update-linked"});
}

TEST(InstallerFiles, AFullDiskIsSaidInFrench) {
    // 65536 bytes of room for a program of 200000. Its bytes do not compress, so storage that
    // packs data could not make it fit.
    testing::SmallDisk disk(64 * 1024);
    ::testing::internal::CaptureStderr();
    const auto written = write_installer(disk / "cache", testing::incompressible_bytes(200'000));
    const std::string logged = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "le disque est plein. Libère de la place, puis réessaie.");
    EXPECT_EQ(logged, "[disque] No space left on device (os error 28)\n");
    // A failed write removes the folder it had begun.
    EXPECT_TRUE(update_folders(disk / "cache").empty());
}

TEST(InstallerStart, TheInstallerRunsWithTheExactArgumentVectorThenTheLauncherExits) {
    TempDir folder;
    const testing::ScopedEnv record("DAREDOVE_INSTALLER_RECORD", (folder / "record").string());
    std::vector<std::string> journal;
    testing::NotingStarter starter(journal);
    testing::NotingExiter exiter(journal);

    // A space, an empty argument and quotes would all be changed if the vector were joined into
    // one command line and split again.
    const std::vector<std::string> launcher = {"--minimized", "deux mots", "", "--x=\"y\""};
    auto installed = install_installer(test_installer(), release_with_arguments(launcher),
                                       folder / "cache", starter, exiter);
    ASSERT_TRUE(installed) << installed.error();
    // The exit must come after the start: a launcher that left first would start nothing.
    EXPECT_EQ(journal, (std::vector<std::string>{"started", "exit 0"}));

    // The program, four fixed flags and the four launcher arguments make nine.
    ASSERT_EQ(starter.arguments.size(), 9u);
    const fs::path program = starter.arguments[0];
    EXPECT_EQ(program.parent_path().parent_path(), folder / "cache");
    const std::vector<std::string> expected = {program.string(), "--passive", "--update",
                                               "--relaunch", "--relaunch-args", "--minimized",
                                               "deux mots", "", "--x=\"y\""};
    EXPECT_EQ(starter.arguments, expected);
    // Compares what the process really received, argv[0] included. The record has one argument per
    // line, so the empty argument comes back as an empty line; an argument with a line break could
    // not be compared this way.
    EXPECT_EQ(testing::wait_for_recorded_arguments(folder / "record"), expected);
}

TEST(InstallerStart, AFailedStartLeavesTheLauncherRunningAndNothingBehind) {
    TempDir folder;
    std::vector<std::string> journal;
    testing::NotingExiter exiter(journal);
    // Fails in the form the real starter uses, without creating a process. It does not write to
    // the journal, so an entry there could only come from the exiter.
    class Refusing final : public InstallerStarter {
      public:
        UpdateResult<pid_t> start(const std::vector<std::string>&) override {
            return std::unexpected(std::string("Permission denied (os error 13)"));
        }
    } refusing;
    ::testing::internal::CaptureStderr();
    auto installed = install_installer(test_installer(), release_with_arguments({}),
                                       folder / "cache", refusing, exiter);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[update] Permission denied (os error 13)\n");
    EXPECT_EQ(testing::failure_of(installed),
              "le programme d'installation n'a pas pu démarrer. Réessaie ; si ça continue, "
              "télécharge le launcher depuis le site de Brisel Games.");
    EXPECT_TRUE(journal.empty());
    // The cache root itself stays, but the program written before the failed start is gone along
    // with its folder.
    EXPECT_TRUE(fs::is_empty(folder / "cache"));

    // The real starter reports the system's text.
    SpawnInstallerStarter real;
    EXPECT_EQ(testing::failure_of(real.start({(folder / "absent").string()})),
              "No such file or directory (os error 2)");
    // Two bytes are well within the bound of 10, so it is the format that is refused here, not the
    // size.
    EXPECT_EQ(testing::failure_of(installer_program("no", 10)),
              "le fichier reçu n'est pas un programme d'installation pour ce système : ce n'est "
              "sans doute pas le bon fichier. Réessaie plus tard.");
    // The real starter and the exiter are both passed, yet bytes that are no program end the
    // install before either is used; the journal stays empty.
    EXPECT_FALSE(install_installer("no", release_with_arguments({}), folder / "cache", real, exiter));
    EXPECT_TRUE(journal.empty());
}

}  // namespace
}  // namespace daredove
