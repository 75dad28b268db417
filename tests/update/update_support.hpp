#pragma once
// Shared pieces of the update tests: a private TMPDIR per test and a fake update server on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http/client.hpp"
#include "runtime/runtime.hpp"
#include "support/fake_server.hpp"
#include "support/test_ca.hpp"
#include "tavrix/build_config.hpp"

namespace tavrix::test {

// Points TMPDIR at a fresh directory for the test's lifetime.
class ScopedTmpdir {
public:
    ScopedTmpdir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tavrix-update-test-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        ::setenv("TMPDIR", dir_.c_str(), 1);
    }
    ~ScopedTmpdir() {
        if (old_) ::setenv("TMPDIR", old_->c_str(), 1);
        else ::unsetenv("TMPDIR");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& path() const { return dir_; }
    // Every file and directory below it, relative, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_))
            out.push_back(std::filesystem::relative(e.path(), dir_).string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::filesystem::path dir_;
    std::optional<std::string> old_;
};

// A fake server that answers for the build's update host; every other host and port also lands on it, so a
// request that should not have been made is seen here and never leaves the machine.
class UpdateServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        client = client_with_timeout(std::chrono::seconds(15));
        ASSERT_TRUE(client);
    }

    // An update client (standard certificate checks, the test CA trusted) with this time limit.
    std::shared_ptr<http::HttpClient> client_with_timeout(std::chrono::milliseconds limit) const {
        http::ClientOptions base;
        base.timeout = limit;
        auto options = server.client_options(std::move(base));
        options.connect_to.push_back("::127.0.0.1:" + std::to_string(server.port()));
        auto c = http::HttpClient::create(options);
        return c ? *c : nullptr;
    }

    static std::string update_host() { return host_of_url(build::kUpdateBase); }
    static std::string update_url(const std::string& path) { return std::string(build::kUpdateBase) + path; }

    FakeServer server;
    // Declared before the client, so that the client (and any transfer still waiting in it) ends first.
    rt::Runtime runtime{2};
    std::shared_ptr<http::HttpClient> client;
};

}  // namespace tavrix::test
