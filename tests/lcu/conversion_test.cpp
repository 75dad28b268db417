// League client games as Riot match records, the own-player substitution and the game fetch.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "json/document.hpp"
#include "lcu/conversion.hpp"
#include "lcu/summoner.hpp"
#include "riot_lcu_fixture.hpp"
#include "support/read_bound.hpp"
#include "support/lcu_fixture.hpp"

namespace tavrix {
namespace {

using test::Reply;

// Checks how a League client game becomes a Riot-style match, from parsed JSON through the
// conversion and the puuid substitution to the fetch that joins both with requests to a fake
// client and a fake Riot server. The conversion cases go through convert(), so a member that the
// conversion reads but the selection leaves out shows up as a difference between two matches.
// kGame is the sample shared by the conversion, guard and fetch cases. The fetch cases set routes
// and connection before they call run(), because the fetch depends on both. doc() throws on text
// that is not JSON, so a mistyped case ends its test instead of passing for a refused conversion.
json::Document doc(std::string_view text) {
    auto d = json::parse(text);
    if (!d) throw std::runtime_error(d.error().to_string());
    return *d;
}

// Converts the whole document, and checks that the document of the game's read (only the members the conversion
// looks at) converts the same.
std::optional<riot::MatchDto> convert(std::string_view text) {
    auto whole = lcu::convert_lcu_game(doc(text));
    // The selected parse is checked with EXPECT and the match of the whole parse is returned
    // either way, so a mismatch is reported with its text while the caller's own checks still run.
    auto kept = json::parse_selected(text, lcu::lcu_game_selection());
    EXPECT_TRUE(kept) << text;
    if (kept) {
        EXPECT_EQ(lcu::convert_lcu_game(*kept), whole) << text;
    }
    return whole;
}

// A two-player game with identities and stats, the shape of the client's match-history game.
const char* kGame = R"({
  "gameId": 4242, "platformId": "EUW1", "gameCreation": 1700000000000, "gameDuration": 1834,
  "queueId": 420, "mapId": 11, "gameMode": "CLASSIC", "gameType": "MATCHED_GAME", "gameVersion": "14.1.1",
  "seasonId": 14,
  "participantIdentities": [
    {"participantId": 1, "player": {"puuid": "own-client-puuid", "gameName": "Me", "tagLine": "EUW",
                                    "summonerName": "me", "accountId": 7}},
    {"participantId": 2, "player": {"puuid": "other", "gameName": "You", "tagLine": null}}
  ],
  "participants": [
    {"participantId": 1, "championId": 103, "teamId": 100, "spell1Id": 4, "spell2Id": 14,
     "stats": {"champLevel": 16, "kills": 7, "deaths": 2, "assists": 9, "totalDamageDealtToChampions": 25000,
               "totalDamageTaken": 18000, "goldEarned": 12000, "totalMinionsKilled": 180,
               "neutralMinionsKilled": 12, "visionScore": 30, "wardsPlaced": 11, "item0": 3089, "item6": 3363,
               "win": true, "physicalDamageDealtToChampions": 1000, "magicDamageDealtToChampions": 23000,
               "trueDamageDealtToChampions": 1000, "physicalDamageTaken": 9000, "magicDamageTaken": 8000,
               "trueDamageTaken": 1000, "firstBloodKill": true, "firstBloodAssist": false, "wardsKilled": 3,
               "sightWardsBoughtInGame": 0, "visionWardsBoughtInGame": 4, "spell1Casts": 100,
               "spell2Casts": 50, "spell3Casts": 40, "spell4Casts": 10}},
    {"participantId": 2, "championId": 222, "teamId": 200, "spell1Id": 7, "spell2Id": 4}
  ],
  "teams": [
    {"teamId": 100, "win": "Win", "bans": [{"championId": 55, "pickTurn": 1}, {"championId": -1, "pickTurn": 2}]},
    {"teamId": 200, "win": "Fail"}
  ]
})";

// The first player of kGame has stats and the second has none, so one document shows both the
// copied values and the defaults.
TEST(LcuConversion, AWholeGame) {
    auto m = convert(kGame);
    ASSERT_TRUE(m);
    // Match members for which kGame has no source stay at their defaults: a plain text is "" and
    // an optional is nullopt.
    EXPECT_EQ(m->metadata.dataVersion, "");
    // The match id is the platform, an underscore and the game id, so "EUW1" and 4242 give
    // "EUW1_4242".
    EXPECT_EQ(m->metadata.matchId, "EUW1_4242");
    EXPECT_EQ(m->metadata.participants, (std::vector<std::string>{"own-client-puuid", "other"}));
    const auto& i = m->info;
    EXPECT_EQ(i.gameCreation, 1700000000000);
    // gameCreation fills the start time as well. The end time is not computed from start and
    // duration but left unset.
    EXPECT_EQ(i.gameStartTimestamp, 1700000000000);
    EXPECT_EQ(i.gameDuration, 1834);
    EXPECT_EQ(i.gameEndTimestamp, std::nullopt);
    EXPECT_EQ(i.gameId, 4242);
    EXPECT_EQ(i.gameMode, std::optional<std::string>("CLASSIC"));
    EXPECT_EQ(i.gameName, std::nullopt);
    EXPECT_EQ(i.gameType, std::optional<std::string>("MATCHED_GAME"));
    EXPECT_EQ(i.gameVersion, std::optional<std::string>("14.1.1"));
    EXPECT_EQ(i.mapId, 11);
    EXPECT_EQ(i.platformId, std::optional<std::string>("EUW1"));
    EXPECT_EQ(i.queueId, 420);
    ASSERT_EQ(i.participants.size(), 2u);
    const auto& a = i.participants[0];
    // The puuid and the names come from the participantIdentities entry with the same
    // participantId; the numbers below come from the participants entry.
    EXPECT_EQ(a.puuid, "own-client-puuid");
    EXPECT_EQ(a.riotIdGameName, std::optional<std::string>("Me"));
    EXPECT_EQ(a.riotIdTagline, std::optional<std::string>("EUW"));
    EXPECT_EQ(a.summonerName, std::optional<std::string>("me"));
    EXPECT_EQ(a.participantId, 1);
    EXPECT_EQ(a.teamId, 100);
    EXPECT_EQ(a.championId, 103);
    // The game holds the champion's id, 103, and no name, and the conversion does not look one up.
    EXPECT_EQ(a.championName, std::nullopt);
    EXPECT_EQ(a.champLevel, 16);
    EXPECT_EQ(a.kills, 7);
    EXPECT_EQ(a.deaths, 2);
    EXPECT_EQ(a.assists, 9);
    EXPECT_EQ(a.totalDamageDealtToChampions, 25000);
    EXPECT_EQ(a.totalDamageTaken, 18000);
    EXPECT_EQ(a.goldEarned, 12000);
    EXPECT_EQ(a.totalMinionsKilled, 180);
    EXPECT_EQ(a.neutralMinionsKilled, 12);
    EXPECT_EQ(a.visionScore, 30);
    EXPECT_EQ(a.wardsPlaced, 11);
    EXPECT_EQ(a.item0, 3089);
    // item1 is missing from the stats and reads as 0. The hole does not move the later slots:
    // item6 still holds 3363.
    EXPECT_EQ(a.item1, 0);
    EXPECT_EQ(a.item6, 3363);
    // These come from spell1Id and spell2Id, which stand beside the stats. The spell casts checked
    // further down are separate counts from within the stats.
    EXPECT_EQ(a.summoner1Id, 4);
    EXPECT_EQ(a.summoner2Id, 14);
    EXPECT_EQ(a.teamPosition, std::nullopt);
    EXPECT_TRUE(a.win);
    EXPECT_EQ(a.perks, std::nullopt);
    EXPECT_EQ(a.physicalDamageDealtToChampions, std::optional<std::int64_t>(1000));
    EXPECT_EQ(a.magicDamageDealtToChampions, std::optional<std::int64_t>(23000));
    EXPECT_EQ(a.trueDamageTaken, std::optional<std::int64_t>(1000));
    EXPECT_EQ(a.firstBloodKill, std::optional<bool>(true));
    EXPECT_EQ(a.firstBloodAssist, std::optional<bool>(false));
    EXPECT_EQ(a.wardsKilled, 3);
    EXPECT_EQ(a.visionWardsBoughtInGame, 4);
    EXPECT_EQ(a.spell1Casts, 100);
    EXPECT_EQ(a.spell4Casts, 10);
    EXPECT_EQ(a.placement, std::nullopt);
    EXPECT_EQ(a.subTeamPlacement, std::nullopt);
    EXPECT_EQ(a.playerSubteamId, std::nullopt);

    // No stats: zeros and false, the six damage-by-type members present.
    const auto& b = i.participants[1];
    EXPECT_EQ(b.riotIdTagline, std::nullopt);  // null
    EXPECT_EQ(b.summonerName, std::nullopt);   // absent
    EXPECT_EQ(b.kills, 0);
    EXPECT_FALSE(b.win);
    // Comparing with a filled optional tells a present false from a missing member, since nullopt
    // is not equal to an optional that holds false.
    EXPECT_EQ(b.firstBloodKill, std::optional<bool>(false));
    EXPECT_EQ(b.firstBloodAssist, std::optional<bool>(false));
    for (auto v : {b.physicalDamageDealtToChampions, b.magicDamageDealtToChampions, b.trueDamageDealtToChampions,
                   b.physicalDamageTaken, b.magicDamageTaken, b.trueDamageTaken})
        EXPECT_EQ(v, std::optional<std::int64_t>(0));

    ASSERT_EQ(i.teams.size(), 2u);
    EXPECT_EQ(i.teams[0].teamId, 100);
    // A team's "win" is a text in the client's game: "Win" becomes true and "Fail" becomes false.
    EXPECT_TRUE(i.teams[0].win);
    // The ban with champion id -1 is kept with its turn, so the list has as many entries as the
    // client gave.
    EXPECT_EQ(i.teams[0].bans, (std::vector<riot::BanDto>{{55, 1}, {-1, 2}}));
    EXPECT_EQ(i.teams[0].objectives, std::nullopt);
    EXPECT_FALSE(i.teams[1].win);
    EXPECT_TRUE(i.teams[1].bans.empty());
}

// The game id is the one member that a match cannot do without. It has to be written as a JSON
// integer that fits in signed 64 bits, so 42.0, 4.2e1, "42" and 9223372036854775808, one past the
// largest, give no match. The platform falls back to NA1 when it is missing or not a text. An
// empty text is still a text and is kept, which gives the match id "_42".
TEST(LcuConversion, GameIdAndPlatform) {
    struct Case {
        const char* game;
        std::optional<std::string> match_id;  // none: no conversion
        std::optional<std::string> platform;
    } cases[] = {
        {R"({"gameId":42})", "NA1_42", "NA1"},
        {R"({"gameId":-7})", "NA1_-7", "NA1"},
        {R"({"gameId":9223372036854775807,"platformId":"KR"})", "KR_9223372036854775807", "KR"},
        {R"({"gameId":42,"platformId":""})", "_42", ""},
        {R"({"gameId":42,"platformId":5})", "NA1_42", "NA1"},
        {R"({"gameId":42,"platformId":null})", "NA1_42", "NA1"},
        {R"({"gameId":42.0})", std::nullopt, std::nullopt},
        {R"({"gameId":4.2e1})", std::nullopt, std::nullopt},
        {R"({"gameId":"42"})", std::nullopt, std::nullopt},
        {R"({"gameId":9223372036854775808})", std::nullopt, std::nullopt},
        {R"({"gameId":null})", std::nullopt, std::nullopt},
        {R"({"platformId":"NA1"})", std::nullopt, std::nullopt},
        {R"([{"gameId":42}])", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto m = convert(c.game);
        // Both sides must agree on whether there is a match before either is dereferenced; refused
        // games have no members left to compare.
        ASSERT_EQ(m.has_value(), c.match_id.has_value()) << c.game;
        if (!m) continue;
        EXPECT_EQ(m->metadata.matchId, *c.match_id) << c.game;
        EXPECT_EQ(m->info.platformId, c.platform) << c.game;
    }
    auto only = convert(R"({"gameId":42})");
    ASSERT_TRUE(only);
    // A default-built match with three members set must equal the whole result. This also covers
    // members that no single check names: a bare game id must leave them at their defaults.
    riot::MatchDto want;
    want.metadata.matchId = "NA1_42";
    want.info.gameId = 42;
    want.info.platformId = "NA1";
    EXPECT_EQ(*only, want);
}

// One JSON value is read by a 32-bit and by a 64-bit member. The 32-bit rule keeps the low 32 bits
// as a signed number: 4294967297 is 2^32 + 1 and gives 1, 2147483648 is 2^31 and gives
// -2147483648, and the largest 64-bit number ends in 32 one bits and gives -1. A fraction, an
// exponent, a number beyond 64 bits or another JSON type reads as 0 under both rules.
TEST(LcuConversion, IntegerRules) {
    struct Case {
        const char* value;
        std::int32_t kills;      // 32-bit rule
        std::int64_t damage;     // 64-bit rule
    } cases[] = {
        {"3", 3, 3},
        {"3.0", 0, 0},
        {"3e0", 0, 0},
        {"-3", -3, -3},
        {"4294967297", 1, 4294967297},
        {"2147483648", -2147483648, 2147483648},
        {"9223372036854775807", -1, 9223372036854775807},
        {"9223372036854775808", 0, 0},
        {"\"3\"", 0, 0},
        {"true", 0, 0},
        {"null", 0, 0},
        {"[3]", 0, 0},
        {"{}", 0, 0},
    };
    for (const auto& c : cases) {
        // The value is pasted in as raw JSON, so "\"3\"" arrives as a text and "[3]" as an array.
        // The same token goes into both members.
        const std::string game = std::string(R"({"gameId":1,"participants":[{"stats":{"kills":)") + c.value +
                                 R"(,"totalDamageTaken":)" + c.value + "}}]}";
        auto m = convert(game);
        ASSERT_TRUE(m) << game;
        ASSERT_EQ(m->info.participants.size(), 1u);
        EXPECT_EQ(m->info.participants[0].kills, c.kills) << c.value;
        EXPECT_EQ(m->info.participants[0].totalDamageTaken, c.damage) << c.value;
    }
}

// Identities are matched to participants on the 64-bit id, while the id stored in the match is cut
// to 32 bits. 4294967299 is 2^32 + 3, so that identity does not reach participant 3, although the
// stored id becomes 3. Malformed elements keep their place in the lists: the bare 7 among the
// teams becomes a team with id 0.
TEST(LcuConversion, IdentitiesAndTeams) {
    auto m = convert(R"({"gameId":1,
      "participantIdentities":[{"participantId":1,"player":{"puuid":"first"}},{"participantId":2},
                               {"participantId":1,"player":{"puuid":"later"}},
                               {"participantId":4294967299,"player":{"puuid":"wide"}},
                               {"participantId":5,"player":{"puuid":9,"gameName":1}}],
      "participants":[{"participantId":1},{"participantId":2},{"participantId":3},{"participantId":4294967299},
                      {"participantId":5},{"participantId":"1"}],
      "teams":[{"teamId":100,"win":"win"},{"teamId":200,"win":"WIN"},{"teamId":300,"win":true},{"teamId":400},
               {"teamId":500,"win":"Win","bans":{"championId":1}}, 7]})");
    ASSERT_TRUE(m);
    const auto& ps = m->info.participants;
    ASSERT_EQ(ps.size(), 6u);
    EXPECT_EQ(ps[0].puuid, "later");  // the later identity of the same id
    EXPECT_EQ(ps[1].puuid, "");       // an identity without "player" adds nothing
    EXPECT_EQ(ps[1].riotIdGameName, std::nullopt);
    EXPECT_EQ(ps[2].puuid, "");       // no identity
    EXPECT_EQ(ps[3].puuid, "wide");   // the full 64-bit id is compared
    EXPECT_EQ(ps[3].participantId, 3);
    EXPECT_EQ(ps[4].puuid, "");       // "puuid" not a text
    EXPECT_EQ(ps[4].riotIdGameName, std::nullopt);
    EXPECT_EQ(ps[5].puuid, "");       // "participantId" "1" reads as 0
    // The metadata list runs parallel to the participants, with "" for a player without a puuid,
    // so an index means the same player in both.
    EXPECT_EQ(m->metadata.participants, (std::vector<std::string>{"later", "", "", "wide", "", ""}));
    const auto& ts = m->info.teams;
    ASSERT_EQ(ts.size(), 6u);
    // The first four teams have "win", "WIN", true and nothing. The text is compared with "Win"
    // exactly, so they all read as not won.
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(ts[k].win) << k;
    EXPECT_TRUE(ts[4].win);
    // "bans" is an object here instead of an array. It counts as no bans and does not disturb the
    // rest of the team.
    EXPECT_TRUE(ts[4].bans.empty());
    EXPECT_EQ(ts[5].teamId, 0);

    // A list member of another JSON type counts as an empty list. It does not fail the conversion
    // as long as the game id is good.
    auto arrays = convert(R"({"gameId":1,"participants":{"a":1},"teams":"x","participantIdentities":null})");
    ASSERT_TRUE(arrays);
    EXPECT_TRUE(arrays->info.participants.empty());
    EXPECT_TRUE(arrays->info.teams.empty());
}

// substitute_own_puuid edits the match in place and tells whether it did. The own puuid must be
// set, not empty, found in the game and different from the requested one. The requested puuid must
// not be in the game yet, or two players would end up with the same one.
TEST(LcuOwnPuuidSubstitution, Guard) {
    auto base = convert(kGame);
    ASSERT_TRUE(base);
    struct Case {
        std::optional<std::string> own;
        std::string requested;
        bool changed;
    } cases[] = {
        {"own-client-puuid", "riot-puuid", true},
        {"own-client-puuid", "own-client-puuid", false},  // equal
        {std::nullopt, "riot-puuid", false},
        {"", "riot-puuid", false},
        {"not-in-game", "riot-puuid", false},            // nothing to replace
        {"own-client-puuid", "other", false},            // the requested puuid already stands in the game
        {"own-client-puuid", "OTHER", true},             // compared byte for byte
    };
    for (const auto& c : cases) {
        // Every case edits a copy of its own, so base stays as converted and can serve as the
        // expected value for the refusals.
        riot::MatchDto m = *base;
        EXPECT_EQ(lcu::substitute_own_puuid(m, c.own, c.requested), c.changed) << c.requested;
        if (c.changed) {
            // The puuid stands in two places, the participant and the metadata list, and both must
            // change together while the other player stays as it was.
            EXPECT_EQ(m.info.participants[0].puuid, c.requested);
            EXPECT_EQ(m.metadata.participants[0], c.requested);
            EXPECT_EQ(m.info.participants[1].puuid, "other");
            EXPECT_EQ(m.metadata.participants[1], "other");
        } else {
            EXPECT_EQ(m, *base);
        }
    }
}

class LcuGameFetchTest : public test::RiotLcuFixture {};

// The fetch asks the client for the game and for its current summoner, then settles whether the
// requested puuid is that player with one account lookup. Account requests are counted apart
// because they go to the Riot server.
TEST_F(LcuGameFetchTest, FetchConvertsAndSubstitutes) {
    lcu.route("GET", "/lol-match-history/v1/games/4242", {Reply::json(kGame)});
    lcu.route("GET", std::string(lcu::kCurrentSummonerPath),
              {Reply::json(R"({"puuid":"own-client-puuid","gameName":"Me","tagLine":"EUW"})")});
    // the requested puuid is the client's player under another puuid: the same Riot ID, other letter case
    route_account(test::kAmericas, "riot-puuid", "me", "euw");
    auto r = run(lcu::fetch_lcu_game(*state, 4242, "riot-puuid"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->info.participants[0].puuid, "riot-puuid");
    EXPECT_EQ(r->metadata.participants, (std::vector<std::string>{"riot-puuid", "other"}));
    auto seen = lcu.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target, "/lol-match-history/v1/games/4242");
    EXPECT_EQ(seen[1].target, lcu::kCurrentSummonerPath);
    EXPECT_EQ(account_requests(), 1u);

    // Without the summoner's ids the game stays as converted.
    lcu.route("GET", std::string(lcu::kCurrentSummonerPath), {Reply::status(404)});
    // A failed summoner request is no failure of the fetch. The 404 costs just the substitution,
    // and the result equals the plain conversion.
    auto kept = run(lcu::fetch_lcu_game(*state, 4242, "riot-puuid"));
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(*kept, *convert(kGame));
}

// Someone else's game: the substitution needs the requested puuid shown to be the client's logged-in player.
TEST_F(LcuGameFetchTest, SubstitutesOnlyForTheLoggedInPlayer) {
    lcu.route("GET", "/lol-match-history/v1/games/4242", {Reply::json(kGame)});
    const auto converted = *convert(kGame);
    struct Case {
        const char* name;
        std::string summoner;  // the current-summoner answer
        std::string requested;
        // Sets the Riot server's answers for the case. An empty function leaves the account path
        // without a route, so a lookup there fails.
        std::function<void(test::FakeServer&)> routes;
        std::string region;
        bool substituted;
        // Zero where the decision needs no lookup: the client names no Riot ID, or the requested
        // puuid is already in the game.
        std::size_t account_requests;
    };
    const std::vector<Case> cases = {
        {"a friend: another Riot ID", R"({"puuid":"own-client-puuid","gameName":"Me","tagLine":"EUW"})", "friend",
         [](test::FakeServer& s) {
             s.route(test::kAmericas, "/riot/account/v1/accounts/by-puuid/friend",
                     {Reply::json(R"({"puuid":"friend","gameName":"Friend","tagLine":"EUW"})")});
         },
         "NA1", false, 1},
        {"the same name, another tag", R"({"puuid":"own-client-puuid","gameName":"Me","tagLine":"EUW"})", "friend",
         [](test::FakeServer& s) {
             // Me#EUNE against Me#EUW: both halves of the Riot ID have to agree, as a name alone
             // can belong to several players.
             s.route(test::kAmericas, "/riot/account/v1/accounts/by-puuid/friend",
                     {Reply::json(R"({"puuid":"friend","gameName":"Me","tagLine":"EUNE"})")});
         },
         "NA1", false, 1},
        {"the account lookup fails", R"({"puuid":"own-client-puuid","gameName":"Me","tagLine":"EUW"})", "friend",
         [](test::FakeServer&) {}, "NA1", false, 1},
        {"an account without a Riot ID", R"({"puuid":"own-client-puuid","gameName":"Me","tagLine":"EUW"})", "friend",
         [](test::FakeServer& s) {
             s.route(test::kAmericas, "/riot/account/v1/accounts/by-puuid/friend", {Reply::json(R"({"puuid":"friend"})")});
         },
         "NA1", false, 1},
        {"the client names no Riot ID", R"({"puuid":"own-client-puuid"})", "friend", [](test::FakeServer&) {}, "NA1",
         false, 0},
        {"the requested puuid already plays in the game: no lookup",
         R"({"puuid":"own-client-puuid","gameName":"Me","tagLine":"EUW"})", "other", [](test::FakeServer&) {}, "NA1",
         false, 0},
        {"the client's region picks the route", R"({"puuid":"own-client-puuid","gameName":"Me","tagLine":"EUW"})",
         "mine-on-euw",
         [](test::FakeServer& s) {
             // The account is routed on the Europe host alone, so a lookup sent to the Americas
             // would find nothing and leave the puuid as it was.
             s.route(test::kEurope, "/riot/account/v1/accounts/by-puuid/mine-on-euw",
                     {Reply::json(R"({"puuid":"mine-on-euw","gameName":"ME","tagLine":"euw"})")});
         },
         "EUW1", true, 1},
        {"a region that is no platform asks the Americas host",
         R"({"puuid":"own-client-puuid","gameName":"Me","tagLine":"EUW"})", "mine",
         [](test::FakeServer& s) {
             s.route(test::kAmericas, "/riot/account/v1/accounts/by-puuid/mine",
                     {Reply::json(R"({"puuid":"mine","gameName":"Me","tagLine":"EUW"})")});
         },
         "PBE1", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one Riot server. A "friend" route left from an earlier case would answer
        // where the lookup is meant to fail, and old requests would be added to the count.
        riot.clear_routes();
        riot.clear_requests();
        c.routes(riot);
        // The region is part of the connection, so each case sets a new one. Port and password
        // still lead to the same fake client.
        lcu::LcuConnection conn;
        conn.port = lcu.port();
        conn.password = lcu.password();
        conn.region = c.region;
        set_connection(conn);
        lcu.route("GET", std::string(lcu::kCurrentSummonerPath), {Reply::json(c.summoner)});
        auto r = run(lcu::fetch_lcu_game(*state, 4242, c.requested));
        // The fetch succeeds in each case, even when the account lookup fails; a refusal shows as
        // an unchanged match and not as an error.
        ASSERT_TRUE(r.ok()) << r.error();
        if (c.substituted) {
            EXPECT_EQ(r->info.participants[0].puuid, c.requested);
            EXPECT_EQ(r->metadata.participants[0], c.requested);
        } else {
            EXPECT_EQ(*r, converted);
        }
        EXPECT_EQ(account_requests(), c.account_requests);
    }
}

// The limit applies to the memory that the parsed record takes, not to the length of the body. The
// largest number of participants that fits is therefore searched for instead of written down, and
// then that number must pass and one more must fail.
TEST_F(LcuGameFetchTest, WhatAGameHoldsIsBoundedWithTheMatchMadeOfIt) {
    const std::string path = "/lol-match-history/v1/games/7";
    // An empty participant is two bytes of text but takes a record in memory, and the match made
    // of it holds a participant full of default members.
    const auto body = [](std::size_t n) { return test::repeated_items(R"({"gameId":7,"participants":[)", n, "{}", "]}"); };
    const std::size_t most = test::most_items(lcu::kMaxReadBytes, [&](std::size_t n, std::size_t limit) {
        return json::parse_selected(body(n), lcu::lcu_game_selection(), limit).ok();
    });
    // Keeps the search result meaningful. An item and its comma take three bytes, so fewer than
    // 2796202 items keep the list under 8 MiB of text.
    ASSERT_GT(most, 1000u);
    ASSERT_LT(most, (8u << 20) / 3);
    ASSERT_TRUE(json::parse_selected(body(most), lcu::lcu_game_selection(), lcu::kMaxReadBytes).ok());
    ASSERT_FALSE(json::parse_selected(body(most + 1), lcu::lcu_game_selection(), lcu::kMaxReadBytes).ok());
    // The 404 keeps the substitution out of this case, so the fetch result depends on the game
    // alone.
    lcu.route("GET", std::string(lcu::kCurrentSummonerPath), {Reply::status(404)});
    lcu.route("GET", path, {Reply::json(body(most))});
    auto r = run(lcu::fetch_lcu_game(*state, 7, "p"));
    ASSERT_TRUE(r.ok()) << r.error().substr(0, 300);
    EXPECT_EQ(r->info.participants.size(), most);
    // The match written out again, default members included, must stay under the same limit as the
    // game that it was made of.
    EXPECT_LT(json::to_compact(*r).size(), lcu::kMaxReadBytes);

    lcu.route("GET", path, {Reply::json(body(most + 1))});
    auto over = run(lcu::fetch_lcu_game(*state, 7, "p"));
    ASSERT_FALSE(over.ok());
    const std::string refused =
        "JSON parse error: record larger than " + std::to_string(lcu::kMaxReadBytes) + " bytes in memory at line 1";
    EXPECT_EQ(over.error().substr(0, refused.size()), refused) << over.error().substr(0, 300);
}

// The error text tells the stages apart: no answer, an error status, an unreadable body, bad JSON,
// and good JSON without a usable game id. A cut body is a read error after a good status; after a
// 500 the status is reported with an empty body. The truncated document {"gameId": is 10 bytes
// long, hence column 10.
TEST_F(LcuGameFetchTest, Failures) {
    const std::string path = "/lol-match-history/v1/games/-3";
    struct Case {
        Reply reply;
        std::string error;  // the whole text, or its beginning when it ends with '*'
    } cases[] = {
        {Reply::json(R"({"message":"not found"})", 404), R"(Status 404 Not Found: {"message":"not found"})"},
        {Reply::status(599, "odd"), "Status 599 <unknown status code>: odd"},
        {Reply::status(500).cut(), "Status 500 Internal Server Error: "},
        {Reply::json("{").cut(), "Read body error: *"},
        {Reply::json("{\"gameId\":"), "JSON parse error: EOF while parsing a value at line 1 column 10"},
        {Reply::json(R"({"gameId":"1"})"), "Failed to convert LCU game data"},
        {Reply::dropped(), "HTTP error: *"},
    };
    for (const auto& c : cases) {
        lcu.clear_routes();
        lcu.route("GET", path, {c.reply});
        auto r = run(lcu::fetch_lcu_game(*state, -3, "p"));
        ASSERT_FALSE(r.ok()) << c.error;
        if (c.error.back() == '*') {
            EXPECT_EQ(r.error().substr(0, c.error.size() - 1), c.error.substr(0, c.error.size() - 1)) << r.error();
            // Something has to follow the fixed beginning, so a bare "HTTP error: " without a
            // reason fails here.
            EXPECT_GT(r.error().size(), c.error.size() - 1) << r.error();
        } else {
            EXPECT_EQ(r.error(), c.error);
        }
    }
    // Without a connection the fetch must fail before it sends anything. The log is cleared first,
    // so the count of 0 belongs to this call.
    disconnect();
    lcu.clear_requests();
    auto r = run(lcu::fetch_lcu_game(*state, 1, "p"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "LCU not connected");
    EXPECT_EQ(lcu.request_count(), 0u);
}

}  // namespace
}  // namespace tavrix
