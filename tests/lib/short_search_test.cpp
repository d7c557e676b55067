/*
 * Compares find_byte and find_text with std::string_view::find, used as the reference for both the
 * position found and npos.
 */
#include "lib/short_search.hpp"

#include <gtest/gtest.h>

#include <string>

namespace daredove {
namespace {

// Every length around the 16-byte steps and the hand-over to memchr, the byte at every place
// or nowhere, and every start: the same answers as the standard search.
TEST(FindByte, AnswersAsTheStandardSearchDoes) {
    for (std::size_t size : {0, 1, 15, 16, 17, 31, 32, 33, 127, 128, 129, 143, 144, 145, 300}) {
        const std::string filler(size, 'a');
        for (std::size_t place = 0; place <= size; ++place) {
            std::string text = filler;
            if (place < size) text[place] = '<';
            // A second match seven bytes on, often within the same 16-byte step, catches a search
            // that reports a later match instead of the first.
            if (place + 7 < size) text[place + 7] = '<';
            const std::string_view view = text;
            // Goes one past the size, since a start beyond the end must give npos rather than read
            // outside the text.
            for (std::size_t from = 0; from <= size + 1; ++from) {
                ASSERT_EQ(find_byte(view, '<', from), view.find('<', from))
                    << size << " " << place << " " << from;
            }
        }
    }
}

TEST(FindText, AnswersAsTheStandardSearchDoes) {
    struct Case {
        std::string text;
        std::string needle;
    };
    // In "]]]>" the match begins at 1, so a failed try at 0 must not skip the overlapping
    // brackets. The 200 brackets repeat this at length.
    for (const Case& c : std::vector<Case>{{"", "]]>"},
                                           {"]]", "]]>"},
                                           {"]]]>", "]]>"},
                                           {"a]]b]]>c]]>", "]]>"},
                                           {std::string(200, ']') + ">", "]]>"},
                                           {std::string(200, 'x') + "<![CDATA[", "<![CDATA["},
                                           {"<![CDATA", "<![CDATA["}}) {
        for (std::size_t from = 0; from <= c.text.size() + 1; ++from) {
            EXPECT_EQ(find_text(c.text, c.needle, from), std::string_view(c.text).find(c.needle, from))
                << c.text << " " << from;
        }
    }
}

}  // namespace
}  // namespace daredove
