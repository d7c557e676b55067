/*
 * Checks which 32-byte strings count as points of the Ed25519 curve, and that a signature holds
 * only for the exact bytes and the key it was made with.
 */
#include "crypto/ed25519.hpp"

#include <gtest/gtest.h>

#include "fakes/test_keys.hpp"

namespace daredove {
namespace {

// Reads 64 hex digits, two per byte, in the order written. A key is little-endian, so the first
// pair is the lowest byte of y and the top bit of the last pair is the sign of x: "01" followed by
// zeros is y = 1. Digits that are not hex make stoi throw.
Ed25519PublicKey hex_key(std::string_view hex) {
    Ed25519PublicKey key{};
    for (std::size_t i = 0; i < 32; ++i) {
        key[i] =
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(2 * i, 2)), nullptr, 16));
    }
    return key;
}

TEST(Ed25519, CurvePointDecoding) {
    struct Case {
        std::string_view hex;
        bool on_curve;
    };
    const Case cases[] = {
        // the base point
        {"5866666666666666666666666666666666666666666666666666666666666666", true},
        // the neutral element (y = 1)
        {"0100000000000000000000000000000000000000000000000000000000000000", true},
        // y = 1 with the sign bit set: x = 0 cannot be negative
        {"0100000000000000000000000000000000000000000000000000000000000080", false},
        // y = p, not canonical
        {"edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", false},
        // y = 2 gives no square x^2
        {"0200000000000000000000000000000000000000000000000000000000000000", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ed25519_is_curve_point(hex_key(c.hex)), c.on_curve) << c.hex;
}

TEST(Ed25519, VerifiesOnlyTheSignedBytesUnderTheKey) {
    testing::TestKeyPair keys, other;
    auto signature = keys.sign("document");
    EXPECT_TRUE(ed25519_verify_strict(signature, "document", keys.public_key()));
    // One trailing space is enough to make the signature fail, so the text is not trimmed before
    // the check.
    EXPECT_FALSE(ed25519_verify_strict(signature, "document ", keys.public_key()));
    EXPECT_FALSE(ed25519_verify_strict(signature, "document", other.public_key()));
    EXPECT_TRUE(ed25519_is_curve_point(keys.public_key()));
}

}  // namespace
}  // namespace daredove
