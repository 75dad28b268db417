// Fetches a 4 GiB gzip bomb from a fake server in this process and prints what came of it and the peak memory:
//   body_error=answer larger than 67108864 bytes
//   vmhwm_kib=123456
// The test runs it as a program of its own, so that the peak memory is this request's alone.
// With the argument "oom" the client's bound is far above the answer and the process may take only 256 MiB more
// address space than it has when the request starts, so the body cannot grow past about half of that; then the
// same client fetches a small answer:
//   body_error=out of memory
//   next=200 {}
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "http/client.hpp"
#include "support/fake_server.hpp"
#include "support/gzip.hpp"

using namespace tavrix;

namespace {
std::string status_field(const char* name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(name) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    return "";
}
}  // namespace

int main(int argc, char** argv) {
    const bool oom = argc > 1 && std::strcmp(argv[1], "oom") == 0;
    test::FakeServer server;
    server.route("", "/bomb",
                 {test::Reply::status(200, test::gzip_of_zeros(4ull << 30))
                      .header("Content-Type", "application/json")
                      .header("Content-Encoding", "gzip")});
    server.route("", "/small", {test::Reply::json("{}")});
    rt::Runtime runtime(2);
    auto options = server.client_options();
    if (oom) options.max_body_bytes = 64ull << 30;
    auto client = http::HttpClient::create(std::move(options));
    if (!client) {
        std::printf("error=%s\n", client.error().c_str());
        return 1;
    }
    if (oom) {
        const rlim_t mapped = static_cast<rlim_t>(std::stol(status_field("VmSize"))) * 1024;
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = std::min<rlim_t>(mapped + (rlim_t{256} << 20), limit.rlim_max);
        if (::setrlimit(RLIMIT_AS, &limit) != 0) {
            std::printf("error=setrlimit: %s\n", std::strerror(errno));
            return 1;
        }
    }
    auto res = runtime.block_on((*client)->get("https://euw1.api.riotgames.com/bomb"));
    if (!res) {
        std::printf("error=%s\n", res.error().c_str());
    } else {
        std::printf("status=%u\n", res->status);
        std::printf("body_error=%s\n", res->body_error.value_or("").c_str());
        std::printf("body_bytes=%zu\n", res->body.size());
    }
    if (oom) {
        auto next = runtime.block_on((*client)->get("https://euw1.api.riotgames.com/small"));
        if (!next) std::printf("next=%s\n", next.error().c_str());
        else std::printf("next=%u %s\n", next->status, next->body.c_str());
    }
    // "  123456 kB"
    std::printf("vmhwm_kib=%ld\n", std::stol(status_field("VmHWM")));
    return 0;
}
