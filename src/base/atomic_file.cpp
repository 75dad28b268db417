#include "base/atomic_file.hpp"

#include "base/fd.hpp"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::base {

namespace {

std::error_code last_error(int err) { return {err, std::system_category()}; }

// Six random characters of [A-Za-z0-9], like mkstemp's.
std::string random_suffix() {
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    std::string s(6, 'A');
    for (char& c : s) c = kChars[rng() % (sizeof kChars - 1)];
    return s;
}

// Flushes the directory entry of a rename. File systems that cannot flush a directory answer EINVAL: nothing
// more can be done there.
int sync_directory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = 0;
    if (::fsync(fd) != 0 && errno != EINVAL) err = errno;
    ::close(fd);
    return err;
}

}  // namespace

std::error_code write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
    const std::filesystem::path dir = path.parent_path();
    // A file that is replaced keeps its permissions (a private one stays private); a new one gets 0666 less the
    // umask, as an ordinary create would.
    struct stat old {};
    const bool replacing = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const mode_t mode = replacing ? (old.st_mode & 0777) : 0666;
    std::filesystem::path tmp;
    int fd = -1;
    // O_EXCL with a fresh name each time, unlike mkstemp's fixed 0600.
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        tmp = path;
        tmp += ".tmp-" + random_suffix();
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) return last_error(errno);
    }
    if (fd < 0) return last_error(EEXIST);
    int err = 0;
    // The umask took its bits off at the open; the replaced file's mode is given back whole.
    if (replacing && ::fchmod(fd, mode) != 0) err = errno;
    if (!err) err = write_all(fd, bytes).value();
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(tmp.c_str());
        return last_error(err);
    }
    // The new file is in place; without this a power cut could still bring the old one back.
    if (const int dir_err = sync_directory(dir)) return last_error(dir_err);
    return {};
}

std::error_code move_aside(const std::filesystem::path& path, std::int64_t stamp, std::filesystem::path& moved_to) {
    const std::string base_name = path.string() + ".corrupt-" + std::to_string(stamp);
    constexpr int kMaxTries = 1000;
    for (int n = 0; n < kMaxTries; ++n) {
        const std::string candidate = n == 0 ? base_name : base_name + "-" + std::to_string(n);
        int err = 0;
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) != 0) err = errno;
        if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) {
            // A file system without RENAME_NOREPLACE: a second link made exclusively, then the old name removed.
            err = ::link(path.c_str(), candidate.c_str()) == 0 ? 0 : errno;
            if (!err && ::unlink(path.c_str()) != 0) err = errno;
        }
        if (err == EEXIST) continue;
        if (err) return last_error(err);
        moved_to = candidate;
        return {};
    }
    return last_error(EEXIST);
}

void remove_stale_temp_files(const std::filesystem::path& dir, std::string_view file_name) {
    const std::string prefix = std::string(file_name) + ".tmp-";
    // Taken from the clock that stamps the files: time() can lag a second behind it.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    constexpr std::int64_t kAgeSeconds = std::chrono::seconds(kStaleTempFileAge).count();
    // Within the age of now, either way. A file stamped further ahead (a clock set back since) is no save under
    // way either; seconds are compared first, so a stamp however far off cannot overflow.
    const auto recent = [&now](const timespec& stamp) {
        std::int64_t seconds = 0;
        if (__builtin_sub_overflow(std::int64_t{now.tv_sec}, std::int64_t{stamp.tv_sec}, &seconds)) return false;
        if (seconds > kAgeSeconds || seconds < -kAgeSeconds) return false;
        const std::int64_t nanos = seconds * 1'000'000'000 + (now.tv_nsec - stamp.tv_nsec);
        return nanos < kAgeSeconds * 1'000'000'000 && nanos > -kAgeSeconds * 1'000'000'000;
    };
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
        // A recent one may be the save of another process on the same directory, still under way.
        if (recent(st.st_mtim)) continue;
        ::unlink(it->path().c_str());
    }
}

}  // namespace tavrix::base
