#pragma once
// Files for tests: a private temporary directory removed with its contents, whole-file reads and writes, the
// names in a directory, modification times set into the past, and file modes under a set umask.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace tavrix::test {

class TempDir {
public:
    explicit TempDir(std::string_view prefix = "tavrix-test") {
        std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes the whole file, creating its directory.
inline void write_file(const std::filesystem::path& p, std::string_view text) {
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// The names of a directory's entries.
inline std::set<std::string> names_in(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Sets a file's (or a link's own) modification time `age` into the past (a negative age: ahead of now).
inline bool make_older(const std::filesystem::path& p, std::chrono::seconds age) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec then{now.tv_sec - static_cast<time_t>(age.count()), now.tv_nsec};
    const timespec times[2] = {then, then};
    return ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// What a data file may be instead of a regular file of sensible size: a pipe, a link to /dev/zero and a 200 MB
// sparse file. `make` puts it at a path (its directory existing) and says whether that worked; `read_error` is the
// text a command answers for it as a data file.
struct UnreadableKind {
    const char* name;
    bool (*make)(const std::filesystem::path& path);
    const char* read_error = "";
};
inline const UnreadableKind kUnreadableKinds[] = {
    {"fifo", [](const std::filesystem::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
     "Not a regular file"},
    {"link to /dev/zero", [](const std::filesystem::path& p) { return ::symlink("/dev/zero", p.c_str()) == 0; },
     "Not a regular file"},
    {"200 MB sparse file",
     [](const std::filesystem::path& p) {
         const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
         if (fd < 0) return false;
         const bool ok = ::ftruncate(fd, 200'000'000) == 0;
         ::close(fd);
         return ok;
     },
     "File too large"},
};

// The type, size and (for a link) target of what is at a path, to show that nothing was read into it or grew.
inline std::string file_identity(const std::filesystem::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return "missing";
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(p, ec);
    return std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " + target.string();
}

// Sets the umask for one scope.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t old_;
};

// A file's permission bits; all bits set where it cannot be stat'ed, which no expected mode matches.
inline mode_t mode_of(const std::filesystem::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return static_cast<mode_t>(~0u);
    return st.st_mode & 07777;
}

}  // namespace tavrix::test
