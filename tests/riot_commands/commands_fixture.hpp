#pragma once
// The Riot commands driven through tavrix-cli, whose Riot hosts all reach a fake Riot server on loopback.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli_process.hpp"
#include "support/fake_server.hpp"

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

    // Runs one command and waits for its answer.
    CommandAnswer call(const std::string& command, const std::string& args_json);
    // The requested host + target of every request the fake server saw, in arrival order.
    std::vector<std::string> targets() const;
    // A real document, or none when the real documents folder is missing.
    static std::optional<std::string> real(const std::string& name);

    FakeServer server;
    // More CONNECT_TO entries for the runner (set before SetUp), e.g. the game client's address.
    std::vector<std::string> extra_connect_to;
    std::unique_ptr<CliProcess> cli;
    int next_id_ = 1;
};

}  // namespace tavrix::test
