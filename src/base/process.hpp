#pragma once
// What the program hands to processes it starts.
#include <string>
#include <vector>

namespace tavrix::base {

// The program's environment without its secrets (the Riot API key variable), for posix_spawn.
class ChildEnvironment {
public:
    ChildEnvironment();
    char* const* data() { return pointers_.data(); }

private:
    std::vector<std::string> entries_;
    std::vector<char*> pointers_;
};

}  // namespace tavrix::base
