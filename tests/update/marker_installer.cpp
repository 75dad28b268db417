// A stand-in installer: reports how it was started into the file named by TAVRIX_TEST_MARKER.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
// Gathers facts about its own process, namely arguments, open descriptors, session and
// environment, as key=value lines for the test to search. main builds the whole report in memory,
// writes it to a .part file and renames that to the marker path, so a polling reader finds either
// nothing or a complete report. link_of resolves a /proc descriptor link and gives "closed" when
// it cannot be read.
std::string link_of(const std::string& path) {
    char buf[4096];
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    return n < 0 ? std::string("closed") : std::string(buf, static_cast<std::size_t>(n));
}
}  // namespace

int main(int argc, char** argv) {
    const char* marker = std::getenv("TAVRIX_TEST_MARKER");
    if (marker == nullptr) return 2;
    std::string report = "argc=" + std::to_string(argc) + "\n";
    report += "argv0=" + std::string(argv[0]) + "\n";
    for (int fd = 0; fd < 3; ++fd) report += "fd" + std::to_string(fd) + "=" + link_of("/proc/self/fd/" + std::to_string(fd)) + "\n";
    std::string others;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            // Skips the descriptor that opendir itself holds, which would otherwise show up as
            // inherited.
            if (name == "." || name == ".." || name == "0" || name == "1" || name == "2" ||
                name == std::to_string(dirfd(d)))
                continue;
            others += " " + name;
        }
        closedir(d);
    }
    report += "other_fds=" + others + "\n";
    // A process leads its own session exactly when the session id equals its pid.
    report += std::string("own_session=") + (getsid(0) == getpid() ? "yes" : "no") + "\n";
    report += std::string("riot_key=") + (std::getenv("TAVRIX_RIOT_API_KEY") ? "passed" : "withheld") + "\n";

    const std::string tmp = std::string(marker) + ".part";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (f == nullptr) return 3;
    std::fputs(report.c_str(), f);
    std::fclose(f);
    return std::rename(tmp.c_str(), marker) == 0 ? 0 : 4;
}
