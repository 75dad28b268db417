// The installer's detached Ed25519 signature, checked with OpenSSL.
#include <memory>
#include <optional>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "commands/update_detail.hpp"

namespace tavrix::commands::update_detail {

namespace {

constexpr std::size_t kSignatureSize = 64;

int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Standard base64 with padding; anything else is no key.
std::optional<std::vector<unsigned char>> base64_decode(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::size_t pad = 0;
    if (text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
    std::vector<unsigned char> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t v = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            const bool in_pad = i + 4 == text.size() && j >= 4 - pad;
            const int d = in_pad ? (c == '=' ? 0 : -1) : base64_value(c);
            if (d < 0) return std::nullopt;
            v = v << 6 | static_cast<std::uint32_t>(d);
        }
        out.push_back(static_cast<unsigned char>(v >> 16));
        out.push_back(static_cast<unsigned char>(v >> 8));
        out.push_back(static_cast<unsigned char>(v));
    }
    out.resize(out.size() - pad);
    return out;
}

struct KeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

Result<Unit, std::string> verify_signature(std::string_view public_key_base64, std::string_view data,
                                           std::string_view signature) {
    const auto der = base64_decode(public_key_base64);
    if (!der) return Err{std::string("this build has no valid update signing key")};
    const unsigned char* p = der->data();
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(d2i_PUBKEY(nullptr, &p, static_cast<long>(der->size())));
    if (!key || p != der->data() + der->size() || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519)
        return Err{std::string("this build has no valid update signing key")};

    if (signature.size() != kSignatureSize) return Err{std::string("the signature is not 64 bytes")};

    std::unique_ptr<EVP_MD_CTX, CtxDeleter> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return Err{std::string("the signature check could not be set up")};
    const int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                    signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                                    data.size());
    if (ok != 1) return Err{std::string("the signature does not match the installer")};
    return Unit{};
}

}  // namespace tavrix::commands::update_detail
