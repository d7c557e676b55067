#include "lib/contained_folders.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "fakes/failure_of.hpp"
#include "fakes/temp_dir.hpp"

namespace daredove {
namespace {

namespace fs = std::filesystem;

// A folder below the root is reached only when no step below the root is a link.
TEST(ContainedFolders, EveryStepBelowTheRootIsOpenedWithoutFollowingALink) {
    testing::TempDir root;
    testing::TempDir elsewhere;
    fs::create_directories(root / "real/inner");
    fs::create_directory_symlink(elsewhere.path(), root / "linked");
    fs::create_directory_symlink(elsewhere.path(), root / "real/linked");
    std::ofstream(root / "file") << "x";
    struct Case {
        const char* relative;
        int error;  // 0: opened
    };
    for (const Case c : {Case{"", 0}, Case{"real/inner", 0}, Case{"linked", ELOOP},
                         Case{"real/linked", ELOOP}, Case{"linked/x", ELOOP},
                         Case{"file", ENOTDIR}, Case{"missing", ENOENT},
                         Case{"real/../real", EINVAL}}) {
        SCOPED_TRACE(c.relative);
        const auto opened = open_folder_below(root.path(), c.relative);
        EXPECT_EQ(opened ? 0 : opened.error().value(), c.error);
    }
    // The root itself may be reached through a link.
    EXPECT_TRUE(open_folder_below(root / "linked", ""));

    // Missing steps are made when asked, never through a link.
    EXPECT_TRUE(open_folder_below(root.path(), "made/below", MissingFolders::Create));
    EXPECT_TRUE(fs::is_directory(root / "made/below"));
    EXPECT_EQ(testing::failure_of(
                  open_folder_below(root.path(), "linked/made", MissingFolders::Create))
                  .value(),
              ELOOP);
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST(ContainedFolders, RemovalAndSizesStayInsideTheFolder) {
    testing::TempDir root;
    testing::TempDir elsewhere;
    std::ofstream(elsewhere / "big") << std::string(1000, 'x');
    fs::create_directories(root / "a/b");
    std::ofstream(root / "a/one") << "1";
    std::ofstream(root / "a/b/two") << "22";
    fs::create_directory_symlink(elsewhere.path(), root / "a/b/linked");
    fs::create_symlink(elsewhere / "big", root / "a/big-link");
    EXPECT_EQ(folder_tree_size(root.path(), "a"), 3u);
    EXPECT_EQ(folder_tree_size(root.path(), "a/b/linked"), 0u);

    const auto folder = open_folder_below(root.path(), "a");
    ASSERT_TRUE(folder);
    // A link goes as a name; what it leads to stays. A folder is never removed.
    EXPECT_FALSE(remove_entry_at(folder->get(), "big-link"));
    EXPECT_TRUE(fs::exists(elsewhere / "big"));
    EXPECT_FALSE(remove_entry_at(folder->get(), "absent"));
    EXPECT_EQ(remove_entry_at(folder->get(), "b").value(), EISDIR);
    EXPECT_FALSE(remove_entry_at(folder->get(), "one"));
    EXPECT_FALSE(fs::exists(root / "a/one"));
    EXPECT_FALSE(entry_status(folder->get(), "one"));
    EXPECT_TRUE(S_ISDIR(entry_status(folder->get(), "b")->st_mode));
}

}  // namespace
}  // namespace daredove
