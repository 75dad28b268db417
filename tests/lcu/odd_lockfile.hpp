#pragma once
// Lockfiles that are not small regular files: a FIFO (no writer ever opens it), a link to /dev/zero and a 200 MB
// sparse file that begins with a well-formed lockfile line for `port`.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/fd.hpp"
#include "support/league_process.hpp"

namespace tavrix::test {

enum class OddLockfile { Fifo, DevZeroLink, Huge };

inline std::string odd_lockfile_name(OddLockfile kind) {
    switch (kind) {
        case OddLockfile::Fifo: return "a FIFO";
        case OddLockfile::DevZeroLink: return "a link to /dev/zero";
        case OddLockfile::Huge: return "a 200 MB file";
    }
    return "?";
}

inline const std::vector<OddLockfile>& odd_lockfiles() {
    static const std::vector<OddLockfile> all = {OddLockfile::Fifo, OddLockfile::DevZeroLink, OddLockfile::Huge};
    return all;
}

// Puts the odd lockfile in place of the install directory's lockfile.
inline void place_odd_lockfile(const ClientInstall& install, OddLockfile kind, std::uint16_t port,
                               const std::string& password) {
    install.remove_lockfile();
    const std::filesystem::path path = install.directory() / "lockfile";
    switch (kind) {
        case OddLockfile::Fifo:
            if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
            return;
        case OddLockfile::DevZeroLink:
            std::filesystem::create_symlink("/dev/zero", path);
            return;
        case OddLockfile::Huge: {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0) throw std::runtime_error("cannot create the lockfile");
            const std::string line = "LeagueClient:4321:" + std::to_string(port) + ":" + password + ":https";
            const bool ok = !base::write_all(fd, line) && ::ftruncate(fd, off_t{200} << 20) == 0;
            ::close(fd);
            if (!ok) throw std::runtime_error("cannot write the lockfile");
            return;
        }
    }
}

// Lets a reader that waits in open() on the FIFO go (a writer comes and leaves at once), so a test that failed
// still ends.
inline void release_fifo_reader(const ClientInstall& install) {
    const int fd = ::open((install.directory() / "lockfile").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
}

// A good lockfile for `port` in place of whatever is there.
inline void place_good_lockfile(const ClientInstall& install, std::uint16_t port, const std::string& password) {
    install.remove_lockfile();
    install.write_lockfile(port, password);
}

}  // namespace tavrix::test
