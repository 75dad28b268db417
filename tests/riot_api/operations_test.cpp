/*
 * Runs the account, summoner, league, mastery and match id operations through the fixture's
 * client, against a server whose replies each test registers. Most tests are tables: a row pairs a
 * reply with a coroutine that makes the call, and a loop registers the route, runs the coroutine
 * to its end and compares the outcome. The server's request log then shows path encoding, caching
 * and retries. Client and server keep their state from row to row, so the log is cleared in
 * between, and a row that needs a fresh request from a cached operation must use a host or path
 * that has not yet been answered successfully. The last test sends stored JSON files along the
 * same way.
 */
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "riot_api/account.hpp"
#include "riot_api/champion_mastery.hpp"
#include "riot_api/league.hpp"
#include "riot_api/summoner.hpp"
#include "support/files.hpp"
#include "support/riot_fixture.hpp"

using namespace tavrix;
using namespace tavrix::riot;
using test::Reply;

namespace {
// Turns both outcomes into one string, so a row can expect a record or an error through the same
// comparison. ok() is tested before the result is dereferenced, and write runs on success only.
template <class T, class W>
std::string summary(const ApiResult<T>& r, W write) {
    return r.ok() ? "ok:" + write(*r) : "err:" + r.error().to_string();
}
// Puts a semicolon after each id instead of between ids: KR_1 and KR_2 give "KR_1;KR_2;", and an
// empty list gives an empty string, which summary turns into "ok:".
std::string ids_text(const std::vector<std::string>& ids) {
    std::string s;
    for (const auto& i : ids) s += i + ";";
    return s;
}
}  // namespace

class RiotOperationsTest : public test::RiotFixture {};

// Checks both directions of a call: the raw, still encoded target that reaches the server, and the
// record read from the reply, written back as JSON. Writing it back shows what became of fields
// the reply left out.
TEST_F(RiotOperationsTest, EachOperationSendsItsPathAndReadsItsRecord) {
    const std::string mastery = R"({"puuid":"p","championId":157,"championLevel":7})";
    // The reply above has three fields. The absent numbers are read as 0 and the absent flag as
    // false, and the writer prints them all, so the output is longer than the input.
    const std::string mastery_written =
        R"({"puuid":"p","championId":157,"championLevel":7,"championPoints":0,"lastPlayTime":0,)"
        R"("championPointsSinceLastLevel":0,"championPointsUntilNextLevel":0,"tokensEarned":0,"chestGranted":false,)"
        R"("markRequiredForNextLevel":0,"milestonesPassed":0})";
    const std::string league = R"({"tier":"CHALLENGER","queue":"RANKED_SOLO_5x5","entries":[]})";
    // leagueId and name are absent from the reply and come out as null; their absence is no error,
    // unlike a missing puuid in the last row.
    const std::string league_written =
        R"({"leagueId":null,"tier":"CHALLENGER","name":null,"queue":"RANKED_SOLO_5x5","entries":[]})";
    struct Case {
        const char* name;
        std::string host;
        std::string target;  // the raw target the server must see
        std::string body;
        // Takes the client as a parameter instead of capturing it, so the coroutine frame holds
        // the reference itself and does not depend on the lambda object.
        std::function<Task<std::string>(RiotClient&)> call;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"account by Riot ID", "europe.api.riotgames.com",
         "/riot/account/v1/accounts/by-riot-id/Zo%C3%AB%20Blue/A%2FB%231",
         R"({"puuid":"p","gameName":"Zoë Blue","tagLine":"A/B#1"})",
         [](RiotClient& c) -> Task<std::string> {
             // The two UTF-8 bytes of ë become %C3%AB, the space %20, the slash %2F and the hash
             // %23. A bare slash would add a path segment and a bare hash would start a fragment.
             // In the literal, the space after \xAB also ends the escape; a hex digit there would
             // be taken as part of it.
             co_return summary(co_await fetch_account_by_riot_id(c, RegionalRoute::EUROPE, "Zo\xC3\xAB Blue", "A/B#1"),
                               write_account);
         },
         R"(ok:{"puuid":"p","gameName":"Zoë Blue","tagLine":"A/B#1"})"},
        {"account by Riot ID, plain tag line", "europe.api.riotgames.com",
         "/riot/account/v1/accounts/by-riot-id/Zo%C3%AB%20Blue/EUW1", R"({"puuid":"p","gameName":"Zoë Blue","tagLine":"EUW1"})",
         [](RiotClient& c) -> Task<std::string> {
             // Letters and digits need no escaping, so EUW1 arrives as given while the name beside
             // it is encoded.
             co_return summary(co_await fetch_account_by_riot_id(c, RegionalRoute::EUROPE, "Zo\xC3\xAB Blue", "EUW1"),
                               write_account);
         },
         R"(ok:{"puuid":"p","gameName":"Zoë Blue","tagLine":"EUW1"})"},
        {"account by puuid '..' cannot climb", "americas.api.riotgames.com",
         "/riot/account/v1/accounts/by-puuid/%2E%2E", R"({"puuid":".."})",
         [](RiotClient& c) -> Task<std::string> {
             // A segment of exactly two dots means the parent directory, so it must arrive as
             // %2E%2E. The reply holds nothing but a puuid, which is enough: both name fields are
             // optional and are written as null.
             co_return summary(co_await fetch_account_by_puuid(c, RegionalRoute::AMERICAS, ".."), write_account);
         },
         R"(ok:{"puuid":"..","gameName":null,"tagLine":null})"},
        {"summoner", "kr.api.riotgames.com", "/lol/summoner/v4/summoners/by-puuid/p%3F1",
         R"({"puuid":"p?1","profileIconId":1,"revisionDate":2,"summonerLevel":3})",
         [](RiotClient& c) -> Task<std::string> {
             // A bare question mark would start the query and shorten the id to p, so it has to
             // arrive as %3F.
             co_return summary(co_await fetch_summoner_by_puuid(c, Platform::KR, "p?1"), write_summoner);
         },
         R"(ok:{"puuid":"p?1","profileIconId":1,"revisionDate":2,"summonerLevel":3})"},
        {"league entries, empty", "euw1.api.riotgames.com", "/lol/league/v4/entries/by-puuid/p", "[]",
         [](RiotClient& c) -> Task<std::string> {
             // An empty array is a successful answer with no entries, not an error.
             co_return summary(co_await fetch_league_entries(c, Platform::EUW1, "p"),
                               [](const auto& v) { return write_league_entries(v); });
         },
         "ok:[]"},
        {"challenger league", "na1.api.riotgames.com", "/lol/league/v4/challengerleagues/by-queue/RANKED_SOLO_5x5",
         league,
         [](RiotClient& c) -> Task<std::string> {
             // The challenger, grandmaster and master rows share one reply, so a mix-up between
             // these operations cannot show in the record; it shows in the target the server sees.
             co_return summary(co_await fetch_challenger_league(c, Platform::NA1, "RANKED_SOLO_5x5"), write_league_list);
         },
         "ok:" + league_written},
        {"grandmaster league", "na1.api.riotgames.com", "/lol/league/v4/grandmasterleagues/by-queue/RANKED_FLEX_SR",
         league,
         [](RiotClient& c) -> Task<std::string> {
             co_return summary(co_await fetch_grandmaster_league(c, Platform::NA1, "RANKED_FLEX_SR"), write_league_list);
         },
         "ok:" + league_written},
        {"master league", "me1.api.riotgames.com", "/lol/league/v4/masterleagues/by-queue/Q%2F..", league,
         [](RiotClient& c) -> Task<std::string> {
             // The slash is escaped, so the two dots after it are not a segment of their own and
             // stay plain, unlike the puuid row above.
             co_return summary(co_await fetch_master_league(c, Platform::ME1, "Q/.."), write_league_list);
         },
         "ok:" + league_written},
        {"masteries", "oc1.api.riotgames.com", "/lol/champion-mastery/v4/champion-masteries/by-puuid/p",
         "[" + mastery + "]",
         [](RiotClient& c) -> Task<std::string> {
             // The reply is an array of one record, and the expected text is the same record with
             // its defaults filled in.
             co_return summary(co_await fetch_champion_masteries(c, Platform::OC1, "p"), write_champion_masteries);
         },
         "ok:[" + mastery_written + "]"},
        {"top masteries, count unbounded", "oc1.api.riotgames.com",
         "/lol/champion-mastery/v4/champion-masteries/by-puuid/p/top?count=500", "[]",
         [](RiotClient& c) -> Task<std::string> {
             // 500 is sent as it is given. Match ids behave differently: there a count above 100
             // is cut down.
             co_return summary(co_await fetch_top_champion_masteries(c, Platform::OC1, "p", 500),
                               write_champion_masteries);
         },
         "ok:[]"},
        {"one champion's mastery", "br1.api.riotgames.com",
         "/lol/champion-mastery/v4/champion-masteries/by-puuid/p/by-champion/-157", mastery,
         [](RiotClient& c) -> Task<std::string> {
             // The negative id keeps its minus sign in the path. The reply carries championId 157
             // and is still accepted, so the answer is not compared with the id asked for. The
             // writer takes a list, so the single record is wrapped in one and the expected text
             // has brackets.
             co_return summary(co_await fetch_champion_mastery(c, Platform::BR1, "p", -157),
                               [](const ChampionMasteryDto& m) { return write_champion_masteries({m}); });
         },
         "ok:[" + mastery_written + "]"},
        {"mastery score", "tr1.api.riotgames.com", "/lol/champion-mastery/v4/scores/by-puuid/p", " 412 ",
         [](RiotClient& c) -> Task<std::string> {
             // The body is a bare number, not an object, and the JSON whitespace around it is
             // skipped.
             co_return summary(co_await fetch_mastery_score(c, Platform::TR1, "p"),
                               [](std::int32_t v) { return std::to_string(v); });
         },
         "ok:412"},
        {"mastery score above 32 bits", "tr1.api.riotgames.com", "/lol/champion-mastery/v4/scores/by-puuid/q",
         "2147483648",
         [](RiotClient& c) -> Task<std::string> {
             // One more than the largest 32-bit signed value, 2147483647: it must fail and not
             // wrap to a negative score. Column 10 is its last digit. Scores are cached, so the
             // three score rows ask for p, q and r; with p again, the 412 from above could come
             // back without a request.
             co_return summary(co_await fetch_mastery_score(c, Platform::TR1, "q"),
                               [](std::int32_t v) { return std::to_string(v); });
         },
         "err:JSON parsing failed: invalid value: integer `2147483648`, expected i32 at line 1 column 10"},
        {"mastery score with a fraction", "tr1.api.riotgames.com", "/lol/champion-mastery/v4/scores/by-puuid/r",
         "12.0",
         [](RiotClient& c) -> Task<std::string> {
             // 12.0 is a whole number in value, but it is written as floating point, and that
             // alone gets it refused.
             co_return summary(co_await fetch_mastery_score(c, Platform::TR1, "r"),
                               [](std::int32_t v) { return std::to_string(v); });
         },
         "err:JSON parsing failed: invalid type: floating point `12.0`, expected i32 at line 1 column 4"},
        {"match ids, count clamped to 100", "asia.api.riotgames.com",
         "/lol/match/v5/matches/by-puuid/p/ids?start=20&count=100", R"(["KR_1","KR_2"])",
         [](RiotClient& c) -> Task<std::string> {
             // Asks for 150 and expects count=100 in the target: the count is lowered before the
             // request is built and the caller gets no error. The start of 20 goes through
             // unchanged.
             co_return summary(co_await fetch_match_ids(c, RegionalRoute::ASIA, "p", 20, 150), ids_text);
         },
         "ok:KR_1;KR_2;"},
        {"match ids, count 0", "asia.api.riotgames.com", "/lol/match/v5/matches/by-puuid/p/ids?start=0&count=0", "[]",
         [](RiotClient& c) -> Task<std::string> {
             // Zero is sent as count=0, neither left out nor replaced by a default.
             co_return summary(co_await fetch_match_ids(c, RegionalRoute::ASIA, "p", 0, 0), ids_text);
         },
         "ok:"},
        {"account without puuid", "europe.api.riotgames.com", "/riot/account/v1/accounts/by-puuid/x", R"({"gameName":"a"})",
         [](RiotClient& c) -> Task<std::string> {
             // puuid is required even when other fields are there. The error points at column 16,
             // the closing brace, because only the end of the object proves that the field is
             // missing.
             co_return summary(co_await fetch_account_by_puuid(c, RegionalRoute::EUROPE, "x"), write_account);
         },
         "err:JSON parsing failed: missing field `puuid` at line 1 column 16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous row's request, so that a log of size 1 below speaks for this row
        // alone.
        server.clear_requests();
        server.route(c.host, c.target, {Reply::json(c.body)});
        const std::string got = run(c.call(*client));
        EXPECT_EQ(got, c.expected);
        auto seen = server.requests();
        // Has to be an ASSERT, since the next lines index seen[0]. A failure here ends the whole
        // test, so the rows after it do not run.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].host, c.host);
        EXPECT_EQ(seen[0].target, c.target);
    }
}

// Makes each call twice through the same client and counts what reaches the server: 2 means the
// second call was sent again, 1 means it was answered from the cache.
TEST_F(RiotOperationsTest, CachedFamiliesAreSentOnceTheOthersEveryTime) {
    // A small reply that the account and mastery readers both accept, which is why the account
    // rows use it too.
    const std::string mastery = R"({"puuid":"p"})";
    // Has no entries field at all, and the league operations must still report success.
    const std::string league = R"({"tier":"C","queue":"Q"})";
    struct CacheCase {
        const char* name;
        std::string host, target, body;
        // Returns success alone; the contents of the records are compared in the test above.
        std::function<Task<bool>(RiotClient&)> call;
        std::size_t sent;  // requests for two calls
    };
    const std::vector<CacheCase> cases = {
        {"account by Riot ID", "europe.api.riotgames.com", "/riot/account/v1/accounts/by-riot-id/a/b", mastery,
         [](RiotClient& c) -> Task<bool> {
             co_return (co_await fetch_account_by_riot_id(c, RegionalRoute::EUROPE, "a", "b")).ok();
         },
         2},
        {"account by puuid", "europe.api.riotgames.com", "/riot/account/v1/accounts/by-puuid/p", mastery,
         [](RiotClient& c) -> Task<bool> { co_return (co_await fetch_account_by_puuid(c, RegionalRoute::EUROPE, "p")).ok(); },
         2},
        {"summoner", "euw1.api.riotgames.com", "/lol/summoner/v4/summoners/by-puuid/p",
         R"({"puuid":"p","profileIconId":1,"revisionDate":2,"summonerLevel":3})",
         [](RiotClient& c) -> Task<bool> { co_return (co_await fetch_summoner_by_puuid(c, Platform::EUW1, "p")).ok(); },
         2},
        {"match ids", "europe.api.riotgames.com", "/lol/match/v5/matches/by-puuid/p/ids?start=0&count=20", "[]",
         [](RiotClient& c) -> Task<bool> { co_return (co_await fetch_match_ids(c, RegionalRoute::EUROPE, "p", 0, 20)).ok(); },
         2},
        {"league entries", "euw1.api.riotgames.com", "/lol/league/v4/entries/by-puuid/p", "[]",
         [](RiotClient& c) -> Task<bool> { co_return (co_await fetch_league_entries(c, Platform::EUW1, "p")).ok(); }, 1},
        {"challenger", "euw1.api.riotgames.com", "/lol/league/v4/challengerleagues/by-queue/Q", league,
         [](RiotClient& c) -> Task<bool> { co_return (co_await fetch_challenger_league(c, Platform::EUW1, "Q")).ok(); }, 1},
        {"grandmaster", "euw1.api.riotgames.com", "/lol/league/v4/grandmasterleagues/by-queue/Q", league,
         [](RiotClient& c) -> Task<bool> { co_return (co_await fetch_grandmaster_league(c, Platform::EUW1, "Q")).ok(); },
         1},
        {"master", "euw1.api.riotgames.com", "/lol/league/v4/masterleagues/by-queue/Q", league,
         [](RiotClient& c) -> Task<bool> { co_return (co_await fetch_master_league(c, Platform::EUW1, "Q")).ok(); }, 1},
        {"masteries", "euw1.api.riotgames.com", "/lol/champion-mastery/v4/champion-masteries/by-puuid/p",
         "[" + mastery + "]",
         [](RiotClient& c) -> Task<bool> { co_return (co_await fetch_champion_masteries(c, Platform::EUW1, "p")).ok(); },
         1},
        {"top masteries", "euw1.api.riotgames.com", "/lol/champion-mastery/v4/champion-masteries/by-puuid/p/top?count=3",
         "[]",
         [](RiotClient& c) -> Task<bool> {
             co_return (co_await fetch_top_champion_masteries(c, Platform::EUW1, "p", 3)).ok();
         },
         1},
        {"one mastery", "euw1.api.riotgames.com",
         "/lol/champion-mastery/v4/champion-masteries/by-puuid/p/by-champion/7", mastery,
         [](RiotClient& c) -> Task<bool> { co_return (co_await fetch_champion_mastery(c, Platform::EUW1, "p", 7)).ok(); },
         1},
        {"mastery score", "euw1.api.riotgames.com", "/lol/champion-mastery/v4/scores/by-puuid/p", "5",
         [](RiotClient& c) -> Task<bool> { co_return (co_await fetch_mastery_score(c, Platform::EUW1, "p")).ok(); }, 1},
    };
    // No two rows share both host and path, so an answer cached by one row cannot lower the count
    // of a later one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear_requests();
        server.route(c.host, c.target, {Reply::json(c.body)});
        EXPECT_TRUE(run(c.call(*client)));
        // Success is checked on both calls, because a second call that failed before sending would
        // otherwise look like a cache hit. Where two requests are expected, the one registered
        // reply serves both.
        EXPECT_TRUE(run(c.call(*client)));
        EXPECT_EQ(server.request_count(), c.sent);
    }
    // A cached answer of one platform is not another platform's.
    server.clear_requests();
    server.route("kr.api.riotgames.com", "/lol/league/v4/entries/by-puuid/p", {Reply::json("[]")});
    // The loop has already stored an answer for this path and puuid under EUW1. The one request
    // counted below shows that the platform takes part in the lookup.
    EXPECT_TRUE(run(fetch_league_entries(*client, Platform::KR, "p")).ok());
    EXPECT_EQ(server.request_count(), 1u);
}

// Crosses four error replies with four operations, two of them cached, which makes 16 pairs. The
// error text must not depend on the operation.
TEST_F(RiotOperationsTest, ErrorsPassThroughUnchanged) {
    struct ErrorCase {
        const char* name;
        std::vector<Reply> replies;
        std::string expected;
    };
    // The body matters for some statuses only: for 500 it is carried into the message ("down"),
    // while for 404 and 403 a fixed text takes its place.
    const std::vector<ErrorCase> cases = {
        {"404", {Reply::json("{}", 404)}, "Player not found"},
        {"last 429", {Reply::status(429).header("Retry-After", "0")}, "Rate limited, retry after 0 seconds"},
        {"500", {Reply::status(500, "down")}, "Riot API returned 500: down"},
        {"403", {Reply::status(403, "no")}, "Riot API returned 403: API key is invalid or expired"},
    };
    using Call = std::function<Task<std::string>(RiotClient&)>;
    // Success gives "ok", which equals none of the expected texts, so a call that wrongly succeeds
    // fails the comparison.
    auto error_of = [](const auto& r) { return r.ok() ? std::string("ok") : r.error().to_string(); };
    struct Target {
        std::string what, path;
        Call call;
    };
    // These lambdas capture error_of by reference and are coroutines, so the closures must outlive
    // their tasks. The vector keeps them alive until the test ends, and run finishes each task
    // within the loop.
    const std::vector<Target> calls = {
        {"summoner", "/lol/summoner/v4/summoners/by-puuid/p", [&](RiotClient& c) -> Task<std::string> {
             co_return error_of(co_await fetch_summoner_by_puuid(c, Platform::EUW1, "p"));
         }},
        {"account", "/riot/account/v1/accounts/by-riot-id/a/b", [&](RiotClient& c) -> Task<std::string> {
             co_return error_of(co_await fetch_account_by_riot_id(c, RegionalRoute::EUROPE, "a", "b"));
         }},
        {"league entries (cached)", "/lol/league/v4/entries/by-puuid/p", [&](RiotClient& c) -> Task<std::string> {
             co_return error_of(co_await fetch_league_entries(c, Platform::EUW1, "p"));
         }},
        {"mastery score (cached)", "/lol/champion-mastery/v4/scores/by-puuid/p", [&](RiotClient& c) -> Task<std::string> {
             co_return error_of(co_await fetch_mastery_score(c, Platform::EUW1, "p"));
         }},
    };
    for (const auto& c : cases) {
        for (const auto& [what, path, call] : calls) {
            SCOPED_TRACE(std::string(c.name) + " / " + what);
            // The same paths return for every error, so the routes of the previous pair are
            // removed before this pair's replies are registered.
            server.clear_routes();
            server.route("", path, c.replies);
            EXPECT_EQ(run(call(*client)), c.expected);
            // Nothing was cached: the same call asks again.
            server.clear_requests();
            EXPECT_EQ(run(call(*client)), c.expected);
            // The log was cleared between the two calls, so this counts the second one alone; a
            // cached error would give 0. A 429 is tried three times in all before it is reported,
            // while the other statuses are reported after one request.
            EXPECT_EQ(server.request_count(), c.expected.starts_with("Rate") ? 3u : 1u);
        }
    }
}

// Sends stored API answers through server, client and reader, to cover sizes and field mixes that
// the short replies above do not have.
TEST_F(RiotOperationsTest, RealAnswersThroughTheWholeRoad) {
    const std::filesystem::path dir = TAVRIX_FIXTURES_DIR;
    const auto league_file = dir / "league-v4.challengerleague.KR_RANKED_SOLO_5x5_2022-05.json";
    const auto summoner_file = dir / "summoner-v4.summoner.NA1_Gachuka_2022-10.json";
    const auto mastery_file = dir / "champion-mastery-v4.by-summoner.NA1_ma5tery_2023-05-15.json";
    // One missing file skips the whole test instead of failing it. GTEST_SKIP returns from the
    // test body, so the reads below run only when all three files exist.
    for (const auto& f : {league_file, summoner_file, mastery_file})
        if (!std::filesystem::exists(f)) GTEST_SKIP() << "fixture not present: " << f;
    const std::string league = test::read_file(league_file);
    const std::string summoner = test::read_file(summoner_file);
    const std::string mastery = test::read_file(mastery_file);
    server.route("kr.api.riotgames.com", "/lol/league/v4/challengerleagues/by-queue/RANKED_SOLO_5x5",
                 {Reply::json(league)});
    // The player "p" merely selects the route; it need not match the id inside the file.
    server.route("na1.api.riotgames.com", "/lol/summoner/v4/summoners/by-puuid/p", {Reply::json(summoner)});
    server.route("na1.api.riotgames.com", "/lol/champion-mastery/v4/champion-masteries/by-puuid/p",
                 {Reply::json(mastery)});

    auto list = run(fetch_challenger_league(*client, Platform::KR, "RANKED_SOLO_5x5"));
    // Guards the dereferences below. The text after << is evaluated on failure only, so error() is
    // not called on a successful result.
    ASSERT_TRUE(list.ok()) << list.error().to_string();
    // The expected value is the same text given straight to the reader, so a difference points to
    // the way through server and client.
    EXPECT_EQ(*list, *read_league_list(league));
    // The fixed count catches what the comparison above cannot: both sides being wrong in the same
    // way, such as two empty lists.
    EXPECT_EQ(list->entries.size(), 300u);
    auto s = run(fetch_summoner_by_puuid(*client, Platform::NA1, "p"));
    ASSERT_TRUE(s.ok()) << s.error().to_string();
    EXPECT_EQ(*s, *read_summoner(summoner));
    auto m = run(fetch_champion_masteries(*client, Platform::NA1, "p"));
    ASSERT_TRUE(m.ok()) << m.error().to_string();
    // Pins the size for the same reason as the 300 league entries.
    EXPECT_EQ(m->size(), 53u);
    EXPECT_EQ(*m, *read_champion_masteries(mastery));
}
