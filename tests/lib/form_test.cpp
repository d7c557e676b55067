/*
 * Checks form encoding both ways: finding one parameter in a URL, encoding pairs, and decoding
 * text with malformed percent signs.
 */
#include "lib/form.hpp"

#include <gtest/gtest.h>

namespace daredove {
namespace {

TEST(QueryParam, DecodesAndTakesTheFirstPair) {
    // The empty piece in && is skipped, a name without = has an empty value, and the query ends at
    // #, so x is absent.
    const std::string url = "http://localhost/?a=1&&error_description=bad+thing%21&a=2&flag#x=3";
    EXPECT_EQ(query_param(url, "a"), "1");
    EXPECT_EQ(query_param(url, "error_description"), "bad thing!");
    EXPECT_EQ(query_param(url, "flag"), "");
    EXPECT_EQ(query_param(url, "x"), std::nullopt);
    EXPECT_EQ(query_param("http://localhost/", "a"), std::nullopt);
    EXPECT_EQ(form_encode({{"k y", "a b*-._~é/"}}), "k+y=a+b*-._%7E%C3%A9%2F");
}

TEST(FormDecode, TakesEitherCaseOfHexAndLeavesAStrayPercent) {
    struct Case {
        std::string_view encoded;
        std::string decoded;
    };
    // A percent sign is decoded only when two hex digits follow it.
    const Case cases[] = {
        {"a+b%2fc%2F", "a b/c/"},
        {"%C3%a9", "é"},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%g1%1g", "%g1%1g"},
        {"%FF", "\xEF\xBF\xBD"},  // not UTF-8: replaced
    };
    for (const Case& c : cases) {
        EXPECT_EQ(form_decode(c.encoded), c.decoded) << c.encoded;
    }
}

}  // namespace
}  // namespace daredove
