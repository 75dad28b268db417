/*
 * Feeds short JSON bodies to the account, summoner, mastery and league readers and compares the
 * outcome as exact text. In most tests a table row goes through check, which calls round_trip,
 * which reads the body and either writes the record back or returns the reader's error. One
 * expected string therefore pins required keys, defaults, key order and error position together.
 * The last tests look at the struct names used in errors and at writing entries into a writer that
 * is already in use.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "riot_api/account.hpp"
#include "riot_api/champion_mastery.hpp"
#include "riot_api/league.hpp"
#include "riot_api/summoner.hpp"

using namespace tavrix;
using namespace tavrix::riot;

namespace {
// "ok:" + the written record, or "err:" + the reader's message.
template <class T, class Read, class Write>
std::string round_trip(std::string_view body, Read read, Write write) {
    // The reader is tried first and the writer runs only on success, because a failed result has
    // no record to dereference.
    auto r = read(body);
    // The two prefixes keep the outcomes apart, so a row that expects an error cannot be met by a
    // written record, or the reverse.
    if (!r.ok()) return "err:" + r.error().to_string();
    return "ok:" + write(*r);
}

// One table row. The name is used only to label a failure, while the body goes to the reader and
// the outcome is compared with expected character by character, prefix included.
struct Case {
    const char* name;
    std::string body;
    std::string expected;  // exact
};

// Takes a std::function so that each test can pass its own lambda binding a reader to its writer.
// The rows are independent of each other and their order carries no meaning.
void check(const std::vector<Case>& cases, const std::function<std::string(std::string_view)>& f) {
    for (const auto& c : cases) {
        // Adds the row's name to a failure message. The check below is an EXPECT, so one bad row
        // does not hide the results of the rows after it.
        SCOPED_TRACE(c.name);
        const std::string got = f(c.body);
        EXPECT_EQ(got, c.expected);
    }
}
}  // namespace

// Only puuid is required; the two names are optional and are written as null, not left out.
// Columns count from 1 and point at the last character consumed: in the body with only gameName
// the missing puuid is noticed at the closing brace, column 16, while a repeated puuid is refused
// at the closing quote of the second key, column 20, before its value is read. An array is
// accepted as a record too, with its elements taken in field order.
TEST(AccountRecord, ReadAndWrite) {
    check(
        {
            {"all keys", R"({"puuid":"p","gameName":"Zo\u00eb","tagLine":"EUW"})",
             "ok:{\"puuid\":\"p\",\"gameName\":\"Zo\xC3\xAB\",\"tagLine\":\"EUW\"}"},
            {"names missing write as null", R"({"puuid":"p","oldId":"x"})",
             R"(ok:{"puuid":"p","gameName":null,"tagLine":null})"},
            {"puuid missing", R"({"gameName":"a"})", "err:missing field `puuid` at line 1 column 16"},
            {"puuid null", R"({"puuid":null})", "err:invalid type: null, expected a string at line 1 column 13"},
            {"array form", R"(["p","a"])", R"(ok:{"puuid":"p","gameName":"a","tagLine":null})"},
            {"empty array", "[]", "err:invalid length 0, expected struct AccountDto with 3 elements at line 1 column 2"},
            {"duplicate", R"({"puuid":"p","puuid":"q"})", "err:duplicate field `puuid` at line 1 column 20"},
            {"html", "<html></html>", "err:expected value at line 1 column 1"},
        },
        [](std::string_view b) { return round_trip<AccountDto>(b, read_account, write_account); });
}

// All four fields are required, so an array of three fails where an account array of two passes.
// The full row uses a revisionDate and a summonerLevel above 32 bits, which must come back
// unchanged, and an undeclared id, which is dropped on writing. A number given as text is not
// converted: "7" is refused at its closing quote, column 32.
TEST(SummonerRecord, ReadAndWrite) {
    check(
        {
            {"full", R"({"puuid":"p","profileIconId":7,"revisionDate":1700000000000,"summonerLevel":5000000000,"id":"old"})",
             R"(ok:{"puuid":"p","profileIconId":7,"revisionDate":1700000000000,"summonerLevel":5000000000})"},
            {"revisionDate missing", R"({"puuid":"p","profileIconId":7,"summonerLevel":1})",
             "err:missing field `revisionDate` at line 1 column 49"},
            {"short array", R"(["p",1,2])", "err:invalid length 3, expected struct SummonerDto with 4 elements at line 1 column 9"},
            {"icon as text", R"({"puuid":"p","profileIconId":"7","revisionDate":1,"summonerLevel":1})",
             "err:invalid type: string \"7\", expected i32 at line 1 column 32"},
        },
        [](std::string_view b) { return round_trip<SummonerDto>(b, read_summoner, write_summoner); });
}

TEST(ChampionMasteryRecord, ReadAndWrite) {
    // Masteries are written as a list, so a single record is wrapped in one. That is why the
    // expected texts here have square brackets although the bodies are single objects or arrays.
    auto write_one = [](const ChampionMasteryDto& m) { return write_champion_masteries({m}); };
    // Only puuid is required; the other ten fields fall back to 0 or false when the key or the
    // array element is absent. A default does not make null acceptable, as the chestGranted row
    // shows. Too many elements are an error as well: in the long array the eleventh element, 9,
    // fills the last field, and the reader stops at column 29, the first digit of the twelfth.
    check(
        {
            {"defaults for missing keys", R"({"puuid":"p","championId":157,"championLevel":7,"championPoints":1234})",
             R"(ok:[{"puuid":"p","championId":157,"championLevel":7,"championPoints":1234,"lastPlayTime":0,)"
             R"("championPointsSinceLastLevel":0,"championPointsUntilNextLevel":0,"tokensEarned":0,)"
             R"("chestGranted":false,"markRequiredForNextLevel":0,"milestonesPassed":0}])"},
            {"level outside 32 bits", R"({"puuid":"p","championLevel":3000000000})",
             "err:invalid value: integer `3000000000`, expected i32 at line 1 column 39"},
            {"puuid missing", R"({"championId":1})", "err:missing field `puuid` at line 1 column 16"},
            {"long array", R"(["p",1,2,3,4,5,6,7,true,8,9,10])", "err:trailing characters at line 1 column 29"},
            {"array of the puuid alone", R"(["p"])",
             R"(ok:[{"puuid":"p","championId":0,"championLevel":0,"championPoints":0,"lastPlayTime":0,)"
             R"("championPointsSinceLastLevel":0,"championPointsUntilNextLevel":0,"tokensEarned":0,)"
             R"("chestGranted":false,"markRequiredForNextLevel":0,"milestonesPassed":0}])"},
            {"chestGranted null", R"({"puuid":"p","chestGranted":null})",
             "err:invalid type: null, expected a boolean at line 1 column 32"},
            {"points as a fraction", R"({"puuid":"p","championPoints":1.5})",
             "err:invalid type: floating point `1.5`, expected i64 at line 1 column 33"},
        },
        [&](std::string_view b) { return round_trip<ChampionMasteryDto>(b, read_champion_mastery, write_one); });
    // An empty list still has to be written as valid JSON, not as empty text.
    EXPECT_EQ(write_champion_masteries({}), "[]");
    // Reads through the list reader, which the rows above do not use, and checks that a default in
    // the first element does not leak into the second.
    auto list = read_champion_masteries(R"([{"puuid":"a"},{"puuid":"b","chestGranted":true}])");
    ASSERT_TRUE(list.ok());
    // Fatal on purpose: the next line indexes element 1, which must exist.
    ASSERT_EQ(list->size(), 2u);
    EXPECT_TRUE((*list)[1].chestGranted);
}

// An entry needs rank, leaguePoints, wins and losses. The remaining fields fall into two groups:
// the ids, summonerName, puuid and miniSeries become null when absent, while queueType, tier and
// the four flags get an empty string or false. A field of the second group refuses an explicit
// null.
TEST(LeagueRecords, EntriesReadAndWrite) {
    // Shared by three rows that must give the same text: keys left out, miniSeries given as null,
    // and unknown keys of several shapes mixed in. The adjacent raw strings join without any space
    // between them.
    const std::string minimal_written =
        R"(ok:[{"leagueId":null,"summonerId":null,"summonerName":null,"puuid":null,"queueType":"","tier":"",)"
        R"("rank":"I","leaguePoints":-5,"wins":1,"losses":2,"hotStreak":false,"veteran":false,"freshBlood":false,)"
        R"("inactive":false,"miniSeries":null}])";
    // The writer is called in two forms in these tests, with and without a Writer, so its bare
    // name could not be deduced as a template argument. The lambda picks the form that returns a
    // string.
    auto write = [](const std::vector<LeagueEntryDto>& v) { return write_league_entries(v); };
    // The length in an array error is the position where a required field was not found, not the
    // number of elements given. In the short array five elements are present, tier at index 5
    // takes its default, and rank at index 6 has none, hence length 6. With ten elements
    // everything up to losses is filled and the last five fields take their defaults. When several
    // required keys are absent, the first in field order is named, so wins is reported before
    // losses.
    check(
        {
            {"minimal entry", R"([{"rank":"I","leaguePoints":-5,"wins":1,"losses":2}])", minimal_written},
            {"empty list", "[]", "ok:[]"},
            {"rank missing", R"([{"leaguePoints":1,"wins":1,"losses":2}])", "err:missing field `rank` at line 1 column 39"},
            {"wins and losses missing", R"([{"rank":"I","leaguePoints":1}])", "err:missing field `wins` at line 1 column 30"},
            {"points above 32 bits", R"([{"rank":"I","leaguePoints":2147483648,"wins":1,"losses":2}])",
             "err:invalid value: integer `2147483648`, expected i32 at line 1 column 38"},
            {"points with a fraction", R"([{"rank":"I","leaguePoints":75.0,"wins":1,"losses":2}])",
             "err:invalid type: floating point `75.0`, expected i32 at line 1 column 32"},
            {"hotStreak 1", R"([{"rank":"I","leaguePoints":1,"wins":1,"losses":2,"hotStreak":1}])",
             "err:invalid type: integer `1`, expected a boolean at line 1 column 63"},
            {"hotStreak as text", R"([{"rank":"I","leaguePoints":1,"wins":1,"losses":2,"hotStreak":"true"}])",
             "err:invalid type: string \"true\", expected a boolean at line 1 column 68"},
            {"hotStreak null", R"([{"rank":"I","leaguePoints":1,"wins":1,"losses":2,"hotStreak":null}])",
             "err:invalid type: null, expected a boolean at line 1 column 66"},
            {"queueType null", R"([{"rank":"I","leaguePoints":1,"wins":1,"losses":2,"queueType":null}])",
             "err:invalid type: null, expected a string at line 1 column 66"},
            {"miniSeries null", R"([{"rank":"I","leaguePoints":-5,"wins":1,"losses":2,"miniSeries":null}])",
             minimal_written},
            {"miniSeries without progress",
             R"([{"rank":"I","leaguePoints":1,"wins":1,"losses":2,"miniSeries":{"losses":0,"target":3,"wins":1}}])",
             "err:missing field `progress` at line 1 column 95"},
            {"unknown keys skipped",
             R"([{"x":{"a":[1,null]},"rank":"I","leaguePoints":-5,"y":null,"wins":1,"n":-2.5e3,"losses":2,"z":[]}])",
             minimal_written},
            {"duplicate leagueId", R"([{"leagueId":"a","leagueId":"b","rank":"I","leaguePoints":1,"wins":1,"losses":2}])",
             "err:duplicate field `leagueId` at line 1 column 27"},
            {"array form too short", R"([[null,null,null,null,"RANKED_SOLO_5x5"]])",
             "err:invalid length 6, expected struct LeagueEntryDto with 15 elements at line 1 column 40"},
            {"array form of ten", R"([[null,null,null,"p","Q","GOLD","II",10,3,4]])",
             R"(ok:[{"leagueId":null,"summonerId":null,"summonerName":null,"puuid":"p","queueType":"Q",)"
             R"("tier":"GOLD","rank":"II","leaguePoints":10,"wins":3,"losses":4,"hotStreak":false,)"
             R"("veteran":false,"freshBlood":false,"inactive":false,"miniSeries":null}])"},
            {"not a list", R"({"rank":"I"})", "err:invalid type: map, expected a sequence at line 1 column 1"},
        },
        [&](std::string_view b) { return round_trip<std::vector<LeagueEntryDto>>(b, read_league_entries, write); });
}

// Here tier and queue are required, leagueId and name may be null, and absent entries give an
// empty list, though entries set to null is refused. The array of two reports length 3 for the
// same reason as in the entries test: name at index 2 becomes null and queue at index 3 is the
// first that cannot be filled.
TEST(LeagueRecords, LeagueListReadAndWrite) {
    check(
        {
            {"without entries", R"({"tier":"CHALLENGER","queue":"RANKED_SOLO_5x5"})",
             R"(ok:{"leagueId":null,"tier":"CHALLENGER","name":null,"queue":"RANKED_SOLO_5x5","entries":[]})"},
            {"entries null", R"({"tier":"C","queue":"Q","entries":null})", "err:invalid type: null, expected a sequence at line 1 column 38"},
            {"queue missing", R"({"tier":"C"})", "err:missing field `queue` at line 1 column 12"},
            {"array of two", R"(["id","C"])", "err:invalid length 3, expected struct LeagueListDto with 5 elements at line 1 column 10"},
            {"with an entry",
             R"({"leagueId":"L","tier":"C","name":"N","queue":"Q","entries":[{"rank":"I","leaguePoints":900,"wins":1,"losses":0,"miniSeries":{"losses":0,"progress":"WN","target":2,"wins":1}}]})",
             R"(ok:{"leagueId":"L","tier":"C","name":"N","queue":"Q","entries":[{"leagueId":null,"summonerId":null,)"
             R"("summonerName":null,"puuid":null,"queueType":"","tier":"","rank":"I","leaguePoints":900,"wins":1,)"
             R"("losses":0,"hotStreak":false,"veteran":false,"freshBlood":false,"inactive":false,)"
             R"("miniSeries":{"losses":0,"progress":"WN","target":2,"wins":1}}]})"},
        },
        [](std::string_view b) { return round_trip<LeagueListDto>(b, read_league_list, write_league_list); });
}

// Pins the struct name that each reader puts in its errors, both for a value of the wrong type and
// for an array that is too short. A wrong scalar is reported at its last character, so true gives
// column 4 and "p" gives column 3.
TEST(RiotRecords, ExpectationNamesOfEachRecord) {
    struct NameCase {
        const char* name;
        // Type-erased because the rows call readers with different result types; each lambda
        // reduces its result to text.
        std::function<std::string(std::string_view)> read;
        std::string body;
        std::string message;
    };
    // Generic over the result type, so one lambda serves every reader used below. The rows capture
    // it by reference, so it has to be declared before them and stay alive while they run.
    auto message = [](auto r) { return r.ok() ? std::string("ok") : r.error().to_string(); };
    const std::vector<NameCase> cases = {
        {"account not an object", [&](std::string_view b) { return message(read_account(b)); }, "5",
         "invalid type: integer `5`, expected struct AccountDto at line 1 column 1"},
        {"summoner not an object", [&](std::string_view b) { return message(read_summoner(b)); }, R"("p")",
         "invalid type: string \"p\", expected struct SummonerDto at line 1 column 3"},
        {"mastery not an object", [&](std::string_view b) { return message(read_champion_mastery(b)); }, "true",
         "invalid type: boolean `true`, expected struct ChampionMasteryDto at line 1 column 4"},
        {"mastery empty array", [&](std::string_view b) { return message(read_champion_mastery(b)); }, "[]",
         "invalid length 0, expected struct ChampionMasteryDto with 11 elements at line 1 column 2"},
        {"entry not an object", [&](std::string_view b) { return message(read_league_entries(b)); }, "[7]",
         "invalid type: integer `7`, expected struct LeagueEntryDto at line 1 column 2"},
        {"mini series not an object",
         [&](std::string_view b) { return message(read_league_entries(b)); },
         R"([{"rank":"I","leaguePoints":1,"wins":1,"losses":2,"miniSeries":"WL"}])",
         "invalid type: string \"WL\", expected struct MiniSeriesDto at line 1 column 67"},
        {"mini series short array",
         [&](std::string_view b) { return message(read_league_entries(b)); },
         R"([{"rank":"I","leaguePoints":1,"wins":1,"losses":2,"miniSeries":[0,"WL"]}])",
         "invalid length 2, expected struct MiniSeriesDto with 4 elements at line 1 column 71"},
        {"league list not an object", [&](std::string_view b) { return message(read_league_list(b)); }, "null",
         "invalid type: null, expected struct LeagueListDto at line 1 column 4"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.read(c.body), c.message) << c.name;
}

// Covers the form of the writer that appends to a Writer already in use, so a list can become the
// value of a key in a bigger object.
TEST(LeagueRecords, EntriesWrittenInsideALargerAnswer) {
    auto entries = read_league_entries(
        R"([{"queueType":"RANKED_SOLO_5x5","tier":"GOLD","rank":"IV","leaguePoints":0,"wins":0,"losses":0,)"
        R"("summonerName":"a\"b/c\u0001"},{"rank":"I","leaguePoints":1,"wins":2,"losses":3,"inactive":true}])");
    ASSERT_TRUE(entries.ok()) << entries.error().to_string();
    json::Writer w;
    w.begin_object();
    // Each key has to be followed by exactly one value, and the call after it supplies that value
    // as a whole array.
    w.key("ranked");
    write_league_entries(*entries, w);
    w.key("empty");
    // Even an empty list must emit its brackets, otherwise the key before it would have no value.
    write_league_entries({}, w);
    w.end_object();
    // Keys come out in field order, not input order: summonerName stood last in the first entry
    // and is third here. The quote and the control character are escaped again, while the slash
    // stays bare.
    EXPECT_EQ(w.str(),
              R"({"ranked":[{"leagueId":null,"summonerId":null,"summonerName":"a\"b/c\u0001","puuid":null,)"
              R"("queueType":"RANKED_SOLO_5x5","tier":"GOLD","rank":"IV","leaguePoints":0,"wins":0,"losses":0,)"
              R"("hotStreak":false,"veteran":false,"freshBlood":false,"inactive":false,"miniSeries":null},)"
              R"({"leagueId":null,"summonerId":null,"summonerName":null,"puuid":null,"queueType":"","tier":"",)"
              R"("rank":"I","leaguePoints":1,"wins":2,"losses":3,"hotStreak":false,"veteran":false,)"
              R"("freshBlood":false,"inactive":true,"miniSeries":null}],"empty":[]})");
}
