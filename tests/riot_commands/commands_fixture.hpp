#pragma once
// The Riot commands driven through tavrix-cli, whose Riot hosts all reach a fake Riot server on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "support/cli_process.hpp"
#include "support/fake_server.hpp"
#include "support/files.hpp"

namespace tavrix::test {

// One answer of the runner: the compact JSON value, or the error text.
struct CommandAnswer {
    bool ok = false;
    std::string value;  // JSON text when ok
    std::string error;  // the page's error text otherwise
};

class RiotCommandsTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Ends the runner (it finishes what is in flight) and starts a new one on the same data directory.
    void restart();
    // The runner's application data directory (it need not exist yet).
    std::filesystem::path data_dir() const { return data_.path() / "data"; }

    // The runner's command line, without its mode (restart() starts a runner with it).
    virtual std::vector<std::string> runner_args() const;
    // Starts one more runner per list of calls, all on this data directory and fake server; once each has
    // answered a first call, sends every runner all its calls at once and gives each runner's answers in call
    // order.
    std::vector<std::vector<CommandAnswer>> call_in_runners(
        const std::vector<std::vector<std::pair<std::string, std::string>>>& calls);
    // Runs one command and waits for its answer (a failure when none came within the timeout).
    CommandAnswer call(const std::string& command, const std::string& args_json,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Sends every call at once (the runner runs them concurrently) and gives the answers in call order.
    std::vector<CommandAnswer> call_all(const std::vector<std::pair<std::string, std::string>>& calls);
    // The requested host + target of every request the fake server saw, in arrival order.
    std::vector<std::string> targets() const;
    // A real document, or none when the real documents folder is missing.
    static std::optional<std::string> real(const std::string& name);

    FakeServer server;
    // More CONNECT_TO entries for the runner (set before SetUp), e.g. the game client's address.
    std::vector<std::string> extra_connect_to;
    // More arguments for the runner (set before SetUp), e.g. a client tag for discovery.
    std::vector<std::string> extra_args;
    TempDir data_{"tavrix-commands"};
    std::unique_ptr<CliProcess> cli;
    int next_id_ = 1;

private:
    std::string request_line(const std::string& id, const std::string& command, const std::string& args_json) const;
    CommandAnswer parse_answer(const std::string& id, const std::string& answer) const;
};

}  // namespace tavrix::test
