// The gameflow session and the client's live game as a spectator-format game.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lcu/gameflow.hpp"
#include "support/lcu_fixture.hpp"

namespace tavrix {
namespace {

using test::Reply;

// Owned string copies of the two paths, used both to register routes and to compare with the
// target of each recorded request.
const std::string kPhase(lcu::kGameflowPhasePath);
const std::string kSession(lcu::kGameflowSessionPath);

// Builds one team member as JSON text. The values are pasted in unescaped, and extra lands just
// before the closing brace, so it has to start with its own comma. There is no summonerName here;
// a test that needs one sets it after parsing.
std::string player(const std::string& puuid, int champion, int team, const std::string& extra = "") {
    return R"({"puuid":")" + puuid + R"(","championId":)" + std::to_string(champion) +
           R"(,"profileIconId":7,"isBot":false,"teamId":)" + std::to_string(team) +
           R"(,"spell1Id":4,"spell2Id":14,"selectedSkinIndex":3)" + extra + "}";
}

// Team one gets puuids a0 to a4 with champions 100 to 104, and team two gets b0 to b4 with
// champions 200 to 204. The distinct ranges let a test see from a value which list and slot it
// came from. The comma goes before each element but the first, which keeps the arrays valid JSON.
std::string ten_player_session() {
    std::string one, two;
    for (int i = 0; i < 5; ++i) {
        one += (i ? "," : "") + player("a" + std::to_string(i), 100 + i, 100);
        two += (i ? "," : "") + player("b" + std::to_string(i), 200 + i, 200);
    }
    return R"({"phase":"InProgress","map":{"id":11},"gameData":{"gameId":4242,"isCustomGame":false,)"
           R"("queue":{"id":420,"gameMode":"CLASSIC","mapId":11,"type":"RANKED_SOLO_5x5"},)"
           R"("teamOne":[)" + one + R"(],"teamTwo":[)" + two + "]}}";
}

// Pins how strict the reader is. gameData is required and unknown keys are skipped, but a known
// key with the wrong type rejects the whole body. Null is accepted for gameMode and summonerName,
// yet not for phase, puuid or championId. gameId must be a plain integer that fits 64 signed bits:
// 9223372036854775808 is one too large, while the same digits with a minus sign are exactly the
// minimum.
TEST(LcuGameflowRead, Table) {
    struct Case {
        std::string body;
        bool ok;
    } cases[] = {
        {R"({"gameData":{}})", true},
        {R"({"gameData":{"gameId":1},"phase":"None","extra":[1,{"a":null}]})", true},
        {R"({"phase":"InProgress"})", false},            // no gameData
        {R"({"gameData":null})", false},
        {R"({"gameData":{"gameId":1.0}})", false},
        {R"({"gameData":{"gameId":9223372036854775808}})", false},
        {R"({"gameData":{"gameId":-9223372036854775808}})", true},
        {R"({"gameData":{"queue":null}})", false},
        {R"({"gameData":{"queue":{"gameMode":null}}})", true},
        {R"({"gameData":{"queue":{"id":"420"}}})", false},
        {R"({"gameData":{"teamOne":null}})", false},
        {R"({"gameData":{"teamOne":[{"championId":null}]}})", false},
        {R"({"gameData":{"teamOne":[{"summonerName":null}]}})", true},
        {R"({"gameData":{"teamOne":[{"isBot":1}]}})", false},
        {R"({"gameData":{"teamOne":[{"puuid":null}]}})", false},
        {R"({"gameData":{},"phase":null})", false},
        {R"({"gameData":{"gameId":1,"gameId":2}})", false},  // a key given twice
        {R"({"gameData":{}} x)", false},
    };
    for (const auto& c : cases) EXPECT_EQ(lcu::read_gameflow_session(c.body).has_value(), c.ok) << c.body;
}

// The body must be one JSON string, so InProgress without quotes fails, while spaces around the
// quoted value are fine. The match is case-sensitive, and both GameStart and InProgress count as a
// game.
TEST(LcuGameflowPhase, Table) {
    struct Case {
        const char* body;
        bool game;
    } cases[] = {
        {R"("InProgress")", true}, {R"(  "GameStart"  )", true}, {"InProgress", false},
        {R"("inprogress")", false}, {R"("ChampSelect")", false}, {R"("EndOfGame")", false},
        {R"("None")", false},       {R"(["InProgress"])", false}, {R"("InProgress" x)", false},
        {"", false},
    };
    for (const auto& c : cases) {
        auto phase = lcu::read_gameflow_phase(c.body);
        // The left side guards the dereference: a body that does not parse gives false, the same
        // result as a phase outside a game.
        EXPECT_EQ(phase && lcu::is_game_phase(*phase), c.game) << c.body;
    }
}

TEST(LcuSessionConversion, EveryField) {
    auto session = lcu::read_gameflow_session(ten_player_session());
    ASSERT_TRUE(session);
    // The fixture leaves these fields unset, so they are edited in the parsed session. Team one
    // fills participants 0 to 4, so teamTwo[1], [2] and [3] show up below as participants 6, 7 and
    // 8.
    session->gameData.teamTwo[1].summonerName = "Name B1";
    session->gameData.teamTwo[2].summonerName = "";
    session->gameData.teamTwo[3].isBot = true;
    session->gameData.teamTwo[3].puuid = "";
    const riot::CurrentGameInfo g = lcu::session_to_current_game(*session);
    EXPECT_EQ(g.gameId, 4242);
    EXPECT_EQ(g.gameType, std::nullopt);
    // Start time and length come out as 0, while the unknown gameType and platformId stay empty
    // optionals.
    EXPECT_EQ(g.gameStartTime, 0);
    EXPECT_EQ(g.mapId, 11);
    EXPECT_EQ(g.gameLength, 0);
    EXPECT_EQ(g.platformId, std::nullopt);
    EXPECT_EQ(g.gameMode, std::optional<std::string>("CLASSIC"));
    EXPECT_EQ(g.gameQueueConfigId, std::optional<std::int64_t>(420));
    EXPECT_TRUE(g.bannedChampions.empty());
    EXPECT_EQ(g.observers, std::nullopt);
    // Fatal on a mismatch, because the checks below index up to participant 9.
    ASSERT_EQ(g.participants.size(), 10u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(g.participants[i].puuid, "a" + std::to_string(i));
        EXPECT_EQ(g.participants[i].championId, 100 + i);
        EXPECT_EQ(g.participants[5 + i].teamId, 200);
    }
    const auto& p = g.participants[0];
    EXPECT_EQ(p.profileIconId, 7);
    EXPECT_EQ(p.spell1Id, 4);
    EXPECT_EQ(p.spell2Id, 14);
    EXPECT_FALSE(p.bot);
    EXPECT_EQ(p.perks, std::nullopt);
    EXPECT_TRUE(p.gameCustomizationObjects.empty());
    // The summoner name is carried as a customization object, not as a riotId, which stays empty
    // even for this player.
    ASSERT_EQ(g.participants[6].gameCustomizationObjects.size(), 1u);
    EXPECT_EQ(g.participants[6].gameCustomizationObjects[0],
              (riot::GameCustomizationObject{"player-name-display", "Name B1"}));
    EXPECT_TRUE(g.participants[7].gameCustomizationObjects.empty());  // an empty name
    EXPECT_TRUE(g.participants[8].bot);
    // A player with an empty puuid is kept in its slot rather than dropped.
    EXPECT_EQ(g.participants[8].puuid, "");
    for (const auto& q : g.participants) EXPECT_EQ(q.riotId, std::nullopt);  // the League client gives none
    // Only the start of the output is compared, up to the first puuid. That fixes the key order
    // and shows that empty optionals are written as null instead of being left out.
    EXPECT_THAT(riot::write_current_game(g),
              ::testing::StartsWith(R"({"gameId":4242,"gameType":null,"gameStartTime":0,"mapId":11,"gameLength":0,"platformId":null,)"
              R"("gameMode":"CLASSIC","gameQueueConfigId":420,"bannedChampions":[],"observers":null,"participants":[{"puuid":"a0",)"));
}

class LcuGameflowTest : public test::LcuFixture {};

TEST_F(LcuGameflowTest, InProgressAsksThePhaseThenTheSession) {
    lcu.route("GET", kPhase, {Reply::json(R"("InProgress")")});
    lcu.route("GET", kSession, {Reply::json(ten_player_session())});
    auto game = run(lcu::fetch_in_progress_game(*state));
    ASSERT_TRUE(game);
    EXPECT_EQ(game->gameId, 4242);
    EXPECT_EQ(game->participants.size(), 10u);
    auto seen = lcu.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target, kPhase);
    EXPECT_EQ(seen[1].target, kSession);

    // This clears only the request log. The routes stay, and the single session reply registered
    // above is served again for the next fetch.
    lcu.clear_requests();
    auto same = run(lcu::fetch_session_game(*state));
    ASSERT_TRUE(same);
    // Both entry points give an equal game for the same body, so asking the phase first adds
    // nothing to the result.
    EXPECT_EQ(*same, *game);
    ASSERT_EQ(lcu.requests().size(), 1u);  // no phase request
    EXPECT_EQ(lcu.requests()[0].target, kSession);
}

TEST_F(LcuGameflowTest, OtherPhasesSendNoSessionRequest) {
    // Covers text that is not JSON, wrong case, two phases outside a game, and valid JSON that is
    // not a string.
    for (const char* body : {"InProgress", R"("inprogress")", R"("ChampSelect")", R"("None")", R"(7)"}) {
        lcu.clear_routes();
        lcu.clear_requests();
        lcu.route("GET", kPhase, {Reply::json(body)});
        // A good session is on offer, so an empty result can only come from stopping at the phase.
        // The request count of one confirms it.
        lcu.route("GET", kSession, {Reply::json(ten_player_session())});
        EXPECT_FALSE(run(lcu::fetch_in_progress_game(*state))) << body;
        EXPECT_EQ(lcu.requests().size(), 1u) << body;
    }
}

TEST_F(LcuGameflowTest, SessionShapes) {
    struct Case {
        std::string session;
        bool in_progress;  // fetch_in_progress_game (phase GameStart)
        bool session_game;
    } cases[] = {
        {R"({"gameData":null})", false, false},
        {R"({"phase":"GameStart"})", false, false},
        {R"({"gameData":{"gameId":77}})", true, false},  // no players: a game without participants, or none
        {R"({"gameData":{"teamOne":[{"championId":null}]}})", false, false},
        {R"({"gameData":{"teamTwo":[{"puuid":"x"}]}})", true, true},
    };
    for (const auto& c : cases) {
        lcu.clear_routes();
        lcu.route("GET", kPhase, {Reply::json(R"("GameStart")")});
        lcu.route("GET", kSession, {Reply::json(c.session)});
        auto a = run(lcu::fetch_in_progress_game(*state));
        auto b = run(lcu::fetch_session_game(*state));
        EXPECT_EQ(a.has_value(), c.in_progress) << c.session;
        EXPECT_EQ(b.has_value(), c.session_game) << c.session;
        // This lower-level call takes the port and password directly and reports only whether the
        // session could be read, so it succeeds for the body without players too.
        EXPECT_EQ(run(lcu::fetch_gameflow_session(*state->local_client, {lcu.port(), lcu.password()})).has_value(),
                  c.in_progress)
            << c.session;
    }
    lcu.clear_routes();
    lcu.route("GET", kPhase, {Reply::json(R"("InProgress")")});
    lcu.route("GET", kSession, {Reply::json(R"({"gameData":{"gameId":77}})")});
    auto g = run(lcu::fetch_in_progress_game(*state));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->gameId, 77);
    EXPECT_EQ(g->mapId, 0);
    // With no queue in the session the queue id is a present 0, not an empty optional, whereas
    // gameMode is empty.
    EXPECT_EQ(g->gameQueueConfigId, std::optional<std::int64_t>(0));
    EXPECT_EQ(g->gameMode, std::nullopt);
    EXPECT_TRUE(g->participants.empty());
}

TEST_F(LcuGameflowTest, FailedRequestsGiveNone) {
    // The bodies are good ones, so the 404 and 500 cases show that the status alone is enough to
    // refuse a reply.
    for (Reply r : {Reply::json(R"("InProgress")", 404), Reply::json(R"("InProgress")", 500), Reply::dropped(),
                    Reply::json(R"("InProgress")").cut()}) {
        lcu.clear_routes();
        lcu.route("GET", kPhase, {r});
        lcu.route("GET", kSession, {Reply::json(ten_player_session())});
        EXPECT_FALSE(run(lcu::fetch_in_progress_game(*state))) << r.status_code;
    }
    // Now the phase succeeds and the session request fails, which must leave both fetches empty.
    for (Reply r : {Reply::json(ten_player_session(), 404), Reply::dropped(), Reply::json(ten_player_session()).cut()}) {
        lcu.clear_routes();
        lcu.route("GET", kPhase, {Reply::json(R"("InProgress")")});
        lcu.route("GET", kSession, {r});
        EXPECT_FALSE(run(lcu::fetch_in_progress_game(*state))) << r.status_code;
        EXPECT_FALSE(run(lcu::fetch_session_game(*state))) << r.status_code;
    }
}

TEST_F(LcuGameflowTest, NoPortOrNoPasswordSendsNothing) {
    lcu.route("GET", kPhase, {Reply::json(R"("InProgress")")});
    lcu.route("GET", kSession, {Reply::json(ten_player_session())});
    for (int which = 0; which < 2; ++which) {
        // A new connection each round, so the first has a port without a password and the second a
        // password without a port.
        lcu::LcuConnection c;
        if (which == 0) c.port = lcu.port();
        else c.password = lcu.password();
        // Marked connected so that the missing field, not this flag, is what stops the request.
        c.connected = true;
        set_connection(c);
        EXPECT_FALSE(run(lcu::fetch_in_progress_game(*state)));
        EXPECT_FALSE(run(lcu::fetch_session_game(*state)));
    }
    // Checked once after both rounds, so it covers all four fetches. The routes above would have
    // answered, so a request would have been counted.
    EXPECT_EQ(lcu.request_count(), 0u);
}

}  // namespace
}  // namespace tavrix
