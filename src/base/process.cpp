#include "base/process.hpp"

#include <string_view>

extern char** environ;

namespace tavrix::base {

ChildEnvironment::ChildEnvironment() {
    constexpr std::string_view kSecret = "TAVRIX_RIOT_API_KEY=";
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry = *e;
        if (entry.starts_with(kSecret)) continue;
        entries_.emplace_back(entry);
    }
    for (std::string& e : entries_) pointers_.push_back(e.data());
    pointers_.push_back(nullptr);
}

}  // namespace tavrix::base
