/*
 * Checks that one instance runs at a time and that later launches pass it their folder and
 * arguments. Acquiring takes a lock in the runtime folder, and one in the data folder if given;
 * the holder becomes primary and listens on a Unix socket. A later launch connects there, sends
 * its encoded hand-over and waits for an answer within deadlines. Its role then says how that
 * went. The primary reads hand-overs either by polling or on a serving thread, and its lock is
 * held until the guard is destroyed.
 */
#include "shell/single_instance.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "fakes/returns_by_itself.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/trickling_peer.hpp"

namespace daredove {
namespace {

TEST(HandOver, RoundTripsTheFolderAndArguments) {
    HandOver launch{"/home/joueur", {"/usr/bin/brisel-daredove", "--minimized", "x y"}};
    std::string text = encode_hand_over(launch);
    // The explicit length keeps the closing NUL in the expected text: 12 bytes of folder, 24, 11
    // and 3 of arguments, three separators and the NUL make 54. Built from the bare literal, the
    // string would stop before the NUL.
    EXPECT_EQ(text, std::string("/home/joueur|/usr/bin/brisel-daredove|--minimized|x y\0", 54));
    // The decoder is given the text without its closing NUL. The space in "x y" must survive,
    // since the bar is what separates fields.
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
    // The second launch waits for an answer inside acquire, so the first has to accept from
    // another thread; on one thread the launch would run into its deadline.
    std::thread reader([&] {
        // Wait for the connection, then read it as the event loop would.
        for (int i = 0; i < 200 && !received; ++i) {
            // An empty result means no hand-over yet. 200 tries with 10 ms pauses give the launch
            // about two seconds.
            received = first->accept_hand_over();
            if (!received) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    auto second = SingleInstance::acquire(dir.path(), "zo.test", {"/b", {"daredove", "--minimized"}});
    // Joining first makes it sound to read received here without a mutex.
    reader.join();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->role(), SingleInstance::Role::HandedOver);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->working_folder, "/b");
    EXPECT_EQ(received->arguments, (std::vector<std::string>{"daredove", "--minimized"}));
}

using std::chrono::milliseconds;

TEST(HandOver, KeepsWhatFitsInTheLimit) {
    const std::string big(hand_over_limit, 'x');
    // "/f|p|" and the NUL byte leave this much for a last argument that fits exactly.
    const std::string exact(hand_over_limit - 6, 'e');
    struct Case {
        HandOver launch;
        HandOver kept;
    };
    // An argument is kept whole or dropped, never cut. One byte too many drops the last argument;
    // an oversized one in the middle also drops what follows, even though "--minimized" alone
    // would fit. An oversized folder becomes empty while the arguments stay.
    const std::vector<Case> cases{
        {{"/f", {"p", exact}}, {"/f", {"p", exact}}},
        {{"/f", {"p", exact + "e"}}, {"/f", {"p"}}},
        {{"/f", {"p", big, "--minimized"}}, {"/f", {"p"}}},
        {{big, {"p"}}, {"", {"p"}}},
    };
    for (const Case& c : cases) {
        const HandOver kept = fit_hand_over(c.launch);
        EXPECT_EQ(kept.working_folder, c.kept.working_folder);
        EXPECT_EQ(kept.arguments, c.kept.arguments);
        // The limit covers the encoded form, separators and NUL included.
        EXPECT_LE(encode_hand_over(kept).size(), hand_over_limit);
    }
}

TEST(SingleInstance, ALaunchPastTheLimitHandsOverWhatFits) {
    testing::TempDir dir;
    auto first = SingleInstance::acquire(dir.path(), "zo.test", {"/a", {"daredove"}});
    ASSERT_TRUE(first);
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<HandOver> received;
    // The callback runs on the serving thread, so received is touched only under the mutex.
    first->serve_hand_overs([&](HandOver hand_over) {
        const std::lock_guard lock(mutex);
        received.push_back(std::move(hand_over));
        arrived.notify_all();
    });
    const std::string huge(100 * 1024, 'x');
    auto cut = SingleInstance::acquire(dir.path(), "zo.test", {"/b", {"daredove", huge}});
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->role(), SingleInstance::Role::HandedOver);
    // The launch is told that something was dropped, although its role is the same as after a
    // complete hand-over.
    EXPECT_TRUE(cut->handed_over_in_part());
    auto whole = SingleInstance::acquire(dir.path(), "zo.test", {"/c", {"daredove"}});
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->role(), SingleInstance::Role::HandedOver);
    EXPECT_FALSE(whole->handed_over_in_part());

    std::unique_lock lock(mutex);
    // The predicate is checked under the lock, so hand-overs that came in before the wait began
    // are counted too. The order is fixed because the launch from /c starts after the one from /b
    // has returned.
    ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(5), [&] { return received.size() == 2; }));
    EXPECT_EQ(received[0].working_folder, "/b");
    EXPECT_EQ(received[0].arguments, (std::vector<std::string>{"daredove"}));
    EXPECT_EQ(received[1].working_folder, "/c");
}

// Spells out the path where the primary listens for the identifier zo.test. The tests that connect
// or plant something there depend on this name matching the one acquire uses.
std::filesystem::path socket_of(const testing::TempDir& dir) { return dir / "zo.test-sic.sock"; }

TEST(SingleInstance, AHandOverIsReadWithinOneDeadlineWhateverThePeerSends) {
    testing::TempDir dir;
    // The last value, 150 ms, is the deadline for reading one hand-over. It has to cover the whole
    // read: a limit restarted by each arriving byte would not run out against a peer that keeps
    // sending.
    const HandOverTimings timings{milliseconds(200), milliseconds(1000), milliseconds(150)};
    auto first = SingleInstance::acquire(dir.path(), "zo.test", {"/a", {}}, timings);
    ASSERT_TRUE(first);
    {
        // A peer that never stops sending: the read ends only through its deadline.
        std::optional<testing::TricklingPeer> trickler(std::in_place, socket_of(dir),
                                                       milliseconds(20));
        // Starts as true so that the check below passes only if the call really ran and returned
        // nothing.
        bool accepted = true;
        // The second callable is the way out: if the read does not end by itself, dropping the
        // peer ends it and the test fails instead of hanging.
        EXPECT_TRUE(testing::returns_by_itself(
            [&] { accepted = first->accept_hand_over().has_value(); }, [&] { trickler.reset(); }));
        EXPECT_FALSE(accepted);
    }
    // More than the cap, without its end: refused at the cap.
    const int flood = testing::connect_unix_socket(socket_of(dir));
    const std::string bytes(70 * 1024, 'x');
    // Sent from its own thread because 70 KiB may fill the socket buffer and block until this
    // thread reads. MSG_NOSIGNAL turns a write to a closed connection into an error; a SIGPIPE
    // would end the whole test program.
    std::thread sender([&] { send(flood, bytes.data(), bytes.size(), MSG_NOSIGNAL); });
    EXPECT_FALSE(first->accept_hand_over());
    close(flood);
    sender.join();
}

TEST(SingleInstance, LaterLaunchesAreServedOffTheCallersThread) {
    testing::TempDir dir;
    const HandOverTimings timings{milliseconds(200), milliseconds(2000), milliseconds(150)};
    auto first = SingleInstance::acquire(dir.path(), "zo.test", {"/a", {}}, timings);
    ASSERT_TRUE(first);
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<HandOver> received;
    std::thread::id reader;
    first->serve_hand_overs([&](HandOver hand_over) {
        std::lock_guard lock(mutex);
        reader = std::this_thread::get_id();
        received.push_back(std::move(hand_over));
        arrived.notify_all();
    });
    // A peer that never finishes holds up only the next launch, and only until its deadline.
    testing::TricklingPeer trickler(socket_of(dir), milliseconds(20));
    // Gives the serving thread time to take up the peer's connection, so that the launch queues
    // behind it.
    std::this_thread::sleep_for(milliseconds(20));
    // The launch may wait 2000 ms, well beyond the 150 ms the peer can hold the reader, so it is
    // still there when its turn comes.
    auto second = SingleInstance::acquire(dir.path(), "zo.test", {"/b", {"daredove"}}, timings);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->role(), SingleInstance::Role::HandedOver);
    std::unique_lock lock(mutex);
    ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(5), [&] { return !received.empty(); }));
    EXPECT_EQ(received.front().working_folder, "/b");
    // Shows that the callback ran on a thread other than the one that called serve_hand_overs.
    EXPECT_NE(reader, std::this_thread::get_id());
}

TEST(SingleInstance, TheGuardEndsAtOnceEvenWhileAPeerIsBeingRead) {
    testing::TempDir dir;
    // The peer never stops sending and its read has no deadline worth waiting for.
    const HandOverTimings timings{milliseconds(200), milliseconds(1000), std::chrono::hours(1)};
    auto first = SingleInstance::acquire(dir.path(), "zo.test", {"/a", {}}, timings);
    ASSERT_TRUE(first);
    first->serve_hand_overs([](HandOver) {});
    std::optional<testing::TricklingPeer> trickler(std::in_place, socket_of(dir), milliseconds(20));
    // Leaves time for the read to begin, so that the guard ends in the middle of it.
    std::this_thread::sleep_for(milliseconds(50));
    // Moving the guard into a local destroys it inside the timed call. With a read deadline of an
    // hour, returning by itself means that the read was interrupted.
    EXPECT_TRUE(testing::returns_by_itself([&] { SingleInstance released = std::move(*first); },
                                           [&] { trickler.reset(); }));
    auto again = SingleInstance::acquire(dir.path(), "zo.test", {"/b", {}}, timings);
    ASSERT_TRUE(again);
    // Becoming primary again shows that the lock was released along with the interrupted read.
    EXPECT_EQ(again->role(), SingleInstance::Role::Primary);
}

TEST(SingleInstance, ALaunchThatCannotHandOverEndsWithinItsDeadlines) {
    testing::TempDir dir;
    const HandOverTimings timings{milliseconds(200), milliseconds(400), milliseconds(150)};
    // The running instance is frozen: it never accepts. A launch gets into its queue, and
    // waits for an answer until its whole deadline...
    auto frozen = SingleInstance::acquire(dir.path(), "zo.test", {"/a", {}}, timings);
    ASSERT_TRUE(frozen);
    // Held in an optional so that the way out below can end the frozen instance and release a
    // launch that is stuck.
    std::optional<SingleInstance> frozen_guard(std::move(*frozen));
    // The launch can return only through its own deadlines; none: it did not return by itself.
    const auto launch_role = [&] {
        std::optional<SingleInstance::Role> role;
        const bool ended = testing::returns_by_itself(
            [&] {
                auto launch = SingleInstance::acquire(dir.path(), "zo.test", {"/b", {}}, timings);
                // If acquire fails, the role stays empty and the comparisons below fail.
                if (launch) role = launch->role();
            },
            [&] { frozen_guard.reset(); });
        // A role obtained only after the frozen instance was dropped does not count.
        return ended ? role : std::nullopt;
    };
    ASSERT_EQ(launch_role(), SingleInstance::Role::Unresponsive);

    // ...and once the queue is full, it cannot even connect: until its connect deadline.
    std::vector<int> waiting;
    // Fills the queue of pending connections. On a non-blocking Unix socket, connect fails at once
    // when the queue is full, so the first failure ends the loop; 64 merely caps the attempts.
    for (int i = 0; i < 64; ++i) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address was zeroed and one byte is held back, so the path stays terminated even if
        // it were cut.
        std::strncpy(address.sun_path, socket_of(dir).c_str(), sizeof address.sun_path - 1);
        const bool queued_up =
            connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        // Kept open, since these connections are what fills the queue. The one that failed is
        // stored as well, so it gets closed with the rest.
        waiting.push_back(fd);
        if (!queued_up) break;
    }
    EXPECT_EQ(launch_role(), SingleInstance::Role::Unresponsive);
    for (const int fd : waiting) close(fd);

    // A lock held by a process that does not listen (its socket removed under it): the holder
    // lives, so this launch never becomes a second instance.
    testing::TempDir other;
    // The file name has to be the one acquire locks. A flock lock belongs to the open file
    // description, so this one conflicts with acquire's own even within the same process.
    const int lock = open((other / "zo.test-sim.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    auto unreachable = SingleInstance::acquire(other.path(), "zo.test", {"/b", {}}, timings);
    ASSERT_TRUE(unreachable);
    EXPECT_EQ(unreachable->role(), SingleInstance::Role::Unreachable);
    close(lock);
}

TEST(SingleInstance, WhateverIsLeftAtTheSocketPathIsReplaced) {
    for (const bool folder : {false, true}) {
        testing::TempDir dir;
        if (folder) {
            // The child makes the folder non-empty, so removing it takes more than deleting a
            // single entry.
            std::filesystem::create_directories(socket_of(dir) / "inside");
        } else {
            std::ofstream(socket_of(dir)) << "stale";
        }
        auto first = SingleInstance::acquire(dir.path(), "zo.test", {"/a", {}});
        ASSERT_TRUE(first) << first.error().message();
        EXPECT_EQ(first->role(), SingleInstance::Role::Primary);
        EXPECT_TRUE(std::filesystem::is_socket(socket_of(dir)));
    }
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

// Two sessions (two runtime folders) on one data folder: the second launch finds the data
// folder's lock held and does not start, until the first has ended. A data folder that takes
// no lock leaves the runtime folder's lock alone to guard.
TEST(SingleInstance, OneDataFolderHasOneRunningInstanceWhateverTheRuntimeFolder) {
    testing::TempDir dir;
    for (const char* run : {"run-a", "run-b", "run-c"}) std::filesystem::create_directories(dir / run);
    // Not created beforehand: the lock file found in it below shows that acquire makes the folder
    // itself.
    const std::filesystem::path data = dir / "home" / ".brisellauncher";
    const auto role_of = [&](const char* run, const std::filesystem::path& data_folder) {
        // The empty braces leave the timings at their defaults.
        auto acquired = SingleInstance::acquire(dir / run, "zo.test", {"/", {}}, {}, data_folder);
        EXPECT_TRUE(acquired) << acquired.error().message();
        // The guard is returned, not just its role, because its lock lasts only as long as it
        // does. Each caller's variable thus decides how long that instance counts as running.
        return acquired ? std::optional(std::move(*acquired)) : std::nullopt;
    };
    {
        auto first = role_of("run-a", data);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->role(), SingleInstance::Role::Primary);
        EXPECT_TRUE(std::filesystem::exists(data / "zo.test-sim.lock"));
        auto second = role_of("run-b", data);
        ASSERT_TRUE(second);
        // Its own runtime folder was free, so it is the data folder's lock that turns this launch
        // away. There is no hand-over either, as the first instance listens in run-a.
        EXPECT_EQ(second->role(), SingleInstance::Role::OtherSession);
        // The refused launch left its runtime folder's lock free.
        auto elsewhere = role_of("run-b", dir / "other-data");
        ASSERT_TRUE(elsewhere);
        EXPECT_EQ(elsewhere->role(), SingleInstance::Role::Primary);
    }
    // The guards from the block are gone, so the same two folders that were refused before now
    // give a primary.
    auto after_first = role_of("run-b", data);
    ASSERT_TRUE(after_first);
    EXPECT_EQ(after_first->role(), SingleInstance::Role::Primary);

    // A regular file stands where the data folder should be, so no lock file can be created inside
    // it.
    std::ofstream(dir / "a-file") << "not a folder";
    auto over_a_file = role_of("run-c", dir / "a-file");
    ASSERT_TRUE(over_a_file);
    EXPECT_EQ(over_a_file->role(), SingleInstance::Role::Primary);
}

TEST(SingleInstanceFolder, UsesAPrivateRuntimeFolderOnly) {
    testing::TempDir dir;
    std::filesystem::path runtime = dir / "run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    // The last argument replaces a value already set in the environment, so the folder made here
    // is the one looked up.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    auto folder = single_instance_folder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, runtime);

    // Opens the folder to group and others, which is enough for it to be passed over for another
    // one.
    chmod(runtime.c_str(), 0755);
    folder = single_instance_folder();
    ASSERT_TRUE(folder);
    EXPECT_NE(*folder, runtime);
    struct stat info {};
    ASSERT_EQ(stat(folder->c_str(), &info), 0);
    // The mask 077 covers the group and other bits: the replacement must be as private as the
    // folder that was turned down should have been.
    EXPECT_EQ(info.st_mode & 077, 0u);
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace daredove
