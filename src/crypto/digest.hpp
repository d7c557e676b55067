// SHA-1, SHA-256 and SHA-512 digests, in one go or fed piece by piece, with their lower-case
// hexadecimal form.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/error.hpp"

namespace daredove {

enum class DigestAlgorithm { Sha1, Sha256, Sha512 };

// Each byte as two lower-case hexadecimal digits, high half first, no separator.
std::string hex_lower(std::span<const std::uint8_t> bytes);

// A digest being computed; feed it with `update`, then `finish` once.
class Hasher {
  public:
    explicit Hasher(DigestAlgorithm algorithm);
    ~Hasher();
    Hasher(Hasher&&) noexcept;
    Hasher& operator=(Hasher&&) noexcept;
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    void update(std::string_view bytes);
    // The digest: 20 bytes for SHA-1, 32 for SHA-256, 64 for SHA-512. The hasher is spent.
    std::vector<std::uint8_t> finish();
    std::string finish_hex() { return hex_lower(finish()); }

  private:
    struct Context;
    std::unique_ptr<Context> context_;
};

std::vector<std::uint8_t> digest(DigestAlgorithm algorithm, std::string_view bytes);
std::string digest_hex(DigestAlgorithm algorithm, std::string_view bytes);
inline std::string sha1_hex(std::string_view bytes) {
    return digest_hex(DigestAlgorithm::Sha1, bytes);
}
inline std::string sha256_hex(std::string_view bytes) {
    return digest_hex(DigestAlgorithm::Sha256, bytes);
}
inline std::string sha512_hex(std::string_view bytes) {
    return digest_hex(DigestAlgorithm::Sha512, bytes);
}

// The hexadecimal digest of a whole file, read piece by piece; `Io` when it cannot be read.
Result<std::string> file_digest_hex(DigestAlgorithm algorithm, const std::filesystem::path& path);

}  // namespace daredove
