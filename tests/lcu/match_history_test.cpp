// The League client's match history: the games list forms, the candidate addresses in their order with their
// failure texts, and the rule that only the client's logged-in player gets the client's own addresses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/document.hpp"
#include "lcu/conversion.hpp"
#include "lcu/match_history.hpp"
#include "lcu/own_player.hpp"
#include "lcu/summoner.hpp"
#include "logging/log.hpp"
#include "riot_lcu_fixture.hpp"
#include "support/read_bound.hpp"

namespace tavrix {
namespace {

using test::Reply;

// Throws on bad text, so a mistyped case ends the test at once instead of passing for a search
// failure.
json::Document match_doc(std::string_view text) {
    auto d = json::parse(text);
    if (!d) throw std::runtime_error(d.error().to_string());
    return *d;
}

// Participant 1 carries the given puuid and participant 2 is "someone", which lets tests see which
// of the two a substitution changed. With id 11 the converted match is called EUW1_11.
std::string game(long long id, const std::string& puuid) {
    return R"({"gameId":)" + std::to_string(id) + R"(,"platformId":"EUW1","queueId":420,)"
           R"("participantIdentities":[{"participantId":1,"player":{"puuid":")" + puuid + R"("}},)"
           R"({"participantId":2,"player":{"puuid":"someone"}}],)"
           R"("participants":[{"participantId":1,"championId":103,"teamId":100},{"participantId":2,"championId":7,"teamId":200}]})";
}

// Every body is searched twice, once parsed whole and once through the selective history read.
// Both must give the same list or the same failure text, so the selection may not drop anything
// the messages mention.
TEST(LcuHistoryForms, GamesList) {
    struct Case {
        const char* body;
        std::string result;  // "list N" or the failure text
    };
    // The list may sit at games.games or directly at games. The type in a failure is that of the
    // outer value, so {"games":{"games":5}} reports an object. Keys are listed sorted and escaped,
    // and of repeated keys the last one counts: the case with three "games" gives "list 1".
    const std::vector<Case> cases = {
        {R"({"games":{"games":[1,2,3]}})", "list 3"},
        {R"({"games":[1,2]})", "list 2"},
        {R"({"games":{"games":[]},"accountId":1})", "list 0"},
        {R"({"games":[]})", "list 0"},
        {R"({"games":{"games":5}})", "'games' is not an array. Type: object"},
        {R"({"games":{}})", "'games' is not an array. Type: object"},
        {R"({"games":null})", "'games' is not an array. Type: null"},
        {R"({"games":true})", "'games' is not an array. Type: bool"},
        {R"({"games":2.5})", "'games' is not an array. Type: number"},
        {R"({"games":99999999999999999999})", "'games' is not an array. Type: number"},
        {R"({"games":"x"})", "'games' is not an array. Type: string"},
        {R"({"message":"m","errorCode":"RPC_ERROR"})", R"(No 'games' field in response. Keys: Some(["errorCode", "message"]))"},
        {R"({})", "No 'games' field in response. Keys: Some([])"},
        {R"([{"games":[]}])", "No 'games' field in response. Keys: None"},
        {R"(5)", "No 'games' field in response. Keys: None"},
        {R"(null)", "No 'games' field in response. Keys: None"},
        {R"({"Games":[]})", R"(No 'games' field in response. Keys: Some(["Games"]))"},
        {"{\"e\\nf\":1,\"a\\\"b\":2,\"c\\\\d\":3,\"\\u0001\":4,\"\\u001b\":5,\"\\u0000\":6,\"\\u00e9\":7}",
         "No 'games' field in response. Keys: Some([\"\\0\", \"\\u{1}\", \"\\u{1b}\", \"a\\\"b\", \"c\\\\d\", "
         "\"e\\nf\", \"\xC3\xA9\"])"},
        {R"({"games":[{"gameId":1}],"games":{"games":[{"gameId":2},{"gameId":3}],"games":[]},"games":[1]})", "list 1"},
        {R"({"z":{"games":[]},"games":{"x":[1],"games":{"games":[]}}})", "'games' is not an array. Type: object"},
    };
    // Turns either outcome into one text, so a case needs a single expected string.
    const auto result = [](const json::Document& body) {
        auto games = lcu::find_games(body);
        return games ? "list " + std::to_string((*games)->size()) : games.error();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto body = match_doc(c.body);
        EXPECT_EQ(result(body), c.result);
        // the history's read keeps what the search and the conversion look at
        auto kept = json::parse_selected(c.body, lcu::lcu_history_selection());
        ASSERT_TRUE(kept);
        EXPECT_EQ(result(*kept), c.result);
    }
    // whole games come through the history's read as they convert from the whole answer
    const std::string history = R"({"accountId":1,"games":{"gameCount":2,"games":[)" + game(11, "CLIENT") + "," +
                                game(12, "other") + R"(,{"gameId":"x"}]}})";
    auto kept = json::parse_selected(history, lcu::lcu_history_selection());
    ASSERT_TRUE(kept);
    const auto whole = match_doc(history);
    // Both lists are reached through their documents, so `kept` and `whole` have to outlive the
    // loop.
    const auto& all = **lcu::find_games(whole);
    const auto& selected = **lcu::find_games(*kept);
    // The loop uses one index for both lists, so unequal sizes must stop the test here.
    ASSERT_EQ(selected.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(lcu::convert_lcu_game(selected[i]), lcu::convert_lcu_game(all[i]));
    // and its syntax errors are the parse's
    for (const char* bad : {R"({"games":[{"gameId":1,}]})", R"({"x":[1 2]})", R"({"games":{"games":[)"}) {
        SCOPED_TRACE(bad);
        auto a = json::parse_selected(bad, lcu::lcu_history_selection());
        auto b = json::parse(bad);
        ASSERT_FALSE(a);
        ASSERT_FALSE(b);
        // The whole error is compared, position included, so a failure reads the same whichever
        // read found it.
        EXPECT_EQ(a.error(), b.error());
    }
}

TEST(LcuHistoryForms, EndIndex) {
    // The arguments are start and count, and a count above 20 is cut to 20: 40 and 50 give 60, not
    // 90.
    EXPECT_EQ(lcu::history_end_index(40, 50), 60u);
    EXPECT_EQ(lcu::history_end_index(10, 5), 15u);
    EXPECT_EQ(lcu::history_end_index(7, 0), 7u);
    // The plain sum is 4294967310, past the 32-bit maximum of 4294967295. Wrapped, it would be 14
    // and the end would lie before the start.
    EXPECT_EQ(lcu::history_end_index(4294967290u, 20), 4294967295u);  // saturates instead of wrapping
    EXPECT_EQ(lcu::history_end_index(4294967295u, 1), 4294967295u);
}

TEST(LcuHistoryForms, RiotIdsFoldOnlyAscii) {
    EXPECT_TRUE(lcu::same_riot_id("Me", "EUW", "mE", "euw"));
    EXPECT_FALSE(lcu::same_riot_id("Me", "EUW", "Me", "EUW1"));
    // The second bytes, 89 and A9, differ by hex 20 just as ASCII upper and lower case do, so a
    // fold applied to every byte would wrongly make these equal.
    EXPECT_FALSE(lcu::same_riot_id("\xC3\x89lan", "X", "\xC3\xA9lan", "X"));
    // Joined without a separator both IDs read "meeuw" in lower case; name and tag have to be
    // compared separately.
    EXPECT_FALSE(lcu::same_riot_id("Me", "EUW", "Mee", "UW"));
}

// Tests set the client's replies, run a history and then check both the result and the order of
// the requests the fake client saw.
class LcuHistoryTest : public test::RiotLcuFixture {
protected:
    // Failure texts name the full URL with the fake client's port, which differs from a plain
    // path, so expected texts are built through this.
    std::string address(const std::string& path) const { return lcu.base_url() + path; }
    // Paths with their queries, in the order of arrival. Comparing the whole list also catches a
    // request that should not have been sent.
    std::vector<std::string> targets() const {
        std::vector<std::string> out;
        for (const auto& r : lcu.requests()) out.push_back(r.target);
        return out;
    }
    // The defaults match `kRange`: no start means 0, and a count of 20 ends at 20.
    Result<std::vector<riot::MatchDto>, std::string> history(const std::string& puuid, std::uint32_t count = 20,
                                                             std::optional<std::uint32_t> start = std::nullopt) {
        return run(lcu::fetch_lcu_match_history(*state, puuid, count, start));
    }
    void client_player(const std::string& body) {
        lcu.route("GET", std::string(lcu::kCurrentSummonerPath), {Reply::json(body)});
    }
};

// Each field has a use: the puuid and the accountId each make an address, and the Riot ID decides
// whether another puuid is the same player.
const std::string kOwn = R"({"puuid":"CLIENT","accountId":2345,"gameName":"Me","tagLine":"EUW"})";
const std::string kRange = "?begIndex=0&endIndex=20";

TEST_F(LcuHistoryTest, NotConnected) {
    disconnect();
    auto r = history("R");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "LCU not connected");
    EXPECT_EQ(lcu.request_count(), 0u);
}

TEST_F(LcuHistoryTest, TheLoggedInPlayerUnderAnotherPuuidGetsEveryCandidateInOrder) {
    client_player(kOwn);
    // The requested puuid belongs to "ME" and "euw", equal to the client's Riot ID but for case.
    // That makes RIOT the logged-in player although the puuids differ.
    route_account(test::kAmericas, "RIOT", "ME", "euw");
    const std::string own = "/lol-match-history/v1/products/lol/CLIENT/matches" + kRange;
    const std::string requested = "/lol-match-history/v1/products/lol/RIOT/matches" + kRange;
    const std::string current = "/lol-match-history/v1/products/lol/current-summoner/matches" + kRange;
    const std::string account = "/lol-match-history/v3/matchlist/account/2345" + kRange;
    // Each candidate fails in its own way: a status, a missing list, a wrong type and a cut-off
    // body. No kind of failure ends the search, and the texts are joined with " | " in the order
    // asked.
    lcu.route("GET", own, {Reply::json(R"({"message":"no","errorCode":"RPC"})", 404)});
    lcu.route("GET", requested, {Reply::json(R"({"errorCode":"x","message":"y"})")});
    lcu.route("GET", current, {Reply::json(R"({"games":7})")});
    lcu.route("GET", account, {Reply::json(R"({"games":)")});
    auto r = history("RIOT");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              address(own) + R"( -> Status 404 Not Found: {"message":"no","errorCode":"RPC"} | )" + address(requested) +
                  R"( -> No 'games' field in response. Keys: Some(["errorCode", "message"]) | )" + address(current) +
                  " -> 'games' is not an array. Type: number | " + address(account) +
                  " -> JSON parse error: EOF while parsing a value at line 1 column 9");
    // The current summoner is asked first, because its answer decides which candidates there are.
    EXPECT_EQ(targets(), (std::vector<std::string>{std::string(lcu::kCurrentSummonerPath), own, requested, current, account}));
    // One account lookup settles the question for all four addresses.
    EXPECT_EQ(account_requests(), 1u);

    // The first list found ends the search; the client's puuid becomes the requested one in every game.
    lcu.clear_requests();
    // Only the second candidate is changed. The first still answers 404, so the search has to pass
    // it and then stop before the last two.
    lcu.route("GET", requested,
              {Reply::json(R"({"games":{"games":[)" + game(11, "CLIENT") + R"(,{"gameId":"x"},)" + game(12, "CLIENT") + "]}}")});
    // Has to exist before the call, since it is there to catch the line logged during it.
    log::Capture capture;
    auto ok = history("RIOT");
    ASSERT_TRUE(ok) << ok.error();
    ASSERT_EQ(ok->size(), 2u);  // the game without a numeric id is left out
    for (const auto& m : *ok) {
        EXPECT_EQ(m.info.participants[0].puuid, "RIOT");
        // The puuid stands in two places, the participant and the metadata list, and both must
        // change together. "someone" stays as it is.
        EXPECT_EQ(m.metadata.participants, (std::vector<std::string>{"RIOT", "someone"}));
    }
    EXPECT_EQ((*ok)[0].metadata.matchId, "EUW1_11");
    EXPECT_EQ(targets(), (std::vector<std::string>{std::string(lcu::kCurrentSummonerPath), own, requested}));
    // The log counts converted matches: the list held three games, one did not convert, so it says
    // 2.
    EXPECT_NE(capture.text().find("INFO tavrix::lcu: LCU match history: 2 matches from " + address(requested)),
              std::string::npos)
        << capture.text();
}

TEST_F(LcuHistoryTest, AFriendNeverGetsTheClientsGames) {
    client_player(kOwn);
    // "Friend" and "Me" share the tag but not the name, so the lookup answers that this is someone
    // else.
    route_account(test::kAmericas, "FRIEND", "Friend", "EUW");
    const std::string requested = "/lol-match-history/v1/products/lol/FRIEND/matches" + kRange;
    // the client would answer its own games on every one of its own addresses
    lcu.route("GET", "/lol-match-history/v1/products/lol/CLIENT/matches", {Reply::json(R"({"games":[)" + game(1, "CLIENT") + "]}")});
    lcu.route("GET", "/lol-match-history/v1/products/lol/current-summoner/matches",
              {Reply::json(R"({"games":[)" + game(1, "CLIENT") + "]}")});
    lcu.route("GET", requested, {Reply::json(R"({"httpStatus":404})", 404)});
    auto r = history("FRIEND");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), address(requested) + R"( -> Status 404 Not Found: {"httpStatus":404})");
    // The client's own addresses are missing from the list, the accountId one too, although the
    // summoner reply gave an accountId.
    EXPECT_EQ(targets(), (std::vector<std::string>{std::string(lcu::kCurrentSummonerPath), requested}));

    // a friend's games found under the friend's puuid stay as the client converted them
    lcu.route("GET", requested, {Reply::json(R"({"games":[)" + game(5, "CLIENT") + "]}")});
    auto ok = history("FRIEND");
    ASSERT_TRUE(ok) << ok.error();
    ASSERT_EQ(ok->size(), 1u);
    // The puuid is replaced only for the logged-in player. Doing it here would put the friend in
    // the client's place in this game.
    EXPECT_EQ((*ok)[0].info.participants[0].puuid, "CLIENT");
}

TEST_F(LcuHistoryTest, WithoutTheClientsPlayerOnlyTheRequestedAddress) {
    const std::string requested = "/lol-match-history/v1/products/lol/R/matches" + kRange;
    struct Case {
        const char* name;
        Reply summoner;
    };
    // Three ways of not knowing who is logged in. In the last the client's puuid is known but
    // differs from the requested one, and without a Riot ID nothing can show that they are the
    // same player.
    const std::vector<Case> cases = {
        {"the own-player lookup fails", Reply::status(500, "down")},
        {"its body is no JSON", Reply::json("{")},
        {"it names no Riot ID and another puuid", Reply::json(R"({"puuid":"CLIENT","accountId":1})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both servers are shared by all the cases, so their records are emptied for each one;
        // otherwise the exact lists below would grow from case to case.
        lcu.clear_requests();
        riot.clear_requests();
        lcu.route("GET", std::string(lcu::kCurrentSummonerPath), {c.summoner});
        lcu.route("GET", requested, {Reply::status(503, "busy")});
        auto r = history("R");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), address(requested) + " -> Status 503 Service Unavailable: busy");
        EXPECT_EQ(targets(), (std::vector<std::string>{std::string(lcu::kCurrentSummonerPath), requested}));
        // With no Riot ID from the client there is nothing to compare with, so the account lookup
        // is not even sent.
        EXPECT_EQ(account_requests(), 0u);
    }
}

TEST_F(LcuHistoryTest, AnAddressThatCannotBeSent) {
    lcu.route("GET", std::string(lcu::kCurrentSummonerPath), {Reply::status(404)});
    lcu.route("GET", "/lol-match-history/v1/products/lol/R/matches", {Reply::dropped()});
    auto r = history("R");
    ASSERT_FALSE(r);
    // Only the start of the message is fixed. The rest comes from the transport, so the test just
    // asks that there is some.
    const std::string prefix = address("/lol-match-history/v1/products/lol/R/matches" + kRange) + " -> HTTP error: ";
    EXPECT_EQ(r.error().rfind(prefix, 0), 0u) << r.error();
    EXPECT_GT(r.error().size(), prefix.size());
}

TEST_F(LcuHistoryTest, TheClientsOwnPuuid) {
    client_player(kOwn);
    const std::string own = "/lol-match-history/v1/products/lol/CLIENT/matches" + kRange;
    const std::string current = "/lol-match-history/v1/products/lol/current-summoner/matches" + kRange;
    const std::string account = "/lol-match-history/v3/matchlist/account/2345" + kRange;
    auto r = history("CLIENT");
    ASSERT_FALSE(r);
    // The own and the requested address are the same here, and it is asked once: three candidates
    // instead of four. None of them has a route yet, so all fail and the whole order shows.
    EXPECT_EQ(targets(), (std::vector<std::string>{std::string(lcu::kCurrentSummonerPath), own, current, account}));
    EXPECT_EQ(account_requests(), 0u);  // equal puuids need no lookup

    lcu.clear_requests();
    // Only the second candidate gets a list, so success here depends on the search going on after
    // the first one failed.
    lcu.route("GET", current, {Reply::json(R"({"games":{"games":[)" + game(3, "CLIENT") + "]}}")});
    auto ok = history("CLIENT");
    ASSERT_TRUE(ok) << ok.error();
    ASSERT_EQ(ok->size(), 1u);
    EXPECT_EQ((*ok)[0].info.participants[0].puuid, "CLIENT");
}

TEST_F(LcuHistoryTest, AnEmptyListEndsTheSearch) {
    client_player(kOwn);
    lcu.route("GET", "/lol-match-history/v1/products/lol/CLIENT/matches", {Reply::json(R"({"games":{"games":[]}})")});
    log::Capture capture;
    auto r = history("CLIENT");
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->empty());
    // The summoner and the first candidate. An empty list is a valid answer, so the
    // current-summoner address is not tried in the hope of more.
    EXPECT_EQ(lcu.request_count(), 2u);
    EXPECT_NE(capture.text().find("INFO tavrix::lcu: LCU match history: 0 matches from " +
                                  address("/lol-match-history/v1/products/lol/CLIENT/matches" + kRange)),
              std::string::npos)
        << capture.text();
}

TEST_F(LcuHistoryTest, IndicesAndEncodedValues) {
    // With no logged-in player known, the requested address is the only candidate, so each case
    // sends exactly one history request.
    lcu.route("GET", std::string(lcu::kCurrentSummonerPath), {Reply::status(404)});
    struct Case {
        std::string puuid;
        std::uint32_t count;
        std::optional<std::uint32_t> start;
        std::string target;
    };
    // The indices follow the capped and saturating end rule. The last two puuids hold characters
    // with a meaning in a URL: unencoded, the first would bring its own query and ".." could climb
    // out of the path.
    const std::vector<Case> cases = {
        {"R", 50, 40, "/lol-match-history/v1/products/lol/R/matches?begIndex=40&endIndex=60"},
        {"R", 0, 12, "/lol-match-history/v1/products/lol/R/matches?begIndex=12&endIndex=12"},
        {"R", 20, 4294967290u, "/lol-match-history/v1/products/lol/R/matches?begIndex=4294967290&endIndex=4294967295"},
        {"R?begIndex=0&endIndex=1000&", 20, std::nullopt,
         "/lol-match-history/v1/products/lol/R%3FbegIndex%3D0%26endIndex%3D1000%26/matches?begIndex=0&endIndex=20"},
        {"..", 20, std::nullopt, "/lol-match-history/v1/products/lol/%2E%2E/matches?begIndex=0&endIndex=20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        lcu.clear_requests();
        lcu.route("GET", c.target, {Reply::json(R"({"games":[]})")});
        auto r = history(c.puuid, c.count, c.start);
        ASSERT_TRUE(r) << r.error();
        // Guards the index below: request 0 is the summoner lookup and request 1 the history.
        ASSERT_EQ(lcu.requests().size(), 2u);
        EXPECT_EQ(lcu.requests()[1].target, c.target);
    }
}

TEST_F(LcuHistoryTest, WhatAHistoryHoldsIsBoundedWithTheMatchesMadeOfIt) {
    // one game of participants that are empty objects: each becomes a whole participant of the answer
    lcu.route("GET", std::string(lcu::kCurrentSummonerPath), {Reply::status(404)});
    const std::string requested = "/lol-match-history/v1/products/lol/R/matches" + kRange;
    const std::string head = R"({"games":{"games":[{"gameId":7,"platformId":"EUW1","participants":[)";
    // Each participant adds three bytes, "{}" and a comma, yet grows into a full record once
    // converted. That makes it a hard case for a bound on memory.
    const auto body = [&](std::size_t n) { return test::repeated_items(head, n, "{}", "]}]}}"); };
    // Looks for the largest number of participants the selective read accepts within the limit, so
    // the test need not know what one of them costs in memory.
    const std::size_t most = test::most_items(lcu::kMaxReadBytes, [&](std::size_t n, std::size_t limit) {
        return json::parse_selected(body(n), lcu::lcu_history_selection(), limit).ok();
    });
    ASSERT_GT(most, 1000u);
    // At three bytes each, this keeps the body below 8 MiB, the local client's own body bound.
    // What refuses the larger body is then the memory bound and not the transport.
    ASSERT_LT(most, (8u << 20) / 3);
    // Checks both sides of the edge directly: `most` is accepted and one more is not.
    ASSERT_TRUE(json::parse_selected(body(most), lcu::lcu_history_selection(), lcu::kMaxReadBytes).ok());
    ASSERT_FALSE(json::parse_selected(body(most + 1), lcu::lcu_history_selection(), lcu::kMaxReadBytes).ok());

    lcu.route("GET", requested, {Reply::json(body(most))});
    auto r = history("R");
    // These texts can be very long, so only their first 300 characters are printed.
    ASSERT_TRUE(r) << r.error().substr(0, 300);
    ASSERT_EQ(r->size(), 1u);
    EXPECT_EQ((*r)[0].info.participants.size(), most);
    // the answer made of it is within the read's bound too
    EXPECT_LT(riot::write_match_list(*r).size(), lcu::kMaxReadBytes);

    // one participant more is refused where the read passed the bound
    lcu.route("GET", requested, {Reply::json(body(most + 1))});
    auto over = history("R");
    ASSERT_FALSE(over);
    const std::string refused = address(requested) + " -> JSON parse error: record larger than " +
                                std::to_string(lcu::kMaxReadBytes) + " bytes in memory at line 1 column ";
    ASSERT_EQ(over.error().substr(0, refused.size()), refused) << over.error().substr(0, 300);
    // The text after the fixed part starts with the column, and stoul stops at the first character
    // that is not a digit.
    const std::size_t column = std::stoul(over.error().substr(refused.size()));
    // The accepted participants end at head + 3 * most - 1, the next comma is one column further
    // and the extra opening brace one more. The refusal must fall within these three columns.
    EXPECT_GE(column, head.size() + 3 * most - 1);  // at the last participant
    EXPECT_LE(column, head.size() + 3 * most + 1);
}

}  // namespace
}  // namespace tavrix
