#include "lib/utf8.hpp"

#include <gtest/gtest.h>

namespace daredove {
namespace {

TEST(Utf8, ValidityAndRepair) {
    struct Case {
        std::string_view bytes;
        bool valid;
        std::string_view repaired;
    };
    const Case cases[] = {
        {"plain", true, "plain"},
        {"\xc3\xa9t\xc3\xa9", true, "\xc3\xa9t\xc3\xa9"},
        {"\xf0\x9f\x98\x80", true, "\xf0\x9f\x98\x80"},
        {"a\xff"
         "b",
         false,
         "a\xef\xbf\xbd"
         "b"},
        {"\xc0\xaf", false, "\xef\xbf\xbd\xef\xbf\xbd"},                  // overlong
        {"\xed\xa0\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // surrogate
        {"\xe2\x82", false, "\xef\xbf\xbd"},  // cut short: one replacement
        {"\xf4\x90\x80\x80", false,
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // > U+10FFFF
        // Valid runs on both sides of each fault are kept whole.
        {"ab\xc3\xa9\xff"
         "cd\xe2\x82\xac\xc3",
         false,
         "ab\xc3\xa9\xef\xbf\xbd"
         "cd\xe2\x82\xac\xef\xbf\xbd"},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
        EXPECT_EQ(utf8_lossy(c.bytes), c.repaired);
    }
}

// Long texts are checked by blocks: a fault is found wherever it lies, and a character is
// whole wherever a block ends.
TEST(Utf8, AFaultIsFoundAtEveryPlaceOfALongText) {
    for (std::size_t at = 0; at < 100; ++at) {
        std::string text(100, 'a');
        text[at] = '\xff';
        EXPECT_FALSE(is_valid_utf8(text)) << at;
        text.replace(at, 1, "\xc3\xa9");
        EXPECT_TRUE(is_valid_utf8(text)) << at;
        text.replace(at, 2, "\xe2\x82");
        EXPECT_FALSE(is_valid_utf8(text)) << at;
    }
}

}  // namespace
}  // namespace daredove
