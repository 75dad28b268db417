// The one-match commands through tavrix-cli: damage, vision, skill order, build path, early game and export.
#include <string>
#include <vector>

#include "analytics/single_match.hpp"
#include "fixture.hpp"
#include "json/document.hpp"

namespace tavrix::test {
namespace {

using SingleMatchCommands = AnalyticsCommandsTest;

// Two mid-lane players on opposite teams, with ids 1 and 6 to match the keys in frame(), so that
// the early-game analysis can pair them. The second has no champion, items or fourth cast, which
// shows how unset fields come out. The 1800 seconds make 30 minutes, the divisor behind the
// per-minute figures. The literal results in the tests below depend on these values.
riot::MatchDto small_match(const std::string& id) {
    auto a = P("pa").id(1).team(100).position("MIDDLE").champion(103, "Ahri").vision(45).casts(10, 30, 20, 3)
                 .kda(7, 2, 11).damage(23456).cs(150, 30).gold(12000).won().items({3006, 0, 6672});
    // The per-type figures feed the damage breakdown, whose total is their sum, 1000 + 2000 + 0 =
    // 3000. The 23456 above is separate and comes out in the CSV's damage column.
    a.p.physicalDamageDealtToChampions = 1000;
    a.p.magicDamageDealtToChampions = 2000;
    a.p.visionWardsBoughtInGame = 4;
    auto b = P("pb").id(6).team(200).position("MIDDLE").vision(60).casts(5, 5, 5);
    auto m = match_of({a, b}, 1800);
    m.metadata.matchId = id;
    return m;
}

std::string timeline_body(const std::string& frames) {
    return R"({"metadata":{"matchId":"x"},"info":{"frameInterval":60000,"frames":[)" + frames + "]}}";
}
// One snapshot, timed in milliseconds. Only time and gold vary, so the rest reads the same at 10
// and 15 minutes: 80 + 4 = 84 cs against 70 + 0 = 70, and 4000 xp against 3500.
std::string frame(long ts, int gold1, int gold6) {
    return R"({"timestamp":)" + std::to_string(ts) + R"(,"participantFrames":{"1":{"totalGold":)" + std::to_string(gold1) +
           R"(,"minionsKilled":80,"jungleMinionsKilled":4,"level":8,"xp":4000},"6":{"totalGold":)" + std::to_string(gold6) +
           R"(,"minionsKilled":70,"jungleMinionsKilled":0,"level":7,"xp":3500}}})";
}

TEST_F(SingleMatchCommands, ThreeViewsOfOneMatchCostOneRequest) {
    server.route(kEurope, kMatches + "EUW1_1", {Reply::json(body(small_match("EUW1_1")))});
    const std::string args = R"({"matchId":"EUW1_1","platform":"euw"})";
    auto damage = call("get_damage_breakdown", args);
    ASSERT_TRUE(damage.ok) << damage.error;
    EXPECT_EQ(damage.value,
              R"([{"puuid":"pa","championName":"Ahri","physicalDamage":1000,"magicDamage":2000,"trueDamage":0,)"
              R"("totalDamage":3000,"physicalTaken":0,"magicTaken":0,"trueTaken":0,"totalTaken":0},)"
              R"({"puuid":"pb","championName":"","physicalDamage":0,"magicDamage":0,"trueDamage":0,"totalDamage":0,)"
              R"("physicalTaken":0,"magicTaken":0,"trueTaken":0,"totalTaken":0}])");
    auto vision = call("get_vision_analysis", args);
    ASSERT_TRUE(vision.ok) << vision.error;
    // 45 / 30 minutes gives 1.5 and 60 / 30 gives 2.0; the whole value still prints with its
    // decimal.
    EXPECT_EQ(vision.value,
              R"([{"puuid":"pa","championName":"Ahri","visionScore":45,"wardsPlaced":0,"wardsKilled":0,)"
              R"("controlWardsPurchased":4,"visionScorePerMinute":1.5,"visionRating":"Good"},)"
              R"({"puuid":"pb","championName":"","visionScore":60,"wardsPlaced":0,"wardsKilled":0,)"
              R"("controlWardsPurchased":0,"visionScorePerMinute":2.0,"visionRating":"Excellent"}])");
    // The platform is spelled EUW1 here, not euw; both must reach the same cached match, or the
    // request list below would grow.
    auto skills = call("get_skill_order_analysis", R"({"matchId":"EUW1_1","platform":"EUW1"})");
    ASSERT_TRUE(skills.ok) << skills.error;
    // The order ranks Q, W and E by casts, highest first: W 30, E 20, Q 10. The fourth spell is
    // counted but not ranked, and a tie at 5 keeps Q, W, E.
    EXPECT_EQ(skills.value,
              R"([{"championName":"Ahri","skillOrder":["W","E","Q"],"spell1Casts":10,"spell2Casts":30,"spell3Casts":20,)"
              R"("spell4Casts":3},{"championName":"","skillOrder":["Q","W","E"],"spell1Casts":5,"spell2Casts":5,)"
              R"("spell3Casts":5,"spell4Casts":0}])");
    EXPECT_EQ(targets(), (std::vector<std::string>{kEurope + kMatches + "EUW1_1"}));
}

TEST_F(SingleMatchCommands, Failures) {
    server.route(kEurope, kMatches + "bad", {Reply::json(R"({"metadata":{}})")});
    server.route(kEurope, kMatches + "gone", {Reply::status(404)});
    const char* commands[] = {"get_damage_breakdown", "get_vision_analysis", "get_skill_order_analysis",
                              "get_build_path_analysis", "get_early_game_analysis"};
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        // Clearing for each command keeps the zero count and the timeline scan below about this
        // command alone.
        server.clear_requests();
        // The platform is checked before a request goes out, and the message shows the name in
        // lower case.
        EXPECT_EQ(call(command, R"({"matchId":"gone","platform":"Moon"})").error, "Internal error: Unknown platform: moon");
        EXPECT_EQ(server.request_count(), 0u);
        EXPECT_EQ(call(command, R"({"matchId":"gone","platform":"euw"})").error, "Player not found");
        EXPECT_EQ(call(command, R"({"matchId":"bad","platform":"euw"})").error, "JSON parsing failed: missing field `info`");
        // a failed match is never followed by a timeline request
        for (const auto& t : targets()) EXPECT_EQ(t.find("/timeline"), std::string::npos) << t;
        EXPECT_EQ(call(command, R"({"matchId":1,"platform":"euw"})").error,
                  std::string("invalid args `matchId` for command `") + command + "`: invalid type: integer `1`, expected a string");
        EXPECT_EQ(call(command, R"({"matchId":"x"})").error,
                  std::string("invalid args `platform` for command `") + command + "`: command " + command +
                      " missing required key platform");
    }
    // page-supplied ids are whole path segments
    server.clear_requests();
    // The results are ignored because only the request targets matter. A slash becomes %2F and a
    // question mark %3F, so the id cannot start a new segment or a query. Dots inside a longer id
    // stay, while an id of just two dots has both encoded.
    call("get_damage_breakdown", R"({"matchId":"EUW1_1/../x?y","platform":"euw"})");
    call("get_vision_analysis", R"({"matchId":"..","platform":"euw"})");
    EXPECT_EQ(targets(), (std::vector<std::string>{kEurope + kMatches + "EUW1_1%2F..%2Fx%3Fy", kEurope + kMatches + "%2E%2E"}));
}

// The three timeline replies are used in turn: a 404, a frame without a timestamp, then a good
// body. A failed read must not be cached, or the third command would repeat an old error. The
// frames at 600027 and 659999 ms both fall in minute 10 and the later one supplies the values:
// gold 4300, not 4200. The frame at 900100 ms serves minute 15.
TEST_F(SingleMatchCommands, TimelineViewsFetchTheMatchThenTheTimeline) {
    server.route(kEurope, kMatches + "EUW1_2", {Reply::json(body(small_match("EUW1_2")))});
    server.route(kEurope, kMatches + "EUW1_2/timeline",
                 {Reply::status(404), Reply::json(R"({"metadata":{},"info":{"frames":[{"participantFrames":{}}]}})"),
                  Reply::json(timeline_body(frame(0, 500, 500) + "," + frame(600027, 4200, 3900) + "," +
                                            frame(659999, 4300, 4000) + "," + frame(900100, 6000, 6100)))});
    const std::string args = R"({"matchId":"EUW1_2","platform":"euw"})";
    EXPECT_EQ(call("get_build_path_analysis", args).error, "Player not found");
    EXPECT_EQ(call("get_early_game_analysis", args).error, "JSON parsing failed: missing field `timestamp`");
    auto build = call("get_build_path_analysis", args);
    ASSERT_TRUE(build.ok) << build.error;
    EXPECT_EQ(build.value,
              R"([{"participantId":1,"championName":"Ahri","finalItems":[3006,6672],"goldAt10":4300,"goldAt15":6000,)"
              R"("csAt10":84,"csAt15":84,"levelAt10":8,"levelAt15":8},)"
              R"({"participantId":6,"championName":"","finalItems":[],"goldAt10":4000,"goldAt15":6100,"csAt10":70,)"
              R"("csAt15":70,"levelAt10":7,"levelAt15":7}])");
    auto early = call("get_early_game_analysis", args);
    ASSERT_TRUE(early.ok) << early.error;
    // Each difference is the player's own value minus the lane opponent's, so the two rows mirror
    // each other: 4300 - 4000 = 300 at 10 minutes, 6000 - 6100 = -100 at 15.
    EXPECT_EQ(early.value,
              R"([{"participantId":1,"championName":"Ahri","goldDiffAt10":300,"goldDiffAt15":-100,"csDiffAt10":14,)"
              R"("csDiffAt15":14,"xpDiffAt10":500,"xpDiffAt15":500},)"
              R"({"participantId":6,"championName":"","goldDiffAt10":-300,"goldDiffAt15":100,"csDiffAt10":-14,)"
              R"("csDiffAt15":-14,"xpDiffAt10":-500,"xpDiffAt15":-500}])");
    // the match came from the cache after its first read; the good timeline too
    const std::string match = kEurope + kMatches + "EUW1_2";
    EXPECT_EQ(targets(), (std::vector<std::string>{match, match + "/timeline", match + "/timeline", match + "/timeline"}));
}

TEST_F(SingleMatchCommands, ExportForms) {
    server.route(kEurope, kMatches + "EUW1_3", {Reply::json(body(small_match("EUW1_3")))});
    auto csv = call("export_match_data", R"({"matchId":"EUW1_3","platform":"euw","format":"csv"})");
    ASSERT_TRUE(csv.ok) << csv.error;
    // The result is itself a JSON string, so line breaks show as a backslash and an n in this raw
    // literal. The cs column is 150 + 30 = 180, and the missing champion leaves an empty field so
    // that the columns stay aligned.
    EXPECT_EQ(csv.value,
              R"("puuid,champion,kills,deaths,assists,damage,cs,vision,gold,win\npa,Ahri,7,2,11,23456,180,45,12000,true\n)"
              R"(pb,,0,0,0,0,0,60,0,false\n")");
    auto pretty = call("export_match_data", R"({"matchId":"EUW1_3","platform":"euw","format":"json"})");
    ASSERT_TRUE(pretty.ok) << pretty.error;
    // Two layers come off here: the command's result is a JSON string, and its text is the
    // indented match document. Reading that back must give a match equal to the one served.
    auto text = json::parse(pretty.value);
    ASSERT_TRUE(text && text->is_string());
    const std::string t = text->get<std::string>();
    EXPECT_TRUE(t.starts_with("{\n  \"metadata\": {")) << t.substr(0, 40);
    EXPECT_EQ(t.back(), '}');
    auto back = riot::read_match_body(t);
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(*back, small_match("EUW1_3"));
    // Format names are matched exactly, so other letter cases are refused, and so is an empty
    // name, whose message ends after the colon and space.
    for (const char* format : {"CSV", "Json", "", "xml"}) {
        EXPECT_EQ(call("export_match_data", R"({"matchId":"EUW1_3","platform":"euw","format":")" + std::string(format) + "\"}").error,
                  "Internal error: Unknown format: " + std::string(format));
    }
    // the fetch comes first: an unknown match fails with its own error whatever the format
    EXPECT_EQ(call("export_match_data", R"({"matchId":"nope","platform":"euw","format":"xml"})").error, "Player not found");
    // The platform check comes even before the fetch, so this call adds nothing to the request
    // list.
    EXPECT_EQ(call("export_match_data", R"({"matchId":"nope","platform":"xx","format":"csv"})").error,
              "Internal error: Unknown platform: xx");
    EXPECT_EQ(targets(), (std::vector<std::string>{kEurope + kMatches + "EUW1_3", kEurope + kMatches + "nope"}));
}

TEST_F(SingleMatchCommands, RealMatchAndTimeline) {
    auto m = real("match-v5.match.JP1_566638130.json");
    auto t = real("match-v5.timeline.JP1_566638130.json");
    if (!m || !t) GTEST_SKIP() << "no real documents folder";
    server.route("asia.api.riotgames.com", kMatches + "JP1_566638130", {Reply::json(*m)});
    server.route("asia.api.riotgames.com", kMatches + "JP1_566638130/timeline", {Reply::json(*t)});
    const auto match = riot::read_match_body(*m);
    const auto timeline = riot::read_match_timeline_body(*t);
    ASSERT_TRUE(match && timeline);
    const std::string args = R"({"matchId":"JP1_566638130","platform":"jp"})";
    // The expected text comes from calling the analysis directly on the same documents, so this
    // checks the path through the command, not the figures themselves.
    EXPECT_EQ(call("get_early_game_analysis", args).value, json::to_compact(analytics::early_game_analysis(*match, *timeline)));
    EXPECT_EQ(call("get_build_path_analysis", args).value, json::to_compact(analytics::build_path_analysis(*match, *timeline)));
    EXPECT_EQ(call("get_damage_breakdown", args).value, json::to_compact(analytics::damage_breakdown(*match)));
    EXPECT_EQ(server.request_count(), 2u);
}

}  // namespace
}  // namespace tavrix::test
