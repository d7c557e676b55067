/*
 * Feeds one file's bytes, in order, to a digest whose algorithm is fixed at construction, then
 * compares the result.
 */
#include "game/download/file_hasher.hpp"

namespace daredove {

DigestAlgorithm digest_algorithm(ExpectedHash::Kind kind) {
    return kind == ExpectedHash::Kind::Sha1 ? DigestAlgorithm::Sha1 : DigestAlgorithm::Sha512;
}

FileHasher::FileHasher(ExpectedHash::Kind kind) : kind_(kind), hasher_(digest_algorithm(kind)) {}

void file_hasher_update(FileHasher& hasher, std::string_view bytes) {
    hasher.hasher_.update(bytes);
}

bool file_hasher_matches(FileHasher& hasher, std::string_view expected) {
    // The comparison is exact, so upper-case hexadecimal in `expected` fails even for the right
    // digest.
    return hasher.hasher_.finish_hex() == expected;
}

}  // namespace daredove
