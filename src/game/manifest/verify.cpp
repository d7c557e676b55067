#include "game/manifest/verify.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "crypto/base64.hpp"
#include "crypto/ed25519.hpp"

namespace daredove {

namespace {

constexpr std::uint32_t supported_schema = 1;

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f ||
           c == 0x205f || c == 0x3000;
}

// The code point of a well-formed sequence of 1 to 3 bytes (every white space character
// fits in 3); none for anything else, which is then never white space.
std::optional<char32_t> decode(std::string_view sequence) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
    if (sequence.size() == 1 && b(0) < 0x80) return b(0);
    if (sequence.size() == 2 && b(0) >= 0xc2 && b(0) <= 0xdf && (b(1) & 0xc0) == 0x80) {
        return ((b(0) & 0x1f) << 6) | (b(1) & 0x3f);
    }
    if (sequence.size() == 3 && (b(0) & 0xf0) == 0xe0 && (b(1) & 0xc0) == 0x80 &&
        (b(2) & 0xc0) == 0x80) {
        char32_t c = ((b(0) & 0x0f) << 12) | ((b(1) & 0x3f) << 6) | (b(2) & 0x3f);
        if (c >= 0x800) return c;  // not an overlong form
    }
    return std::nullopt;
}

bool white_space_prefix(std::string_view text, std::size_t length) {
    if (text.size() < length) return false;
    auto c = decode(text.substr(0, length));
    return c && is_white_space(*c);
}

bool white_space_suffix(std::string_view text, std::size_t length) {
    if (text.size() < length) return false;
    auto c = decode(text.substr(text.size() - length));
    return c && is_white_space(*c);
}

[[noreturn]] void stop(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}

// The built-in key is the program's own constant: a bad one is a build fault, not an input.
Ed25519PublicKey decode_public_key(std::string_view text) {
    auto bytes = base64_decode_strict(text);
    if (!bytes) stop("clé publique en base64");
    if (bytes->size() != 32) stop("clé publique de 32 octets");
    Ed25519PublicKey key;
    std::memcpy(key.data(), bytes->data(), key.size());
    if (!ed25519_is_curve_point(key)) stop("clé publique ed25519 valide");
    return key;
}

}  // namespace

std::string_view trim_unicode_white_space(std::string_view text) {
    for (bool trimmed = true; trimmed && !text.empty();) {
        trimmed = false;
        for (std::size_t length = 1; length <= 3; ++length) {
            if (white_space_prefix(text, length)) {
                text.remove_prefix(length);
                trimmed = true;
                break;
            }
        }
    }
    for (bool trimmed = true; trimmed && !text.empty();) {
        trimmed = false;
        for (std::size_t length = 1; length <= 3; ++length) {
            if (white_space_suffix(text, length)) {
                text.remove_suffix(length);
                trimmed = true;
                break;
            }
        }
    }
    return text;
}

Result<Manifest> verify_manifest(std::string_view document, std::string_view signature_text,
                                 std::string_view public_key) {
    Ed25519PublicKey key = decode_public_key(public_key);

    auto signature_bytes = base64_decode_strict(trim_unicode_white_space(signature_text));
    if (!signature_bytes || signature_bytes->size() != 64) {
        return fail(DaredoveError::manifest_signature());
    }
    Ed25519Signature signature;
    std::memcpy(signature.data(), signature_bytes->data(), signature.size());
    if (!ed25519_verify_strict(signature, document, key)) {
        return fail(DaredoveError::manifest_signature());
    }

    auto manifest = json::read_document<Manifest>(document);
    if (!manifest) return manifest;
    if (manifest->schema != supported_schema) return fail(DaredoveError::outdated());
    return manifest;
}

}  // namespace daredove
