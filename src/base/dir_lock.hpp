#pragma once
// A lock on a directory shared by several processes of the program.
#include <filesystem>
#include <system_error>

namespace tavrix::base {

// An exclusive flock on the directory itself, held until destroyed. Every process of the program that reads,
// changes and writes back a file of that directory holds it around the whole pass, so that no two passes
// interleave and no save is lost. Within a process each holder opens the directory anew, so two holders in one
// process exclude each other too. Never taken while another is held.
class DirLock {
public:
    DirLock() = default;
    DirLock(DirLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    DirLock& operator=(DirLock&& other) noexcept;
    DirLock(const DirLock&) = delete;
    DirLock& operator=(const DirLock&) = delete;
    ~DirLock() { unlock(); }

    // Takes the lock of `dir` when no other holder has it, never waiting: EWOULDBLOCK (is_busy) while another
    // holds it. Creates the directory and its parents when it is missing (an error is the open's or the
    // creation's). A file system that cannot lock a directory (ENOLCK, EOPNOTSUPP, or EBADF as NFS answers)
    // leaves it unlocked without error, as it was before locks. Touches the file system: run it on the blocking
    // pool.
    std::error_code try_lock(const std::filesystem::path& dir);
    void unlock();
    bool held() const { return fd_ >= 0; }

    // Whether a try_lock failed only because another holder has the lock.
    static bool is_busy(const std::error_code& err);

private:
    int fd_ = -1;
};

}  // namespace tavrix::base
