/*
 * Checks how an upload's file name is decoded from an optional header, where each header yields a
 * name and an absent or refused one yields an empty name.
 */
#include "game/mods/upload_name.hpp"

#include <gtest/gtest.h>

namespace daredove {
namespace {

TEST(UploadName, Decoding) {
    struct Case {
        std::optional<std::string> header;
        std::string name;
    };
    // Malformed escapes stay as written, and "&" ends the value. Raw non-ASCII bytes empty the
    // name, while escaped ones decode.
    const Case cases[] = {
        {std::nullopt, ""},
        {"Mon%20Mod%2B.jar", "Mon Mod+.jar"},
        {"a+b.jar", "a b.jar"},
        {"a&b.jar", "a"},
        {"a=b.jar", "a=b.jar"},
        {"100%.jar", "100%.jar"},
        {"%4", "%4"},
        {"%zz.jar", "%zz.jar"},
        {"caf%C3%A9.jar", "café.jar"},
        {"bad%FF.jar", "bad\uFFFD.jar"},
        {"tab\there.jar", "tab\there.jar"},
        {"caf\xC3\xA9.jar", ""},
        {"a\x7f.jar", ""},
        {"a\nb.jar", ""},
        {"%00.jar", std::string("\0.jar", 5)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode_upload_name(c.header ? std::optional<std::string_view>(*c.header)
                                              : std::nullopt),
                  c.name)
            << c.header.value_or("(none)");
    }
}

}  // namespace
}  // namespace daredove
