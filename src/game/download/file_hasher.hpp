// The running digest of one downloaded file, compared in lower-case hexadecimal.
#pragma once

#include <string>
#include <string_view>

#include "crypto/digest.hpp"

namespace daredove {

struct ExpectedHash {
    enum class Kind { Sha1, Sha512 };
    Kind kind = Kind::Sha1;
    std::string hex;  // compared byte for byte with the lower-case digest

    static ExpectedHash sha1(std::string hex) { return {Kind::Sha1, std::move(hex)}; }
    static ExpectedHash sha512(std::string hex) { return {Kind::Sha512, std::move(hex)}; }
    friend bool operator==(const ExpectedHash&, const ExpectedHash&) = default;
};

class FileHasher {
  public:
    explicit FileHasher(ExpectedHash::Kind kind);
    ExpectedHash::Kind kind() const { return kind_; }

  private:
    friend void file_hasher_update(FileHasher& hasher, std::string_view bytes);
    friend bool file_hasher_matches(FileHasher& hasher, std::string_view expected);

    ExpectedHash::Kind kind_;
    Hasher hasher_;
};

DigestAlgorithm digest_algorithm(ExpectedHash::Kind kind);

// Feeds bytes into the digest; the result does not depend on how the input is split.
void file_hasher_update(FileHasher& hasher, std::string_view bytes);

// Finishes the digest and answers whether its lower-case hexadecimal form equals `expected`
// exactly. The hasher is spent afterwards.
bool file_hasher_matches(FileHasher& hasher, std::string_view expected);

}  // namespace daredove
