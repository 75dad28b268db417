/*
 * Starts a program as a child process with pipes on its input and output and its error stream in a
 * log file, then talks to it line by line. send() writes a request, read_line() takes answers from
 * a buffer that lasts between calls, and call() does one after the other. wait_log() follows the
 * log from a remembered offset, so successive waits move forward through it. The child is reaped
 * by finish(), kill() or the destructor, and pid_ then becomes -1, which tells the others that
 * nothing is left to wait for.
 */
#include "support/cli_process.hpp"

#include "base/fd.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <thread>

#include "support/files.hpp"

extern char** environ;

namespace tavrix::test {

namespace {

// This process's environment with the changes.
std::vector<std::string> environment(const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        // A variable that is to be changed is left out here and added below with its new value, so
        // it does not appear twice. One without a value is thereby removed, while an empty value
        // still sets it.
        if (std::none_of(changes.begin(), changes.end(), [&](const auto& c) { return c.first == name; }))
            out.emplace_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (value) out.push_back(name + "=" + *value);
    return out;
}

}  // namespace

CliProcess::CliProcess(const std::string& program, const std::vector<std::string>& args, Options options)
    : kill_at_end_(options.kill_at_end) {
    int err_fd = -1;
    if (options.log.empty()) {
        char tmpl[] = "/tmp/tavrix-cli-log-XXXXXX";
        // Close-on-exec holds for the log and both pipes. The child gets only the copies made as
        // 0, 1 and 2; if it inherited the writing end of its own input, it would not see the end
        // of input when the parent closes its side.
        err_fd = ::mkostemp(tmpl, O_CLOEXEC);
        if (err_fd < 0) return;
        log_ = tmpl;
        own_log_ = true;
    } else {
        log_ = std::move(options.log);
        err_fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (err_fd < 0) return;
    }
    int to_child[2], from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0) {
        ::close(err_fd);
        return;
    }
    if (::pipe2(from_child, O_CLOEXEC) != 0) {
        ::close(to_child[0]);
        ::close(to_child[1]);
        ::close(err_fd);
        return;
    }

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&fa, from_child[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err_fd, 2);

    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    all.emplace_back("run");
    std::vector<char*> argv;
    // The pointers lead into the strings of the vector, so the list has to be complete before they
    // are taken; a later insertion could move the strings. The environment below follows the same
    // order.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment(options.env);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    // The program is given as a path and is not searched for in PATH. On failure pid_ is not set,
    // which running() and finish() report as no process.
    if (::posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data()) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&fa);
    ::close(to_child[0]);
    ::close(from_child[1]);
    ::close(err_fd);
    in_ = to_child[1];
    out_ = from_child[0];
}

CliProcess::~CliProcess() {
    if (in_ >= 0) ::close(in_);  // end of input: the runner finishes what is in flight and exits
    if (pid_ > 0 && !kill_at_end_) {
        int status = 0;
        // Waits up to 100 times 50 ms, about 5 seconds, for the child to exit by itself. After
        // that kill() ends it, or does nothing if it was reaped here.
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            ::usleep(50'000);
        }
    }
    kill();
    if (out_ >= 0) ::close(out_);
    if (own_log_) ::unlink(log_.c_str());
}

bool CliProcess::running() const {
    if (pid_ <= 0) return false;
    siginfo_t info{};
    // WNOWAIT leaves an ended process to be reaped by finish() or kill()
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    // With WNOHANG a child that still runs leaves si_pid at the 0 it was initialized with, so only
    // an ended one matches pid_.
    return info.si_pid != pid_;
}

std::optional<std::string> CliProcess::call(const std::string& request_line, std::chrono::milliseconds timeout) {
    if (!send(request_line)) return std::nullopt;
    return read_line(timeout);
}

bool CliProcess::send(const std::string& request_line) {
    if (in_ < 0) return false;
    return !base::write_all(in_, request_line + "\n");
}

void CliProcess::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Once reaped, the number may be given to another process, so it must not be signalled or
    // waited for again.
    pid_ = -1;
}

// Ends the input, then polls every 20 ms until the child exits. The result is the raw wait status,
// so exit code 1 arrives as 256 and WEXITSTATUS is needed to read it. On a timeout the child keeps
// running and finish() can be called again.
std::optional<int> CliProcess::finish(std::chrono::milliseconds timeout) {
    if (in_ >= 0) {
        ::close(in_);
        in_ = -1;
    }
    if (pid_ <= 0) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return status;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        ::usleep(20'000);
    }
}

std::optional<std::string> CliProcess::read_line(std::chrono::milliseconds timeout) {
    const bool forever = timeout == kNoTimeout;
    const auto deadline = std::chrono::steady_clock::now() + (forever ? std::chrono::milliseconds(0) : timeout);
    for (;;) {
        // The buffer is searched before any wait, since one read may bring several lines: of
        // "a\nb\nc" the first call returns "a", the next "b", and "c" stays until its newline
        // arrives.
        if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        int wait_ms = -1;
        if (!forever) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            wait_ms = static_cast<int>(left.count());
        }
        pollfd p{out_, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the deadline decides
        // whether to go on.
        if (::poll(&p, 1, wait_ms) <= 0) continue;
        char buf[65536];
        const ssize_t n = ::read(out_, buf, sizeof buf);
        if (n <= 0) return std::nullopt;
        buffer_.append(buf, static_cast<std::size_t>(n));
    }
}

std::string CliProcess::log() const { return test::read_file(log_); }

std::string CliProcess::log_tail(std::size_t bytes) const {
    std::ifstream in(log_, std::ios::binary | std::ios::ate);
    const auto size = static_cast<std::size_t>(in.tellg());
    const std::size_t from = size > bytes ? size - bytes : 0;
    in.seekg(static_cast<std::streamoff>(from));
    std::string s(size - from, '\0');
    in.read(s.data(), static_cast<std::streamsize>(s.size()));
    std::replace(s.begin(), s.end(), '\n', ' ');
    return s;
}

bool CliProcess::wait_log(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::ifstream in(log_, std::ios::binary);
    std::string window;
    in.seekg(static_cast<std::streamoff>(log_offset_));
    char buf[1 << 16];
    bool ended = false;
    for (;;) {
        in.clear();
        in.read(buf, sizeof buf);
        const std::size_t n = static_cast<std::size_t>(in.gcount());
        if (n > 0) {
            window.append(buf, n);
            if (const auto at = window.find(text); at != std::string::npos) {
                // Moves just past the match, so the next wait finds a later occurrence and not the
                // same one again.
                log_offset_ += at + text.size();
                return true;
            }
            // keep the end that may begin the text
            const std::size_t keep = std::min(window.size(), text.size());
            log_offset_ += window.size() - keep;
            window.erase(0, window.size() - keep);
            continue;
        }
        if (ended || std::chrono::steady_clock::now() > deadline) return false;
        if (!running()) {
            ended = true;  // one more read for what it wrote before it ended
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace tavrix::test
