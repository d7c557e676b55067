#include "crypto/ed25519.hpp"

#include <openssl/bn.h>
#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace daredove {

namespace {

[[noreturn]] void crypto_unavailable() {
    std::fputs("bibliothèque cryptographique utilisable\n", stderr);
    std::abort();
}

struct BnDeleter {
    void operator()(BIGNUM* number) const { BN_free(number); }
};
struct BnCtxDeleter {
    void operator()(BN_CTX* context) const { BN_CTX_free(context); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;

Bn bn() {
    Bn number(BN_new());
    if (!number) crypto_unavailable();
    return number;
}

Bn bn_dec(const char* text) {
    BIGNUM* number = nullptr;
    if (BN_dec2bn(&number, text) == 0) crypto_unavailable();
    return Bn(number);
}

}  // namespace

// RFC 8032, 5.1.3: y is the low 255 bits (little-endian), below p; x^2 = (y^2 - 1) / (d y^2 + 1)
// must be a square mod p, and x = 0 must not come with the sign bit set.
bool ed25519_is_curve_point(std::span<const std::uint8_t, 32> encoding) {
    std::array<std::uint8_t, 32> y_bytes;
    for (std::size_t i = 0; i < 32; ++i) y_bytes[i] = encoding[31 - i];  // to big-endian
    bool sign = (y_bytes[0] & 0x80) != 0;
    y_bytes[0] &= 0x7f;

    std::unique_ptr<BN_CTX, BnCtxDeleter> ctx(BN_CTX_new());
    if (!ctx) crypto_unavailable();
    Bn p = bn_dec("57896044618658097711785492504343953926634992332820282019728792003956564819949");
    Bn d = bn_dec("37095705934669439343138083508754565189542113879843219016388785533085940283555");
    Bn y(BN_bin2bn(y_bytes.data(), static_cast<int>(y_bytes.size()), nullptr));
    if (!y) crypto_unavailable();
    if (BN_cmp(y.get(), p.get()) >= 0) return false;

    Bn one = bn(), y2 = bn(), u = bn(), v = bn(), v_inv = bn(), x2 = bn(), exponent = bn(),
       legendre = bn();
    if (!BN_one(one.get()) || !BN_mod_sqr(y2.get(), y.get(), p.get(), ctx.get()) ||
        !BN_mod_sub(u.get(), y2.get(), one.get(), p.get(), ctx.get()) ||
        !BN_mod_mul(v.get(), d.get(), y2.get(), p.get(), ctx.get()) ||
        !BN_mod_add(v.get(), v.get(), one.get(), p.get(), ctx.get()) ||
        BN_mod_inverse(v_inv.get(), v.get(), p.get(), ctx.get()) == nullptr ||
        !BN_mod_mul(x2.get(), u.get(), v_inv.get(), p.get(), ctx.get())) {
        crypto_unavailable();
    }
    if (BN_is_zero(x2.get())) return !sign;
    // Euler's criterion: x2 is a square exactly when x2^((p-1)/2) = 1.
    if (!BN_sub(exponent.get(), p.get(), one.get()) ||
        !BN_rshift1(exponent.get(), exponent.get()) ||
        !BN_mod_exp(legendre.get(), x2.get(), exponent.get(), p.get(), ctx.get())) {
        crypto_unavailable();
    }
    return BN_is_one(legendre.get());
}

bool ed25519_verify_strict(const Ed25519Signature& signature, std::string_view message,
                           const Ed25519PublicKey& public_key) {
    if (sodium_init() < 0) crypto_unavailable();
    // libsodium's verification is the strict one: canonical S, R and A not of small order,
    // the cofactorless equation compared with R's bytes.
    return crypto_sign_verify_detached(signature.data(),
                                       reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), public_key.data()) == 0;
}

}  // namespace daredove
