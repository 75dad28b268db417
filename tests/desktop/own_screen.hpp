#pragma once
// Every test program that maps windows includes this header: before its first test it starts an X server of
// its own (an Xvfb of a known size) and names it in DISPLAY, for the test and for every program the test
// starts. So these tests run side by side, none finding another's windows, on a screen of 1920 by 1080
// whatever display the suite runs on (a plain xvfb-run's is 1280 wide). The server ends with the test
// process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace tavrix::test {

inline constexpr int kScreenWidth = 1920;
inline constexpr int kScreenHeight = 1080;

// Starts the server and answers its display name (":N", written by the server through -displayfd once it
// accepts clients); empty when none could be started. The server is sent SIGTERM when the thread that started
// it ends. Servers of other test programs are started one at a time (a lock file in the temporary folder):
// two servers looking for a free display number at once can take each other's socket file.
inline std::string start_own_screen() {
    const std::string size = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
    const char* screen = size.c_str();
    const int lock = ::open("/tmp/tavrix-own-screen.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    struct Unlock {
        int fd;
        ~Unlock() {
            if (fd >= 0) ::close(fd);
        }
    } unlock{lock};
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return "";
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return "";
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        ::setpgid(0, 0);  // out of the reach of signals to the test's process group
        if (fds[1] == 3)
            ::fcntl(3, F_SETFD, 0);
        else
            ::dup2(fds[1], 3);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // -noreset: by default the server resets whenever its last client leaves (each xdotool call a test
        // makes), and a program connecting during that reset fails to open the display.
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end && (number.empty() || number.back() != '\n')) {
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[32];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;  // the server ended (or could not be started)
        number.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (number.empty() || number.back() != '\n') {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        return "";
    }
    number.pop_back();
    return ":" + number;
}

// Without Xvfb the program has no display and its window tests skip ("needs an X display"); an Xvfb that does
// not start fails the program.
class OwnScreen : public ::testing::Environment {
  public:
    void SetUp() override {
        if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) {
            ::unsetenv("DISPLAY");
            return;
        }
        const std::string name = start_own_screen();
        if (name.empty()) {
            ::unsetenv("DISPLAY");
            ADD_FAILURE() << "Xvfb did not start";
            return;
        }
        ::setenv("DISPLAY", name.c_str(), 1);
    }
};

inline ::testing::Environment* const kOwnScreen = ::testing::AddGlobalTestEnvironment(new OwnScreen);

}  // namespace tavrix::test
