#include "support/test_ca.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "tavrix/build_config.hpp"

namespace tavrix::test {

namespace fs = std::filesystem;

std::vector<std::string> riot_hosts() {
    static const char* const kPrefixes[] = {"na1", "euw1", "eun1", "kr",       "br1",    "la1",  "la2",
                                            "oc1", "tr1",  "ru",   "jp1",      "ph2",    "sg2",  "th2",
                                            "tw2", "vn2",  "me1",  "americas", "europe", "asia", "sea"};
    std::vector<std::string> out;
    for (const char* p : kPrefixes) out.push_back(std::string(p) + "." + build::kRiotBaseDomain);
    return out;
}

std::string host_of_url(const std::string& url) {
    std::string rest = url;
    const auto scheme = rest.find("://");
    if (scheme != std::string::npos) rest = rest.substr(scheme + 3);
    const auto end = rest.find_first_of("/?#");
    if (end != std::string::npos) rest = rest.substr(0, end);
    const auto at = rest.rfind('@');
    if (at != std::string::npos) rest = rest.substr(at + 1);
    const auto colon = rest.rfind(':');
    if (colon != std::string::npos && rest.find(']') == std::string::npos) rest = rest.substr(0, colon);
    return rest;
}

std::vector<std::string> service_hosts() {
    return {host_of_url(build::kDdragonBase), host_of_url(build::kBackendBase),
            host_of_url(build::kUpdateBase)};
}

namespace {

// OpenSSL objects freed at the end of their scope.
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("test CA: " + what);
}

Key new_key() {
    Key key(EVP_EC_gen("P-256"));
    if (!key) fail("cannot make a key");
    return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext || X509_add_ext(cert, ext, -1) != 1) fail(std::string("cannot add the extension ") + value);
    X509_EXTENSION_free(ext);
}

// A certificate of `key` for the common name, signed by the issuer (itself when `issuer` is null), valid from
// now for `days`, with the extensions given as (nid, value).
Cert make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key, long serial,
                      int days, const std::vector<std::pair<int, std::string>>& extensions) {
    Cert cert(X509_new());
    if (!cert) fail("cannot make a certificate");
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * days);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name),
                               -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    for (const auto& [nid, value] : extensions) add_extension(cert.get(), signer, nid, value.c_str());
    if (X509_sign(cert.get(), issuer_key, EVP_sha256()) == 0) fail("cannot sign a certificate");
    return cert;
}

void write_pem(const std::string& path, X509* cert, EVP_PKEY* key) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) fail("cannot write " + path);
    const bool ok = cert ? PEM_write_X509(f, cert) == 1
                         : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (std::fclose(f) != 0 || !ok) fail("cannot write " + path);
}

struct Store {
    std::mutex m;
    std::string dir;
    Key ca_key;
    Cert ca;
    std::map<std::vector<std::string>, TestCertificate> certs;
    long next = 1;

    const std::string& base() {
        if (dir.empty()) {
            std::string templ = (fs::temp_directory_path() / "tavrix-test-ca-XXXXXX").string();
            if (!mkdtemp(templ.data())) fail("mkdtemp failed");
            dir = templ;
            ca_key = new_key();
            ca = make_certificate(ca_key.get(), "Tavrix Test CA", nullptr, ca_key.get(), next++, 3,
                                  {{NID_basic_constraints, "critical,CA:TRUE"},
                                   {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                   {NID_subject_key_identifier, "hash"}});
            write_pem(dir + "/ca.pem", ca.get(), nullptr);
        }
        return dir;
    }

    ~Store() {
        if (!dir.empty()) {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    }
};

Store& store() {
    static Store s;
    return s;
}

}  // namespace

const TestCertificate& test_certificate(const std::vector<std::string>& extra_names) {
    auto& s = store();
    std::lock_guard lk(s.m);
    auto it = s.certs.find(extra_names);
    if (it != s.certs.end()) return it->second;
    const std::string dir = s.base();
    const long serial = s.next++;
    const std::string stem = dir + "/server" + std::to_string(serial);

    std::vector<std::string> names = riot_hosts();
    for (auto& h : service_hosts()) names.push_back(h);
    names.push_back("localhost");
    for (auto& n : extra_names) names.push_back(n);
    std::string san = "IP:127.0.0.1";
    for (auto& n : names) san += ",DNS:" + n;
    const Key key = new_key();
    const Cert cert = make_certificate(key.get(), "tavrix-test-server", s.ca.get(), s.ca_key.get(), serial, 2,
                                       {{NID_subject_alt_name, san},
                                        {NID_basic_constraints, "CA:FALSE"},
                                        {NID_ext_key_usage, "serverAuth"},
                                        {NID_key_usage, "critical,digitalSignature,keyEncipherment"},
                                        {NID_subject_key_identifier, "hash"},
                                        {NID_authority_key_identifier, "keyid:always"}});
    write_pem(stem + ".pem", cert.get(), nullptr);
    write_pem(stem + ".key", nullptr, key.get());
    TestCertificate made{dir + "/ca.pem", stem + ".pem", stem + ".key", names};
    return s.certs.emplace(extra_names, std::move(made)).first->second;
}

}  // namespace tavrix::test
