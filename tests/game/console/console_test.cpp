/*
 * Checks the console as a bounded store of numbered entries that writers push and readers poll. A
 * push gives an entry the next id, counted from 1, and the oldest entries leave when the slots or
 * the bytes run out. A reader passes the last id it has and gets a snapshot of what came after,
 * within a byte budget if it gives one. Ids go on through drops, clears and new sessions, so a
 * reader's last id keeps its meaning. The JSON tests at the end compare the command's answer with
 * the text of the matching snapshot.
 */
#include "game/console/console.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace daredove {
namespace {

ConsoleEntry line(std::string message) {
    ConsoleEntry entry;
    entry.message = std::move(message);
    return entry;
}

// Comparing ids alone shows which entries were kept and in what order, whatever their texts.
std::vector<std::uint64_t> ids(const ConsoleSnapshot& snapshot) {
    std::vector<std::uint64_t> result;
    for (const auto& e : snapshot.entries) result.push_back(e.id);
    return result;
}

TEST(Console, ReadsOnlyTheEntriesAfterTheGivenId) {
    Console console;
    for (int i = 0; i < 5; ++i) console_push(console, line("l" + std::to_string(i)));
    struct Case {
        std::uint64_t after;
        std::vector<std::uint64_t> ids;
    };
    // The given id is excluded: after 3 come 4 and 5. An id not yet handed out, as 99, gives an
    // empty list and no error.
    for (const auto& c : std::vector<Case>{
             {0, {1, 2, 3, 4, 5}}, {3, {4, 5}}, {5, {}}, {99, {}}}) {
        EXPECT_EQ(ids(console_since(console, c.after)), c.ids) << c.after;
    }
}

TEST(Console, IsBoundedInBytesTooDroppingTheOldest) {
    Console console;
    const std::string mebibyte(1024 * 1024, 'x');
    for (int i = 0; i < 100; ++i) console_push(console, line(mebibyte));
    const ConsoleSnapshot all = console_since(console, 0);
    std::size_t bytes = 0;
    for (const ConsoleEntry& entry : all.entries) bytes += console_entry_bytes(entry);
    EXPECT_LE(bytes, Console::byte_capacity);
    // The entries all cost the same, so one more of them must not fit: the console dropped no more
    // than it had to.
    EXPECT_GT(bytes + console_entry_bytes(all.entries.front()), Console::byte_capacity);
    ASSERT_FALSE(all.entries.empty());
    EXPECT_EQ(all.entries.back().id, 100u);
    // The ids held have no gap. If 7 entries were held, they would be 94 to 100, and 100 - 7 + 1 =
    // 94.
    EXPECT_EQ(all.entries.front().id, 100u - all.entries.size() + 1);

    // Small entries push the big ones out one by one; the ids go on.
    console_push(console, line("petit"));
    EXPECT_EQ(console_since(console, 100).entries.size(), 1u);
    // An entry larger than the whole capacity is still kept, alone.
    console_push(console, line(std::string(Console::byte_capacity, 'y')));
    // The hundred first entries and "petit" took the ids 1 to 101, so this one is 102.
    EXPECT_EQ(ids(console_since(console, 0)), (std::vector<std::uint64_t>{102}));
    console_clear(console);
    for (int i = 0; i < 3; ++i) console_push(console, line(mebibyte));
    EXPECT_EQ(console_since(console, 0).entries.size(), 3u);  // clearing forgot the bytes
}

TEST(Console, AReadWithABudgetTakesTheOldestThatFitAndAtLeastOne) {
    Console console;
    for (int i = 0; i < 5; ++i) console_push(console, line(std::string(1000, 'a')));
    const std::size_t one = console_entry_bytes(console_since(console, 0).entries.front());
    // A budget of exactly two entries takes both: the limit is inclusive. The extra byte on the
    // next line does not bring in a part of the third.
    EXPECT_EQ(ids(console_since(console, 0, 2 * one)), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(ids(console_since(console, 0, 2 * one + 1)), (std::vector<std::uint64_t>{1, 2}));
    // One byte is less than any entry costs, yet entry 3 comes back. With an empty answer a reader
    // would ask again from 2 and never get further.
    EXPECT_EQ(ids(console_since(console, 2, 1)), (std::vector<std::uint64_t>{3}));
    EXPECT_EQ(ids(console_since(console, 4, 10 * one)), (std::vector<std::uint64_t>{5}));
    // The promise of at least one entry holds only where there is one after the given id.
    EXPECT_TRUE(console_since(console, 5, 1).entries.empty());
}

TEST(Console, PushingSeveralAtOnceNumbersThemInOrder) {
    Console console;
    console_push(console, line("a"));
    std::vector<ConsoleEntry> batch = {line("b"), line("c")};
    console_push_all(console, batch);
    // The batch is left empty, so a writer can fill the same vector again without sending its
    // entries twice.
    EXPECT_TRUE(batch.empty());
    const ConsoleSnapshot all = console_since(console, 0);
    EXPECT_EQ(ids(all), (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(all.entries[2].message, "c");
}

TEST(Console, KeepsTheNewestTenThousand) {
    Console console;
    for (int i = 0; i < 10'001; ++i) console_push(console, line("x"));
    ConsoleSnapshot all = console_since(console, 0);
    ASSERT_EQ(all.entries.size(), 10'000u);
    // One push over the limit drops id 1 alone, which leaves 2 to 10,001.
    EXPECT_EQ(all.entries.front().id, 2u);
    EXPECT_EQ(all.entries.back().id, 10'001u);
    // An id below the oldest held returns everything held, without a gap marker.
    EXPECT_EQ(console_since(console, 1).entries.size(), 10'000u);
    // From 9,991 to 10,001, both included, there are 11 entries.
    EXPECT_EQ(console_since(console, 9'990).entries.size(), 11u);
}

// A writer that fills the same entries again gets the dropped entries back, so that its next
// texts go into their buffers; a long text's buffer is freed instead of handed back.
TEST(Console, PushingForReuseHandsBackTheEntriesItDrops) {
    Console console;
    // Takes its entries by value and returns what the console left in the vector: one entry in the
    // place of each one pushed.
    const auto push = [&](std::vector<ConsoleEntry> entries) {
        console_push_reusing(console, entries);
        return entries;
    };
    // While slots are still free nothing is dropped, so the writer gets a default entry back.
    for (int i = 0; i < 10'000; ++i) {
        EXPECT_EQ(push({line("l" + std::to_string(i))}), std::vector<ConsoleEntry>(1)) << i;
    }
    ConsoleEntry full = line("plein");
    full.time = 5;
    full.level = ConsoleLevel::warn;
    full.thread = "Render thread";
    full.logger = std::string(1000, 'l');
    full.throwable = "java.lang.Error";
    // The ring is full: these two take the ids 10,001 and 10,002 and push out ids 1 and 2, which
    // come back with their old contents, not cleared. The writer must overwrite every field.
    const std::vector<ConsoleEntry> first = push({line(std::string(1000, 'x')), full});
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].id, 1u);
    EXPECT_EQ(first[0].message, "l0");
    EXPECT_EQ(first[1].message, "l1");

    ConsoleSnapshot held = console_since(console, 0);
    ASSERT_EQ(held.entries.size(), 10'000u);
    EXPECT_EQ(held.entries.front().message, "l2");
    // The console numbered its own copy, so the id is set here before comparing.
    full.id = 10'002;
    EXPECT_EQ(held.entries.back(), full);

    // These bring the last id to 20,000 and the oldest held to 10,001, the entry with the long
    // message. The next two pushes then hand back that entry and "plein".
    for (int i = 0; i < 9'998; ++i) push({line("m")});
    const std::vector<ConsoleEntry> last = push({line("n"), line("n")});
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].message, "");
    EXPECT_LE(last[0].message.capacity(), console_reused_buffer);
    ConsoleEntry lent = full;
    // Only the long logger lost its buffer. It comes back as an empty text, not as an absent
    // value, and the short fields keep what they held.
    lent.logger = "";
    EXPECT_EQ(last[1], lent);
    EXPECT_LE(last[1].logger->capacity(), console_reused_buffer);
    held = console_since(console, 0);
    ASSERT_EQ(held.entries.size(), 10'000u);
    EXPECT_EQ(held.entries.front().id, 10'003u);
    EXPECT_EQ(held.entries.back().id, 20'002u);
}

// Entries dropped for the bytes, not for a slot, are freed; the writer gets an empty one.
TEST(Console, PushingForReuseStillDropsTheOldestForTheBytes) {
    Console console;
    const std::string quarter(Console::byte_capacity / 4, 'q');
    std::vector<ConsoleEntry> entries = {line(quarter), line(quarter), line(quarter), line("petit")};
    console_push_reusing(console, entries);
    // Four slots of an empty ring were filled and nothing was dropped, so four default entries
    // come back.
    EXPECT_EQ(entries, std::vector<ConsoleEntry>(4));
    std::vector<ConsoleEntry> half = {line(std::string(Console::byte_capacity / 2, 'h'))};
    console_push_reusing(console, half);
    EXPECT_EQ(half, std::vector<ConsoleEntry>(1));
    // The half does not fit beside three quarters. With id 1 gone, two quarters and a half already
    // make the whole capacity before "petit" is counted, so id 2 goes too.
    EXPECT_EQ(ids(console_since(console, 0)), (std::vector<std::uint64_t>{3, 4, 5}));
}

TEST(Console, ClearAndSessionsKeepTheCounterGoing) {
    Console console;
    console_push(console, line("a"));
    console_push(console, line("b"));
    console_clear(console);
    console_push(console, line("c"));
    ConsoleSnapshot after_clear = console_since(console, 0);
    EXPECT_EQ(ids(after_clear), (std::vector<std::uint64_t>{3}));
    EXPECT_EQ(after_clear.session, 0u);
    EXPECT_FALSE(after_clear.running);

    console_begin_session(console);
    ConsoleSnapshot started = console_since(console, 0);
    EXPECT_EQ(started.session, 1u);
    EXPECT_TRUE(started.running);
    // Starting a session empties the console like a clear, but the next entry below still gets id
    // 4.
    EXPECT_TRUE(started.entries.empty());
    EXPECT_TRUE(console_is_running(console));
    console_push(console, line("d"));
    EXPECT_EQ(ids(console_since(console, 0)), (std::vector<std::uint64_t>{4}));

    console_end_session(console);
    EXPECT_FALSE(console_is_running(console));
    // The session number outlives the game, so what it wrote can still be read under it.
    EXPECT_EQ(console_since(console, 0).session, 1u);
}

TEST(Console, RunningUntilTheLastOfTwoGamesEnds) {
    Console console;
    console_begin_session(console);
    console_begin_session(console);
    EXPECT_EQ(console_running_games(console), 2u);
    console_end_session(console);
    EXPECT_TRUE(console_is_running(console));
    EXPECT_TRUE(console_since(console, 0).running);
    console_end_session(console);
    EXPECT_FALSE(console_is_running(console));
    EXPECT_FALSE(console_since(console, 0).running);
    console_end_session(console);  // a stray end never goes below none
    EXPECT_EQ(console_running_games(console), 0u);
    // Had the stray end brought the count to -1, this start would only bring it back to 0 and the
    // game would not show as running.
    console_begin_session(console);
    EXPECT_TRUE(console_is_running(console));
}

TEST(Console, ConcurrentPushesInterleaveWholeEntries) {
    Console console;
    auto pump = [&] {
        for (int i = 0; i < 2000; ++i) console_push(console, line("x"));
    };
    std::thread a(pump), b(pump);
    a.join();
    b.join();
    ConsoleSnapshot all = console_since(console, 0);
    // Two times 2,000 stays under the 10,000 slots, so nothing is dropped and the ids must be
    // exactly 1 to 4,000. A lost or doubled number would show as a gap or a repeat.
    ASSERT_EQ(all.entries.size(), 4000u);
    for (std::size_t i = 0; i < all.entries.size(); ++i) EXPECT_EQ(all.entries[i].id, i + 1);
}

TEST(ConsoleJson, WritesEveryKeyInOrderWithNulls) {
    ConsoleSnapshot snapshot;
    snapshot.session = 2;
    snapshot.running = true;
    ConsoleEntry bare = line("dit \"bonjour\"\nsuite");
    bare.id = 7;
    ConsoleEntry full;
    full.id = 8;
    full.time = -42;
    full.level = ConsoleLevel::warn;
    full.thread = "Render thread";
    full.logger = "net.minecraft";
    // An empty message is written as "", unlike an absent field, which is written as null.
    full.message = "";
    full.throwable = "java.lang.Error";
    snapshot.entries = {bare, full};
    EXPECT_EQ(console_snapshot_json(snapshot),
              "{\"session\":2,\"running\":true,\"entries\":["
              "{\"id\":7,\"time\":null,\"level\":\"info\",\"thread\":null,\"logger\":null,"
              "\"message\":\"dit \\\"bonjour\\\"\\nsuite\",\"throwable\":null},"
              "{\"id\":8,\"time\":-42,\"level\":\"warn\",\"thread\":\"Render thread\","
              "\"logger\":\"net.minecraft\",\"message\":\"\",\"throwable\":\"java.lang.Error\"}]}");
}

// A console that has held no entry yet, before and after a game starts, answers an empty list.
TEST(ConsoleJson, AnEmptyConsoleAnswersNoEntries) {
    Console console;
    EXPECT_EQ(console_answer_json(console, 0, Console::byte_capacity),
              R"({"session":0,"running":false,"entries":[]})");
    console_begin_session(console);
    EXPECT_EQ(console_answer_json(console, 0, Console::byte_capacity),
              R"({"session":1,"running":true,"entries":[]})");
    EXPECT_EQ(console_snapshot_json(console_since(console, 0)),
              R"({"session":1,"running":true,"entries":[]})");
}

// The command's answer, written from the entries held, is the snapshot's text for every start
// and budget, with the ring gone round.
TEST(ConsoleJson, TheAnswerFromTheEntriesHeldIsTheSnapshotsText) {
    Console console;
    console_begin_session(console);
    // Fifty more than the slots: the oldest held is id 51 and no longer sits in the ring's first
    // slot. The remainders by 2, 3 and 7 mix absent fields, escaped characters and throwables in
    // many combinations.
    for (std::size_t i = 0; i < Console::capacity + 50; ++i) {
        ConsoleEntry entry = line("ligne " + std::to_string(i) + (i % 3 ? " \"dite\"\tici é" : ""));
        if (i % 2) {
            entry.time = static_cast<std::int64_t>(i);
            entry.thread = "Render thread";
            entry.logger = "net.minecraft";
        }
        if (i % 7 == 0) entry.throwable = "java.lang.Error\n\tat a.b(C.java:1)";
        console_push(console, std::move(entry));
    }
    const std::size_t one = console_entry_bytes(console_since(console, 0).entries.front());
    const std::uint64_t full = Console::capacity;
    // In order: before the oldest held, just after it, in the middle, the last entry alone, and
    // nothing left.
    for (const std::uint64_t after : {std::uint64_t{0}, std::uint64_t{60}, std::uint64_t{5000}, full + 49, full + 50}) {
        // A budget of 1 tests the one entry that comes back whatever it costs; the others stop
        // after a few entries or far later.
        for (const std::size_t budget : {std::size_t{1}, 3 * one, console_answer_bytes, Console::byte_capacity}) {
            EXPECT_EQ(console_answer_json(console, after, budget),
                      console_snapshot_json(console_since(console, after, budget)))
                << after << ", " << budget;
        }
    }
}

}  // namespace
}  // namespace daredove
