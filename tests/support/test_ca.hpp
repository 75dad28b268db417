#pragma once
// A throw-away certificate authority and server certificate (P-256 keys), made in the process with OpenSSL on first
// use and kept as PEM files in a temporary directory for the rest of the process.
//
// The server certificate covers the 17 platform hosts and 4 regional hosts of the build's Riot base domain, the
// hosts of the Data Dragon, backend and update addresses, 127.0.0.1, localhost, and any extra names asked for
// (each distinct set of extra names gets its own certificate, signed by the same CA).
#include <string>
#include <vector>

namespace tavrix::test {

struct TestCertificate {
    std::string ca_file;    // PEM of the CA: give it to the HTTP client as its extra CA file
    std::string cert_file;  // PEM of the server certificate
    std::string key_file;   // PEM of the server key
    std::vector<std::string> names;
};

const TestCertificate& test_certificate(const std::vector<std::string>& extra_names = {});

// The host names the default certificate covers (no IP addresses).
std::vector<std::string> riot_hosts();
std::vector<std::string> service_hosts();  // Data Dragon, backend and update hosts of the build

// "https://host:port/path" -> "host".
std::string host_of_url(const std::string& url);

}  // namespace tavrix::test
