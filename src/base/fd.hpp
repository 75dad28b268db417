#pragma once
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace tavrix::base {

// A file descriptor, closed on every way out of its scope (a throw included); a negative one is not closed.
struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Writes every byte of `bytes` to the blocking descriptor `fd`, going on after short and interrupted writes.
// The system's error of the write that failed, or none.
std::error_code write_all(int fd, std::string_view bytes);

}  // namespace tavrix::base
