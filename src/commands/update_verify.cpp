// The installer's detached Ed25519 signature, checked with OpenSSL.
#include <memory>
#include <optional>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "commands/update_detail.hpp"

#include "base/base64.hpp"

namespace tavrix::commands::update_detail {

namespace {

constexpr std::size_t kSignatureSize = 64;

struct KeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

// Decodes the key, checks its type, then verifies the signature over the whole of `data` in one
// call. An empty or unreadable key is an error, so a build without a key accepts no installer.
Result<Unit, std::string> verify_signature(std::string_view public_key_base64, std::string_view data,
                                           std::string_view signature) {
    const auto der = public_key_base64.empty() ? std::nullopt : base::base64_decode(public_key_base64);
    if (!der) return Err{std::string("this build has no valid update signing key")};
    const auto* p = reinterpret_cast<const unsigned char*>(der->data());
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(d2i_PUBKEY(nullptr, &p, static_cast<long>(der->size())));
    // d2i_PUBKEY moves `p` past the bytes it consumed, so comparing it with the end refuses a key
    // followed by extra data. Other key types are refused as well.
    if (!key || p != reinterpret_cast<const unsigned char*>(der->data()) + der->size() || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519)
        return Err{std::string("this build has no valid update signing key")};

    if (signature.size() != kSignatureSize) return Err{std::string("the signature is not 64 bytes")};

    std::unique_ptr<EVP_MD_CTX, CtxDeleter> ctx(EVP_MD_CTX_new());
    // The digest argument is null because Ed25519 does its own hashing and takes no separate
    // digest.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return Err{std::string("the signature check could not be set up")};
    const int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                    signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                                    data.size());
    // The call gives 1 for a match, 0 for a mismatch and possibly a negative value for other
    // errors, so the test must be against 1, not for nonzero.
    if (ok != 1) return Err{std::string("the signature does not match the installer")};
    return Unit{};
}

}  // namespace tavrix::commands::update_detail
