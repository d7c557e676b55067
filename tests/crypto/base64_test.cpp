/*
 * Checks the Base64 encoders and the strict decoder, which accepts a text only in the one form the
 * encoder would give it.
 */
#include "crypto/base64.hpp"

#include <gtest/gtest.h>

namespace daredove {
namespace {

std::string decoded_text(std::string_view text) {
    auto bytes = base64_decode_strict(text);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<refused>";
}

TEST(Base64, RoundTripsEveryTailLength) {
    // Lengths 0 to 6 cover the three possible remainders modulo 3, and so no pad, two pads and one
    // pad.
    for (std::string text : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        EXPECT_EQ(decoded_text(base64_encode(text)), text);
    }
    EXPECT_EQ(base64_encode(std::string_view("foobar")), "Zm9vYmFy");
    EXPECT_EQ(base64_encode(std::string_view("fo")), "Zm8=");
}

TEST(Base64, StrictDecoding) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    // For leftover bits: "Zg==" ends in g = 100000, whose low four bits belong to no byte and are
    // zero; h = 100001 sets one of them, so "Zh==" would be a second spelling of "f".
    const Case cases[] = {
        {"Zm8=", "fo"},
        {"Zg==", "f"},
        {"", ""},
        {"Zm8", "<refused>"},    // pad missing
        {"Zg=", "<refused>"},    // one pad of two
        {"Zg===", "<refused>"},  // extra pad
        {"Zm8==", "<refused>"},
        {"Zh==", "<refused>"},  // leftover bits set
        {"Zm9=", "<refused>"},
        {"Zm 8=", "<refused>"},  // inner white space
        {"Zm8=\n", "<refused>"},
        {"Zm9v\nYmFy", "<refused>"},  // line break
        {"-_8=", "<refused>"},        // URL-safe alphabet
        {"Z=8=", "<refused>"},        // pad inside
        {"====", "<refused>"},
        {"Zm8=Zm8=", "<refused>"},  // pad before the end
    };
    for (const auto& c : cases) EXPECT_EQ(decoded_text(c.text), c.expected) << c.text;
}

TEST(Base64, UrlSafeWithoutPadding) {
    std::vector<std::uint8_t> bytes{0xfb, 0xff, 0xbf};
    // The bits of fb ff bf regroup by six as 62, 63, 62, 63, the two values whose characters
    // differ from the standard alphabet.
    EXPECT_EQ(base64url_encode_unpadded(bytes), "-_-_");
    std::vector<std::uint8_t> two{0xfb, 0xff};
    EXPECT_EQ(base64url_encode_unpadded(two), "-_8");
}

}  // namespace
}  // namespace daredove
