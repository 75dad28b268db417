#pragma once
// The analytics commands through tavrix-cli: Riot hosts on a fake server, and a data directory of the test's own.
#include <string>
#include <vector>

#include "../analytics/builders.hpp"
#include "riot_commands/commands_fixture.hpp"
#include "support/files.hpp"
#include "support/riot_hosts.hpp"

namespace tavrix::test {

inline const std::string kMatches = "/lol/match/v5/matches/";

class AnalyticsCommandsTest : public RiotCommandsTest {
protected:
    void SetUp() override { restart(); }
    // Starts a new runner on the same data directory (the previous one finishes what it has and exits).
    void restart();
    // The runner's command line.
    std::vector<std::string> runner_args() const override;

    // The compact match body as the service would answer it.
    static std::string body(const riot::MatchDto& match);
    // Routes the player's id list (count as the command sends it) and one match body per id.
    void serve_window(const std::string& puuid, unsigned count, const std::vector<std::pair<std::string, riot::MatchDto>>& matches);
    static std::string ids_path(const std::string& puuid, unsigned count, unsigned start = 0);

    TempDir data{"tavrix-analytics-cli"};
};

}  // namespace tavrix::test
