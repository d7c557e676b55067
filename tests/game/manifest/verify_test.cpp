/*
 * Checks the path from signed bytes to a Manifest: the ed25519 signature is verified over the
 * exact document bytes, and only then do the JSON and its schema number decide the result. The
 * fixture signs a sample catalogue with a test key pair, and the helpers derive altered signatures
 * from that good one. Refusals come back as a signature, JSON or outdated error, whereas a
 * malformed public key ends the program. Tests aimed at the reader sign their own altered
 * document, so that the signature check passes first.
 */
#include "game/manifest/verify.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "crypto/base64.hpp"
#include "fakes/failure_of.hpp"
#include "fakes/test_keys.hpp"
#include "sample_catalogue.hpp"

namespace daredove {
namespace {

using ::testing::HasSubstr;
using testing::sample_catalogue;
using testing::TestKeyPair;
using Kind = DaredoveError::Kind;

std::string signature_text(const std::array<std::uint8_t, 64>& signature) {
    return base64_encode(signature);
}

// The text must be a valid encoding of 64 bytes, because the decoded result is used without a
// test. Bytes 0 to 31 are R and bytes 32 to 63 are S, the split the helpers below rely on.
std::array<std::uint8_t, 64> decode_signature(const std::string& text) {
    auto bytes = base64_decode_strict(text);
    std::array<std::uint8_t, 64> signature{};
    std::copy(bytes->begin(), bytes->end(), signature.begin());
    return signature;
}

// S + L as 256-bit little-endian numbers: the same equation, a non-canonical S.
std::string with_s_plus_l(const std::string& text) {
    // L is the order of the ed25519 base point, stored lowest byte first; the final 0x10 stands
    // for 2^252. L times the base point is the neutral element, so adding L to S keeps the
    // equation true and the refusal has to come from a range check on S.
    static constexpr std::uint8_t order[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58,
                                               0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
                                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
    auto signature = decode_signature(text);
    unsigned carry = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        // Adds byte by byte with a carry: 0x20 + 0xed is 0x10d, which stores 0x0d and carries 1. A
        // valid S is below L, so the sum stays below 2^254 and nothing is carried out of the last
        // byte.
        unsigned sum = signature[32 + i] + order[i] + carry;
        signature[32 + i] = static_cast<std::uint8_t>(sum);
        carry = sum >> 8;
    }
    return signature_text(signature);
}

// Replaces R and keeps S. The arguments 01, 00, 00 encode y = 1, the neutral element; ec, 7f, ff
// encode y = p - 1 with p = 2^255 - 19, the point of order two.
std::string with_r(const std::string& text, std::uint8_t first, std::uint8_t last,
                   std::uint8_t fill) {
    auto signature = decode_signature(text);
    // The fill covers both ends of R too, so the first and last bytes must be set after it.
    for (std::size_t i = 0; i < 32; ++i) signature[i] = fill;
    signature[0] = first;
    signature[31] = last;
    return signature_text(signature);
}

// The last data character before "==" carries four unused bits; set the lowest.
std::string with_leftover_bit(std::string text) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // A 64-byte signature encodes to 86 data characters and two pads, so this is index 85. Its
    // canonical alphabet position is a multiple of 16, and the OR adds one: Q at 16 becomes R at
    // 17. A lenient decoder would still give the same 64 bytes.
    char& c = text[text.size() - 3];
    c = alphabet[alphabet.find(c) | 1];
    return text;
}

// A text without "+" or "/" comes back unchanged and would still be accepted, which is why the
// fixture chooses its document with care.
std::string url_safe(std::string text) {
    for (char& c : text) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return text;
}

class VerifyManifest : public ::testing::Test {
  protected:
    VerifyManifest() {
        // A document whose signature has a "+" or "/", so that the URL-safe form differs.
        for (int spaces = 0;; ++spaces) {
            // Spaces after a JSON value are legal, so the catalogue reads the same. They do change
            // the signed bytes, which is what yields a new signature: ed25519 gives the same one
            // for the same key and document.
            document_ = sample_catalogue() + std::string(spaces, ' ');
            signature_ = keys_.sign_base64(document_);
            if (signature_.find_first_of("+/") != std::string::npos) break;
        }
    }

    Result<Manifest> verify(std::string_view document, std::string_view signature) const {
        return verify_manifest(document, signature, keys_.public_key_base64());
    }

    TestKeyPair keys_;
    std::string document_;
    std::string signature_;
};

TEST_F(VerifyManifest, SignatureTable) {
    struct Case {
        const char* name;
        // Takes the good signature and returns the text to try, so a row does not depend on which
        // document the constructor settled on.
        std::function<std::string(const std::string&)> signature;
        bool accepted;
    };
    // White space is tolerated around the text but not inside it. The lengths follow from 88
    // characters: 86 drops both pads, 87 drops one, and 84 is 21 whole groups, well-formed base64
    // for 63 bytes. The line break at 44 falls between two groups, so both halves are intact.
    const std::vector<Case> cases = {
        {"as signed", [](const std::string& s) { return s; }, true},
        {"line feed after", [](const std::string& s) { return s + "\n"; }, true},
        {"carriage return and line feed after", [](const std::string& s) { return s + "\r\n"; },
         true},
        {"spaces before", [](const std::string& s) { return "   " + s; }, true},
        {"no-break space before", [](const std::string& s) { return "\xc2\xa0" + s; }, true},
        {"ideographic space after", [](const std::string& s) { return s + "\xe3\x80\x80"; }, true},
        // Only a well-formed character is white space: not the overlong form of a space, nor
        // a no-break space's second byte alone.
        {"overlong space before", [](const std::string& s) { return "\xc0\xa0" + s; }, false},
        {"stray continuation byte after", [](const std::string& s) { return s + "\xa0"; },
         false},
        {"broken over two lines",
         [](const std::string& s) { return s.substr(0, 44) + "\n" + s.substr(44); }, false},
        {"without its pads", [](const std::string& s) { return s.substr(0, 86); }, false},
        {"with one pad only", [](const std::string& s) { return s.substr(0, 87); }, false},
        {"with an extra pad", [](const std::string& s) { return s + "="; }, false},
        {"URL-safe alphabet", url_safe, false},
        {"leftover bit set", with_leftover_bit, false},
        {"S + L", with_s_plus_l, false},
        {"R the neutral element", [](const std::string& s) { return with_r(s, 0x01, 0x00, 0x00); },
         false},
        {"R of order two", [](const std::string& s) { return with_r(s, 0xec, 0x7f, 0xff); }, false},
        {"empty", [](const std::string&) { return std::string(); }, false},
        {"too short", [](const std::string& s) { return s.substr(0, 84); }, false},
        {"white space only", [](const std::string&) { return std::string(" \n\t"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto manifest = verify(document_, c.signature(signature_));
        if (c.accepted) {
            ASSERT_TRUE(manifest.has_value()) << manifest.error().message();
            EXPECT_EQ(manifest->serial, 7u);
        } else {
            ASSERT_FALSE(manifest.has_value());
            // Bad encoding, wrong length and a failed curve check share one kind.
            EXPECT_EQ(manifest.error().kind(), Kind::ManifestSignature);
        }
    }
}

TEST_F(VerifyManifest, RefusesChangedBytesAndOtherKeys) {
    std::string changed = document_;
    // A line break after the first comma leaves the JSON value the same, which shows that the
    // signature covers the bytes and not their meaning.
    changed.insert(changed.find(',') + 1, "\r\n");
    EXPECT_EQ(testing::failure_of(verify(changed, signature_)).kind(), Kind::ManifestSignature);

    TestKeyPair other;
    // The signature is genuine for this document, but verify() checks it against the public key of
    // keys_.
    EXPECT_EQ(testing::failure_of(verify(document_, other.sign_base64(document_))).kind(),
              Kind::ManifestSignature);
}

TEST_F(VerifyManifest, SmallOrderKeyRefusesEverySignature) {
    std::string neutral_key = "AQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    // With the neutral element as key, the term that ties the equation to the document vanishes,
    // since any multiple of that element is itself. The key is well formed, so the outcome is an
    // error and not a stop.
    auto manifest = verify_manifest(document_, signature_, neutral_key);
    ASSERT_FALSE(manifest.has_value());
    EXPECT_EQ(manifest.error().kind(), Kind::ManifestSignature);
}

TEST(VerifyManifestDeathTest, MalformedBuiltInKeyStopsTheProgram) {
    // A key that cannot be used is no ordinary refusal: the process ends, and EXPECT_DEATH matches
    // its error output. The three cases fail in turn on the encoding, the length (four characters
    // hold only three bytes) and the curve point.
    EXPECT_DEATH(verify_manifest("{}", "", "not base64"), "clé publique en base64");
    EXPECT_DEATH(verify_manifest("{}", "", "AAAA"), "clé publique de 32 octets");
    // y = 2 is not the y of any curve point.
    EXPECT_DEATH(verify_manifest("{}", "", "AgAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="),
                 "clé publique ed25519 valide");
}

TEST_F(VerifyManifest, SignedDocumentsThatAreNotACatalogue) {
    struct Case {
        std::string document;
        Kind kind;
        const char* message;  // part of the reader's message, for Json
    };
    // A schema number that fits u32 but is not 1 counts as outdated, whether higher or lower.
    // Anything that is not a u32 is a JSON error instead; 4294967296 is 2^32, one past the
    // largest.
    const Case cases[] = {
        {"\xef\xbb\xbf" + sample_catalogue(), Kind::Json, "expected value at line 1 column 1"},
        {sample_catalogue() + " {}", Kind::Json, "trailing characters"},
        {sample_catalogue() + "\n// comment", Kind::Json, "trailing characters"},
        {"", Kind::Json, "EOF while parsing a value"},
        {sample_catalogue(7, "2"), Kind::DaredoveOutdated, ""},
        {sample_catalogue(7, "0"), Kind::DaredoveOutdated, ""},
        {sample_catalogue(7, "\"1\""), Kind::Json, "invalid type"},
        {sample_catalogue(7, "1.0"), Kind::Json,
         "invalid type: floating point `1.0`, expected u32"},
        {sample_catalogue(7, "-1"), Kind::Json, "expected u32"},
        {sample_catalogue(7, "4294967296"), Kind::Json, "expected u32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        // Each document is signed as it stands, so the refusal comes from reading it and not from
        // its signature.
        auto manifest = verify(c.document, keys_.sign_base64(c.document));
        ASSERT_FALSE(manifest.has_value());
        EXPECT_EQ(manifest.error().kind(), c.kind);
        EXPECT_THAT(manifest.error().text(), HasSubstr(c.message));
    }
}

TEST_F(VerifyManifest, SignatureIsCheckedBeforeTheSchema) {
    std::string outdated = sample_catalogue(7, "2");
    // This document is wrong twice: signature_ belongs to document_, and schema 2 is outdated.
    // Getting the signature error proves the order, so nothing in an unverified document decides
    // the outcome.
    EXPECT_EQ(testing::failure_of(verify(outdated, signature_)).kind(), Kind::ManifestSignature);
}

TEST_F(VerifyManifest, SerialUsesTheFullUnsignedRange) {
    // This is 2^64 - 1, which a reader that went through a signed or floating-point number would
    // not keep exactly.
    std::string largest = sample_catalogue(18446744073709551615u);
    auto manifest = verify(largest, keys_.sign_base64(largest));
    ASSERT_TRUE(manifest.has_value());
    EXPECT_EQ(manifest->serial, 18446744073709551615u);

    std::string beyond = sample_catalogue();
    // 2^64 does not fit the std::uint64_t parameter of sample_catalogue, so it is put in as text.
    // The 10 is the length of "serial":7 with its quotes.
    beyond.replace(beyond.find("\"serial\":7"), 10, "\"serial\":18446744073709551616");
    EXPECT_EQ(testing::failure_of(verify(beyond, keys_.sign_base64(beyond))).kind(), Kind::Json);
}

}  // namespace
}  // namespace daredove
