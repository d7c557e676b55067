#include "game/download/file_hasher.hpp"

#include <openssl/evp.h>

#include <cstdlib>

namespace daredove {

struct FileHasher::State {
    EVP_MD_CTX* context = nullptr;
    ~State() { EVP_MD_CTX_free(context); }
};

FileHasher::FileHasher(ExpectedHash::Kind kind) : kind_(kind), state_(std::make_unique<State>()) {
    state_->context = EVP_MD_CTX_new();
    const EVP_MD* digest = kind == ExpectedHash::Kind::Sha1 ? EVP_sha1() : EVP_sha512();
    // Only allocation can fail here, and running out of memory stops the program anyway.
    if (state_->context == nullptr || EVP_DigestInit_ex(state_->context, digest, nullptr) != 1) {
        std::abort();
    }
}

FileHasher::~FileHasher() = default;
FileHasher::FileHasher(FileHasher&&) noexcept = default;
FileHasher& FileHasher::operator=(FileHasher&&) noexcept = default;

void file_hasher_update(FileHasher& hasher, std::string_view bytes) {
    if (!bytes.empty()) EVP_DigestUpdate(hasher.state_->context, bytes.data(), bytes.size());
}

bool file_hasher_matches(FileHasher& hasher, std::string_view expected) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(hasher.state_->context, digest, &length) != 1) return false;
    return hex_lower({digest, length}) == expected;
}

std::string hex_lower(std::span<const unsigned char> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

}  // namespace daredove
