#pragma once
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

}  // namespace tavrix::base
