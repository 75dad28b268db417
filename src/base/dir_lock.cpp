/*
 * Holds an flock on a directory for as long as a descriptor of it stays open, so whoever has fd_
 * has the lock. try_lock first gives up a lock already held, opens the directory, and stores the
 * descriptor only once flock has succeeded; a move hands it on and leaves the source empty.
 */
#include "base/dir_lock.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tavrix::base {

DirLock& DirLock::operator=(DirLock&& other) noexcept {
    if (this != &other) {
        unlock();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

std::error_code DirLock::try_lock(const std::filesystem::path& dir) {
    unlock();
    const char* name = dir.empty() ? "." : dir.c_str();
    int fd = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) return ec;
        fd = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) return {errno, std::system_category()};
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return {};
        }
        const int err = errno;
        if (err == EINTR) continue;
        ::close(fd);
        // Success is returned with fd_ still -1, so held() is what tells this case from a lock
        // really taken.
        if (err == ENOLCK || err == EOPNOTSUPP || err == EBADF) return {};
        return {err, std::system_category()};
    }
}

bool DirLock::is_busy(const std::error_code& err) {
    return err.category() == std::system_category() && err.value() == EWOULDBLOCK;
}

void DirLock::unlock() {
    if (fd_ < 0) return;
    // Closing the only descriptor of this open releases its lock.
    ::close(fd_);
    fd_ = -1;
}

}  // namespace tavrix::base
