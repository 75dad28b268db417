/*
 * Generates a fresh key pair through OpenSSL, exports the public half once in the constructor, and
 * signs data on demand with the private half. The object owns the key until its destructor frees
 * it, and OpenSSL failures surface as exceptions.
 */
#include "test_key.hpp"

#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "http/client.hpp"
#include "base/base64.hpp"

namespace tavrix::test {

TestSigningKey::TestSigningKey(const char* kind) {
    key_ = EVP_PKEY_Q_keygen(nullptr, nullptr, kind);
    if (key_ == nullptr) throw std::runtime_error("key generation failed");
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_PUBKEY allocates the buffer itself, hence OPENSSL_free below.
    const int len = i2d_PUBKEY(key_, &der);
    if (len <= 0) throw std::runtime_error("public key export failed");
    public_key_ = base::base64_encode(std::string_view(reinterpret_cast<const char*>(der), static_cast<std::size_t>(len)));
    OPENSSL_free(der);
}

TestSigningKey::~TestSigningKey() { EVP_PKEY_free(key_); }

std::string TestSigningKey::sign(std::string_view data) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::size_t len = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    // No digest is named because Ed25519 and Ed448 hash internally. The call with a null output
    // only asks for the signature's size.
    if (ctx == nullptr || EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_) != 1 ||
        EVP_DigestSign(ctx, nullptr, &len, in, data.size()) != 1) {
        EVP_MD_CTX_free(ctx);
        throw std::runtime_error("signing failed");
    }
    std::string sig(len, '\0');
    if (EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len, in, data.size()) != 1) {
        EVP_MD_CTX_free(ctx);
        throw std::runtime_error("signing failed");
    }
    EVP_MD_CTX_free(ctx);
    sig.resize(len);
    return sig;
}

}  // namespace tavrix::test
