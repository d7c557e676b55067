// Ed25519 signatures (pure Ed25519, no context, no pre-hash), verified strictly: S must be
// below the group order, neither R nor the public key may be of small order, and the
// equation is checked without the cofactor against R's exact encoding.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace daredove {

using Ed25519PublicKey = std::array<std::uint8_t, 32>;
using Ed25519Signature = std::array<std::uint8_t, 64>;

// Whether 32 bytes are the encoding of a point of the curve (any order).
bool ed25519_is_curve_point(std::span<const std::uint8_t, 32> encoding);

bool ed25519_verify_strict(const Ed25519Signature& signature, std::string_view message,
                           const Ed25519PublicKey& public_key);

}  // namespace daredove
