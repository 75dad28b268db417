#pragma once
// One start of the test build of the host (the real program with the headless runner's hooks) in a fresh home,
// against a fake server, under the test's own X display (Xvfb); its output goes to a log file. Stopped, with the web
// view's processes of its group, when it goes out of scope. Also finds its windows by title and saves them as
// pictures.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "session_spawn.hpp"
#include "support/fake_server.hpp"
#include "support/files.hpp"

extern char** environ;

namespace tavrix::test {

inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

// The share of a picture's pixels in this colour, or nullopt when it cannot be read.
inline std::optional<double> share_of(const std::filesystem::path& file, const std::string& colour) {
    const std::string mean = shell_output("convert '" + file.string() + "' -fill black +opaque '" + colour +
                                          "' -fill white -opaque '" + colour + "' -format '%[fx:mean]' info: 2>/dev/null");
    if (mean.empty()) return std::nullopt;
    return std::stod(mean);
}

class HostProcess {
public:
    // `program` is the test host; `extra` more arguments (e.g. --page-script FILE, --connect-to …); `log_filter`
    // the program's TAVRIX_LOG.
    HostProcess(const std::string& program, const std::filesystem::path& home, const std::filesystem::path& log,
                const FakeServer& server, std::vector<std::string> extra,
                const std::string& log_filter = "tavrix=debug,warn")
        : home_(home), log_(log) {
        namespace fs = std::filesystem;
        for (const char* dir : {"data", "config", "state", "cache", "runtime", "app"}) fs::create_directories(home_ / dir);
        fs::permissions(home_ / "runtime", fs::perms::owner_all);
        std::vector<std::string> env = session_env(home_, log_filter);
        std::vector<std::string> args = {program, "--data-dir", (home_ / "app").string(),
                                         "--riot-key", "RGAPI-00000000-0000-0000-0000-000000000000", "--ca-file",
                                         server.ca_file()};
        for (const std::string& c : server.test_hooks().connect_to) {
            args.push_back("--connect-to");
            args.push_back(c);
        }
        for (std::string& a : extra) args.push_back(std::move(a));
        fs::create_directories(log_.parent_path());
        started_ = spawn_in_session(pid_, log_, args, env) == 0;
    }

    ~HostProcess() {
        if (started_ && !exited()) {
            kill(-pid_, SIGTERM);
            if (!wait_until([&] { return exited(); }, std::chrono::seconds(10))) kill(-pid_, SIGKILL);
            wait_until([&] { return exited(); }, std::chrono::seconds(5));
        }
    }
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool started() const { return started_; }
    pid_t pid() const { return pid_; }
    bool exited() {
        if (!reaped_ && waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
        return reaped_;
    }
    std::string log() const { return std::filesystem::exists(log_) ? read_file(log_) : std::string(); }
    bool logged(const std::string& text) const { return log().find(text) != std::string::npos; }

    // The X id of the newest mapped window with exactly this title, or empty text.
    static std::string window(const std::string& title) {
        const std::string out = shell_output("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
        unsigned long best = 0;
        std::size_t pos = 0;
        while (pos < out.size()) {
            const std::size_t end = out.find('\n', pos);
            const std::string line = out.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) best = std::max(best, std::stoul(line));
            if (end == std::string::npos) break;
            pos = end + 1;
        }
        return best ? std::to_string(best) : std::string();
    }

    // A saved picture of a window: its size in bytes and the share of its pixels in the toolkit's own window
    // background (#F6F5F4), which shows where the web view has drawn nothing.
    struct Picture {
        std::uintmax_t bytes = 0;
        double undrawn = 1.0;
    };

    // Raises the window of that title above the others (without a compositor a picture of a window shows what
    // covers it) and saves it as a PNG once it has painted more than a blank panel (a blank window compresses to a
    // few hundred bytes) and the web view has drawn all of it; the last try.
    static Picture screenshot(const std::string& title, const std::filesystem::path& file, std::uintmax_t painted) {
        Picture shot;
        wait_until([&] {
            const std::string id = window(title);
            if (id.empty()) return false;
            shell_output("xdotool windowraise " + id + " 2>/dev/null");
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            shell_output("import -window " + id + " '" + file.string() + "' 2>/dev/null");
            std::error_code ec;
            shot.bytes = std::filesystem::file_size(file, ec);
            if (ec) shot.bytes = 0;
            shot.undrawn = share_of(file, "#F6F5F4").value_or(1.0);
            return shot.bytes > painted && shot.undrawn == 0.0;
        }, std::chrono::seconds(60));
        return shot;
    }

private:
    std::filesystem::path home_;
    std::filesystem::path log_;
    pid_t pid_ = 0;
    bool started_ = false;
    bool reaped_ = false;
    int status_ = 0;
};

}  // namespace tavrix::test
