#pragma once
// Ed25519 keys made at test time, to sign test installers.
#include <memory>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace tavrix::test {

class TestSigningKey {
public:
    // kind: "ED25519" (the update key kind) or another OpenSSL key type such as "ED448" for a key of the wrong kind.
    explicit TestSigningKey(const char* kind = "ED25519");
    ~TestSigningKey();
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    // Base64 of the DER public key, the form of the build setting.
    const std::string& public_key() const { return public_key_; }
    // The detached signature of `data` (64 raw bytes for Ed25519).
    std::string sign(std::string_view data) const;

private:
    EVP_PKEY* key_ = nullptr;
    std::string public_key_;
};

}  // namespace tavrix::test
