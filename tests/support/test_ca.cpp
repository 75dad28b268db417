#include "support/test_ca.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>

#include <unistd.h>

#include "tavrix/build_config.hpp"

namespace tavrix::test {

namespace fs = std::filesystem;

std::vector<std::string> riot_hosts() {
    static const char* const kPrefixes[] = {"na1", "euw1", "eun1", "kr",  "br1", "la1", "la2", "oc1", "tr1",
                                            "ru",  "jp1",  "ph2",  "sg2", "th2", "tw2", "vn2", "me1", "americas",
                                            "europe", "asia", "sea"};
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
    return {host_of_url(build::kDdragonBase), host_of_url(build::kBackendBase), host_of_url(build::kUpdateBase)};
}

namespace {

void run(const std::string& cmd) {
    const std::string full = cmd + " >/dev/null 2>&1";
    if (std::system(full.c_str()) != 0) throw std::runtime_error("test CA: command failed: " + cmd);
}

struct Store {
    std::mutex m;
    std::string dir;
    std::map<std::vector<std::string>, TestCertificate> certs;
    int next = 0;

    const std::string& base() {
        if (dir.empty()) {
            std::string templ = (fs::temp_directory_path() / "tavrix-test-ca-XXXXXX").string();
            if (!mkdtemp(templ.data())) throw std::runtime_error("test CA: mkdtemp failed");
            dir = templ;
            const std::string ca_key = dir + "/ca.key", ca_pem = dir + "/ca.pem";
            run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout '" + ca_key +
                "' -out '" + ca_pem + "' -days 3 -subj '/CN=Tavrix Test CA'" +
                " -addext 'basicConstraints=critical,CA:TRUE' -addext 'keyUsage=critical,keyCertSign,cRLSign'");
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
    const std::string stem = dir + "/server" + std::to_string(s.next++);

    std::vector<std::string> names = riot_hosts();
    for (auto& h : service_hosts()) names.push_back(h);
    names.push_back("localhost");
    for (auto& n : extra_names) names.push_back(n);
    std::string san = "subjectAltName=IP:127.0.0.1";
    for (auto& n : names) san += ",DNS:" + n;
    {
        std::ofstream ext(stem + ".ext");
        ext << san << "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
            << "keyUsage=critical,digitalSignature,keyEncipherment\n";
    }
    run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout '" + stem + ".key' -out '" +
        stem + ".csr' -subj '/CN=tavrix-test-server'");
    run("openssl x509 -req -in '" + stem + ".csr' -CA '" + dir + "/ca.pem' -CAkey '" + dir +
        "/ca.key' -CAcreateserial -out '" + stem + ".pem' -days 2 -extfile '" + stem + ".ext'");
    TestCertificate cert{dir + "/ca.pem", stem + ".pem", stem + ".key", names};
    return s.certs.emplace(extra_names, std::move(cert)).first->second;
}

}  // namespace tavrix::test
