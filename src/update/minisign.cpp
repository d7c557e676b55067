/*
 * Decides whether downloaded data carries a valid minisign signature. Key and signature take the
 * same path: outer Base64 to file text, text to lines, lines to fixed-size fields. The key ids are
 * compared first, then the signature over the data or its digest is checked, then the one over
 * that signature and the trusted comment. The version in the comment is read last, because before
 * that check the comment proves nothing.
 */
#include "update/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <vector>

#include "crypto/base64.hpp"
#include "crypto/ed25519.hpp"
#include "lib/propagate.hpp"
#include "update/semver.hpp"

namespace daredove {

namespace {

constexpr std::string_view kInvalidEncoding =
    "la clé ou la signature de la mise à jour n'est pas au format minisign.";
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

std::unexpected<std::string> invalid_encoding() {
    return std::unexpected(std::string(kInvalidEncoding));
}

// The file's lines, each without its "\n" or "\r\n"; a final line break is optional.
std::vector<std::string_view> lines_of(std::string_view file) {
    std::vector<std::string_view> lines;
    // "a\nb\n" gives two lines, but "a\n\n" gives "a" and an empty one, so an extra blank line
    // makes the parsers' line counts fail. The views point into `file`, which must outlive them.
    while (!file.empty()) {
        const std::size_t end = file.find('\n');
        std::string_view line = file.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        file.remove_prefix(end + 1);
    }
    return lines;
}

// Outer texts come from the settings and the manifest.
std::expected<std::string, std::string> decode_outer(std::string_view base64) {
    auto bytes = base64_decode_strict(base64);
    if (!bytes) {
        return std::unexpected(std::string(
            "la clé ou la signature de la mise à jour n'est pas un texte Base64 valide."));
    }
    return std::string(bytes->begin(), bytes->end());
}

template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, const std::vector<std::uint8_t>& bytes,
               std::size_t offset) {
    // There is no bounds check: callers test the exact size first. Copying 64 bytes from offset 10
    // needs 74.
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), N, out.begin());
}

}  // namespace

std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view file) {
    const std::vector<std::string_view> lines = lines_of(file);
    if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) return invalid_encoding();
    const auto bytes = base64_decode_strict(lines[1]);
    // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key, hence the offsets 2
    // and 10 below.
    if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
        return invalid_encoding();
    }
    MinisignPublicKey key;
    copy_into(key.key_id, *bytes, 2);
    copy_into(key.key, *bytes, 10);
    return key;
}

std::expected<MinisignSignature, std::string> parse_minisign_signature(std::string_view file) {
    const std::vector<std::string_view> lines = lines_of(file);
    if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) ||
        !lines[2].starts_with(kTrustedPrefix)) {
        return invalid_encoding();
    }
    const auto line = base64_decode_strict(lines[1]);
    // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature.
    if (!line || line->size() != 74 || (*line)[0] != 'E') return invalid_encoding();
    const char algorithm = static_cast<char>((*line)[1]);
    if (algorithm != 'd' && algorithm != 'D') return invalid_encoding();
    const auto global = base64_decode_strict(lines[3]);
    if (!global || global->size() != 64) return invalid_encoding();

    MinisignSignature signature;
    signature.prehashed = algorithm == 'D';
    copy_into(signature.key_id, *line, 2);
    copy_into(signature.signature, *line, 10);
    signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    copy_into(signature.global_signature, *global, 0);
    return signature;
}

std::optional<std::string> signed_version(std::string_view trusted_comment) {
    constexpr std::string_view kVersionItem = "version:";
    // The first matching item wins. In "timestamp:1\tversion:v1.2.0" the first item does not match
    // and is cut off with its tab, and the second gives "1.2.0".
    while (true) {
        const std::size_t tab = trusted_comment.find('\t');
        const std::string_view item = trusted_comment.substr(0, tab);
        if (item.starts_with(kVersionItem)) {
            return std::string(without_leading_v(item.substr(kVersionItem.size())));
        }
        if (tab == std::string_view::npos) return std::nullopt;
        trusted_comment.remove_prefix(tab + 1);
    }
}

std::expected<void, std::string> verify_minisign(std::string_view data,
                                                 std::string_view public_key_base64,
                                                 std::string_view signature_base64,
                                                 std::string_view announced_version) {
    const auto key_file = DAREDOVE_TRY(decode_outer(public_key_base64));
    const auto signature_file = DAREDOVE_TRY(decode_outer(signature_base64));
    const auto key = DAREDOVE_TRY(parse_minisign_public_key(key_file));
    const auto signature = DAREDOVE_TRY(parse_minisign_signature(signature_file));

    // The id only names a key and proves nothing, but testing it first gives a clearer message
    // than a failed signature would.
    if (key.key_id != signature.key_id) {
        return std::unexpected(
            std::string("la mise à jour est signée avec une autre clé que celle du launcher."));
    }
    const std::unexpected<std::string> failed(
        std::string("la signature ne correspond pas au fichier téléchargé."));
    // sodium_init returns 1 when the library is already set up, so only a negative result is a
    // failure.
    if (sodium_init() < 0) return failed;

    // Declared outside the block because `signed_data` may point into it until the signature is
    // checked.
    std::string digest;
    std::string_view signed_data = data;
    if (signature.prehashed) {
        // The full 64 bytes are required: BLAKE2b mixes the output length into the hash, so a
        // shorter digest would not be a prefix of this one.
        digest.resize(crypto_generichash_BYTES_MAX);
        crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                           reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                           nullptr, 0);
        signed_data = digest;
    }
    if (!ed25519_verify_strict(signature.signature, signed_data, key.key)) return failed;

    // The message is the 64 raw signature bytes followed by the comment without its prefix or line
    // break. A comment of 10 bytes gives 74.
    std::string global_message(signature.signature.begin(), signature.signature.end());
    global_message += signature.trusted_comment;
    if (!ed25519_verify_strict(signature.global_signature, global_message, key.key)) {
        return failed;
    }

    // A comment without a version item is accepted. The comparison is exact, and only the signed
    // side loses its leading "v", so `announced_version` must be given without one.
    if (auto version = signed_version(signature.trusted_comment);
        version && *version != announced_version) {
        return std::unexpected("la mise à jour est signée pour la version " + *version +
                               ", mais le serveur annonce la version " +
                               std::string(announced_version) +
                               " : sa réponse a peut-être été modifiée pour imposer une autre "
                               "version.");
    }
    return {};
}

}  // namespace daredove
