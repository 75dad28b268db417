/*
 * Runs tavrix-cli against the fake server, with a data directory that outlives each process.
 * runner_args() turns the server's hooks into a command line and restart() starts a runner with
 * it. serve_window() routes a player's id list and one body per match, using ids_path() and
 * body(). Routes have to be set before the command that asks for them is called.
 */
#include "fixture.hpp"

namespace tavrix::test {

std::vector<std::string> AnalyticsCommandsTest::runner_args() const {
    const auto hooks = server.test_hooks();
    std::vector<std::string> args{"--riot-key", "RGAPI-00000000-0000-0000-0000-000000000000", "--ca-file",
                                  hooks.extra_ca_file, "--data-dir", data.path().string()};
    for (const auto& c : hooks.connect_to) {
        args.push_back("--connect-to");
        args.push_back(c);
    }
    return args;
}

void AnalyticsCommandsTest::restart() {
#ifndef TAVRIX_CLI_PATH
    GTEST_SKIP() << "tavrix-cli is not built";
#else
    // The old runner goes before the new one starts, so the two do not share the data directory.
    cli.reset();
    cli = std::make_unique<CliProcess>(TAVRIX_CLI_PATH, runner_args());
    ASSERT_TRUE(cli->running());
#endif
}

std::string AnalyticsCommandsTest::body(const riot::MatchDto& match) {
    std::string out;
    riot::write_match(match, out);
    return out;
}

// puuid goes into the path as given, so an id that needs percent-encoding is passed in already
// encoded.
std::string AnalyticsCommandsTest::ids_path(const std::string& puuid, unsigned count, unsigned start) {
    return "/lol/match/v5/matches/by-puuid/" + puuid + "/ids?start=" + std::to_string(start) +
           "&count=" + std::to_string(count);
}

void AnalyticsCommandsTest::serve_window(const std::string& puuid, unsigned count,
                                         const std::vector<std::pair<std::string, riot::MatchDto>>& matches) {
    std::string ids = "[";
    for (std::size_t i = 0; i < matches.size(); ++i) ids += (i ? ",\"" : "\"") + matches[i].first + "\"";
    ids += "]";
    server.route(kEurope, ids_path(puuid, count), {Reply::json(ids)});
    for (const auto& [id, m] : matches) server.route(kEurope, kMatches + id, {Reply::json(body(m))});
}

}  // namespace tavrix::test
