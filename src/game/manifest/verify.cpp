/*
 * Accepts a catalogue through checks in a fixed order: key, signature, JSON, then schema. The
 * signature is checked over the raw document, so the parser only meets bytes signed with the
 * publisher's key, and a schema refusal always concerns a genuine document.
 */
#include "game/manifest/verify.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crypto/base64.hpp"
#include "crypto/ed25519.hpp"
#include "lib/propagate.hpp"
#include "lib/white_space.hpp"

namespace daredove {

namespace {

constexpr std::uint32_t supported_schema = 1;

[[noreturn]] void stop(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}

// The built-in key is the program's own constant: a bad one is a build fault, not an input.
Ed25519PublicKey decode_public_key(std::string_view text) {
    auto bytes = base64_decode_strict(text);
    if (!bytes) stop("clé publique en base64");
    // The copy below reads 32 bytes, so the length must be settled first.
    if (bytes->size() != 32) stop("clé publique de 32 octets");
    Ed25519PublicKey key;
    std::memcpy(key.data(), bytes->data(), key.size());
    if (!ed25519_is_curve_point(key)) stop("clé publique ed25519 valide");
    return key;
}

}  // namespace

Result<Manifest> verify_manifest(std::string_view document, std::string_view signature_text,
                                 std::string_view public_key) {
    Ed25519PublicKey key = decode_public_key(public_key);

    auto signature_bytes = base64_decode_strict(trim_unicode(signature_text));
    // Bad Base64 and a wrong length give the same error as a failed check. The length test also
    // keeps the copy below from reading past the decoded bytes.
    if (!signature_bytes || signature_bytes->size() != 64) {
        return fail(DaredoveError::manifest_signature());
    }
    Ed25519Signature signature;
    std::memcpy(signature.data(), signature_bytes->data(), signature.size());
    if (!ed25519_verify_strict(signature, document, key)) {
        return fail(DaredoveError::manifest_signature());
    }

    auto manifest = DAREDOVE_TRY(json::read_document<Manifest>(document));
    // An exact match: schema 0 is refused just as schema 2 is.
    if (manifest.schema != supported_schema) return fail(DaredoveError::outdated());
    return manifest;
}

}  // namespace daredove
