// The match, timeline, spectator, challenges and Clash fetches against a fake Riot server on loopback.
#include <gtest/gtest.h>

#include <algorithm>

#include "logging/log.hpp"
#include "riot_api/challenges.hpp"
#include "riot_api/clash.hpp"
#include "riot_api/client.hpp"
#include "riot_api/match_v5.hpp"
#include "riot_api/spectator.hpp"
#include "support/fake_server.hpp"

namespace tavrix::riot {
namespace {

using test::FakeServer;
using test::Reply;

const std::string kKr = "kr.api.riotgames.com";
const std::string kAsia = "asia.api.riotgames.com";

// A spectator answer with enough members to be read. Its gameId does not fit in 32 bits.
const std::string kGame =
    R"({"gameId":7942801892,"gameStartTime":1,"mapId":11,"gameLength":60,"participants":[]})";

// Gives each test its own server, client and runtime, so request counts and cached answers do not
// carry over from one test to the next.
class FetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The client keeps using the real host names, which the routes and targets() rely on. The
        // connection override and the extra CA file both come from the fake server, so they must
        // be set before the client is created.
        auto hooks = server.test_hooks();
        RiotClientOptions o;
        o.connect_to = hooks.connect_to;
        o.extra_ca_file = hooks.extra_ca_file;
        auto c = RiotClient::create("RGAPI-00000000-0000-0000-0000-000000000000", o);
        // A fatal failure in SetUp keeps the test body from running, so tests can use `client`
        // without checking it.
        ASSERT_TRUE(c) << c.error().to_string();
        client = *c;
    }
    // Blocks the test thread until the task is done and hands back its result. The task is moved
    // in, so each call needs a new one.
    template <class T>
    T run(Task<T> t) {
        return runtime.block_on(std::move(t));
    }
    // Host and path of the requests the server has received, in its order, with percent-encoding
    // still in place.
    std::vector<std::string> targets() const {
        std::vector<std::string> out;
        for (const auto& r : server.requests()) out.push_back(r.host + r.target);
        return out;
    }

    // Members are destroyed in reverse order: the fixture lets go of the client first, then the
    // server, and the runtime last.
    rt::Runtime runtime{2};
    FakeServer server;
    std::shared_ptr<RiotClient> client;
};

// A line of the given level whose target, message and fields are exactly `text` (nothing after it).
bool has_line(const std::vector<std::string>& lines, std::string_view level, std::string_view text) {
    const std::string tail = "tavrix::riot_api::spectator: " + std::string(text);
    // Takes each line by value because the line ending is stripped from it before the comparison.
    return std::any_of(lines.begin(), lines.end(), [&](std::string l) {
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        // The size check must come before compare: with a line shorter than `tail` the unsigned
        // subtraction would wrap to a huge offset.
        return l.find(level) != std::string::npos && l.size() >= tail.size() &&
               l.compare(l.size() - tail.size(), tail.size(), tail) == 0;
    });
}
// Counts the spectator target's lines alone, so records from other parts of the client do not
// disturb the totals.
std::size_t spectator_lines(const std::vector<std::string>& lines) {
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("tavrix::riot_api::spectator:") != std::string::npos;
    }));
}

TEST_F(FetchTest, ActiveGameFoundIsNeverCached) {
    // One reply is listed, yet it answers both requests below.
    server.route(kKr, "/lol/spectator/v5/active-games/by-summoner/p-1_X", {Reply::json(kGame)});
    // Debug level is needed for the request line; the "found" line is at Info.
    log::Capture capture(*log::Filter::parse("tavrix=debug"));
    for (int i = 0; i < 2; ++i) {
        auto g = run(fetch_active_game(*client, Platform::KR, "p-1_X"));
        ASSERT_TRUE(g) << g.error().to_string();
        EXPECT_EQ(g->gameId, 7942801892);
    }
    // Two calls and two requests: the second answer came from the server, not from a cache.
    EXPECT_EQ(server.request_count(), 2u);
    const auto lines = capture.lines();
    EXPECT_TRUE(has_line(lines, "DEBUG", "Spectator API request host=kr.api.riotgames.com "
                                         "path=/lol/spectator/v5/active-games/by-summoner/p-1_X"));
    EXPECT_TRUE(has_line(lines, "INFO", "Active game found via Spectator API game_id=7942801892"));
}

// Covers the failures of fetch_active_game. A 404 here means the player is not in a game, which is
// an error kind of its own.
TEST_F(FetchTest, ActiveGameAnswers) {
    struct Case {
        const char* name;
        Reply reply;
        std::string error;      // display text
        bool not_in_game;
        std::uint16_t api_status;  // of an ApiError::Api, else 0
        // Replies with an error status add a line of their own; texts that cannot be read add
        // none.
        const char* log_level;  // of this operation's own line after the request line, or "" for none
        std::string log_text;
    };
    // The columns follow from the texts: the missing gameId is noticed at the closing brace of {},
    // column 2, the second "gameId" at its closing quote, column 20, and the added x one place
    // past the end of kGame.
    const std::vector<Case> cases = {
        {"404", Reply::json(R"({"status":{"status_code":404}})", 404), "Player is not currently in a game", true, 0,
         "DEBUG", "Spectator API: player not in active game"},
        {"403", Reply::json(R"({"status":{"status_code":403}})", 403),
         "Riot API returned 403: API key is invalid or expired", false, 403, "WARN",
         "Spectator API error error=Riot API returned 403: API key is invalid or expired"},
        {"500", Reply::status(500, "boom"), "Riot API returned 500: boom", false, 500, "WARN",
         "Spectator API error error=Riot API returned 500: boom"},
        {"empty object", Reply::json("{}"), "JSON parsing failed: missing field `gameId` at line 1 column 2", false, 0,
         "", ""},
        {"repeated key", Reply::json(R"({"gameId":1,"gameId":1})"),
         "JSON parsing failed: duplicate field `gameId` at line 1 column 20", false, 0, "", ""},
        {"trailing text", Reply::json(kGame + "x"),
         "JSON parsing failed: trailing characters at line 1 column " + std::to_string(kGame.size() + 1), false, 0, "",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so the reply of the case before is removed first.
        server.clear_routes();
        server.route(kKr, "/lol/spectator/v5/active-games/by-summoner/p1", {c.reply});
        // Made anew for each case, so the line counts below belong to this case alone.
        log::Capture capture(*log::Filter::parse("tavrix=debug"));
        auto g = run(fetch_active_game(*client, Platform::KR, "p1"));
        ASSERT_FALSE(g);
        EXPECT_EQ(g.error().to_string(), c.error);
        EXPECT_EQ(g.error().is<ApiError::NotInGame>(), c.not_in_game);
        // The 404 must not also show up as the general NotFound that a match fetch gives.
        EXPECT_FALSE(g.error().is<ApiError::NotFound>());
        const auto* api = g.error().get_if<ApiError::Api>();
        // get_if gives null for other error kinds, which then count as status 0 in the table.
        EXPECT_EQ(api ? api->status : 0, c.api_status);
        const auto lines = capture.lines();
        if (*c.log_level) {
            EXPECT_TRUE(has_line(lines, c.log_level, c.log_text)) << capture.text();
            // The request line plus the line for the error.
            EXPECT_EQ(spectator_lines(lines), 2u) << capture.text();
        } else {
            // Only the request line: a read failure is returned to the caller but not logged under
            // this target.
            EXPECT_EQ(spectator_lines(lines), 1u) << capture.text();
        }
    }
}

TEST_F(FetchTest, PuuidIsOneEncodedPathSegment) {
    // The slash, question mark, hash and space are escaped, and é becomes its two UTF-8 bytes,
    // %C3%A9, while the dots stay. Unescaped, the slash would start a new path segment and the
    // question mark a query.
    server.route(kKr, "/lol/spectator/v5/active-games/by-summoner/a%2F..%3Fx%23%20%C3%A9",
                 {Reply::json(kGame)});
    auto g = run(fetch_active_game(*client, Platform::KR, "a/..?x# \xC3\xA9"));
    ASSERT_TRUE(g) << g.error().to_string();
    EXPECT_EQ(targets(), (std::vector<std::string>{
                             kKr + "/lol/spectator/v5/active-games/by-summoner/a%2F..%3Fx%23%20%C3%A9"}));
}

TEST_F(FetchTest, MatchReadsAfterNullsAreRemovedAndIsCached) {
    // The nulls stand in members that are not optional. They are taken out before reading, so
    // those members get their defaults: gameCreation 0, an empty puuid and win false, while kills
    // is still read as 3.
    server.route(kAsia, "/lol/match/v5/matches/KR_1",
                 {Reply::json(R"({"metadata":{"matchId":"KR_1","dataVersion":null},"info":{"gameCreation":null,)"
                              R"("participants":[{"puuid":null,"win":null,"championName":null,"kills":3}]}})")});
    for (int i = 0; i < 2; ++i) {
        auto m = run(fetch_match(*client, RegionalRoute::ASIA, "KR_1"));
        ASSERT_TRUE(m) << m.error().to_string();
        EXPECT_EQ(m->metadata.matchId, "KR_1");
        EXPECT_EQ(m->info.gameCreation, 0);
        ASSERT_EQ(m->info.participants.size(), 1u);
        EXPECT_EQ(m->info.participants[0].puuid, "");
        EXPECT_FALSE(m->info.participants[0].win);
        EXPECT_EQ(m->info.participants[0].kills, 3);
    }
    // The second round was answered from the cache.
    EXPECT_EQ(server.request_count(), 1u);
}

TEST_F(FetchTest, MatchAndTimelineFailures) {
    server.route(kAsia, "/lol/match/v5/matches/KR_2", {Reply::json(R"({"metadata":{}})")});
    server.route(kAsia, "/lol/match/v5/matches/KR_2/timeline", {Reply::json(R"({"metadata":{},"info":{"frames":[{}]}})")});
    server.route(kAsia, "/lol/match/v5/matches/KR_3", {Reply::status(200, "<html>")});
    auto m = run(fetch_match(*client, RegionalRoute::ASIA, "KR_2"));
    ASSERT_FALSE(m);
    // No column here, unlike the spectator errors: a missing member is found after the text has
    // been parsed and its nulls removed. Text that is not JSON, such as <html> below, still fails
    // with a position.
    EXPECT_EQ(m.error().to_string(), "JSON parsing failed: missing field `info`");
    auto t = run(fetch_match_timeline(*client, RegionalRoute::ASIA, "KR_2"));
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().to_string(), "JSON parsing failed: missing field `timestamp`");
    auto bad = run(fetch_match(*client, RegionalRoute::ASIA, "KR_3"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().to_string(), "JSON parsing failed: expected value at line 1 column 1");
    // This path has no route, and the client reports the server's answer as NotFound.
    auto missing = run(fetch_match(*client, RegionalRoute::ASIA, "KR_404"));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().is<ApiError::NotFound>());
    // a failed read is asked for again
    auto again = run(fetch_match(*client, RegionalRoute::ASIA, "KR_2"));
    EXPECT_FALSE(again);
    // KR_2, its timeline, KR_3, KR_404 and KR_2 once more make five, so the failed read of KR_2
    // was not kept.
    EXPECT_EQ(server.request_count(), 5u);
}

TEST_F(FetchTest, TimelineIsCachedUnderItsOwnPath) {
    server.route(kAsia, "/lol/match/v5/matches/KR_1/timeline",
                 {Reply::json(R"({"metadata":{"matchId":"KR_1"},"info":{"frameInterval":60000,"frames":[)"
                              R"({"timestamp":0,"participantFrames":{"1":{"level":null,"xp":0}},"events":[]}]}})")});
    for (int i = 0; i < 2; ++i) {
        auto t = run(fetch_match_timeline(*client, RegionalRoute::ASIA, "KR_1"));
        ASSERT_TRUE(t) << t.error().to_string();
        EXPECT_EQ(t->info.frames.at(0).participantFrames.at("1").level, 0);
    }
    // One request for two fetches, and its path ends in /timeline.
    EXPECT_EQ(targets(), (std::vector<std::string>{kAsia + "/lol/match/v5/matches/KR_1/timeline"}));
}

TEST_F(FetchTest, MatchIdIsEncoded) {
    // Without encoding, the id KR_1/timeline? would turn a match request into one for the timeline
    // of KR_1.
    server.route(kAsia, "/lol/match/v5/matches/KR_1%2Ftimeline%3F", {Reply::json(R"({"metadata":{},"info":{}})")});
    auto m = run(fetch_match(*client, RegionalRoute::ASIA, "KR_1/timeline?"));
    ASSERT_TRUE(m) << m.error().to_string();
}

TEST_F(FetchTest, ChallengesAndClashGoThroughTheApiCache) {
    // The ids hold a hash and a space on purpose: p#1 must be sent as p%231 and "t 1" as t%201, or
    // these routes would not match.
    server.route(kKr, "/lol/challenges/v1/player-data/p%231", {Reply::json(R"({"totalPoints":{"level":"GOLD"}})")});
    server.route(kKr, "/lol/challenges/v1/challenges/config", {Reply::json(R"([{"id":1}])")});
    server.route(kKr, "/lol/clash/v1/players/by-puuid/p%231", {Reply::json(R"([{"puuid":"p#1","teamId":"t 1"}])")});
    server.route(kKr, "/lol/clash/v1/teams/t%201", {Reply::json(R"({"id":"t 1","name":"N","tier":2})")});
    server.route(kKr, "/lol/clash/v1/tournaments", {Reply::json(R"([{"id":5}])")});
    for (int i = 0; i < 2; ++i) {
        auto c = run(fetch_player_challenges(*client, Platform::KR, "p#1"));
        ASSERT_TRUE(c) << c.error().to_string();
        EXPECT_EQ(c->totalPoints->level, "GOLD");
        auto configs = run(fetch_challenge_configs(*client, Platform::KR));
        ASSERT_TRUE(configs) << configs.error().to_string();
        EXPECT_EQ(configs->size(), 1u);
        auto players = run(fetch_clash_players(*client, Platform::KR, "p#1"));
        ASSERT_TRUE(players) << players.error().to_string();
        EXPECT_EQ(players->at(0).teamId, "t 1");
        auto team = run(fetch_clash_team(*client, Platform::KR, "t 1"));
        ASSERT_TRUE(team) << team.error().to_string();
        EXPECT_EQ(team->tier, 2);
        auto tournaments = run(fetch_clash_tournaments(*client, Platform::KR));
        ASSERT_TRUE(tournaments) << tournaments.error().to_string();
        EXPECT_EQ(tournaments->at(0).id, 5);
    }
    // Two rounds over five endpoints, but one request for each: the second round came from the
    // cache.
    EXPECT_EQ(server.request_count(), 5u);
}

TEST_F(FetchTest, ChallengesAndClashReadFailures) {
    server.route(kKr, "/lol/clash/v1/teams/t", {Reply::json(R"({"id":"t","name":"N"})")});
    server.route(kKr, "/lol/challenges/v1/challenges/config", {Reply::json(R"({"id":1})")});
    auto team = run(fetch_clash_team(*client, Platform::KR, "t"));
    ASSERT_FALSE(team);
    // These records are read straight from text, so the error has a column: the closing brace of
    // {"id":"t","name":"N"} is character 21.
    EXPECT_EQ(team.error().to_string(), "JSON parsing failed: missing field `tier` at line 1 column 21");
    auto configs = run(fetch_challenge_configs(*client, Platform::KR));
    ASSERT_FALSE(configs);
    EXPECT_EQ(configs.error().to_string(), "JSON parsing failed: invalid type: map, expected a sequence at line 1 column 1");
    // No route is set for this player, and the error is shown as "Player not found".
    auto unknown = run(fetch_clash_players(*client, Platform::KR, "nobody"));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().to_string(), "Player not found");
}

}  // namespace
}  // namespace tavrix::riot
