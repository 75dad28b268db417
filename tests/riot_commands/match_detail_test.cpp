// get_match_detail and get_match_timeline through tavrix-cli on the real matches and timelines, with Data Dragon
// on the fake server.
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "commands/match_detail.hpp"
#include "commands_fixture.hpp"
#include "json/document.hpp"
#include "json/record.hpp"
#include "riot_api/match_v5.hpp"
#include "scoring/scoring.hpp"
#include "support/test_ca.hpp"
#include "tavrix/build_config.hpp"

namespace tavrix::test {
namespace {

// Checks how match details and timelines are put together from several sources. A detail call
// fetches the match from a regional host, then the version list and the champion table from Data
// Dragon, and joins them with computed scores into one text. A timeline call needs only the match
// service and cuts each participant frame down to seven numbers. Expected texts are built from the
// same documents the fake server hands out, and further checks go back to the raw JSON. The
// fixture holds the Data Dragon documents for both groups of tests.
const std::string kDdragon = host_of_url(build::kDdragonBase);
// These ids serve three purposes: they name the real document files, form the request paths, and
// through their prefix decide the host and the platform argument.
const std::vector<std::string> kMatchIds = {"EUW1_6834713231", "EUW1_7261321891", "JP1_498473890", "JP1_518347273",
                                            "JP1_566638130",   "LA1_1568057368",  "NA1_4209556127", "NA1_5018382378"};

// The rfind(..., 0) == 0 form is a starts-with test. Whatever is neither EUW1 nor JP1 falls
// through to americas, which covers the NA1 and LA1 ids in the list; an id from another region
// would need its own branch.
std::string regional_host(const std::string& match_id) {
    if (match_id.rfind("EUW1", 0) == 0) return "europe.api.riotgames.com";
    if (match_id.rfind("JP1", 0) == 0) return "asia.api.riotgames.com";
    return "americas.api.riotgames.com";
}
// LA1_1568057368 gives LA1. An id without an underscore would come back whole, since find then
// returns npos.
std::string platform_of(const std::string& match_id) { return match_id.substr(0, match_id.find('_')); }

// champion key text -> id text, read straight from the table's document.
std::map<std::string, std::string> champion_names(const std::string& table) {
    std::map<std::string, std::string> out;
    auto doc = json::parse(table);
    // The table is indexed by name, but the command's championNames is indexed by champion number,
    // so the map is turned round here. The number stays text, as it is a JSON object key in the
    // answer.
    for (const auto& [name, entry] : (*doc)["data"].items()) out[entry["key"].get<std::string>()] = entry["id"].get<std::string>();
    return out;
}

class MatchDetailTest : public RiotCommandsTest {
protected:
    void SetUp() override {
        versions_ = real("ddragon.versions.2026_16.13.1.json");
        champions_ = real("ddragon.champion.en_US.15.4.1.json");
        // The skip returns from SetUp, so the base set-up and the test body run only when both
        // documents were found. The timeline tests share this fixture and are skipped with the
        // others, although they never route Data Dragon.
        if (!versions_ || !champions_) GTEST_SKIP() << "no real documents folder";
        RiotCommandsTest::SetUp();
    }
    void route_ddragon() {
        server.route(kDdragon, "/api/versions.json", {Reply::json(*versions_)});
        // The table's content comes from the 15.4.1 document but is served under 16.13.1, because
        // the command builds this path from the version it took from the list. If it picked
        // another version, it would find no route here.
        server.route(kDdragon, "/cdn/16.13.1/data/en_US/champion.json", {Reply::json(*champions_)});
    }
    std::optional<std::string> versions_, champions_;
};

// The match can be handed over as a record, as a view of its compact text or as a shared pointer
// to that text. All three forms must give the same answer, and the shared form must also release
// its text correctly.
TEST(MatchDetailAnswer, TheKeptTextIsWrittenAsTheRecordAndLetGoOnceWritten) {
    // names with escapes and one long name: the scores' texts are measured, not written, for the answer's buffer
    riot::MatchDto match;
    match.metadata.matchId = "EUW1_1";
    match.info.gameDuration = 1800;
    for (int i = 0; i < 3; ++i) {
        riot::ParticipantDto p;
        p.puuid = "puuid-" + std::to_string(i);
        p.teamId = i == 0 ? 100 : 200;
        p.kills = i;
        // A quote, a backslash, a tab and a control character all grow when written as JSON, so a
        // length taken from the raw name would be too short. The 100000-character name makes a
        // wrong measurement large.
        p.riotIdGameName = i == 0 ? std::string(100000, 'n') : "quote \" \\ tab\t \u0001 " + std::to_string(i);
        match.info.participants.push_back(p);
    }
    const auto scores = scoring::compute_performance_scores(match);
    // The quote inside the second name makes sure that champion names are escaped as well.
    const commands::ChampionMap champions{{103, "Ahri"}, {1, "Annie\"s"}};
    // The record form sets the expected text. Scores, version and champions are the same in every
    // call, so a difference can come only from the form of the match.
    const std::string expected = commands::write_match_detail_response(match, scores, "14.10.1", champions);
    const std::string compact = json::to_compact(match);
    EXPECT_EQ(commands::write_match_detail_response(std::string_view(compact), scores, "14.10.1", champions), expected);

    // a text held only by the answer goes; one the cache holds too stays
    auto alone = std::make_shared<const std::string>(compact);
    // A weak pointer watches the text without owning it, so it does not keep it alive.
    const std::weak_ptr<const std::string> seen = alone;
    EXPECT_EQ(commands::write_match_detail_response(std::move(alone), scores, "14.10.1", champions), expected);
    // The test moved its only reference into the call, so the text must be gone once the call is
    // over.
    EXPECT_TRUE(seen.expired());
    auto cached = std::make_shared<const std::string>(compact);
    EXPECT_EQ(commands::write_match_detail_response(cached, scores, "14.10.1", champions), expected);
    // The test's own reference is the only one left, so the call kept none beyond its return.
    EXPECT_EQ(cached.use_count(), 1);
    EXPECT_EQ(*cached, compact);
}

TEST_F(MatchDetailTest, RealMatchesWithScoresAndChampionNames) {
    route_ddragon();
    const auto names = champion_names(*champions_);
    for (const auto& id : kMatchIds) {
        SCOPED_TRACE(id);
        const auto body = real("match-v5.match." + id + ".json");
        ASSERT_TRUE(body);
        server.route(regional_host(id), "/lol/match/v5/matches/" + id, {Reply::json(*body)});
        auto a = call("get_match_detail", R"({"matchId":")" + id + R"(","platform":")" + platform_of(id) + "\"}");
        ASSERT_TRUE(a.ok) << a.error;

        // The first part of the answer is rebuilt from the body with the library's own reader,
        // scorer and writer. This pins the order matchData, performanceScores, ddragonVersion,
        // championNames.
        auto match = riot::read_match_body(*body);
        ASSERT_TRUE(match);
        std::string prefix = R"({"matchData":)";
        riot::write_match(*match, prefix);
        prefix += R"(,"performanceScores":)" + json::to_compact(scoring::compute_performance_scores(*match)) +
                  R"(,"ddragonVersion":"16.13.1","championNames":)";
        // This has to be an ASSERT: the names object is cut out below by the length of the prefix,
        // which makes sense only if the prefix matched.
        ASSERT_EQ(a.value.substr(0, prefix.size()), prefix);
        // the names object: decimal text keys, id texts as values, one per champion of the table
        auto tail = json::parse(a.value.substr(prefix.size(), a.value.size() - prefix.size() - 1));
        // The cut leaves off the last character, the brace that closes the whole answer, so that
        // the names object parses by itself. That brace is checked separately at the end of the
        // loop.
        ASSERT_TRUE(tail);
        std::map<std::string, std::string> got;
        // Going through a std::map makes the comparison independent of the order in which the
        // names are written.
        for (const auto& [k, v] : tail->items()) got[k] = v.get<std::string>();
        EXPECT_EQ(got, names);
        EXPECT_EQ(a.value.back(), '}');
    }
    // A second opening costs no request: the match and the static data are kept.
    const std::size_t before = server.request_count();
    // The loop asked for this match with platform LA1; the lower-case spelling must find the same
    // kept match.
    auto again = call("get_match_detail", R"({"matchId":"LA1_1568057368","platform":"la1"})");
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(server.request_count(), before);
    std::size_t version_asks = 0;
    for (const auto& r : server.requests()) version_asks += r.target == "/api/versions.json";
    // Eight matches and one repeat share a single request for the version list.
    EXPECT_EQ(version_asks, 1u);
}

TEST_F(MatchDetailTest, Failures) {
    struct Case {
        const char* name;
        std::function<void(FakeServer&)> routes;
        std::string args;
        std::string error;
        // The expected paths in order, which show how far the command got before it gave up.
        std::vector<std::string> targets;
    };
    // A minimal match that is good enough to get past the match step. It is served under NA1_2 and
    // NA1_3 although its own matchId says NA1_1; the command does not object to the difference.
    const std::string match = R"({"metadata":{"matchId":"NA1_1"},"info":{"gameDuration":60}})";
    const std::vector<Case> cases = {
        {"unknown platform", [](FakeServer&) {}, R"({"matchId":"NA1_1","platform":"north"})",
         "Internal error: Unknown platform: north", {}},
        {"match not found", [](FakeServer&) {}, R"({"matchId":"NA1_1","platform":"na"})", "Player not found",
         {"/lol/match/v5/matches/NA1_1"}},
        {"empty versions list",
         [&](FakeServer& s) {
             // Each case that gets a match uses a new id. A match kept from an earlier case would
             // be answered without a request, and its path would then be absent from the expected
             // list.
             s.route("americas.api.riotgames.com", "/lol/match/v5/matches/NA1_2", {Reply::json(match)});
             s.route(kDdragon, "/api/versions.json", {Reply::json("[]")});
         },
         R"({"matchId":"NA1_2","platform":"na"})", "Internal error: Data Dragon versions list is empty",
         {"/lol/match/v5/matches/NA1_2", "/api/versions.json"}},
        {"champion table missing",
         [&](FakeServer& s) {
             s.route("americas.api.riotgames.com", "/lol/match/v5/matches/NA1_3", {Reply::json(match)});
             // The version becomes part of the table's path, /cdn/1.2.3/..., which has no route.
             // The case also expects the version list to be asked for again, so the empty list of
             // the case before must not have been kept.
             s.route(kDdragon, "/api/versions.json", {Reply::json(R"(["1.2.3"])")});
         },
         R"({"matchId":"NA1_3","platform":"na"})", "Player not found",
         {"/lol/match/v5/matches/NA1_3", "/api/versions.json", "/cdn/1.2.3/data/en_US/champion.json"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Routes and recorded requests both start empty, so the path list below belongs to this
        // case alone.
        server.clear_routes();
        server.clear_requests();
        c.routes(server);
        auto a = call("get_match_detail", c.args);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.error, c.error);
        std::vector<std::string> seen;
        for (const auto& r : server.requests()) seen.push_back(r.target);
        // The whole list is compared, so an extra request fails the case just as an absent one
        // does.
        EXPECT_EQ(seen, c.targets);
    }
}

// ---- timelines ----

using TimelineTest = MatchDetailTest;

TEST_F(TimelineTest, RealTimelinesReducedToTheirFrames) {
    // Matches one complete participant frame: the seven keys in written order, integer values, and
    // nothing else between the braces.
    const std::regex frame_keys(
        R"re(\{"participantId":-?\d+,"totalGold":-?\d+,"currentGold":-?\d+,"minionsKilled":-?\d+,)re"
        R"re("jungleMinionsKilled":-?\d+,"xp":-?\d+,"level":-?\d+\})re");
    for (const auto& id : kMatchIds) {
        SCOPED_TRACE(id);
        const auto body = real("match-v5.timeline." + id + ".json");
        ASSERT_TRUE(body);
        server.route(regional_host(id), "/lol/match/v5/matches/" + id + "/timeline", {Reply::json(*body)});
        auto a = call("get_match_timeline", R"({"matchId":")" + id + R"(","platform":")" + platform_of(id) + "\"}");
        ASSERT_TRUE(a.ok) << a.error;
        // This shows only that the command passes on what the library writes; the checks below
        // compare with the raw document, without that reader and writer.
        EXPECT_EQ(a.value, riot::write_match_timeline(*riot::read_match_timeline_body(*body)));

        // against the raw document: the same frames and values, the keys in their order, nothing else
        auto raw = json::parse(*body);
        auto got = json::parse(a.value);
        ASSERT_TRUE(raw && got);
        EXPECT_EQ(a.value.rfind(R"({"metadata":{"dataVersion":)", 0), 0u);
        EXPECT_NE(a.value.find(R"(]},"info":{"frameInterval":)"), std::string::npos);
        for (const char* absent : {"\"events\"", "\"position\"", "\"damageStats\"", "\"championStats\""})
            EXPECT_EQ(a.value.find(absent), std::string::npos) << absent;
        EXPECT_EQ((*got)["metadata"]["participants"], (*raw)["metadata"]["participants"]);
        EXPECT_EQ((*got)["info"]["frameInterval"], (*raw)["info"]["frameInterval"]);
        const auto& raw_frames = (*raw)["info"]["frames"];
        const auto& frames = (*got)["info"]["frames"];
        // The loop indexes both lists with the same i, so differing lengths must end the test
        // here.
        ASSERT_EQ(frames.size(), raw_frames.size());
        std::size_t participant_frames = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i]["timestamp"], raw_frames[i]["timestamp"]);
            const auto& raw_pf = raw_frames[i]["participantFrames"];
            const auto& pf = frames[i]["participantFrames"];
            EXPECT_TRUE(pf.is_object());
            // A raw frame may have null in place of its participants; it is written as an empty
            // object, so the expected size is 0.
            EXPECT_EQ(pf.size(), raw_pf.is_null() ? 0u : raw_pf.size());
            for (const auto& [key, value] : pf.items()) {
                ++participant_frames;
                for (const char* field :
                     {"participantId", "totalGold", "currentGold", "minionsKilled", "jungleMinionsKilled", "xp", "level"})
                    EXPECT_EQ(value[field], raw_pf[key][field]) << key << " " << field;
            }
        }
        std::ptrdiff_t matched = std::distance(std::sregex_iterator(a.value.begin(), a.value.end(), frame_keys),
                                               std::sregex_iterator());
        // The pattern was counted over the whole text and the frames by walking the parsed answer.
        // If any frame had an extra key, lacked one or had them in another order, the pattern
        // would miss it and the counts would differ.
        EXPECT_EQ(static_cast<std::size_t>(matched), participant_frames);
    }
}

TEST_F(TimelineTest, EmptyFramesAndFailures) {
    // Covers an empty and a null participantFrames, which are both written as {}, and an events
    // list, which is dropped.
    server.route("americas.api.riotgames.com", "/lol/match/v5/matches/NA1_1/timeline",
                 {Reply::json(R"({"metadata":{"dataVersion":"2","matchId":"NA1_1","participants":[]},)"
                              R"("info":{"frameInterval":60000,"frames":[{"timestamp":0,"participantFrames":{}},)"
                              R"({"timestamp":60000,"participantFrames":null,"events":[{"type":"X"}]}]}})")});
    // Nearly everything is left out here. Texts default to "", lists to [] and frameInterval to 0,
    // so an empty info is accepted and is not an error.
    server.route("americas.api.riotgames.com", "/lol/match/v5/matches/NA1_2/timeline",
                 {Reply::json(R"({"metadata":{"matchId":"NA1_2"},"info":{}})")});
    auto a = call("get_match_timeline", R"({"matchId":"NA1_1","platform":"NA"})");
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value, R"({"metadata":{"dataVersion":"2","matchId":"NA1_1","participants":[]},)"
                       R"("info":{"frameInterval":60000,"frames":[{"timestamp":0,"participantFrames":{}},)"
                       R"({"timestamp":60000,"participantFrames":{}}]}})");
    auto b = call("get_match_timeline", R"({"matchId":"NA1_2","platform":"NA"})");
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_EQ(b.value, R"({"metadata":{"dataVersion":"","matchId":"NA1_2","participants":[]},)"
                       R"("info":{"frameInterval":0,"frames":[]}})");
    EXPECT_EQ(call("get_match_timeline", R"({"matchId":"NA1_3","platform":"NA"})").error, "Player not found");
    // The id is the same one that was not found just above, but now the platform is reported.
    EXPECT_EQ(call("get_match_timeline", R"({"matchId":"NA1_3","platform":"moon"})").error,
              "Internal error: Unknown platform: moon");
    // A wrongly typed argument gives a message that names the argument, in a form unlike that of
    // the service errors above.
    EXPECT_EQ(call("get_match_timeline", R"({"matchId":3,"platform":"NA"})").error,
              "invalid args `matchId` for command `get_match_timeline`: invalid type: integer `3`, expected a string");
}

}  // namespace
}  // namespace tavrix::test
