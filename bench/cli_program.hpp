#pragma once
// tavrix-cli as a child process in its `run` mode: one JSON request line in, its answer line out, the log (stderr)
// into a file. TAVRIX_CLI names another build of the program (default: this build's, TAVRIX_CLI_PATH).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace tavrix::bench {


class Program {
public:
    Program(const std::vector<std::string>& args, const std::filesystem::path& log) : log_(log) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const char* env = std::getenv("TAVRIX_CLI");
        const std::string path = env && *env ? env : TAVRIX_CLI_PATH;
        std::vector<std::string> all{path};
        all.insert(all.end(), args.begin(), args.end());
        all.push_back("run");
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, path.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~Program() {
        if (in_ >= 0) ::close(in_);
        if (out_ >= 0) ::close(out_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool running() const { return pid_ > 0 && ::kill(pid_, 0) == 0; }

    // One request line in, its answer line out (none when the program ended).
    std::optional<std::string> call(const std::string& cmd, const std::string& args) {
        const std::string line = R"({"id":1,"cmd":")" + cmd + R"(","args":)" + args + "}\n";
        if (::write(in_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return std::nullopt;
        std::string answer;
        char buf[1 << 16];
        for (;;) {
            const ssize_t n = ::read(out_, buf, sizeof buf);
            if (n <= 0) return std::nullopt;
            const std::size_t from = answer.size();
            answer.append(buf, static_cast<std::size_t>(n));
            if (const auto nl = answer.find('\n', from); nl != std::string::npos) return answer.substr(0, nl);
        }
    }

    // Several request lines at once (ids 1, 2, ...), then every answer line in the order they come (none when the
    // program ended first).
    std::optional<std::vector<std::string>> call_all(const std::vector<std::pair<std::string, std::string>>& calls) {
        std::string lines;
        for (std::size_t i = 0; i < calls.size(); ++i)
            lines += R"({"id":)" + std::to_string(i + 1) + R"(,"cmd":")" + calls[i].first + R"(","args":)" +
                     calls[i].second + "}\n";
        if (::write(in_, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) return std::nullopt;
        std::vector<std::string> answers;
        std::string pending;
        char buf[1 << 16];
        while (answers.size() < calls.size()) {
            const ssize_t n = ::read(out_, buf, sizeof buf);
            if (n <= 0) return std::nullopt;
            // only the new bytes are searched: an answer may be tens of megabytes
            std::size_t from = pending.size();
            pending.append(buf, static_cast<std::size_t>(n));
            for (auto nl = pending.find('\n', from); nl != std::string::npos; nl = pending.find('\n', from)) {
                answers.push_back(pending.substr(0, nl));
                pending.erase(0, nl + 1);
                from = 0;
            }
        }
        return answers;
    }

    // kB of one line of /proc/PID/status ("VmHWM", "VmRSS"), -1 when gone.
    long long status_kb(const char* field) const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        const std::string prefix = std::string(field) + ":";
        for (std::string line; std::getline(in, line);)
            if (line.starts_with(prefix)) return std::atoll(line.c_str() + prefix.size());
        return -1;
    }
    double peak_mb() const { return static_cast<double>(status_kb("VmHWM")) / 1024.0; }

    // Waits until the log holds `text` (read on from where the last wait stopped).
    bool wait_log(const std::string& text, std::chrono::seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::ifstream in(log_, std::ios::binary);
        std::string window;
        in.seekg(static_cast<std::streamoff>(log_offset_));
        char buf[1 << 16];
        for (;;) {
            in.clear();
            in.read(buf, sizeof buf);
            const std::size_t n = static_cast<std::size_t>(in.gcount());
            if (n > 0) {
                window.append(buf, n);
                if (const auto at = window.find(text); at != std::string::npos) {
                    log_offset_ += at + text.size();
                    return true;
                }
                const std::size_t keep = std::min(window.size(), text.size());
                log_offset_ += window.size() - keep;
                window.erase(0, window.size() - keep);
                continue;
            }
            if (std::chrono::steady_clock::now() > deadline || !running()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // The last bytes of the log.
    std::string log_tail(std::size_t bytes) const {
        std::ifstream in(log_, std::ios::binary | std::ios::ate);
        const auto size = static_cast<std::size_t>(in.tellg());
        const std::size_t from = size > bytes ? size - bytes : 0;
        in.seekg(static_cast<std::streamoff>(from));
        std::string s(size - from, '\0');
        in.read(s.data(), static_cast<std::streamsize>(s.size()));
        for (char& c : s)
            if (c == '\n') c = ' ';
        return s;
    }

private:
    std::filesystem::path log_;
    std::size_t log_offset_ = 0;
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
};

}  // namespace tavrix::bench
