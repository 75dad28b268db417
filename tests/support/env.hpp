#pragma once
// Environment variables set for a test's scope: at its end each is as it was before (or unset again).
#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrix::test {

class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const char* name, const std::string& value) { set(name, value); }
    ~ScopedEnv() {
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void set(const char* name, const std::string& value) {
        const char* was = ::getenv(name);
        kept_.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

}  // namespace tavrix::test
