/*
 * Checks the reader that turns a game's output, line by line, into console entries. A line outside
 * an event becomes a plain entry at once, or nothing if it is blank; a line that opens an event is
 * held as pending, and the lines after it join it until its real end tag, a cut or the size bound
 * gives the entry. What the reader holds between two calls is state, so the lines of one output
 * must go to one reader in order, and parse_log4j_event is called at the end for an event still
 * open. Most tests go through feed, which does both.
 */
#include "game/console/log4j.hpp"

#include <gtest/gtest.h>

#include "lib/white_space.hpp"

namespace daredove {
namespace {

// Runs the lines through a new reader and collects the entries. With flush, an event still open
// after the last line is parsed as it stands; without it, such an event gives no entry, which
// shows that its end was missed.
std::vector<ConsoleEntry> feed(const std::vector<std::string>& lines, bool flush = true) {
    Log4jReader reader;
    std::vector<ConsoleEntry> entries;
    for (const auto& l : lines) {
        if (auto e = feed_console_line(reader, l)) entries.push_back(*e);
    }
    if (flush) {
        if (auto e = parse_log4j_event(reader)) entries.push_back(*e);
    }
    return entries;
}

// The "<", ">" and "&" of the message are in a CDATA section, so they must come out as they are.
const std::string one_line_event =
    "<log4j:Event logger=\"net.minecraft.client\" timestamp=\"1700000000123\" level=\"WARN\" "
    "thread=\"Render thread\"><log4j:Message><![CDATA[Salut <monde> & co]]></log4j:Message>"
    "</log4j:Event>";

TEST(Log4j, AOneLineEventCompletesAtOnce) {
    Log4jReader reader;
    auto entry = feed_console_line(reader, one_line_event);
    ASSERT_TRUE(entry);
    // The reader must hold nothing now, or the next line would join an event already given.
    EXPECT_FALSE(reader.pending);
    EXPECT_EQ(entry->level, ConsoleLevel::warn);
    EXPECT_EQ(entry->time, 1700000000123);
    EXPECT_EQ(entry->thread, "Render thread");
    EXPECT_EQ(entry->logger, "net.minecraft.client");
    EXPECT_EQ(entry->message, "Salut <monde> & co");
    EXPECT_EQ(entry->throwable, std::nullopt);
}

TEST(Log4j, AnEventOverSeveralLinesKeepsItsEmptyLine) {
    Log4jReader reader;
    std::vector<std::string> lines = {
        "<log4j:Event logger=\"a\" timestamp=\"1\" level=\"INFO\" thread=\"t\">",
        "<log4j:Message><![CDATA[ligne un", "", "fin]]></log4j:Message></log4j:Event>"};
    // Each line but the last must give nothing: an entry here would mean that the event ended too
    // early.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_FALSE(feed_console_line(reader, lines[i])) << i;
    }
    auto entry = feed_console_line(reader, lines.back());
    ASSERT_TRUE(entry);
    // Lines are joined with one line break each, so the empty line between the two texts leaves
    // two breaks. Blank lines are skipped only outside an event.
    EXPECT_EQ(entry->message, "ligne un\n\nfin");
}

TEST(Log4j, PlainLines) {
    // Blank lines give no entry, while a line with text keeps its outer spaces. The flush at the
    // end adds nothing, as no event is open.
    auto entries = feed({"   ", "", "  du texte  ", "\t"});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "  du texte  ");
    EXPECT_EQ(entries[0].level, ConsoleLevel::info);
    EXPECT_FALSE(entries[0].time || entries[0].thread || entries[0].logger || entries[0].throwable);
}

TEST(Log4j, LeadingSpacesStillOpenAnEventAndStayInIt) {
    Log4jReader reader;
    EXPECT_FALSE(feed_console_line(reader, "  \t<log4j:Event level=\"ERROR\">"));
    ASSERT_TRUE(reader.pending);
    // The spaces before the tag are kept in the pending text: they count when the tag is looked
    // for, not when the text is stored.
    EXPECT_EQ(*reader.pending, "  \t<log4j:Event level=\"ERROR\">");
}

TEST(Log4j, Levels) {
    struct Case {
        std::string level;
        ConsoleLevel expected;
    };
    // Only the exact upper-case names WARN, ERROR and FATAL raise the level here. Another name or
    // another case falls back to info and is still read as an event.
    for (const auto& c : std::vector<Case>{{"ERROR", ConsoleLevel::error},
                                           {"FATAL", ConsoleLevel::error},
                                           {"WARN", ConsoleLevel::warn},
                                           {"INFO", ConsoleLevel::info},
                                           {"DEBUG", ConsoleLevel::info},
                                           {"Error", ConsoleLevel::info},
                                           {"warn", ConsoleLevel::info}}) {
        auto entries = feed({"<log4j:Event level=\"" + c.level + "\"></log4j:Event>"});
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].level, c.expected) << c.level;
    }
}

TEST(Log4j, Timestamps) {
    struct Case {
        std::string value;
        std::optional<std::int64_t> time;
    };
    // The whole value must be a signed 64-bit number, or the time is absent. 18446744073709551626
    // is 2^64 + 10 and would read as 10 if the sum wrapped round. Leading zeros are no overflow:
    // 24 digits can still mean 42, so counting digits is not enough to refuse a value.
    for (const auto& c : std::vector<Case>{{"+42", 42},
                                           {"-42", -42},
                                           {"0", 0},
                                           {"9223372036854775807", INT64_MAX},
                                           {"-9223372036854775808", INT64_MIN},
                                           {"", std::nullopt},
                                           {"+", std::nullopt},
                                           {"12a", std::nullopt},
                                           {" 12", std::nullopt},
                                           {"9223372036854775808", std::nullopt},
                                           {"-9223372036854775809", std::nullopt},
                                           {"18446744073709551626", std::nullopt},
                                           {"99999999999999999999", std::nullopt},
                                           {"000000000000000000000042", 42},
                                           {"-0009223372036854775808", INT64_MIN},
                                           {"999999999999999999", 999999999999999999}}) {
        auto entries =
            feed({"<log4j:Event timestamp=\"" + c.value + "\" level=\"INFO\"></log4j:Event>"});
        // A bad timestamp costs the entry its time only: the event is still read and still gives
        // one entry.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].time, c.time) << c.value;
    }
}

// Without a level the start tag is not accepted, so the event's raw text becomes the message, tags
// included, and no attribute is taken from it: the logger stays absent although it is written
// there.
TEST(Log4j, AStartTagWithoutLevelIsPlainTextWithItsLineBreaks) {
    auto entries = feed({"<log4j:Event logger=\"a\">", "<log4j:Message>x</log4j:Message>",
                         "</log4j:Event>"});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, ConsoleLevel::info);
    EXPECT_EQ(entries[0].message,
              "<log4j:Event logger=\"a\">\n<log4j:Message>x</log4j:Message>\n</log4j:Event>");
    EXPECT_FALSE(entries[0].logger);
}

TEST(Log4j, MissingMessageGivesAnEmptyOne) {
    auto entries = feed({"<log4j:Event level=\"ERROR\"></log4j:Event>"});
    ASSERT_EQ(entries.size(), 1u);
    // An event without a message element gives an empty message and keeps its level; it does not
    // turn into plain text.
    EXPECT_EQ(entries[0].message, "");
    EXPECT_EQ(entries[0].level, ConsoleLevel::error);
}

TEST(Log4j, UnescapingIsOnePassPerEntityWithAmpersandLast) {
    // If "&amp;" were replaced first, the text would become "&lt;" and then "<": one text would be
    // unescaped twice.
    EXPECT_EQ(xml_unescape("&amp;lt;"), "&lt;");
    EXPECT_EQ(xml_unescape("&lt;a&gt; &quot;b&quot; &apos;c&apos;"), "<a> \"b\" 'c'");
    // Numeric references are not among the entities replaced, so they stay as written.
    EXPECT_EQ(xml_unescape("&#39;"), "&#39;");
    auto entries = feed({"<log4j:Event level=\"INFO\" thread=\"&amp;lt;t\"><log4j:Message>l&#39;a "
                         "&amp; <![CDATA[&amp; brut]]> &lt;fin&gt;</log4j:Message></log4j:Event>"});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].thread, "&lt;t");
    // One message can mix both kinds of text: "&amp;" outside the CDATA section becomes "&", while
    // the same five characters inside it stay.
    EXPECT_EQ(entries[0].message, "l&#39;a & &amp; brut <fin>");
}

TEST(Log4j, ThrowableLosesOnlyItsTrailingWhiteSpace) {
    auto entries = feed({"<log4j:Event level=\"ERROR\"><log4j:Message>m</log4j:Message>",
                         "<log4j:Throwable><![CDATA[java.lang.Error", "\tat a.b(C.java:1)", "",
                         "  ]]></log4j:Throwable>", "</log4j:Event>"});
    ASSERT_EQ(entries.size(), 1u);
    // The line break, the empty line and the two spaces after the last frame go; the tab that
    // starts the frame stays.
    EXPECT_EQ(entries[0].throwable, "java.lang.Error\n\tat a.b(C.java:1)");

    auto blank = feed({"<log4j:Event level=\"ERROR\"><log4j:Throwable>  </log4j:Throwable>"
                       "</log4j:Event>"});
    ASSERT_EQ(blank.size(), 1u);
    // A throwable element holding only spaces gives an empty text, not an absent one: the element
    // was there.
    EXPECT_EQ(blank[0].throwable, "");
}

TEST(Log4j, AnEventCutOffIsStillFlushed) {
    auto entries = feed({"<log4j:Event level=\"WARN\" thread=\"t\">",
                         "<log4j:Message><![CDATA[pas de fin"});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, ConsoleLevel::warn);
    // The start tag was whole, so its attributes are used. The message never got its end tag, so
    // nothing of it is taken. A line marked as cut is treated otherwise, see
    // ACutLineKeepsItsPartOfTheMessage.
    EXPECT_EQ(entries[0].message, "");
}

// While an event is open, a second start tag is only more of its text. It opens nothing, and the
// attributes are those of the first tag.
TEST(Log4j, AStartLineInsideAnEventJoinsIt) {
    auto entries = feed({"<log4j:Event level=\"WARN\" thread=\"premier\">",
                         "<log4j:Event level=\"ERROR\" thread=\"second\">", "</log4j:Event>"});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, ConsoleLevel::warn);
    EXPECT_EQ(entries[0].thread, "premier");
}

// The name must follow a space, not a tab, and the value must have its closing quote. The space is
// also what keeps "level" from being found at the end of "xlevel".
TEST(Log4j, AttributesNeedALeadingSpace) {
    EXPECT_EQ(log4j_attribute("<log4j:Event level=\"INFO\"", "level"), "INFO");
    EXPECT_EQ(log4j_attribute("<log4j:Event\tlevel=\"INFO\"", "level"), std::nullopt);
    EXPECT_EQ(log4j_attribute("<log4j:Event level=\"INFO", "level"), std::nullopt);
    EXPECT_EQ(log4j_attribute("<log4j:Event xlevel=\"A\" level=\"B\"", "level"), "B");
}

// Any player can type these in chat; inside a CDATA section they are text.
TEST(Log4j, TagsInsideCdataAreText) {
    const std::string start =
        "<log4j:Event logger=\"chat\" timestamp=\"7\" level=\"INFO\" thread=\"Render thread\">";
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string message;
    };
    // Each case puts a tag where a plain search for it would stop too early, on one line and over
    // several, since the reader must remember from one line to the next whether a CDATA section is
    // open.
    const std::vector<Case> cases = {
        {"message end tag, one line",
         {start + "<log4j:Message><![CDATA[<Steve> a</log4j:Message>b]]></log4j:Message>"
                  "</log4j:Event>"},
         "<Steve> a</log4j:Message>b"},
        {"event end tag, one line",
         {start + "<log4j:Message><![CDATA[<Steve> </log4j:Event> fin]]></log4j:Message>"
                  "</log4j:Event>"},
         "<Steve> </log4j:Event> fin"},
        {"event end tag, four lines",
         {start, "  <log4j:Message><![CDATA[<Steve> </log4j:Event> et </log4j:Message>]]>"
                 "</log4j:Message>",
          "</log4j:Event>", ""},
         "<Steve> </log4j:Event> et </log4j:Message>"},
        {"event end tag on a later line of the message",
         {start, "  <log4j:Message><![CDATA[ligne un", "</log4j:Event>", "<log4j:Event level=\"X\">",
          "fin]]></log4j:Message>", "</log4j:Event>"},
         "ligne un\n</log4j:Event>\n<log4j:Event level=\"X\">\nfin"},
        {"throwable tags in the message",
         {start, "  <log4j:Message><![CDATA[<log4j:Throwable>faux</log4j:Throwable>]]>"
                 "</log4j:Message>",
          "</log4j:Event>"},
         "<log4j:Throwable>faux</log4j:Throwable>"},
        // The layout writes "]]>" in a message as "]]>]]&gt;<![CDATA[".
        {"escaped CDATA end",
         {start, "  <log4j:Message><![CDATA[a]]>]]&gt;<![CDATA[</log4j:Event>b]]>"
                 "</log4j:Message>",
          "</log4j:Event>"},
         "a]]></log4j:Event>b"},
        // The other way to write "]]>" inside CDATA: the section ends after "]]" and a new one
        // starts with ">"; the tags after it are still text.
        {"CDATA end split over two sections, one line",
         {start + "<log4j:Message><![CDATA[a]]]]><![CDATA[></log4j:Message></log4j:Event>b]]>"
                  "</log4j:Message></log4j:Event>"},
         "a]]></log4j:Message></log4j:Event>b"},
        {"CDATA end split over two sections, several lines",
         {start, "  <log4j:Message><![CDATA[a]]]]><![CDATA[>", "</log4j:Event>",
          "]]]]><![CDATA[></log4j:Message>b]]></log4j:Message>", "</log4j:Event>"},
         "a]]>\n</log4j:Event>\n]]></log4j:Message>b"},
    };
    for (const Case& c : cases) {
        // No flush here: the event must end by itself at its real end tag. A flush would also give
        // one entry for an event whose end was missed, and hide it.
        const std::vector<ConsoleEntry> entries = feed(c.lines, false);
        EXPECT_EQ(entries.size(), 1u) << c.name;
        // An empty result is already reported above; going on to the next case avoids reading
        // entries[0] of an empty vector.
        if (entries.empty()) continue;
        EXPECT_EQ(entries[0].message, c.message) << c.name;
        EXPECT_EQ(entries[0].thread, "Render thread") << c.name;
        EXPECT_EQ(entries[0].throwable, std::nullopt) << c.name;
    }
    // The element goes on after the CDATA section: the "y" behind it belongs to the text, and the
    // end tag inside the section does not end it.
    EXPECT_EQ(log4j_element_text("<a><log4j:Message><![CDATA[x</log4j:Message>]]>y"
                                 "</log4j:Message>",
                                 "log4j:Message"),
              "x</log4j:Message>y");
}

// A line cut at the bound has lost its end: what it opened is closed, so the message keeps what
// came before the cut and the event ends where it would have.
TEST(Log4j, ACutLineKeepsItsPartOfTheMessage) {
    Log4jReader reader;
    reader.bound = 100;
    const std::string start = "<log4j:Event level=\"WARN\" thread=\"t\">";
    EXPECT_FALSE(feed_console_line(reader, start));
    // The cut closes the CDATA section and the message. Without that, the end tag on the next line
    // would be text inside the section and the event would stay open. The event itself began on an
    // earlier line and still waits for its own end.
    EXPECT_FALSE(feed_console_line(reader, "  <log4j:Message><![CDATA[premier morceau", LineCut::cut));
    const std::optional<ConsoleEntry> entry = feed_console_line(reader, "</log4j:Event>");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->message, "premier morceau");
    EXPECT_EQ(entry->level, ConsoleLevel::warn);

    // An event on one cut line is complete at once; the next one reads as usual.
    const std::optional<ConsoleEntry> one_line =
        feed_console_line(reader, start + "<log4j:Message><![CDATA[long", LineCut::cut);
    ASSERT_TRUE(one_line);
    EXPECT_EQ(one_line->message, "long");
    EXPECT_FALSE(reader.pending);
    const std::optional<ConsoleEntry> next = feed_console_line(
        reader, start + "<log4j:Message>suivant</log4j:Message></log4j:Event>");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->message, "suivant");
}

// The bound counts bytes, and the line breaks between lines count too. The first text takes 49 + 2
// = 51 bytes and the break one more, which leaves 48. The second line gives "x" and 23 whole "é",
// 47 bytes; the 48th would be half of the next "é", so it is left out and the message has 99
// bytes.
TEST(Log4j, AMessageKeepsItsFirstBoundBytesOnACharacterBoundary) {
    Log4jReader reader;
    reader.bound = 100;
    std::string second = "x";
    for (int i = 0; i < 25; ++i) second += "é";  // the hundredth byte is inside an "é"
    const std::string first = std::string(49, 'a') + "é";
    EXPECT_FALSE(feed_console_line(reader, "<log4j:Event level=\"INFO\">"));
    EXPECT_FALSE(feed_console_line(reader, "<log4j:Message><![CDATA[" + first));
    // The text past the bound is lost, but the tags after it still count: the message closes here
    // and the event ends at the next line.
    EXPECT_FALSE(feed_console_line(reader, second + "]]></log4j:Message>"));
    const std::optional<ConsoleEntry> entry = feed_console_line(reader, "</log4j:Event>");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->message, first + "\n" + second.substr(0, 47));
    EXPECT_EQ(entry->message.size(), 99u);
}

// An event that never ends is given up at its bound: what it held becomes a plain entry and the
// lines after it are read afresh.
TEST(Log4j, AnEventThatNeverEndsIsGivenUpAtItsBound) {
    Log4jReader reader;
    reader.bound = 16;
    const std::string start = "<log4j:Event level=\"INFO\">";
    const std::string filler(1000, 'x');
    EXPECT_FALSE(feed_console_line(reader, start));
    std::string held = start;
    std::optional<ConsoleEntry> given_up;
    while (!given_up) {
        // Checked before the next line is added, so the reader must give up at the first line that
        // takes the text past the bound, not later. It also ends the loop if the reader never
        // gives up.
        ASSERT_LE(held.size(), log4j_event_bound(16));
        held += "\n" + filler;
        given_up = feed_console_line(reader, filler);
    }
    // A plain entry made from a given-up event is cut at the event's bound, which is larger than
    // the 16 bytes set for a message.
    EXPECT_EQ(given_up->message, held.substr(0, log4j_event_bound(16)));
    EXPECT_EQ(given_up->level, ConsoleLevel::info);
    EXPECT_FALSE(given_up->time || given_up->thread);
    EXPECT_FALSE(reader.pending);
    // Once given up, the event is forgotten: these lines must come out as entries of their own,
    // not join it.
    EXPECT_EQ(feed_console_line(reader, "plus tard")->message, "plus tard");
    EXPECT_EQ(feed_console_line(reader, "encore")->message, "encore");
}

// Joins the lines as the reader does inside an event, with one break between two lines, so that
// the whole text can be searched in one go. A break is left out while the text is still empty, so
// an empty first line would leave no trace; the events below start with a tag.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
    return text;
}

// The message and the throwable are noted line by line as the event comes; they are the
// elements that a search of the whole event's text finds.
TEST(Log4j, ElementsNotedLineByLineAreThoseOfTheWholeEvent) {
    const std::string start = "<log4j:Event level=\"INFO\" thread=\"t\">";
    // Texts on which noting by line and searching the whole could differ: end tags in a CDATA
    // section or before any start tag, a throwable after the event's end, a section opened inside
    // an attribute, a tag broken over two lines, and elements or sections that never close.
    const std::vector<std::vector<std::string>> events = {
        {start, "<log4j:Message><![CDATA[un", "deux</log4j:Message>", "]]></log4j:Message>",
         "<log4j:Throwable><![CDATA[java.lang.Error", "\tat a.b]]></log4j:Throwable>",
         "</log4j:Event>"},
        {start + "</log4j:Message><log4j:Message>a</log4j:Message>",
         "<log4j:Message>second</log4j:Message></log4j:Event>"},
        {start + "<log4j:Message>m</log4j:Message></log4j:Event><log4j:Throwable>t"
                 "</log4j:Throwable>"},
        {"<log4j:Event level=\"INFO\" thread=\"<![CDATA[\">", "<log4j:Message>x</log4j:Message>",
         "]]><log4j:Message>y</log4j:Message></log4j:Event>"},
        {start, "<log4j:Message>a <log4j:Mess", "age>b</log4j:Message>", "</log4j:Event>"},
        {start + "<log4j:Message>", "", "  au milieu", "</log4j:Message>", "</log4j:Event>"},
        {start + "<log4j:Throwable><![CDATA[</log4j:Throwable>]]>x</log4j:Throwable>"
                 "</log4j:Event>"},
        {start + "<log4j:Throwable>sans fin</log4j:Event>"},
        {start, "<log4j:Message><![CDATA[jamais fermée", "</log4j:Event>"},
        {start + "<log4j:Message>]]></log4j:Message>", "</log4j:Event>"},
    };
    for (const std::vector<std::string>& lines : events) {
        const std::string text = joined(lines);
        // The flush matters here: where a CDATA section is never closed, the event's end tag is
        // text and the event is still open after the last line.
        const std::vector<ConsoleEntry> entries = feed(lines);
        ASSERT_EQ(entries.size(), 1u) << text;
        EXPECT_EQ(entries[0].message, log4j_element_text(text, "log4j:Message").value_or(""))
            << text;
        std::optional<std::string> throwable = log4j_element_text(text, "log4j:Throwable");
        // The reader drops white space at the end of a throwable, while log4j_element_text keeps
        // it, so the expected text is shortened the same way. Trimming the end leaves a prefix, so
        // its size is the new length.
        if (throwable) throwable->resize(trim_end_unicode(*throwable).size());
        EXPECT_EQ(entries[0].throwable, throwable) << text;
    }
}

// An entry written into one that held another has nothing left of the first.
TEST(Log4j, AnEntryWrittenOverAnotherIsAsIfNew) {
    Log4jReader reader;
    // Small enough for the long line below to end the event open before it, and large enough for
    // the short messages.
    reader.bound = 64;
    const std::vector<std::pair<std::string, LineCut>> lines = {
        {one_line_event, LineCut::whole},
        {"  du texte  ", LineCut::whole},
        {"<log4j:Event level=\"ERROR\"><log4j:Throwable>e</log4j:Throwable></log4j:Event>",
         LineCut::whole},
        {"<log4j:Event logger=\"a\"></log4j:Event>", LineCut::whole},
        {"<log4j:Event timestamp=\"x\" level=\"WARN\"><log4j:Message>m", LineCut::cut},
        {"<log4j:Event level=\"INFO\">", LineCut::whole},
        {std::string(70'000, 'z'), LineCut::whole},
        {"<log4j:Event timestamp=\"7\" level=\"DEBUG\" thread=\"&lt;t&gt;\"></log4j:Event>",
         LineCut::whole},
    };
    // Copied before any line is read, so both readers start with the same bound and nothing
    // pending.
    Log4jReader fresh_reader = reader;
    std::vector<ConsoleEntry> fresh;
    for (const auto& [line, cut] : lines) {
        if (auto entry = feed_console_line(fresh_reader, line, cut)) fresh.push_back(*entry);
    }
    // Eight lines give seven entries: the INFO start tag gives none and is still open when the
    // long line comes, which makes the reader give up that event as a plain entry.
    ASSERT_EQ(fresh.size(), 7u);
    // Each field starts with an old value, so one that the reader forgets to reset shows up in the
    // comparison.
    ConsoleEntry used;
    used.time = 1;
    used.level = ConsoleLevel::error;
    used.thread = "vieux";
    used.logger = "vieux";
    used.message = "vieux";
    used.throwable = "vieux";
    std::vector<ConsoleEntry> reused;
    // The same entry is passed again without being cleared. After the first event, with its time,
    // thread and logger, comes a plain line that has none of them; after the throwable comes an
    // entry without one.
    for (const auto& [line, cut] : lines) {
        if (feed_console_line_into(reader, line, cut, used)) reused.push_back(used);
    }
    EXPECT_EQ(reused, fresh);
}

// The white space here goes beyond ASCII: a no-break space, an ideographic space and an em space,
// which take two or three bytes in UTF-8 and must go as whole characters. Trimming one end leaves
// the other as it is.
TEST(Text, TrimsUnicodeWhiteSpace) {
    EXPECT_EQ(trim_start_unicode("\xC2\xA0\t x "), "x ");
    EXPECT_EQ(trim_end_unicode(" x\xE3\x80\x80\n"), " x");
    EXPECT_EQ(trim_unicode("\xE2\x80\x83"), "");
}

}  // namespace
}  // namespace daredove
