// An Ed25519 key pair made for one test, to sign documents the way a publisher would.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace daredove::testing {

class TestKeyPair {
  public:
    TestKeyPair();

    const std::array<std::uint8_t, 32>& public_key() const { return public_key_; }
    std::string public_key_base64() const;
    std::array<std::uint8_t, 64> sign(std::string_view message) const;
    // The signature in standard Base64 (88 characters), as a detached signature file holds it.
    std::string sign_base64(std::string_view message) const;

  private:
    std::array<std::uint8_t, 32> public_key_{};
    std::array<std::uint8_t, 64> secret_key_{};
};

}  // namespace daredove::testing
