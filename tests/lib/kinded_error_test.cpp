/*
 * Checks what the error types share: filling {text} and {status} into a sentence, and comparing
 * two errors.
 */
#include "lib/kinded_error.hpp"

#include <gtest/gtest.h>

#include "auth/auth_error.hpp"
#include "lib/error.hpp"

namespace daredove {
namespace {

std::string shouted(std::string_view text) { return "<" + std::string(text) + ">"; }

TEST(KindedError, SentencesFillTheirPlaceholdersOnly) {
    struct Case {
        std::string_view pattern;
        // May be null, which puts the text in unchanged; otherwise its result is put in, as when
        // shouted turns x into <x>.
        std::string (*shown)(std::string_view);
        std::string_view text;
        std::uint16_t status;
        std::string_view sentence;
    };
    const Case cases[] = {
        {"Aucun compte connecté.", nullptr, "ignoré", 0, "Aucun compte connecté."},
        {"{text}", nullptr, "le texte seul", 0, "le texte seul"},
        {"« {text} » !", shouted, "x", 0, "« <x> » !"},
        {"Étape {text} (HTTP {status}).", nullptr, "XSTS", 503, "Étape XSTS (HTTP 503)."},
        // A placeholder inside the carried text is text, not a placeholder.
        {"Erreur : {text}", nullptr, "{status} {text}", 7, "Erreur : {status} {text}"},
        {"{status}{", nullptr, "", 0, "0{"},
    };
    // Filled-in text isn't searched again, so a {status} inside it stays as written. A lone brace
    // is kept too: "{status}{" with 0 gives "0{".
    for (const Case& c : cases) {
        EXPECT_EQ(fill_sentence(c.pattern, c.shown, c.text, c.status), c.sentence) << c.pattern;
    }
}

TEST(KindedError, EqualWhenKindTextAndStatusAre) {
    EXPECT_EQ(AuthError::http_status("XSTS", 500), AuthError::http_status("XSTS", 500));
    EXPECT_NE(AuthError::http_status("XSTS", 500), AuthError::http_status("XSTS", 503));
    EXPECT_NE(AuthError::http_status("XSTS", 500), AuthError::http_status("Minecraft", 500));
    // Same text, different kind: not equal.
    EXPECT_NE(DaredoveError::network(HttpFailure{"a"}), DaredoveError::io(IoFailure{"a"}));
    // An error without an HTTP status reports 0.
    EXPECT_EQ(AuthError::cancelled().status(), 0);
}

}  // namespace
}  // namespace daredove
