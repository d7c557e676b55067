#include "shell/single_instance.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "fakes/temp_dir.hpp"

namespace daredove {
namespace {

TEST(HandOver, RoundTripsTheFolderAndArguments) {
    HandOver launch{"/home/joueur", {"/usr/bin/brisel-daredove", "--minimized", "x y"}};
    std::string text = encode_hand_over(launch);
    EXPECT_EQ(text, std::string("/home/joueur|/usr/bin/brisel-daredove|--minimized|x y\0", 54));
    HandOver back = decode_hand_over(std::string_view(text).substr(0, text.size() - 1));
    EXPECT_EQ(back.working_folder, launch.working_folder);
    EXPECT_EQ(back.arguments, launch.arguments);
}

TEST(SingleInstance, ASecondLaunchIsHandedToTheFirst) {
    testing::TempDir dir;
    HandOver first_launch{"/a", {"daredove"}};
    auto first = SingleInstance::acquire(dir.path(), "zo.test", first_launch);
    ASSERT_TRUE(first) << first.error().message();
    ASSERT_EQ(first->role(), SingleInstance::Role::Primary);

    std::optional<HandOver> received;
    std::thread reader([&] {
        // Wait for the connection, then read it as the event loop would.
        for (int i = 0; i < 200 && !received; ++i) {
            received = first->accept_hand_over();
            if (!received) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    auto second = SingleInstance::acquire(dir.path(), "zo.test", {"/b", {"daredove", "--minimized"}});
    reader.join();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->role(), SingleInstance::Role::HandedOver);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->working_folder, "/b");
    EXPECT_EQ(received->arguments, (std::vector<std::string>{"daredove", "--minimized"}));
}

TEST(SingleInstance, TheLockIsFreeAgainOnceThePrimaryEnds) {
    testing::TempDir dir;
    {
        auto first = SingleInstance::acquire(dir.path(), "zo.test", {"/", {}});
        ASSERT_TRUE(first);
        EXPECT_EQ(first->role(), SingleInstance::Role::Primary);
    }
    auto again = SingleInstance::acquire(dir.path(), "zo.test", {"/", {}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->role(), SingleInstance::Role::Primary);
}

TEST(SingleInstanceFolder, UsesAPrivateRuntimeFolderOnly) {
    testing::TempDir dir;
    std::filesystem::path runtime = dir / "run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    auto folder = single_instance_folder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, runtime);

    chmod(runtime.c_str(), 0755);
    folder = single_instance_folder();
    ASSERT_TRUE(folder);
    EXPECT_NE(*folder, runtime);
    struct stat info {};
    ASSERT_EQ(stat(folder->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace daredove
