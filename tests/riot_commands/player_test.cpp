// lookup_player through tavrix-cli: the request order, the answer, the per-match retry and skip rules, and the
// search history saved in config.json.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands_fixture.hpp"
#include "json/document.hpp"
#include "json/record.hpp"
#include "riot_api/client.hpp"
#include "riot_api/match_v5.hpp"
#include "state/config.hpp"
#include "support/files.hpp"
#include "support/riot_hosts.hpp"
#include "support/turkish_locale.hpp"
#include "commands/player.hpp"

namespace tavrix::test {
namespace {


// Runs player lookups against a fake Riot server and checks what comes back, what was asked and
// what was stored. A test sets the replies first, then calls the command in a tavrix-cli process,
// and then compares the answer, the server's record of requests and config.json as read back from
// disk. Tables of cases share one server, so routes or requests are cleared between cases where an
// earlier one could leak into the next. The later tests run lookups side by side, in one process
// and in several on one data directory, to see that no history entry or setting is lost.
const std::string kEntry =
    R"({"queueType":"RANKED_SOLO_5x5","tier":"GOLD","rank":"II","leaguePoints":42,"wins":10,"losses":8,)"
    R"("puuid":"P1","hotStreak":true})";
// What the command makes of kEntry: the fields come in the record's own order, so puuid moves
// ahead of queueType; absent texts and miniSeries are written as null, and the absent flags
// veteran, freshBlood and inactive as false.
const std::string kEntryWritten =
    R"({"leagueId":null,"summonerId":null,"summonerName":null,"puuid":"P1","queueType":"RANKED_SOLO_5x5",)"
    R"("tier":"GOLD","rank":"II","leaguePoints":42,"wins":10,"losses":8,"hotStreak":true,"veteran":false,)"
    R"("freshBlood":false,"inactive":false,"miniSeries":null})";

// Bodies differ in the match id alone, which is enough for answer_match_ids to tell which matches
// reached the answer and in what order.
std::string player_match_body(const std::string& id) {
    return R"({"metadata":{"dataVersion":"2","matchId":")" + id + R"(","participants":["P1"]},)"
           R"("info":{"gameId":1,"gameDuration":1500,"queueId":420,"participants":[{"puuid":"P1","kills":3}]}})";
}

// Two ids give ["EUW1_1","EUW1_2"] and an empty list gives [], the reply for a player without
// matches. Ids are not escaped, so they must hold no quotes or backslashes.
std::string ids_body(const std::vector<std::string>& ids) {
    std::string s = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) s += (i ? ",\"" : "\"") + ids[i] + "\"";
    return s + "]";
}

// Counting starts at 1, so 10 gives EUW1_1 to EUW1_10, as many ids as one lookup asks for.
std::vector<std::string> numbered_ids(int n) {
    std::vector<std::string> ids;
    for (int i = 1; i <= n; ++i) ids.push_back("EUW1_" + std::to_string(i));
    return ids;
}

// An answer that does not parse gives an empty list, just like one without matches. The callers
// expect at least one id, so a broken answer cannot pass for a right one.
std::vector<std::string> answer_match_ids(const std::string& answer) {
    std::vector<std::string> out;
    auto doc = json::parse(answer);
    if (!doc) return out;
    for (const auto& m : (*doc)["recentMatches"]) out.push_back(m["metadata"]["matchId"].get<std::string>());
    return out;
}

// The helpers work on both sides of the process under test: route_player prepares what the server
// replies, while saved_config and write_config go to config.json on disk, past whatever settings
// the process holds in memory.
class PlayerTest : public RiotCommandsTest {
protected:
    // A player on EUW1 with one ranked entry and the given match ids, each match answered 200.
    void route_player(const std::string& game, const std::string& tag, const std::string& puuid,
                      const std::vector<std::string>& ids, const std::string& account_body = "") {
        // game and tag go into the path as given, so a caller with non-ASCII names must encode
        // them first. Without an account_body the reply names the player Alpha#AL1 whatever was
        // looked up, which lets tests see whether a stored name comes from the arguments or from
        // the reply.
        server.route(kEurope, "/riot/account/v1/accounts/by-riot-id/" + game + "/" + tag,
                     {Reply::json(account_body.empty()
                                      ? R"({"puuid":")" + puuid + R"(","gameName":"Alpha","tagLine":"AL1"})"
                                      : account_body)});
        // The field x is unknown to the summoner record and must not turn up in the answer.
        server.route(kEuw, "/lol/summoner/v4/summoners/by-puuid/" + puuid,
                     {Reply::json(R"({"puuid":")" + puuid +
                                  R"(","profileIconId":7,"revisionDate":1700000000000,"summonerLevel":321,"x":1})")});
        server.route(kEuw, "/lol/league/v4/entries/by-puuid/" + puuid, {Reply::json("[" + kEntry + "]")});
        // The query is part of the route: a lookup asks for the first ten ids, whatever number
        // this list holds.
        server.route(kEurope, "/lol/match/v5/matches/by-puuid/" + puuid + "/ids?start=0&count=10",
                     {Reply::json(ids_body(ids))});
        for (const auto& id : ids) server.route(kEurope, "/lol/match/v5/matches/" + id, {Reply::json(player_match_body(id))});
    }

    // A missing file and one that does not parse both give nullopt, so a test that needs the file
    // to be absent has to look at the path itself.
    std::optional<state::AppConfig> saved_config() const {
        const auto p = data_dir() / "config.json";
        if (!std::filesystem::exists(p)) return std::nullopt;
        auto cfg = json::from_text<state::AppConfig>(read_file(p));
        if (!cfg) return std::nullopt;
        return *cfg;
    }

    // Without the restart the running process would go on with the settings it already holds
    // instead of starting from the written file.
    void write_config(const state::AppConfig& cfg) {
        write_file(data_dir() / "config.json", json::to_pretty(cfg));
        restart();
    }

    // Flattens each entry to one text such as Alpha#AL1@euw, front entry first, so that a single
    // comparison covers names, platform, order and length.
    static std::vector<std::string> history_of(const std::vector<state::SearchHistoryEntry>& h) {
        std::vector<std::string> out;
        for (const auto& e : h) out.push_back(e.gameName + "#" + e.tagLine + "@" + e.platform);
        return out;
    }
};

TEST_F(PlayerTest, AnswersInOrderAndRemembersThePlayer) {
    route_player("Alpha", "AL1", "P1", {"EUW1_1", "EUW1_2"});
    auto a = call("lookup_player", R"({"gameName":"Alpha","tagLine":"AL1","platform":"euw"})");
    ASSERT_TRUE(a.ok) << a.error;
    std::string m1, m2;
    // The expected matches come from the program's own reader and writer. This proves that the
    // answer carries their output unchanged and in place, not what that output looks like.
    riot::write_match(*riot::read_match_body(player_match_body("EUW1_1")), m1);
    riot::write_match(*riot::read_match_body(player_match_body("EUW1_2")), m2);
    EXPECT_EQ(a.value, R"({"account":{"puuid":"P1","gameName":"Alpha","tagLine":"AL1"},)"
                       R"("summoner":{"puuid":"P1","profileIconId":7,"revisionDate":1700000000000,"summonerLevel":321},)"
                       R"("rankedEntries":[)" + kEntryWritten + R"(],"recentMatches":[)" + m1 + "," + m2 + "]}");
    // one after another: account, summoner, entries, ids, then the matches in id order
    EXPECT_EQ(targets(), (std::vector<std::string>{
                             kEurope + "/riot/account/v1/accounts/by-riot-id/Alpha/AL1",
                             kEuw + "/lol/summoner/v4/summoners/by-puuid/P1",
                             kEuw + "/lol/league/v4/entries/by-puuid/P1",
                             kEurope + "/lol/match/v5/matches/by-puuid/P1/ids?start=0&count=10",
                             kEurope + "/lol/match/v5/matches/EUW1_1",
                             kEurope + "/lol/match/v5/matches/EUW1_2",
                         }));
    auto cfg = saved_config();
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->lastGameName, "Alpha");
    EXPECT_EQ(cfg->lastTagLine, "AL1");
    EXPECT_EQ(cfg->platform, "euw");  // as passed, not the platform code
    EXPECT_EQ(history_of(cfg->searchHistory), (std::vector<std::string>{"Alpha#AL1@euw"}));
    // the live settings hold it too
    auto live = call("get_settings", "{}");
    ASSERT_TRUE(live.ok);
    EXPECT_NE(live.value.find(R"("platform":"euw","lastGameName":"Alpha","lastTagLine":"AL1")"), std::string::npos);
    // the file is the indented record
    EXPECT_EQ(read_file(data_dir() / "config.json"), json::to_pretty(*cfg));
}

// Each spelling must lead to the same host while the stored text stays exactly as typed.
TEST_F(PlayerTest, PlatformTextsAsPassed) {
    route_player("Alpha", "AL1", "P1", {});
    for (const char* platform : {"euw", "EUW", "EUW1"}) {
        SCOPED_TRACE(platform);
        // The index into the requests below counts from the start of this lookup, so those of the
        // previous spelling have to go.
        server.clear_requests();
        auto a = call("lookup_player", std::string(R"({"gameName":"Alpha","tagLine":"AL1","platform":")") + platform + "\"}");
        ASSERT_TRUE(a.ok) << a.error;
        // Request 0 asks the regional host for the account; request 1, for the summoner, is the
        // first to show which platform host was chosen.
        EXPECT_EQ(server.requests().at(1).host, kEuw);
        EXPECT_EQ(saved_config()->platform, platform);
        // There is still one entry after three lookups, because name and tag alone decide whether
        // an entry is the same player: the new platform text replaces the old one.
        EXPECT_EQ(history_of(saved_config()->searchHistory), (std::vector<std::string>{"Alpha#AL1@" + std::string(platform)}));
    }
}

// Each case gets one request further than the one before, from 0 to 4, and ends the lookup there.
// One check for config.json serves them all, since no lookup in this test succeeds and the file is
// never created.
TEST_F(PlayerTest, FailuresBeforeTheMatchesChangeNoSetting) {
    struct Case {
        const char* name;
        std::string args;
        std::function<void(FakeServer&)> routes;
        std::string error;
        // Counts the failing request too: refused ranked entries make 3, after the account and the
        // summoner.
        std::size_t requests;
    };
    // The unknown platform is refused with no request sent, and its error shows the text in lower
    // case: MARS becomes mars.
    const std::vector<Case> cases = {
        {"unknown platform", R"({"gameName":"Alpha","tagLine":"AL1","platform":"MARS"})", [](FakeServer&) {},
         "Internal error: Unknown platform: mars", 0},
        {"unknown Riot ID", R"({"gameName":"Nobody","tagLine":"X","platform":"kr"})",
         [](FakeServer& s) {
             s.route(kAsia, "/riot/account/v1/accounts/by-riot-id/Nobody/X", {Reply::json("{}", 404)});
         },
         "Player not found", 1},
        {"summoner without its level", R"({"gameName":"A","tagLine":"B","platform":"kr"})",
         [](FakeServer& s) {
             s.route(kAsia, "/riot/account/v1/accounts/by-riot-id/A/B", {Reply::json(R"({"puuid":"Q"})")});
             // The body is 48 characters long, so column 48 is its closing brace: the missing
             // level is noticed only once the object ends.
             s.route(kKr, "/lol/summoner/v4/summoners/by-puuid/Q",
                     {Reply::json(R"({"puuid":"Q","profileIconId":1,"revisionDate":2})")});
         },
         "JSON parsing failed: missing field `summonerLevel` at line 1 column 48", 2},
        {"ranked entries fail", R"({"gameName":"C","tagLine":"D","platform":"kr"})",
         [](FakeServer& s) {
             s.route(kAsia, "/riot/account/v1/accounts/by-riot-id/C/D", {Reply::json(R"({"puuid":"R"})")});
             s.route(kKr, "/lol/summoner/v4/summoners/by-puuid/R",
                     {Reply::json(R"({"puuid":"R","profileIconId":1,"revisionDate":2,"summonerLevel":3})")});
             s.route(kKr, "/lol/league/v4/entries/by-puuid/R", {Reply::json("denied", 403)});
         },
         "Riot API returned 403: API key is invalid or expired", 3},
        {"match ids rate limited", R"({"gameName":"E","tagLine":"F","platform":"kr"})",
         [](FakeServer& s) {
             s.route(kAsia, "/riot/account/v1/accounts/by-riot-id/E/F", {Reply::json(R"({"puuid":"S"})")});
             s.route(kKr, "/lol/summoner/v4/summoners/by-puuid/S",
                     {Reply::json(R"({"puuid":"S","profileIconId":1,"revisionDate":2,"summonerLevel":3})")});
             // An empty list is a valid reply for a player without ranked entries, so the lookup
             // goes on to the match ids.
             s.route(kKr, "/lol/league/v4/entries/by-puuid/S", {Reply::json("[]")});
             // One request is all this step makes: a wait of 500 seconds is handed back as the
             // error instead of being waited out. A rate limit here fails the whole lookup,
             // whereas on a single match it costs at most that match.
             s.route(kAsia, "/lol/match/v5/matches/by-puuid/S/ids",
                     {Reply::status(429).header("Retry-After", "500")});
         },
         "Rate limited, retry after 500 seconds", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replies left from the previous case could let a lookup get further than its own case
        // intends.
        server.clear_routes();
        server.clear_requests();
        c.routes(server);
        auto a = call("lookup_player", c.args);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.error, c.error);
        EXPECT_EQ(server.request_count(), c.requests);
        EXPECT_FALSE(std::filesystem::exists(data_dir() / "config.json"));
    }
    EXPECT_EQ(call("lookup_player", R"({"gameName":"A","platform":"kr"})").error,
              "invalid args `tagLine` for command `lookup_player`: command lookup_player missing required key tagLine");
}

// Trouble with single matches must not fail the lookup. Of ten ids, 3, 7 and 9 are dropped and 5
// recovers, which leaves seven in their old order.
TEST_F(PlayerTest, SkippedAndRetriedMatches) {
    const auto ids = numbered_ids(10);
    // All ten start with a good reply; the routes set below replace it for four of them.
    route_player("Alpha", "AL1", "P1", ids);
    // EUW1_3 is gone; EUW1_5 is rate limited through the client's three attempts, then answers; EUW1_7 asks for
    // longer than the client waits (dropped at once); EUW1_9 is rate limited, then fails.
    server.route(kEurope, "/lol/match/v5/matches/EUW1_3", {Reply::json("{}", 404)});
    // A Retry-After of 0 asks for no wait, so the repeated attempts do not hold up the test.
    const Reply limited = Reply::status(429).header("Retry-After", "0");
    server.route(kEurope, "/lol/match/v5/matches/EUW1_5", {limited, limited, limited, Reply::json(player_match_body("EUW1_5"))});
    server.route(kEurope, "/lol/match/v5/matches/EUW1_7", {Reply::status(429).header("Retry-After", "121")});
    // The fourth reply meets the command's one extra ask. A 500 at that point drops the match and
    // is not asked again, hence the count of 4 below.
    server.route(kEurope, "/lol/match/v5/matches/EUW1_9", {limited, limited, limited, Reply::status(500, "down")});
    auto a = call("lookup_player", R"({"gameName":"Alpha","tagLine":"AL1","platform":"EUW"})");
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(answer_match_ids(a.value),
              (std::vector<std::string>{"EUW1_1", "EUW1_2", "EUW1_4", "EUW1_5", "EUW1_6", "EUW1_8", "EUW1_10"}));
    // Compares whole targets, since a search for the id as a prefix would count EUW1_10 along with
    // EUW1_1.
    auto count = [&](const std::string& id) {
        std::size_t n = 0;
        for (const auto& t : targets()) n += t == kEurope + "/lol/match/v5/matches/" + id;
        return n;
    };
    EXPECT_EQ(count("EUW1_3"), 1u);
    EXPECT_EQ(count("EUW1_5"), 4u);  // three attempts, the command's wait, one more ask
    EXPECT_EQ(count("EUW1_7"), 1u);
    EXPECT_EQ(count("EUW1_9"), 4u);  // three attempts, then the one more ask fails with 500
    EXPECT_EQ(cli->log().find("tavrix::commands::player"), std::string::npos) << "nothing is logged for a skipped match";
    EXPECT_EQ(history_of(saved_config()->searchHistory), (std::vector<std::string>{"Alpha#AL1@EUW"}));
}

// Each case starts a process on a prepared history, looks up one player and compares the complete
// list that was saved. The lookup goes to the front, an older entry with the same name and tag
// disappears, and at most ten entries stay.
TEST_F(PlayerTest, SearchHistoryRule) {
    using Entry = state::SearchHistoryEntry;
    // before is the history in config.json, the three texts are the command's arguments, and after
    // is the saved history in the form history_of gives.
    struct Case {
        const char* name;
        std::vector<Entry> before;
        std::string game, tag, platform;
        std::vector<std::string> after;
    };
    // The entries run from P0#T@NA to P9 in ten and to P14 in fifteen, so the number in a name is
    // also its index.
    std::vector<Entry> ten, fifteen;
    for (int i = 0; i < 15; ++i) {
        Entry e{"P" + std::to_string(i), "T", "NA"};
        if (i < 10) ten.push_back(e);
        fifteen.push_back(e);
    }
    // The first n entries in the form of history_of, or fewer if the list is shorter: names(ten,
    // 9) is P0 to P8, what remains of ten after a new player has pushed out P9.
    auto names = [](const std::vector<Entry>& list, std::size_t n) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < n && i < list.size(); ++i)
            out.push_back(list[i].gameName + "#" + list[i].tagLine + "@" + list[i].platform);
        return out;
    };
    // Builds an expected history from the new entry and the survivors. rest is taken by value, so
    // the caller's list stays as it was.
    auto with_front = [](std::string front, std::vector<std::string> rest) {
        rest.insert(rest.begin(), std::move(front));
        return rest;
    };
    const std::vector<Case> cases = {
        {"the old entry goes, the new one carries this lookup's letters and platform",
         {{"Alpha", "AL1", "KR"}, {"Beta", "B2", "NA"}}, "alpha", "al1", "EUW",
         {"alpha#al1@EUW", "Beta#B2@NA"}},
        {"ten entries and a new player: the former last goes", ten, "New", "N1", "euw",
         with_front("New#N1@euw", names(ten, 9))},
        {"fifteen in config.json are cut to ten", fifteen, "New", "N1", "EUW1",
         with_front("New#N1@EUW1", names(fifteen, 9))},
        {"an entry in the middle moves to the front", ten, "p4", "t", "EUW",
         with_front("p4#t@EUW", [&] {
             // p4#t matches P4#T apart from case, so the entry at index 4 goes and the length
             // stays ten: p4, then P0 to P3, then P5 to P9. P9 stays because nothing was added.
             auto v = names(ten, 10);
             v.erase(v.begin() + 4);
             return v;
         }())},
        {"a non-ASCII letter's case is not folded", {{"\xC3\x89lan", "X", "NA"}}, "\xC3\xA9lan", "X", "EUW",
         {"\xC3\xA9lan#X@EUW", "\xC3\x89lan#X@NA"}},
        {"both name and tag must match", {{"Alpha", "AL2", "NA"}, {"Alph", "AL1", "NA"}}, "Alpha", "AL1", "EUW",
         {"Alpha#AL1@EUW", "Alpha#AL2@NA", "Alph#AL1@NA"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state::AppConfig cfg;
        cfg.searchHistory = c.before;
        // Restarts the process as well, so no history from the previous case is left in its
        // memory.
        write_config(cfg);
        server.clear_routes();
        const std::string& game = c.game;
        const std::string& tag = c.tag;
        // The request carries the names percent-encoded, so the route must be set in the same form
        // or the name with the accented letter would find no reply.
        route_player(riot::encode_path_segment(game), riot::encode_path_segment(tag), "P1", {});
        std::string args = R"({"gameName":)" + json::to_compact(game) + R"(,"tagLine":)" + json::to_compact(tag) +
                           R"(,"platform":)" + json::to_compact(c.platform) + "}";
        auto a = call("lookup_player", args);
        ASSERT_TRUE(a.ok) << a.error;
        auto saved = saved_config();
        ASSERT_TRUE(saved);
        EXPECT_EQ(history_of(saved->searchHistory), c.after);
        // The account reply says Alpha in every case, so this holds only if the name is taken from
        // the arguments.
        EXPECT_EQ(saved->lastGameName, c.game);
    }
}

// The test calls remember_search directly in its own process instead of going through tavrix-cli.
class SearchHistoryUnderTurkish : public TurkishLocaleTest {};

// Under Turkish, "I" and "i" are still one letter in the history's ASCII folding; "İ" and "ı" are other letters.
TEST_F(SearchHistoryUnderTurkish, NamesFoldInAscii) {
    using Entry = state::SearchHistoryEntry;
    std::vector<Entry> history = {{"KIRI", "TRI", "TR1"}, {"K\xC4\xB0R\xC4\xB0", "TRI", "TR1"}, {"Other", "X", "NA"}};
    commands::remember_search(history, "kiri", "tri", "EUW");
    std::vector<std::string> got;
    for (const Entry& e : history) got.push_back(e.gameName + "#" + e.tagLine + "@" + e.platform);
    EXPECT_EQ(got, (std::vector<std::string>{"kiri#tri@EUW", "K\xC4\xB0R\xC4\xB0#TRI@TR1", "Other#X@NA"}));
}

// A failed save costs a warning in the log and nothing else: the lookup still succeeds.
TEST_F(PlayerTest, UnwritableConfigStillAnswers) {
    // A directory where config.json belongs: the rename over it fails.
    std::filesystem::create_directories(data_dir() / "config.json");
    restart();
    route_player("Alpha", "AL1", "P1", {"EUW1_1"});
    auto a = call("lookup_player", R"({"gameName":"Alpha","tagLine":"AL1","platform":"euw"})");
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(answer_match_ids(a.value), (std::vector<std::string>{"EUW1_1"}));
    const std::string log = cli->log();
    EXPECT_NE(log.find("WARN tavrix::commands::player: Failed to save last player to config "
                       "error=Internal error: Failed to write config file: Is a directory"),
              std::string::npos)
        << log;
    // The settings in memory take the lookup even though the file could not be written, so within
    // this process the player is still remembered.
    auto live = call("get_settings", "{}");
    EXPECT_NE(live.value.find(R"("lastGameName":"Alpha")"), std::string::npos);
    EXPECT_NE(live.value.find(R"("searchHistory":[{"gameName":"Alpha","tagLine":"AL1","platform":"euw"}])"),
              std::string::npos);
}

// The names are optional in an account. They are written as null with their keys kept, and an
// empty id list likewise gives an empty array and not a missing field.
TEST_F(PlayerTest, AccountWithoutGameName) {
    route_player("Alpha", "AL1", "P1", {}, R"({"puuid":"P1"})");
    auto a = call("lookup_player", R"({"gameName":"Alpha","tagLine":"AL1","platform":"euw"})");
    ASSERT_TRUE(a.ok) << a.error;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(a.value.rfind(R"({"account":{"puuid":"P1","gameName":null,"tagLine":null},)", 0), 0u) << a.value;
    EXPECT_NE(a.value.find(R"("recentMatches":[])"), std::string::npos);
}

// Both lookups run at once in one process. If each changed its own copy of the history, the one
// saved last would wipe out the other's entry.
TEST_F(PlayerTest, ConcurrentLookupsBothReachTheHistory) {
    route_player("Alpha", "AL1", "P1", {"EUW1_1"});
    // Beta shares the puuid P1, so the summoner, entries and match routes set for Alpha serve both
    // lookups.
    server.route(kEurope, "/riot/account/v1/accounts/by-riot-id/Beta/B2",
                 {Reply::json(R"({"puuid":"P1","gameName":"Beta","tagLine":"B2"})")});
    auto answers = call_all({{"lookup_player", R"({"gameName":"Alpha","tagLine":"AL1","platform":"euw"})"},
                             {"lookup_player", R"({"gameName":"Beta","tagLine":"B2","platform":"euw"})"}});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].ok && answers[1].ok);
    auto saved = saved_config();
    ASSERT_TRUE(saved);
    auto h = history_of(saved->searchHistory);
    // Which lookup finishes last is open, so the entries are compared in sorted order.
    std::sort(h.begin(), h.end());
    EXPECT_EQ(h, (std::vector<std::string>{"Alpha#AL1@euw", "Beta#B2@euw"}));
    EXPECT_EQ(saved->lastGameName, saved->searchHistory.front().gameName);  // the later writer is at the front
}

TEST_F(PlayerTest, LookupsOfFourProcessesOnOneDirectoryAllReachTheHistory) {
    // One inner list for each process, here with a single lookup in it.
    std::vector<std::vector<std::pair<std::string, std::string>>> calls;
    std::vector<std::string> expected;
    for (int k = 1; k <= 4; ++k) {
        const std::string n = std::to_string(k);
        // Passes its own account body, because the default one would call each of these players
        // Alpha#AL1. No match ids are needed to reach the history.
        route_player("Player" + n, "T" + n, "P" + n, {},
                     R"({"puuid":"P)" + n + R"(","gameName":"Player)" + n + R"(","tagLine":"T)" + n + "\"}");
        calls.push_back({{"lookup_player", R"({"gameName":"Player)" + n + R"(","tagLine":"T)" + n + R"(","platform":"euw"})"}});
        // Player1 to Player4 are added in sorted order already, ready to be compared with the
        // sorted history.
        expected.push_back("Player" + n + "#T" + n + "@euw");
    }
    // A process that saved only the history it knew from memory would erase the entries of the
    // others; all four survive only if each save builds on what the file holds by then.
    const auto answers = call_in_runners(calls);
    for (const auto& runner : answers)
        for (const auto& a : runner) EXPECT_TRUE(a.ok) << a.error;
    auto saved = saved_config();
    ASSERT_TRUE(saved);
    auto h = history_of(saved->searchHistory);
    std::sort(h.begin(), h.end());
    EXPECT_EQ(h, expected);
    EXPECT_EQ(saved->lastGameName, saved->searchHistory.front().gameName);  // the last writer is at the front
}

TEST_F(PlayerTest, SettingsSavedByAnotherProcessSurviveItsLookups) {
    // Every runner has read config.json before the settings are saved; the lookups write over the saved settings.
    std::vector<std::vector<std::pair<std::string, std::string>>> calls{
        {{"save_settings", R"({"config":{"theme":"light","overlayX":-50}})"}}};
    // These three processes only look up players, so they have no new value of their own for the
    // theme or the overlay position.
    for (int k = 1; k <= 3; ++k) {
        const std::string n = std::to_string(k);
        route_player("Player" + n, "T" + n, "P" + n, {},
                     R"({"puuid":"P)" + n + R"(","gameName":"Player)" + n + R"(","tagLine":"T)" + n + "\"}");
        calls.push_back({{"lookup_player", R"({"gameName":"Player)" + n + R"(","tagLine":"T)" + n + R"(","platform":"euw"})"}});
    }
    const auto answers = call_in_runners(calls);
    for (const auto& runner : answers)
        for (const auto& a : runner) EXPECT_TRUE(a.ok) << a.error;
    auto saved = saved_config();
    ASSERT_TRUE(saved);
    // Had a lookup saved its whole settings as it first read them, theme and overlayX would be
    // back at their old values. A lookup may change only the last player, the platform and the
    // history.
    EXPECT_EQ(saved->theme, "light");
    EXPECT_EQ(saved->overlayX, -50);
}

}  // namespace
}  // namespace tavrix::test
