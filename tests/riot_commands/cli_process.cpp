/*
 * Runs a program as a child with pipes on its input and output and a temporary file as its stderr.
 * Requests go out as newline-ended lines through send, and read_line gathers output in buffer_ and
 * cuts off one line at a time; call is one after the other. Answers are not matched to requests
 * here, so a caller that sends several must do that itself. A pid_ above 0 marks a child that
 * still has to be reaped, and kill and finish set it back to -1 once they have done so.
 */
#include "cli_process.hpp"
#include "support/files.hpp"

#include "base/fd.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace tavrix::test {

CliProcess::CliProcess(const std::string& program, const std::vector<std::string>& args) {
    char tmpl[] = "/tmp/tavrix-cli-log-XXXXXX";
    const int err_fd = ::mkstemp(tmpl);
    if (err_fd < 0) return;
    err_path_ = tmpl;
    int to_child[2], from_child[2];
    // Close-on-exec keeps the parent's pipe ends out of this child and of later ones; a child
    // holding the write end of its own input would never see it close. The dup2 copies on 0, 1 and
    // 2 do not carry the flag.
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) return;

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&fa, from_child[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err_fd, 2);

    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    all.emplace_back("run");
    // argv points into the strings of all, so all must be complete before this loop.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ) == 0) pid_ = pid;
    // The parent must drop its copy of the child's output end, or read would never report end of
    // file after the child exits.
    posix_spawn_file_actions_destroy(&fa);
    ::close(to_child[0]);
    ::close(from_child[1]);
    ::close(err_fd);
    in_ = to_child[1];
    out_ = from_child[0];
}

CliProcess::~CliProcess() {
    if (in_ >= 0) ::close(in_);  // end of input: the runner finishes what is in flight and exits
    if (pid_ > 0) {
        int status = 0;
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            ::usleep(50'000);
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
    }
    if (out_ >= 0) ::close(out_);
    if (!err_path_.empty()) ::unlink(err_path_.c_str());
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
    pid_ = -1;
}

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
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Buffered text comes first: after a read of "a\nb" this gives a and keeps b for the next
        // call, whatever time is left.
        if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{out_, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the deadline decides.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[65536];
        const ssize_t n = ::read(out_, buf, sizeof buf);
        // At end of output, a last piece without a newline stays in buffer_ and is not returned.
        if (n <= 0) return std::nullopt;
        buffer_.append(buf, static_cast<std::size_t>(n));
    }
}

std::string CliProcess::log() const {
    return test::read_file(err_path_);
}

}  // namespace tavrix::test
