// The running digest of one downloaded file, and the lower-case hexadecimal form it is
// compared in.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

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
    ~FileHasher();
    FileHasher(FileHasher&&) noexcept;
    FileHasher& operator=(FileHasher&&) noexcept;

    ExpectedHash::Kind kind() const { return kind_; }

  private:
    friend void file_hasher_update(FileHasher& hasher, std::string_view bytes);
    friend bool file_hasher_matches(FileHasher& hasher, std::string_view expected);

    struct State;
    ExpectedHash::Kind kind_;
    std::unique_ptr<State> state_;
};

// Feeds bytes into the digest; the result does not depend on how the input is split.
void file_hasher_update(FileHasher& hasher, std::string_view bytes);

// Finishes the digest and answers whether its lower-case hexadecimal form equals `expected`
// exactly. The hasher is spent afterwards.
bool file_hasher_matches(FileHasher& hasher, std::string_view expected);

// Each byte as two lower-case hexadecimal digits, high half first.
std::string hex_lower(std::span<const unsigned char> bytes);

}  // namespace daredove
