#pragma once
// tavrix-cli in its "run" mode as a child process: JSON request lines in, answer lines out, stderr (the log, events
// and window operations) into a file. The tests and the benchmarks start it through this class.
//
//   CliProcess cli(TAVRIX_CLI_PATH, {"--data-dir", dir});
//   auto answer = cli.call(R"({"id":1,"cmd":"get_settings"})");
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrix::test {

struct CliProcessOptions {
    // stderr's file, created or emptied and kept; empty: a file of its own, removed with the process object
    std::filesystem::path log = {};
    // the object's end kills the process at once, instead of closing its input and giving it 5 s to exit
    bool kill_at_end = false;
    // changes to this process's environment for it: a variable set to a value, or unset by none
    std::vector<std::pair<std::string, std::optional<std::string>>> env = {};
};

class CliProcess {
public:
    // A wait without a limit.
    static constexpr std::chrono::milliseconds kNoTimeout = std::chrono::milliseconds::max();

    using Options = CliProcessOptions;

    // Starts `program args... run`.
    CliProcess(const std::string& program, const std::vector<std::string>& args, Options options = {});
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // Started, and not ended as far as a look without reaping it tells.
    bool running() const;
    pid_t pid() const { return pid_; }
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
    // after the timeout (the destructor then ends it).
    std::optional<int> finish(std::chrono::milliseconds timeout);

    // What the process wrote to stderr so far.
    std::string log() const;
    // The last `bytes` of it, line breaks as spaces.
    std::string log_tail(std::size_t bytes) const;
    // Waits until the log holds `text`, read on from where the last wait found its text; false after the timeout
    // or once the process has ended.
    bool wait_log(const std::string& text, std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::filesystem::path log_;
    bool own_log_ = false;
    bool kill_at_end_ = false;
    std::string buffer_;
    std::size_t log_offset_ = 0;
};

}  // namespace tavrix::test
