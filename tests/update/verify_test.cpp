// The detached Ed25519 signature check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/update_detail.hpp"
#include "test_key.hpp"
#include "support/files.hpp"

namespace tavrix::commands::update_detail {
namespace {

using test::TestSigningKey;

// Checks verify_signature twice over, first with signatures made in process by TestSigningKey and
// then with ones made by the openssl command line tool. The table starts from one valid set of
// key, data and signature and alters one input per case, so the error text compared at the end
// belongs to that input. The tool test has openssl make a key and sign a file, reads the results
// back and expects the same function to accept them and to refuse a longer file.
TEST(VerifySignature, AcceptsOnlyTheKeysSignatureOfTheseBytes) {
    const TestSigningKey key;
    const TestSigningKey other;
    // The explicit length keeps what follows the embedded zero: 18 bytes, the zero and 11 more
    // make 30. Without it the string would end at the zero.
    const std::string data = std::string("MZ installer bytes\0with a zero", 30);
    const std::string good = key.sign(data);
    ASSERT_EQ(good.size(), 64u);
    std::string flipped_sig = good;
    // Flips one bit and keeps the size at 64, so this case gets past the length check and fails on
    // the signature itself.
    flipped_sig[10] = static_cast<char>(flipped_sig[10] ^ 0x01);
    std::string tampered = data;
    // The changed byte lies behind the embedded zero, so a check that stopped reading at the zero
    // would wrongly accept it.
    tampered.back() = static_cast<char>(tampered.back() ^ 0x80);

    struct Case {
        const char* name;
        std::string key;
        std::string data;
        std::string signature;
        const char* error;  // nullptr: verified
    };
    const Case cases[] = {
        {"good", key.public_key(), data, good, nullptr},
        {"empty installer", key.public_key(), "", key.sign(""), nullptr},
        {"tampered installer", key.public_key(), tampered, good, "the signature does not match the installer"},
        {"longer installer", key.public_key(), data + "x", good, "the signature does not match the installer"},
        {"altered signature", key.public_key(), data, flipped_sig, "the signature does not match the installer"},
        {"another key's signature", key.public_key(), data, other.sign(data), "the signature does not match the installer"},
        {"short signature", key.public_key(), data, good.substr(0, 63), "the signature is not 64 bytes"},
        {"long signature", key.public_key(), data, good + "x", "the signature is not 64 bytes"},
        {"empty signature", key.public_key(), data, "", "the signature is not 64 bytes"},
        {"no key in the build", "", data, good, "this build has no valid update signing key"},
        {"key not base64", "not base64!", data, good, "this build has no valid update signing key"},
        {"key cut short", key.public_key().substr(0, 40), data, good, "this build has no valid update signing key"},
        {"key of another kind", TestSigningKey("ED448").public_key(), data, good,
         "this build has no valid update signing key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = verify_signature(c.key, c.data, c.signature);
        if (c.error == nullptr) {
            EXPECT_TRUE(r) << r.error();
        } else {
            // An assertion rather than an expectation, since a result that succeeded has no error
            // to read on the next line.
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), c.error);
        }
    }
}

std::string read_all(const std::filesystem::path& p) { return tavrix::test::read_file(p); }

// The publisher's road with the openssl tool: the key setting is the base64 line of `openssl pkey -pubout`, the
// signature file what `openssl pkeyutl -sign -rawin` writes.
TEST(VerifySignature, AcceptsWhatTheOpensslToolPublishes) {
    if (std::system("openssl version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl tool";
    std::string tmpl = (std::filesystem::temp_directory_path() / "tavrix-sign-XXXXXX").string();
    // mkdtemp replaces the X characters in place, which is why the template is a mutable string
    // passed by data().
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::filesystem::path dir = tmpl;
    {
        // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
        // closed before openssl reads it.
        std::ofstream(dir / "installer.exe", std::ios::binary) << std::string("MZ\0\x90 installer", 14);
    }
    const std::string d = dir.string();
    const std::string script = "cd '" + d + "' && openssl genpkey -algorithm ed25519 -out key.pem 2>/dev/null" +
                               " && openssl pkey -in key.pem -pubout -out pub.pem" +
                               " && openssl pkeyutl -sign -rawin -inkey key.pem -in installer.exe -out installer.exe.sig";
    ASSERT_EQ(std::system(script.c_str()), 0);

    std::string key;
    std::istringstream pem(read_all(dir / "pub.pem"));
    // Joins the base64 lines without line breaks and drops the PEM header and footer, which gives
    // the form that the key setting has.
    for (std::string line; std::getline(pem, line);)
        if (!line.starts_with("-----")) key += line;
    const std::string installer = read_all(dir / "installer.exe");
    const std::string signature = read_all(dir / "installer.exe.sig");
    std::filesystem::remove_all(dir);

    EXPECT_TRUE(verify_signature(key, installer, signature));
    EXPECT_FALSE(verify_signature(key, installer + "!", signature));
}

}  // namespace
}  // namespace tavrix::commands::update_detail
