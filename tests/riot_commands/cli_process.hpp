#pragma once
// tavrix-cli in "run" mode as a child process: one request line in, one answer line out.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::test {

class CliProcess {
public:
    // Starts `program args... run`; stderr (log, events) goes to a file kept for failure messages.
    CliProcess(const std::string& program, const std::vector<std::string>& args);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    bool running() const { return pid_ > 0; }
    // Sends one request and waits for its answer line; none after the timeout or when the process ended.
    std::optional<std::string> call(const std::string& request_line,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Sends one request line without waiting; false when the process does not take it.
    bool send(const std::string& request_line);
    // The next answer line; none after the timeout or when the process ended.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Ends the process at once (SIGKILL) and reaps it.
    void kill();
    // Closes its input (the runner's end) and waits for it to exit: its wait status, or none when it still runs
    // after the timeout (the destructor then kills it).
    std::optional<int> finish(std::chrono::milliseconds timeout);
    // What the process wrote to stderr so far.
    std::string log() const;

private:

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string err_path_;
    std::string buffer_;
};

}  // namespace tavrix::test
