#pragma once
// tavrix-cli as the benchmarks start it (test::CliProcess): TAVRIX_CLI names another build of the program (default:
// this build's, TAVRIX_CLI_PATH), the log goes to the case's file, and the program is killed at once when the case
// ends.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/cli_process.hpp"

namespace tavrix::bench {

class Program : public test::CliProcess {
public:
    Program(const std::vector<std::string>& args, const std::filesystem::path& log)
        : CliProcess(path(), args, {.log = log, .kill_at_end = true}) {}

    // One request (id 1) and its answer line, waited for as long as it takes; none when the program ended.
    std::optional<std::string> call(const std::string& cmd, const std::string& args) {
        return CliProcess::call(R"({"id":1,"cmd":")" + cmd + R"(","args":)" + args + "}", kNoTimeout);
    }

    // Several requests at once (ids 1, 2, ...), then every answer line in the order they come (none when the
    // program ended first).
    std::optional<std::vector<std::string>> call_all(const std::vector<std::pair<std::string, std::string>>& calls) {
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (!send(R"({"id":)" + std::to_string(i + 1) + R"(,"cmd":")" + calls[i].first + R"(","args":)" +
                      calls[i].second + "}"))
                return std::nullopt;
        std::vector<std::string> answers;
        while (answers.size() < calls.size()) {
            auto line = read_line(kNoTimeout);
            if (!line) return std::nullopt;
            answers.push_back(std::move(*line));
        }
        return answers;
    }

    // kB of one line of /proc/PID/status ("VmHWM", "VmRSS"), -1 when gone.
    long long status_kb(const char* field) const {
        std::ifstream in("/proc/" + std::to_string(pid()) + "/status");
        const std::string prefix = std::string(field) + ":";
        for (std::string line; std::getline(in, line);)
            if (line.starts_with(prefix)) return std::atoll(line.c_str() + prefix.size());
        return -1;
    }
    double peak_mb() const { return static_cast<double>(status_kb("VmHWM")) / 1024.0; }

private:
    static std::string path() {
        const char* env = std::getenv("TAVRIX_CLI");
        return env && *env ? env : TAVRIX_CLI_PATH;
    }
};

}  // namespace tavrix::bench
