#include "base/process.hpp"

#include <sys/wait.h>

#include <cerrno>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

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

namespace {

// Children whose waiting thread could not be started.
std::mutex unwaited_mutex;
std::vector<pid_t> unwaited;

// Whether the child is gone (collected now, or not ours to collect any more).
bool collected(pid_t pid, int options) {
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(pid, &status, options)) < 0 && errno == EINTR) {
    }
    return r == pid || (r < 0 && errno == ECHILD);
}

}  // namespace

bool start_detached(std::function<void()> body) {
    try {
        std::thread(std::move(body)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

bool reap_in_background(pid_t pid, DetachedStart start) noexcept {
    try {
        std::lock_guard lock(unwaited_mutex);
        std::erase_if(unwaited, [](pid_t p) { return collected(p, WNOHANG); });
    } catch (...) {
        // std::mutex::lock failing: the list waits for the next call.
    }
    try {
        if (start([pid] { (void)collected(pid, 0); })) return true;
    } catch (...) {
        // the body could not be made (no memory): no thread either
    }
    try {
        std::lock_guard lock(unwaited_mutex);
        unwaited.push_back(pid);
    } catch (...) {
        // No room on the list: a zombie until the program ends.
    }
    return false;
}

}  // namespace tavrix::base
