#include "game/console/log4j.hpp"

#include <gtest/gtest.h>

#include "game/console/text.hpp"

namespace daredove {
namespace {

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

const std::string one_line_event =
    "<log4j:Event logger=\"net.minecraft.client\" timestamp=\"1700000000123\" level=\"WARN\" "
    "thread=\"Render thread\"><log4j:Message><![CDATA[Salut <monde> & co]]></log4j:Message>"
    "</log4j:Event>";

TEST(Log4j, AOneLineEventCompletesAtOnce) {
    Log4jReader reader;
    auto entry = feed_console_line(reader, one_line_event);
    ASSERT_TRUE(entry);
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
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_FALSE(feed_console_line(reader, lines[i])) << i;
    }
    auto entry = feed_console_line(reader, lines.back());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->message, "ligne un\n\nfin");
}

TEST(Log4j, PlainLines) {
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
    EXPECT_EQ(*reader.pending, "  \t<log4j:Event level=\"ERROR\">");
}

TEST(Log4j, Levels) {
    struct Case {
        std::string level;
        ConsoleLevel expected;
    };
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
    for (const auto& c : std::vector<Case>{{"+42", 42},
                                           {"-42", -42},
                                           {"0", 0},
                                           {"9223372036854775807", INT64_MAX},
                                           {"-9223372036854775808", INT64_MIN},
                                           {"", std::nullopt},
                                           {"+", std::nullopt},
                                           {"12a", std::nullopt},
                                           {" 12", std::nullopt},
                                           {"9223372036854775808", std::nullopt}}) {
        auto entries =
            feed({"<log4j:Event timestamp=\"" + c.value + "\" level=\"INFO\"></log4j:Event>"});
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].time, c.time) << c.value;
    }
}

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
    EXPECT_EQ(entries[0].message, "");
    EXPECT_EQ(entries[0].level, ConsoleLevel::error);
}

TEST(Log4j, UnescapingIsOnePassPerEntityWithAmpersandLast) {
    EXPECT_EQ(xml_unescape("&amp;lt;"), "&lt;");
    EXPECT_EQ(xml_unescape("&lt;a&gt; &quot;b&quot; &apos;c&apos;"), "<a> \"b\" 'c'");
    EXPECT_EQ(xml_unescape("&#39;"), "&#39;");
    auto entries = feed({"<log4j:Event level=\"INFO\" thread=\"&amp;lt;t\"><log4j:Message>l&#39;a "
                         "&amp; <![CDATA[&amp; brut]]> &lt;fin&gt;</log4j:Message></log4j:Event>"});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].thread, "&lt;t");
    EXPECT_EQ(entries[0].message, "l&#39;a & &amp; brut <fin>");
}

TEST(Log4j, ThrowableLosesOnlyItsTrailingWhiteSpace) {
    auto entries = feed({"<log4j:Event level=\"ERROR\"><log4j:Message>m</log4j:Message>",
                         "<log4j:Throwable><![CDATA[java.lang.Error", "\tat a.b(C.java:1)", "",
                         "  ]]></log4j:Throwable>", "</log4j:Event>"});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].throwable, "java.lang.Error\n\tat a.b(C.java:1)");

    auto blank = feed({"<log4j:Event level=\"ERROR\"><log4j:Throwable>  </log4j:Throwable>"
                       "</log4j:Event>"});
    ASSERT_EQ(blank.size(), 1u);
    EXPECT_EQ(blank[0].throwable, "");
}

TEST(Log4j, AnEventCutOffIsStillFlushed) {
    auto entries = feed({"<log4j:Event level=\"WARN\" thread=\"t\">",
                         "<log4j:Message><![CDATA[pas de fin"});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, ConsoleLevel::warn);
    EXPECT_EQ(entries[0].message, "");
}

TEST(Log4j, AStartLineInsideAnEventJoinsIt) {
    auto entries = feed({"<log4j:Event level=\"WARN\" thread=\"premier\">",
                         "<log4j:Event level=\"ERROR\" thread=\"second\">", "</log4j:Event>"});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, ConsoleLevel::warn);
    EXPECT_EQ(entries[0].thread, "premier");
}

TEST(Log4j, AttributesNeedALeadingSpace) {
    EXPECT_EQ(log4j_attribute("<log4j:Event level=\"INFO\"", "level"), "INFO");
    EXPECT_EQ(log4j_attribute("<log4j:Event\tlevel=\"INFO\"", "level"), std::nullopt);
    EXPECT_EQ(log4j_attribute("<log4j:Event level=\"INFO", "level"), std::nullopt);
    EXPECT_EQ(log4j_attribute("<log4j:Event xlevel=\"A\" level=\"B\"", "level"), "B");
}

TEST(Text, TrimsUnicodeWhiteSpace) {
    EXPECT_EQ(trim_start_unicode("\xC2\xA0\t x "), "x ");
    EXPECT_EQ(trim_end_unicode(" x\xE3\x80\x80\n"), " x");
    EXPECT_EQ(trim_unicode("\xE2\x80\x83"), "");
}

}  // namespace
}  // namespace daredove
