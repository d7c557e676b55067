/*
 * Builds a P-256 key and a certificate signed with that same key, then writes both as PEM files
 * and returns their paths. The fields and the extension are filled in before signing, because the
 * signature covers them. Failures reported through check() are thrown as exceptions.
 */
#include "fakes/self_signed.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace daredove::testing {

namespace {

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("self-signed certificate: ") + what);
}

}  // namespace

TlsFiles make_self_signed_certificate(const std::filesystem::path& folder) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    check(key != nullptr, "key");
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
    check(cert != nullptr, "certificate");
    // The encoded version counts from zero, so 2 means X.509 version 3, the one that allows
    // extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Validity starts a minute in the past, which tolerates a small clock difference, and ends an
    // hour from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key.get());
    // This points into the certificate itself, so the entry added below changes its subject
    // directly.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
    check(san != nullptr, "subject alternative name");
    X509_add_ext(cert.get(), san, -1);
    // X509_add_ext() stored a copy, so the original is still owned here.
    X509_EXTENSION_free(san);
    check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signing");

    // The folder must already exist, since fopen() creates only the files.
    TlsFiles files{folder / "cert.pem", folder / "key.pem"};
    std::FILE* out = std::fopen(files.certificate.c_str(), "wb");
    check(out != nullptr, "writing the certificate");
    PEM_write_X509(out, cert.get());
    std::fclose(out);
    out = std::fopen(files.private_key.c_str(), "wb");
    check(out != nullptr, "writing the key");
    PEM_write_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
    return files;
}

}  // namespace daredove::testing
