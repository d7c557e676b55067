/*
 * Checks where the launcher keeps its files: the layout below a given home folder, and how that
 * home is found from HOME or, failing that, from the password database.
 */
#include "lib/paths.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "fakes/scoped_env.hpp"
#include "fakes/temp_dir.hpp"

namespace daredove {
namespace {

TEST(Paths, TheLayoutUnderTheHomeFolder) {
    // Takes the home as an argument and needs no such folder to exist, so the layout is checked
    // without touching the environment.
    const Paths paths = paths_under("/home/joueur");
    EXPECT_EQ(paths.root, "/home/joueur/.brisellauncher");
    EXPECT_EQ(paths.libraries, "/home/joueur/.brisellauncher/libraries");
    EXPECT_EQ(paths.assets, "/home/joueur/.brisellauncher/assets");
    EXPECT_EQ(paths.versions, "/home/joueur/.brisellauncher/versions");
    EXPECT_EQ(paths.runtimes, "/home/joueur/.brisellauncher/runtimes");
    EXPECT_EQ(paths.natives, "/home/joueur/.brisellauncher/natives");
    EXPECT_EQ(paths.logs, "/home/joueur/.brisellauncher/logs");
    EXPECT_EQ(paths.game_output_log, "/home/joueur/.brisellauncher/logs/game-output.log");
    EXPECT_EQ(paths.manifest, "/home/joueur/.brisellauncher/manifest");
    EXPECT_EQ(paths.game, "/home/joueur/.brisellauncher/game");
    EXPECT_EQ(paths.mods, "/home/joueur/.brisellauncher/game/mods");
    EXPECT_EQ(paths.personal_mods, "/home/joueur/.brisellauncher/personal-mods");
    EXPECT_EQ(paths.quick_play_file, "/home/joueur/.brisellauncher/quick-play.json");
}

TEST(Paths, AnAccentedHomeIsKeptAsIsAndNothingIsCreated) {
    testing::TempDir dir;
    const auto home = dir / "Équipe";
    std::filesystem::create_directory(home);
    // Declared after the folder is made and ended with the test, so the changed HOME doesn't reach
    // other tests.
    testing::ScopedEnv override("HOME", home.string());
    auto first = daredove_paths();
    auto second = daredove_paths();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(first->root, home / ".brisellauncher");
    // Compared as strings too, so that the accented name is shown to keep its exact bytes.
    EXPECT_EQ(first->root.string(), dir.path().string() + "/Équipe/.brisellauncher");
    // Working out the paths must not create the root folder.
    EXPECT_TRUE(std::filesystem::is_empty(home));
}

TEST(Paths, WithoutHomeThePasswordDatabaseGivesTheFolder) {
    struct passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    // An unset HOME and an empty one are treated alike; an empty one taken literally would give
    // relative paths.
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        testing::ScopedEnv override("HOME", value);
        auto home = home_folder();
        ASSERT_TRUE(home);
        EXPECT_EQ(*home, entry->pw_dir);
    }
}

}  // namespace
}  // namespace daredove
