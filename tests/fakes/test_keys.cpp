/*
 * Generates an Ed25519 key pair with libsodium and signs messages with its secret half, as raw
 * bytes or as Base64.
 */
#include "fakes/test_keys.hpp"

#include <sodium.h>

#include <stdexcept>

#include "crypto/base64.hpp"

namespace daredove::testing {

TestKeyPair::TestKeyPair() {
    // Needed before any key is made; a result of 1 means already initialised, so only a negative
    // one is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium unavailable");
    crypto_sign_keypair(public_key_.data(), secret_key_.data());
}

std::string TestKeyPair::public_key_base64() const { return base64_encode(public_key_); }

std::array<std::uint8_t, 64> TestKeyPair::sign(std::string_view message) const {
    std::array<std::uint8_t, 64> signature{};
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secret_key_.data());
    return signature;
}

std::string TestKeyPair::sign_base64(std::string_view message) const {
    return base64_encode(sign(message));
}

}  // namespace daredove::testing
