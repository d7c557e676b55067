/*
 * Checks how prefill_console turns an existing log into console entries, above all where reading
 * begins once the file outgrows console_prefill_window. The fixture writes a log into its own
 * temporary folder, prefills a new Console from it and returns the messages in order. The tests at
 * the boundary build a file of an exact byte length and confirm it with file_size before they look
 * at the messages.
 */
#include "game/console/prefill.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "fakes/temp_dir.hpp"

namespace daredove {
namespace {

const std::string event =
    "<log4j:Event logger=\"a\" timestamp=\"5\" level=\"INFO\" thread=\"t\"><log4j:Message>"
    "<![CDATA[évènement]]></log4j:Message></log4j:Event>";

class Prefill : public ::testing::Test {
protected:
    std::vector<std::string> messages() {
        Console console;
        prefill_console(console, log);
        std::vector<std::string> result;
        for (const auto& e : console_since(console, 0).entries) result.push_back(e.message);
        return result;
    }

    void write(const std::string& content) { std::ofstream(log, std::ios::binary) << content; }

    testing::TempDir dir;
    // Declared after dir because its initializer uses dir.
    std::filesystem::path log = dir / "game-output.log";
};

TEST_F(Prefill, AMissingLogLeavesTheConsoleEmpty) { EXPECT_TRUE(messages().empty()); }

TEST_F(Prefill, ASmallLogIsReadFromItsFirstLine) {
    write("début\r\n" + event + "\nfin\n");
    EXPECT_EQ(messages(), (std::vector<std::string>{"début", "évènement", "fin"}));
}

TEST_F(Prefill, ALogOfExactlyTheWindowIsReadWhole) {
    std::string head = "premier\n";
    std::string tail = event + "\n";
    // The last 1 is the newline after the filler, which makes the filler the second of the three
    // entries.
    std::string filler(console_prefill_window - head.size() - tail.size() - 1, 'x');
    write(head + filler + "\n" + tail);
    ASSERT_EQ(std::filesystem::file_size(log), console_prefill_window);
    auto read = messages();
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0], "premier");
}

TEST_F(Prefill, OneByteMoreSkipsToTheFirstEventStart) {
    // The window starts after the "x", so "premier" looks like a whole line there and must still
    // be dropped.
    std::string head = "xpremier\n";
    std::string tail = " \t" + event + "\nfin\n";
    std::string filler(console_prefill_window + 1 - head.size() - tail.size() - 1, 'x');
    write(head + filler + "\n" + tail);
    ASSERT_EQ(std::filesystem::file_size(log), console_prefill_window + 1);
    EXPECT_EQ(messages(), (std::vector<std::string>{"évènement", "fin"}));
}

TEST_F(Prefill, ALargeLogWithoutEventsGivesNothing) {
    write(std::string(console_prefill_window + 100, 'x') + "\nencore\n");
    EXPECT_TRUE(messages().empty());
}

TEST_F(Prefill, AnUnclosedLastEventIsKept) {
    // The second message has neither CDATA nor a closing tag: its entry survives, but with an
    // empty text.
    write(event + "\n<log4j:Event level=\"ERROR\">\n<log4j:Message>coupé");
    auto read = messages();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1], "");
}

TEST_F(Prefill, ACharacterCutByTheWindowOnlySpoilsTheDroppedLine) {
    // "é" is two bytes; the window starts on its second byte.
    std::string tail = event + "\n";
    std::string before(console_prefill_window - tail.size() - 2, 'y');
    write("é" + before + "\n" + tail);
    ASSERT_EQ(std::filesystem::file_size(log), console_prefill_window + 1);
    EXPECT_EQ(messages(), (std::vector<std::string>{"évènement"}));
}

}  // namespace
}  // namespace daredove
