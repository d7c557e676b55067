/*
 * Computes message digests through OpenSSL's EVP interface and renders them as hexadecimal text. A
 * Hasher owns one EVP context from construction on, takes any number of updates, and gives its
 * result once. The one-shot functions and the file reader all go through it. A failing OpenSSL
 * call aborts the process, so only file errors come back to the caller.
 */
#include "crypto/digest.hpp"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace daredove {

namespace {

const EVP_MD* evp_digest(DigestAlgorithm algorithm) {
    switch (algorithm) {
        case DigestAlgorithm::Sha1:
            return EVP_sha1();
        case DigestAlgorithm::Sha256:
            return EVP_sha256();
        case DigestAlgorithm::Sha512:
            return EVP_sha512();
    }
    // Reached only by a value outside the enumerators; without it the function would end with no
    // return value.
    return EVP_sha512();
}

// A digest context that cannot be set up means the crypto library itself is broken.
[[noreturn]] void digest_unavailable() {
    std::fputs("condensé OpenSSL disponible\n", stderr);
    std::abort();
}

}  // namespace

std::string hex_lower(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    // The high half comes first: 0xaf gives "a" (10), then "f" (15).
    for (std::uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}

struct Hasher::Context {
    EVP_MD_CTX* ctx = nullptr;
    // Freeing a null context does nothing, so this also holds before one is allocated.
    ~Context() { EVP_MD_CTX_free(ctx); }
};

Hasher::Hasher(DigestAlgorithm algorithm) : context_(std::make_unique<Context>()) {
    context_->ctx = EVP_MD_CTX_new();
    if (context_->ctx == nullptr ||
        EVP_DigestInit_ex(context_->ctx, evp_digest(algorithm), nullptr) != 1) {
        digest_unavailable();
    }
}

// Defaulted here rather than in the header because unique_ptr needs the complete Context to
// destroy it.
Hasher::~Hasher() = default;
Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;

void Hasher::update(std::span<const std::uint8_t> bytes) {
    if (EVP_DigestUpdate(context_->ctx, bytes.data(), bytes.size()) != 1) digest_unavailable();
}

void Hasher::update(std::string_view bytes) {
    if (EVP_DigestUpdate(context_->ctx, bytes.data(), bytes.size()) != 1) digest_unavailable();
}

std::vector<std::uint8_t> Hasher::finish() {
    // Sized for the longest digest, then cut to the length OpenSSL reports, 20 bytes for SHA-1.
    std::vector<std::uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->ctx, out.data(), &length) != 1) digest_unavailable();
    out.resize(length);
    return out;
}

std::vector<std::uint8_t> digest(DigestAlgorithm algorithm, std::string_view bytes) {
    Hasher hasher(algorithm);
    hasher.update(bytes);
    return hasher.finish();
}

std::string digest_hex(DigestAlgorithm algorithm, std::string_view bytes) {
    return hex_lower(digest(algorithm, bytes));
}

Result<std::string> file_digest_hex(DigestAlgorithm algorithm, const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return fail(DaredoveError::io(IoFailure::from_errno(errno)));
    Hasher hasher(algorithm);
    std::vector<char> buffer(1 << 16);
    for (;;) {
        std::size_t count = std::fread(buffer.data(), 1, buffer.size(), file);
        if (count > 0) hasher.update(std::string_view(buffer.data(), count));
        // A short read means end of file or an error; ferror tells them apart below.
        if (count < buffer.size()) break;
    }
    // Taken before fclose, which may change errno; EIO stands in when errno is zero, so a read
    // error is still reported.
    int error_number = std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;
    std::fclose(file);
    if (error_number != 0) return fail(DaredoveError::io(IoFailure::from_errno(error_number)));
    return hasher.finish_hex();
}

}  // namespace daredove
