/*
 * Checks verify_minisign with signatures made by the real minisign tool, both from committed files
 * and from keys created during the test. Key and signature files are wrapped whole in Base64
 * before they are passed in, so a Base64 line inside the file is encoded twice. The alteration
 * test splits a good signature into its lines, changes one, joins and encodes them again, and
 * expects one of four fixed texts. Separate checks cover the version carried in the signed
 * comment.
 */
#include <gtest/gtest.h>

#include "crypto/base64.hpp"
#include "fakes/temp_dir.hpp"
#include "update/minisign.hpp"
#include "update/minisign_signer.hpp"

namespace daredove {
namespace {

using testing::MinisignSigner;
using testing::TempDir;

// The launcher's own texts, read after "Téléchargement de la mise à jour impossible : ".
constexpr std::string_view kDifferentKey =
    "la mise à jour est signée avec une autre clé que celle du launcher.";
// Covers a changed file, signature, trusted comment or global signature alike; the text does not
// tell them apart.
constexpr std::string_view kFailed = "la signature ne correspond pas au fichier téléchargé.";
// For content with the wrong shape once the outer Base64 has been decoded, including an inner line
// that is not Base64 itself.
constexpr std::string_view kEncoding =
    "la clé ou la signature de la mise à jour n'est pas au format minisign.";
// Only for the outer text, the one wrapped around the whole file.
constexpr std::string_view kBase64 =
    "la clé ou la signature de la mise à jour n'est pas un texte Base64 valide.";

// A file that cannot be opened reads as an empty string, so a wrong fixture path shows up as a
// failed verification and not as a read error.
std::string fixture(const std::string& name) {
    return testing::read_whole_file(std::filesystem::path(DAREDOVE_UPDATE_FIXTURES) / name);
}

std::string encode(std::string_view text) { return base64_encode(text); }

// A final line break adds no empty line: "a\nb\n" gives "a" and "b". An empty line in the middle
// is kept, and an empty file gives no lines.
std::vector<std::string> split_lines(const std::string& file) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < file.size()) {
        const std::size_t end = file.find('\n', start);
        // Without a further line break, `end` is npos and the huge count is cut by substr to the
        // rest of the file.
        lines.push_back(file.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Ends every line with a line break, so it restores a file that split_lines took apart if that
// file ended with one.
std::string join_lines(const std::vector<std::string>& lines) {
    std::string file;
    for (const std::string& line : lines) file += line + "\n";
    return file;
}

// Flips one bit of the decoded bytes of a Base64 line, at `offset`.
std::string flip_in_line(const std::string& line, std::size_t offset) {
    // Throws if the line does not decode, as at() does for an offset past the end, so a wrong test
    // input cannot pass for a refusal.
    auto bytes = base64_decode_strict(line).value();
    bytes.at(offset) ^= 0x01;
    return base64_encode(bytes);
}

// Folds success into "ok" so that one comparison covers both outcomes. The default version is the
// one most signatures here are made for.
std::string verify_error(std::string_view data, std::string_view key, std::string_view signature,
                         std::string_view version = "0.3.1") {
    auto verified = verify_minisign(data, key, signature, version);
    return verified ? std::string("ok") : verified.error();
}

TEST(Minisign, TheCommittedFixtureSignedByTheRealToolVerifies) {
    const std::string payload = fixture("payload.txt");
    const std::string key = encode(fixture("fixture.pub"));
    const std::string signature = encode(fixture("payload.txt.minisig"));
    EXPECT_EQ(verify_error(payload, key, signature, "0.3.1"), "ok");
    // Same file, key and signature as above: only the announced version differs, and the text
    // names both versions.
    EXPECT_EQ(verify_error(payload, key, signature, "0.3.2"),
              "la mise à jour est signée pour la version 0.3.1, mais le serveur annonce la "
              "version 0.3.2 : sa réponse a peut-être été modifiée pour imposer une autre "
              "version.");
    EXPECT_EQ(verify_error(payload + "x", key, signature), kFailed);
}

TEST(Minisign, BothFormsWithAndWithoutASignedVersion) {
    TempDir folder;
    const MinisignSigner signer(folder.path());
    const std::string data = "an installer\n";
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "Ed" : "ED");
        const std::string key = signer.public_key_base64();
        // This comment has no version item, and the signature is still accepted for 0.3.1: the
        // version is compared only when one was signed.
        const std::string plain = signer.signature_file(data, "timestamp:1\tfile:setup", legacy);
        // The second line decodes to the algorithm's two letters, then the key id and the
        // signature. "Ed" is 01000101 01100100, whose first two groups of six bits, 17 and 22, are
        // R and W; "ED" ends in 01000100, which makes the second group 20, U.
        EXPECT_EQ(split_lines(plain).at(1).substr(0, 2), legacy ? "RW" : "RU");
        EXPECT_EQ(verify_error(data, key, encode(plain)), "ok");
        // The v before the number is dropped before comparing.
        EXPECT_EQ(verify_error(data, key, signer.sign_base64(data, "version:v0.3.1", legacy)),
                  "ok");
        EXPECT_EQ(
            verify_error(data, key, signer.sign_base64(data, "file:setup\tversion:0.3.2", legacy)),
            "la mise à jour est signée pour la version 0.3.2, mais le serveur annonce la "
            "version 0.3.1 : sa réponse a peut-être été modifiée pour imposer une autre "
            "version.");
    }
}

TEST(Minisign, EachAlterationIsRefusedWithItsText) {
    TempDir folder;
    // Each signer writes test.pub and test.key in its folder, so the second needs a folder of its
    // own or it would collide with the first key pair.
    const MinisignSigner signer(folder.path());
    std::filesystem::create_directory(folder / "other");
    const MinisignSigner other(folder / "other");
    const std::string data = "an installer\n";
    const std::string key = signer.public_key_base64();
    const std::vector<std::string> lines =
        split_lines(signer.signature_file(data, "timestamp:1\tversion:0.3.1"));
    ASSERT_EQ(lines.size(), 4u);
    // Works on a copy, so each case differs from the good signature in one line.
    auto with_line = [&](std::size_t index, std::string line) {
        std::vector<std::string> changed = lines;
        changed.at(index) = std::move(line);
        return encode(join_lines(changed));
    };
    const std::vector<std::string> key_lines = split_lines(signer.public_key_file());

    struct Case {
        const char* name;
        std::string data;
        std::string key;
        std::string signature;
        std::string_view expected;
    };
    // In the signature line, bytes 0 and 1 name the algorithm, 2 to 9 are the key id and 10 to 73
    // the signature: flipping byte 2 therefore reads as another key, and byte 40 as a bad
    // signature. Removing the version from the trusted comment fails through the global signature,
    // although a signature made without a version is accepted. In the last case "RWQ=" would
    // decode, but the line break after it is not allowed.
    const Case cases[] = {
        {"another key", data, other.public_key_base64(), encode(join_lines(lines)), kDifferentKey},
        {"key id changed in the signature", data, key, with_line(1, flip_in_line(lines[1], 2)),
         kDifferentKey},
        {"flipped byte in the file", "an installer\r", key, encode(join_lines(lines)), kFailed},
        {"flipped byte in the signature", data, key, with_line(1, flip_in_line(lines[1], 40)),
         kFailed},
        {"trusted comment changed", data, key,
         with_line(2, "trusted comment: timestamp:1\tversion:0.3.0"), kFailed},
        {"trusted comment without its version", data, key,
         with_line(2, "trusted comment: timestamp:1"), kFailed},
        {"flipped byte in the global signature", data, key, with_line(3, flip_in_line(lines[3], 5)),
         kFailed},
        {"signature line cut", data, key, with_line(1, lines[1].substr(0, 40)), kEncoding},
        {"unknown algorithm", data, key,
         with_line(1,
                   [&] {
                       // Turns the two algorithm letters into "EX", which neither form uses; the
                       // line stays valid Base64 of the right length.
                       auto bytes = base64_decode_strict(lines[1]).value();
                       bytes[1] = 'X';
                       return base64_encode(bytes);
                   }()),
         kEncoding},
        {"no trusted comment prefix", data, key, with_line(2, "comment: version:0.3.1"), kEncoding},
        {"no untrusted comment", data, key, with_line(0, "a comment"), kEncoding},
        {"three lines", data, key, encode(lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n"),
         kEncoding},
        {"global signature not Base64", data, key, with_line(3, "!!!!"), kEncoding},
        {"key line not Base64", data, encode(key_lines[0] + "\n" + "RW$$\n"),
         encode(join_lines(lines)), kEncoding},
        {"key of another algorithm", data,
         encode(key_lines[0] + "\n" +
                [&] {
                    auto bytes = base64_decode_strict(key_lines[1]).value();
                    // "ED" is accepted at the start of a signature but not of a key, which says
                    // "Ed" for both forms.
                    bytes[1] = 'D';
                    return base64_encode(bytes);
                }() +
                "\n"),
         encode(join_lines(lines)), kEncoding},
        {"signature not Base64", data, key, "not base64!", kBase64},
        {"key not Base64", data, "RWQ=\n", encode(join_lines(lines)), kBase64},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(verify_error(item.data, item.key, item.signature), item.expected) << item.name;
    }
    // The untouched signature passes, also with Windows line breaks.
    EXPECT_EQ(verify_error(data, key, encode(join_lines(lines))), "ok");
    std::string crlf;
    for (const std::string& line : lines) crlf += line + "\r\n";
    EXPECT_EQ(verify_error(data, key, encode(crlf)), "ok");
}

TEST(Minisign, TheVersionItemIsOneTabSeparatedItem) {
    EXPECT_EQ(signed_version("version:0.3.1"), "0.3.1");
    // Every leading v is dropped, and the item may stand anywhere between tabs.
    EXPECT_EQ(signed_version("timestamp:5\tversion:vv0.3.1\tfile:x"), "0.3.1");
    // A space does not separate items: this is a single item that begins with "timestamp:".
    EXPECT_EQ(signed_version("timestamp:5 version:0.3.1"), std::nullopt);
    EXPECT_EQ(signed_version(""), std::nullopt);
}

}  // namespace
}  // namespace daredove
