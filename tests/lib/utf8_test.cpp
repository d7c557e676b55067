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

}  // namespace
}  // namespace daredove
