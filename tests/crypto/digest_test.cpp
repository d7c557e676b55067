/*
 * Checks the digest functions against published vectors, and checks that hashing in pieces or from
 * a file gives the same result as hashing the whole text in memory.
 */
#include "crypto/digest.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "fakes/temp_dir.hpp"

namespace daredove {
namespace {

TEST(Digest, KnownVectors) {
    EXPECT_EQ(sha1_hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha512_hex("abc"),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    EXPECT_EQ(sha1_hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Digest, PieceByPieceEqualsWhole) {
    std::string data(100001, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    for (auto algorithm :
         {DigestAlgorithm::Sha1, DigestAlgorithm::Sha256, DigestAlgorithm::Sha512}) {
        Hasher hasher(algorithm);
        // 100001 bytes make 100 pieces of 999 and a last one of 101, which substr cuts short by
        // itself. As 999 is no multiple of the 64 or 128 byte blocks, pieces end inside blocks and
        // the hasher must carry the rest over.
        for (std::size_t at = 0; at < data.size(); at += 999) {
            hasher.update(std::string_view(data).substr(at, 999));
        }
        EXPECT_EQ(hasher.finish_hex(), digest_hex(algorithm, data));
    }
}

TEST(Digest, FileDigestAndUnreadableFile) {
    testing::TempDir temp;
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read.
    std::ofstream(temp / "f", std::ios::binary) << "abc";
    auto digest = file_digest_hex(DigestAlgorithm::Sha1, temp / "f");
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(*digest, sha1_hex("abc"));

    auto missing = file_digest_hex(DigestAlgorithm::Sha1, temp / "none");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");
}

TEST(Digest, HexIsLowerCaseHighHalfFirst) {
    // 0x0f must keep its leading zero, and 0xa0 would read "0a" if the halves were swapped.
    std::vector<std::uint8_t> bytes{0x00, 0x0f, 0xa0, 0xff};
    EXPECT_EQ(hex_lower(bytes), "000fa0ff");
}

}  // namespace
}  // namespace daredove
