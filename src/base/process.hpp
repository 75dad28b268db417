#pragma once
// What the program hands to processes it starts, and how it collects them when they end.
#include <sys/types.h>

#include <functional>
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

// Runs `body` on a detached thread of its own; false when no thread could be made.
using DetachedStart = bool (*)(std::function<void()> body);
bool start_detached(std::function<void()> body);

// Collects the exit status of the child `pid` when it ends, so that it leaves no zombie; nothing waits for it and
// nothing is thrown. A thread waits for the child; true when one was started. Without a thread (false) the child
// is kept on a list: every later call first collects, without waiting, those of the list that have ended, and what
// is still there when the program ends stays a zombie until then.
bool reap_in_background(pid_t pid, DetachedStart start = start_detached) noexcept;

}  // namespace tavrix::base
