// Verification of minisign signatures, on libsodium: a public-key file and a signature file,
// each handed over as the Base64 text of the whole file. The signature line is Ed25519 over the
// data ("Ed", the legacy form) or over its BLAKE2b-512 digest ("ED"); the global signature
// covers the signature and the trusted comment, so the comment cannot be altered either.
// Failures are the launcher's own French texts, which the commands show after their French
// prefix.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace daredove {

struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
    bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 digest
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;  // after "trusted comment: "
    std::array<std::uint8_t, 64> global_signature{};
};

// The two-line file: an untrusted comment, then the Base64 of "Ed", the key id and the key.
std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view file);
// The four-line file: untrusted comment, signature line, trusted comment, global signature.
std::expected<MinisignSignature, std::string> parse_minisign_signature(std::string_view file);

// The "version:" item of a tab-separated trusted comment, leading "v" characters dropped.
std::optional<std::string> signed_version(std::string_view trusted_comment);

// Checks `data` against the signature: the key ids, the signature over the data, the global
// signature, then, when the trusted comment names a version, that it is `announced_version`.
// Both texts are the Base64 form of their files.
std::expected<void, std::string> verify_minisign(std::string_view data,
                                                 std::string_view public_key_base64,
                                                 std::string_view signature_base64,
                                                 std::string_view announced_version);

}  // namespace daredove
