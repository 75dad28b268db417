// The pieces of the live-game command: the ranks loop with its rate-limit rule, the membership tests of the two
// local sources, and the answer's form.
#include <gtest/gtest.h>

#include <chrono>

#include "commands/live_game.hpp"
#include "game_client/all_game_data.hpp"
#include "json/document.hpp"
#include "support/riot_fixture.hpp"

namespace tavrix::test {
namespace {

using namespace std::chrono_literals;

// Must be the host of Platform::KR, which ranks_of passes; a route on another host would not
// answer its requests.
const std::string kKrHost = "kr.api.riotgames.com";
const std::string kEntriesPath = "/lol/league/v4/entries/by-puuid/";

riot::CurrentGameParticipant with_puuid(std::string puuid) {
    riot::CurrentGameParticipant p;
    p.puuid = std::move(puuid);
    return p;
}

// Drives the ranks loop against the fixture's fake server and clock, so a test can check the
// returned map, the requests sent and the recorded waits.
class ParticipantRanksTest : public RiotFixture {
protected:
    // Builds participants that carry nothing but a puuid and runs the fetch to its end; the map it
    // returns is keyed by puuid.
    commands::ParticipantRanks ranks_of(const std::vector<std::string>& puuids) {
        std::vector<riot::CurrentGameParticipant> ps;
        for (const auto& p : puuids) ps.push_back(with_puuid(p));
        return run(commands::fetch_participant_ranks(*client, riot::Platform::KR, ps));
    }
    // Compares the whole target, so retries of the same puuid add to the count while other puuids
    // do not.
    std::size_t asked(const std::string& puuid) const {
        std::size_t n = 0;
        for (const auto& r : server.requests()) n += r.target == kEntriesPath + puuid ? 1 : 0;
        return n;
    }
};

// The body repeats the 429 status, but the wait the tests expect comes from the Retry-After
// header, given in seconds.
Reply limited(const char* seconds) { return Reply::json(R"({"status":{"status_code":429}})", 429).header("Retry-After", seconds); }

const std::string kEntry = R"([{"queueType":"RANKED_SOLO_5x5","tier":"GOLD","rank":"II","leaguePoints":10,"wins":1,"losses":2}])";

// An empty list and a failed answer must stay distinct: "unranked" is in the map with no entries,
// while "broken" (wrong JSON shape) and "gone" (404) are absent. Neither "broken" nor the empty
// puuid stops the loop, since "gone" is still asked.
TEST_F(ParticipantRanksTest, EachPuuidOnceInOrder) {
    server.route(kKrHost, kEntriesPath + "ranked", {Reply::json(kEntry)});
    server.route(kKrHost, kEntriesPath + "unranked", {Reply::json("[]")});
    server.route(kKrHost, kEntriesPath + "broken", {Reply::json(R"({"not":"a list"})")});
    server.route(kKrHost, kEntriesPath + "gone", {Reply::status(404)});
    const auto ranks = ranks_of({"ranked", "", "unranked", "broken", "gone"});
    EXPECT_EQ(ranks.size(), 2u);
    ASSERT_EQ(ranks.count("ranked"), 1u);
    ASSERT_EQ(ranks.at("ranked").size(), 1u);
    EXPECT_EQ(ranks.at("ranked")[0].tier, "GOLD");
    ASSERT_EQ(ranks.count("unranked"), 1u);
    EXPECT_TRUE(ranks.at("unranked").empty());
    // no request for the empty puuid; one after another in the participants' order
    std::vector<std::string> order;
    for (const auto& r : server.requests()) order.push_back(r.target);
    EXPECT_EQ(order, (std::vector<std::string>{kEntriesPath + "ranked", kEntriesPath + "unranked", kEntriesPath + "broken",
                                               kEntriesPath + "gone"}));
    // the second call is served by the api cache
    server.clear_requests();
    EXPECT_EQ(ranks_of({"ranked", "unranked"}).size(), 2u);
    EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(ParticipantRanksTest, RateLimitedIsWaitedOutOnceThenAskedAgain) {
    // The client itself tries three times; the loop waits the answer's seconds and asks once more.
    server.route(kKrHost, kEntriesPath + "twice", {limited("7")});
    // Three limited replies use up the client's first round of attempts, so the entry is reached
    // only by the loop's second question.
    server.route(kKrHost, kEntriesPath + "once", {limited("4"), limited("4"), limited("4"), Reply::json(kEntry)});
    server.route(kKrHost, kEntriesPath + "after", {Reply::json("[]")});
    const auto ranks = ranks_of({"twice", "once", "after"});
    EXPECT_EQ(ranks.count("twice"), 0u);
    ASSERT_EQ(ranks.count("once"), 1u);
    EXPECT_EQ(ranks.at("once").size(), 1u);
    EXPECT_EQ(ranks.count("after"), 1u);
    // Two rounds of three attempts, 2 x 3 = 6. The puuid is then given up and left out of the map,
    // and the loop goes on to "once".
    EXPECT_EQ(asked("twice"), 6u);
    // Three limited attempts in the first round, then one that succeeds in the second: 3 + 1 = 4.
    EXPECT_EQ(asked("once"), 4u);
    EXPECT_EQ(asked("after"), 1u);
    // the client's own pauses between attempts, and the loop's wait after each RateLimited answer
    const std::vector<rt::Clock::duration> want = {7s, 7s, 7s, 7s, 7s, 4s, 4s, 4s};
    // The five waits of 7s are two between the first three attempts, one by the loop, and two
    // between the last three; giving up adds none. The three of 4s are two by the client and one
    // by the loop, after which the next attempt succeeds.
    EXPECT_EQ(clock->sleeps(), want);
}

// The list for a repeated puuid replaces the earlier one. Appending would leave two entries under
// "dup" instead of one.
TEST_F(ParticipantRanksTest, APuuidMetTwiceKeepsTheLaterList) {
    server.route(kKrHost, kEntriesPath + "dup", {Reply::json(kEntry)});
    const auto ranks = ranks_of({"dup", "dup"});
    ASSERT_EQ(ranks.size(), 1u);
    EXPECT_EQ(ranks.at("dup").size(), 1u);
}

// Without a second argument riotId stays unset, so such a player can be matched by summonerName
// alone.
game_client::GameClientPlayer player(std::string summoner, std::optional<std::string> riot_id = std::nullopt) {
    game_client::GameClientPlayer p;
    p.summonerName = std::move(summoner);
    p.riotId = std::move(riot_id);
    return p;
}

// Each row fixes which evidence decides. A session puuid wins before names are looked at, then the
// active player is preferred to the list of players, and without a match the result is None.
TEST(LiveGameMembership, GameClientSource) {
    using commands::LocalMatch;
    riot::AccountDto me{"me", "Faker", "KR1"};
    riot::AccountDto nameless{"me", std::nullopt, "KR1"};
    game_client::AllGameData doc;
    doc.activePlayer = game_client::ActivePlayer{"Other#EUW"};
    // The account "Faker"/"KR1" fits both the plain name and the riotId here. The riotId row below
    // drops the plain "Faker", so that the full name#tag must match by itself.
    doc.allPlayers = {player("Other"), player("Faker"), player("X", "Faker#KR1")};
    riot::CurrentGameInfo session;
    // The empty puuid in the session is deliberate: a lookup for "" would equal it in a plain
    // comparison, yet must give None.
    session.participants = {with_puuid("a"), with_puuid(""), with_puuid("me")};

    const struct {
        const char* name;
        std::string puuid;
        const riot::AccountDto* account;
        // Held by value, because the lambdas in the rows return altered copies of the base
        // document.
        game_client::AllGameData doc;
        const riot::CurrentGameInfo* session;
        LocalMatch match;
    } cases[] = {
        {"a puuid of the session", "me", nullptr, doc, &session, LocalMatch::SessionPuuid},
        {"the session before any name", "me", &me, doc, &session, LocalMatch::SessionPuuid},
        {"an empty puuid is nobody", "", nullptr, doc, &session, LocalMatch::None},
        {"neither puuid nor Riot ID", "zz", nullptr, doc, &session, LocalMatch::None},
        {"no session", "me", nullptr, doc, nullptr, LocalMatch::None},
        {"an account without game name", "me", &nameless, doc, nullptr, LocalMatch::None},
        {"a player's game name", "x", &me, doc, nullptr, LocalMatch::OtherPlayer},
        {"a player's riotId", "x", &me, [&] {
             auto d = doc;
             d.allPlayers = {player("Other"), player("Y", "Faker#KR1")};
             return d;
         }(), nullptr, LocalMatch::OtherPlayer},
        {"the active player's name#tag", "x", &me, [&] {
             auto d = doc;
             d.activePlayer = game_client::ActivePlayer{"Faker#KR1"};
             return d;
         }(), nullptr, LocalMatch::ActivePlayer},
        {"the active player's plain name", "x", &me, [&] {
             auto d = doc;
             d.activePlayer = game_client::ActivePlayer{"Faker"};
             d.allPlayers = {player("Faker")};
             return d;
         }(), nullptr, LocalMatch::ActivePlayer},
        {"other tags and cases", "x", &me, [&] {
             auto d = doc;
             d.allPlayers = {player("Other"), player("Faker#KR2"), player("Y", "Faker#KR2"), player("faker")};
             return d;
         }(), nullptr, LocalMatch::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(commands::match_client_game(c.puuid, c.account, c.doc, c.session), c.match) << c.name;
}

// Champion and team together identify a seat when the puuids of two sources are compared.
riot::CurrentGameParticipant seat(std::string puuid, std::int64_t champion, std::int64_t team) {
    auto p = with_puuid(std::move(puuid));
    p.championId = champion;
    p.teamId = team;
    return p;
}

// Checks when the puuid given to the local player is kept or cleared. With a SessionPuuid match it
// is cleared only if the session seats a different, non-empty puuid at the same champion and team.
TEST(LiveGameMembership, ThePuuidStaysWithItsPlayer) {
    using commands::LocalMatch;
    // the game client gave "x" to the local player (champion 62 on team 100)
    const riot::CurrentGameInfo live = [] {
        riot::CurrentGameInfo g;
        g.participants = {seat("x", 62, 100), seat("", 1, 200)};
        return g;
    }();
    // Works on a fresh copy of the live game, as the call edits it in place, and joins both puuids
    // with a comma: "x," means the first seat kept it, "," that both are empty.
    auto puuids_after = [&](LocalMatch match, const riot::CurrentGameInfo* session) {
        auto g = live;
        commands::keep_puuid_with_its_player(g, "x", match, session);
        return g.participants[0].puuid + "," + g.participants[1].puuid;
    };
    riot::CurrentGameInfo mine;
    mine.participants = {seat("x", 62, 100), seat("y", 1, 200)};
    riot::CurrentGameInfo theirs;  // the session seats "x" on the other team
    theirs.participants = {seat("me", 62, 100), seat("x", 1, 200)};
    riot::CurrentGameInfo unnamed;
    unnamed.participants = {seat("", 62, 100), seat("x", 1, 200)};
    riot::CurrentGameInfo elsewhere;  // nobody of that champion and team
    elsewhere.participants = {seat("me", 5, 100), seat("x", 1, 200)};

    EXPECT_EQ(puuids_after(LocalMatch::SessionPuuid, &mine), "x,");
    // The session has "me" at champion 62 on team 100, so "x" is cleared there. It is not moved to
    // the seat on team 200, although the session names it there.
    EXPECT_EQ(puuids_after(LocalMatch::SessionPuuid, &theirs), ",");
    EXPECT_EQ(puuids_after(LocalMatch::SessionPuuid, &unnamed), "x,");    // no evidence against
    EXPECT_EQ(puuids_after(LocalMatch::SessionPuuid, &elsewhere), "x,");
    EXPECT_EQ(puuids_after(LocalMatch::ActivePlayer, nullptr), "x,");
    EXPECT_EQ(puuids_after(LocalMatch::OtherPlayer, nullptr), ",");
    // A match on another player clears the puuid even when the session seats "x" at the local
    // player's place.
    EXPECT_EQ(puuids_after(LocalMatch::OtherPlayer, &mine), ",");
}

// A puuid in the game is enough without an account. Otherwise the account's game name must equal
// the value stored under "player-name-display"; the tag takes no part, and the same value under
// another key does not count.
TEST(LiveGameMembership, LeagueClientSource) {
    riot::AccountDto me{"me", "Faker", "KR1"};
    riot::CurrentGameInfo game;
    game.participants = {with_puuid("a"), with_puuid("b")};
    game.participants[1].gameCustomizationObjects = {{"player-name-display", "Faker"}};
    EXPECT_TRUE(commands::in_league_client_game("a", nullptr, game));
    EXPECT_FALSE(commands::in_league_client_game("me", nullptr, game));
    EXPECT_TRUE(commands::in_league_client_game("me", &me, game));
    game.participants[1].gameCustomizationObjects = {{"other", "Faker"}};
    EXPECT_FALSE(commands::in_league_client_game("me", &me, game));
}

// Fixes the order of the top-level keys by comparing raw text, since parsing would hide it. The
// numeric ids become string keys, so -4 is written as "-4".
TEST(LiveGameResponse, Form) {
    riot::CurrentGameInfo game;
    game.gameId = 9;
    game.participants = {with_puuid("p")};
    riot::LeagueEntryDto entry;
    entry.queueType = "RANKED_SOLO_5x5";
    const commands::ParticipantRanks ranks = {{"p", {entry}}};
    const std::string text =
        commands::write_live_game_response(game, ranks, {{62, "MonkeyKing"}}, {{-4, "Flash"}}, "14.10.1");
    EXPECT_TRUE(text.starts_with(R"({"gameInfo":{"gameId":9,"gameType":null,"gameStartTime":0,)")) << text;
    EXPECT_NE(text.find(R"(,"participantRanks":{"p":[{)"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(R"(},"championNames":{"62":"MonkeyKing"},"spellNames":{"-4":"Flash"},)"
                               R"("ddragonVersion":"14.10.1"})"))
        << text;
    const auto doc = json::parse(text).value();
    // The nested parts must equal what the riot writers give on their own; comparing parsed values
    // leaves formatting out of it.
    EXPECT_EQ(doc.at("participantRanks").at("p"), json::parse(riot::write_league_entries({entry})).value());
    EXPECT_EQ(doc.at("gameInfo"), json::parse(riot::write_current_game(game)).value());
    // Empty maps are still written as {}, so a reader of the answer finds the same keys for a game
    // without ranks or names.
    const std::string empty = commands::write_live_game_response(riot::CurrentGameInfo{}, {}, {}, {}, "v");
    EXPECT_NE(empty.find(R"("participantRanks":{},"championNames":{},"spellNames":{},"ddragonVersion":"v"})"),
              std::string::npos);
}

}  // namespace
}  // namespace tavrix::test
