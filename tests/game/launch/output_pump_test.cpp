/*
 * Feeds raw game output through a pump and compares what reaches the log file with what reaches
 * the console. Bytes arrive per stream in pieces of any size; the pump joins them into lines,
 * repairs bad UTF-8, masks the session token, cuts overlong lines and gathers log4j events into
 * single entries. Each stream is closed with `end`, then the pump with `finish`, or with
 * `abandon`, which drops an event still open. The expectations are read only after one of those
 * two calls, when both outputs are settled.
 */
#include "game/launch/output_pump.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"
#include "lib/fs.hpp"

namespace daredove {
namespace {

struct PumpFixture {
    testing::TempDir dir;
    std::filesystem::path log_path = dir / "game-output.log";
    Console console;

    // Opens the log truncated, so each pump starts from an empty file. Tests declare the fixture
    // before the pump, so the console passed here is destroyed after the pump that was given it.
    OutputPump pump(std::string token, std::size_t bound = default_line_bound) {
        UniqueFd file(::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644));
        return OutputPump(console, GameLog(std::move(file)), std::move(token), bound);
    }
    // Dereferences the read without a check, so `pump` must have been called first to create the
    // file.
    std::string log() const { return *read_file(log_path); }
    std::vector<ConsoleEntry> entries() { return console_since(console, 0).entries; }
};

TEST(OutputPump, LinesToLogAndConsole) {
    PumpFixture f;
    {
        OutputPump pump = f.pump("tok3n");
        // The run of carriage returns before a line feed is dropped, but one inside a line stays.
        // The two blank lines make no console entry, though the log keeps them.
        pump.feed(GameStream::out, "plain line\r\r\nin\rside\n\n  \n");
        // This event stays open while standard error is fed, so its entry comes last, after the
        // four from the other stream.
        pump.feed(GameStream::out, "<log4j:Event logger=\"L\" timestamp=\"5\" level=\"WARN\" thread=\"T\">\n");
        // Only a line that starts with exactly "WARNING" is a warning: the leading space and the
        // lower case make the next two errors. The last line has no line feed and is delivered by
        // `end` below.
        pump.feed(GameStream::err, "WARNING: a warning\n WARNING no\nwarning no\n   \nbad \xFF byte tok3n");
        pump.feed(GameStream::out, "  <log4j:Message><![CDATA[token tok3n and tok3n]]></log4j:Message>\n");
        pump.end(GameStream::err);
        // One ended stream is not enough: the pump is complete once both have ended.
        EXPECT_FALSE(pump.complete());
        // The closing tag also lacks a line feed, so it is the `end` of this stream that closes
        // the event.
        pump.feed(GameStream::out, "</log4j:Event>");
        pump.end(GameStream::out);
        EXPECT_TRUE(pump.complete());
        pump.finish();
    }
    const std::vector<ConsoleEntry> entries = f.entries();
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[0].message, "plain line");
    EXPECT_EQ(entries[1].message, "in\rside");
    EXPECT_EQ(entries[2].level, ConsoleLevel::warn);
    EXPECT_EQ(entries[2].message, "WARNING: a warning");
    EXPECT_EQ(entries[3].level, ConsoleLevel::error);
    EXPECT_EQ(entries[4].level, ConsoleLevel::error);
    // The invalid byte FF becomes U+FFFD, written as three bytes in UTF-8.
    EXPECT_EQ(entries[5].message, "bad \xEF\xBF\xBD byte <jeton masqué>");
    EXPECT_EQ(entries[6].level, ConsoleLevel::warn);
    EXPECT_EQ(entries[6].message, "token <jeton masqué> and <jeton masqué>");
    // The time is the event's own timestamp attribute, not the moment of reading.
    EXPECT_EQ(entries[6].time, 5);
    const std::string log = f.log();
    EXPECT_EQ(log.find("tok3n"), std::string::npos);
    EXPECT_NE(log.find("plain line\nin\rside\n\n  \n"), std::string::npos);
    EXPECT_NE(log.find("   \n"), std::string::npos);  // a blank standard-error line is logged
    EXPECT_NE(log.find("bad \xEF\xBF\xBD byte <jeton masqué>\n"), std::string::npos);
}

TEST(OutputPump, LinesInsideOneReadAreRepairedAndMaskedLikeTheOthers) {
    PumpFixture f;
    {
        OutputPump pump = f.pump("tok3n");
        // Several whole lines in one read, of which some need masking or repair and some do not.
        // The next read needs neither, so both kinds must come out in order with nothing lost
        // between them.
        pump.feed(GameStream::out, "premier\nle tok3n ici\nmauvais \xFF octet\r\nfin\n");
        pump.feed(GameStream::out, "propre\nencore propre\n");
        pump.end(GameStream::out);
        pump.end(GameStream::err);
        pump.finish();
    }
    std::vector<std::string> messages;
    for (const ConsoleEntry& entry : f.entries()) messages.push_back(entry.message);
    EXPECT_EQ(messages, (std::vector<std::string>{"premier", "le <jeton masqué> ici",
                                                  "mauvais \xEF\xBF\xBD octet", "fin", "propre",
                                                  "encore propre"}));
    EXPECT_EQ(f.log(), "premier\nle <jeton masqué> ici\nmauvais \xEF\xBF\xBD octet\nfin\npropre\n"
                       "encore propre\n");
}

// Lines that lie whole in a read go on together when they can; the entries and the log are the
// same as when every line comes split between reads.
TEST(OutputPump, AReadGivesTheSameEntriesAndLogWhateverItsSize) {
    // The closing tag inside the CDATA text is part of the message and must not end the event. The
    // blank line after the real end gives no entry.
    const std::string event =
        "<log4j:Event logger=\"L\" timestamp=\"5\" level=\"WARN\" thread=\"T\">\n"
        "  <log4j:Message><![CDATA[chat </log4j:Event> tok3n]]></log4j:Message>\n"
        "</log4j:Event>\n\n";
    // Gives nine entries: four events, "plain", "crlf", the bad byte, the x's and "end". The last
    // one has no line feed, so it appears only when the stream ends.
    const std::string out = event + "plain\n" + event + "crlf\r\n" + event + "bad \xFF\n" +
                            std::string(80, 'x') + "\n" + event + "end";
    // Three more entries, since the blank line has none: twelve in all.
    const std::string err = "WARNING: w\n   \nerror line\nWARNING: tok3n\n";
    const auto pumped = [&](std::size_t piece, std::size_t bound) {
        PumpFixture f;
        {
            OutputPump pump = f.pump("tok3n", bound);
            // Standard output is fed whole before standard error, whatever the piece size, so the
            // order of entries cannot depend on how the reads were cut.
            for (std::size_t at = 0; at < out.size(); at += piece) {
                pump.feed(GameStream::out, std::string_view(out).substr(at, piece));
            }
            for (std::size_t at = 0; at < err.size(); at += piece) {
                pump.feed(GameStream::err, std::string_view(err).substr(at, piece));
            }
            pump.end(GameStream::out);
            pump.end(GameStream::err);
            pump.finish();
        }
        return std::pair(console_snapshot_json(console_since(f.console, 0)), f.log());
    };
    // At 64 bytes the 80 x's are cut, and so is the event's message line, which is 70 bytes long,
    // while its 62-byte first line still fits. The default bound cuts neither.
    for (const std::size_t bound : {std::size_t{64}, default_line_bound}) {
        const auto [json, log] = pumped(1, bound);  // no line whole in a read
        // Each entry is one JSON object, and the snapshot around them is one more, hence the
        // subtraction.
        EXPECT_EQ(std::ranges::count(json, '{') - 1, 12) << json;
        EXPECT_EQ(log.find("tok3n"), std::string::npos);
        EXPECT_NE(log.find("\ncrlf\n"), std::string::npos);
        for (const std::size_t piece : {std::size_t{7}, std::size_t{100}, out.size()}) {
            const auto [other_json, other_log] = pumped(piece, bound);
            EXPECT_EQ(other_json, json) << piece << " bytes a read, bound " << bound;
            EXPECT_EQ(other_log, log) << piece << " bytes a read, bound " << bound;
        }
    }
}

TEST(OutputPump, AnEmptyTokenMasksNothing) {
    EXPECT_EQ(mask_token("a b", ""), "a b");
    // Matches do not overlap: the search goes on after the masked part, so four letters hold two
    // tokens of two.
    EXPECT_EQ(mask_token("aaaa", "aa"), "<jeton masqué><jeton masqué>");
}

TEST(OutputPump, LongLinesAreCutWithoutAPieceOfTheToken) {
    const std::string token = "TOKEN-0123456789";
    const std::size_t bound = 40;
    // The token is 16 bytes and the bound 40. At 24 it ends exactly on the bound, at 25 it crosses
    // by one byte, at 39 only its first byte is inside, and at 40 it starts past the cut.
    for (std::size_t at : {0u, 20u, 24u, 25u, 30u, 39u, 40u, 60u}) {
        std::string line(100, 'x');
        line.replace(at, token.size(), token);
        PumpFixture f;
        {
            OutputPump pump = f.pump(token, bound);
            // The read ends at byte 33, so a token placed at 20, 24, 25 or 30 is also split
            // between two reads.
            pump.feed(GameStream::out, line.substr(0, 33));
            pump.feed(GameStream::out, line.substr(33) + "\nnext\n");
            pump.end(GameStream::out);
            pump.end(GameStream::err);
            pump.finish();
        }
        const std::vector<ConsoleEntry> entries = f.entries();
        // The rest of a cut line is thrown away up to its line feed: it makes no entry of its own,
        // and "next" starts clean.
        ASSERT_EQ(entries.size(), 2u) << at;
        const std::string& kept = entries[0].message;
        EXPECT_EQ(entries[1].message, "next");
        EXPECT_EQ(kept.find("TOKEN"), std::string::npos) << at << ": " << kept;
        EXPECT_EQ(kept.find("0123"), std::string::npos) << at << ": " << kept;
        // A token that fits whole before the bound, which means a position up to 24, must show as
        // the mask. One that crosses the bound may simply be cut off.
        if (at + token.size() <= bound) {
            EXPECT_NE(kept.find("<jeton masqué>"), std::string::npos) << at;
        }
        // Never more than the bound of original text.
        EXPECT_LE(kept.size(), bound + std::string(masked_token).size()) << at;
        EXPECT_EQ(f.log().find("TOKEN"), std::string::npos) << at;
    }
}

TEST(OutputPump, ACutDoesNotSplitACharacter) {
    PumpFixture f;
    {
        OutputPump pump = f.pump("", 5);
        // The two-byte character takes bytes 5 and 6, so a cut at 5 would keep half of it; the cut
        // moves back to 4.
        pump.feed(GameStream::err, "abcd\xC3\xA9xyz\nabcde\n");
        pump.end(GameStream::out);
        pump.end(GameStream::err);
        pump.finish();
    }
    const std::vector<ConsoleEntry> entries = f.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "abcd");
    EXPECT_EQ(entries[1].message, "abcde");  // exactly the bound is not cut
}

TEST(OutputPump, AMessagePastTheLineBoundKeepsItsFirstPart) {
    PumpFixture f;
    std::string long_message = "abc";
    for (int i = 0; i < 100; ++i) long_message += "é";  // the 64th byte of its line is inside one
    const std::string start = "<log4j:Event logger=\"L\" timestamp=\"5\" level=\"WARN\" thread=\"T\">\n";
    {
        OutputPump pump = f.pump("", 64);
        pump.feed(GameStream::out, start + "  <log4j:Message><![CDATA[" + long_message +
                                       "]]></log4j:Message>\n</log4j:Event>\n\n");
        // The whole event lies on one line here, and its closing tags are past the bound. They
        // must still end the event, or the one after it would be swallowed.
        pump.feed(GameStream::out, "<log4j:Event level=\"INFO\"><log4j:Message><![CDATA[" +
                                       long_message + "]]></log4j:Message></log4j:Event>\n");
        // A message without CDATA is read too, and shows that the two cuts before it left no state
        // behind.
        pump.feed(GameStream::out, start + "<log4j:Message>suivant</log4j:Message>\n</log4j:Event>\n");
        pump.end(GameStream::out);
        pump.end(GameStream::err);
        pump.finish();
    }
    const std::vector<ConsoleEntry> entries = f.entries();
    ASSERT_EQ(entries.size(), 3u);
    std::string kept = "abc";
    // The bound counts the whole line: 26 bytes of markup and "abc" make 29, which leaves 35.
    // Seventeen two-byte characters take 34, and the eighteenth would be split.
    for (int i = 0; i < 17; ++i) kept += "é";
    EXPECT_EQ(entries[0].message, kept);
    EXPECT_EQ(entries[0].level, ConsoleLevel::warn);
    EXPECT_EQ(entries[0].thread, "T");
    // On this line the markup before the text takes 50 bytes and "abc" 3, which leaves 11: five
    // characters fit and the sixth would be split.
    EXPECT_EQ(entries[1].message, kept.substr(0, 3 + 2 * 5));
    EXPECT_EQ(entries[1].level, ConsoleLevel::info);
    EXPECT_EQ(entries[2].message, "suivant");
}

// At the game's own bound: a message line over a mebibyte keeps the line's first mebibyte, and
// a message over several lines its first mebibyte, each cut before the character that the
// mebibyte splits.
TEST(OutputPump, AMessageOverAMebibyteKeepsItsFirstMebibyte) {
    PumpFixture f;
    const std::string message_start = "  <log4j:Message><![CDATA[";  // 26 bytes
    const auto e_acute = [](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += "é";
        return text;
    };
    const std::string one_line = "a" + e_acute(600'000);  // its mebibyte ends inside an "é"
    // Each line is about 700,000 bytes and so under the bound alone; it is the joined message that
    // passes it.
    const std::string first = e_acute(350'000), second = "xy" + e_acute(350'000);
    const std::string start =
        "<log4j:Event logger=\"L\" timestamp=\"5\" level=\"INFO\" thread=\"T\">\n";
    {
        OutputPump pump = f.pump("");
        pump.feed(GameStream::out, start + message_start + one_line +
                                       "]]></log4j:Message>\n</log4j:Event>\n");
        pump.feed(GameStream::out, start + message_start + first + "\n" + second +
                                       "]]></log4j:Message>\n</log4j:Event>\n");
        pump.end(GameStream::out);
        pump.end(GameStream::err);
        pump.finish();
    }
    const std::vector<ConsoleEntry> entries = f.entries();
    ASSERT_EQ(entries.size(), 2u);
    const std::size_t mebibyte = 1024 * 1024;
    // The markup counts toward the line's mebibyte, so 1,048,550 bytes are left for the text.
    // After the "a" that is an odd number, hence one byte less.
    EXPECT_EQ(entries[0].message, one_line.substr(0, mebibyte - message_start.size() - 1));
    EXPECT_EQ(entries[0].thread, "T");
    // Here the bound counts the message text alone, without the markup. After the first line, its
    // line feed and "xy", an odd number of bytes is left, so the last character is dropped whole.
    EXPECT_EQ(entries[1].message, (first + "\n" + second).substr(0, mebibyte - 1));
}

TEST(OutputPump, AnEventThatNeverEndsBecomesPlainLines) {
    PumpFixture f;
    const std::size_t bound = 64;
    const std::string start = "<log4j:Event level=\"INFO\" thread=\"T\">";
    std::vector<std::string> lines;
    // Each line is about 50 bytes, under the line bound, so only the event's bound can cut.
    // Together they must outgrow it, because the loop that computes `held` does not check for the
    // end of the list.
    for (int i = 0; i < 3000; ++i) lines.push_back("ligne " + std::to_string(i) + " " + std::string(40, 'x'));
    {
        OutputPump pump = f.pump("", bound);
        pump.feed(GameStream::out, start + "\n");
        for (const std::string& l : lines) pump.feed(GameStream::out, l + "\n");
        pump.end(GameStream::out);
        pump.end(GameStream::err);
        pump.finish();
    }
    // The event holds lines until one takes it past its bound; that line ends it, cut.
    std::string held = start;
    std::size_t taken = 0;
    while (held.size() <= log4j_event_bound(bound)) held += "\n" + lines[taken++];
    held.resize(log4j_event_bound(bound));

    const std::vector<ConsoleEntry> entries = f.entries();
    // One entry holds the failed event, and each line it did not take makes one more.
    ASSERT_EQ(entries.size(), 1 + lines.size() - taken);
    EXPECT_EQ(entries[0].message, held);
    for (std::size_t i = 1; i < entries.size(); ++i) {
        ASSERT_EQ(entries[i].message, lines[taken + i - 1]) << i;
        // The thread named in the opening tag must not leak into the lines that follow.
        EXPECT_FALSE(entries[i].thread);
    }
}

// The console's thread still has most of a large batch to read when the pump is told to end:
// every entry is in the console as soon as `finish` (the open event last) or `abandon` returns.
TEST(OutputPump, EveryLineOfALargeBatchIsInTheConsoleWhenThePumpEnds) {
    const int events = 6000;
    std::string out;
    for (int i = 0; i < events; ++i) {
        out += "<log4j:Event logger=\"L\" timestamp=\"" + std::to_string(i) +
               "\" level=\"INFO\" thread=\"T\">\n  <log4j:Message><![CDATA[message " +
               std::to_string(i) + "]]></log4j:Message>\n</log4j:Event>\n\n";
    }
    out += "<log4j:Event level=\"WARN\">\n  <log4j:Message><![CDATA[open]]></log4j:Message>\n";
    for (const bool finished : {true, false}) {
        PumpFixture f;
        OutputPump pump = f.pump("");
        pump.feed(GameStream::out, out);  // one read: one batch
        pump.end(GameStream::out);
        pump.end(GameStream::err);
        if (finished) {
            pump.finish();
        } else {
            pump.abandon();
        }
        // Read while the pump is still alive, so it is `finish` or `abandon` that delivered the
        // batch and not the destructor.
        const std::vector<ConsoleEntry> entries = f.entries();
        ASSERT_EQ(entries.size(), events + (finished ? 1u : 0u)) << finished;
        EXPECT_EQ(entries[events - 1].message, "message " + std::to_string(events - 1));
        if (finished) {
            EXPECT_EQ(entries[events].message, "open");
        }
    }
}

TEST(OutputPump, AbandonedPumpFlushesItsLogAndDropsTheOpenEvent) {
    PumpFixture f;
    {
        OutputPump pump = f.pump("");
        // The event's opening line goes to the log as soon as it is read, but its console entry
        // waits for the end of the event, which never comes.
        pump.feed(GameStream::out, "before\n<log4j:Event level=\"INFO\">\n");
        pump.abandon();
    }
    EXPECT_EQ(f.log(), "before\n<log4j:Event level=\"INFO\">\n");
    EXPECT_EQ(f.entries().size(), 1u);
}

}  // namespace
}  // namespace daredove
