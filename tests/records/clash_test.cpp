// The Clash records, read straight from text and written back compact.
#include <gtest/gtest.h>

#include <functional>

#include "riot_api/clash.hpp"
#include "support.hpp"

namespace tavrix::riot {
namespace {

using test::at;
using test::message;

// One text to read as a T and its expected outcome. An empty `error` means the read must succeed;
// otherwise it is the whole message, column included.
template <class T>
struct ClashCase {
    // `name` keeps the pointer it is given, so pass a literal or something else that outlives the
    // case. The check may be left out, as the failing cases do.
    ClashCase(const char* n, std::string t, std::string e, std::function<void(const T&)> c = nullptr)
        : name(n), text(std::move(t)), error(std::move(e)), check(std::move(c)) {}
    const char* name;
    std::string text;
    std::string error;
    std::function<void(const T&)> check;
};

// Reads each text with `read`, then compares the message and, after a success, the value. T cannot
// be deduced from the nested braces at the call, so callers name it, as in run<Players>; F follows
// from the reader.
template <class T, class F>
void run(const std::vector<ClashCase<T>>& cases, F read) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = read(c.text);
        EXPECT_EQ(message(r), c.error) << c.text;
        // A wrong message does not end the loop, so a failed result must be kept from being
        // dereferenced here.
        if (r && c.check) c.check(*r);
    }
}

using Players = std::vector<ClashPlayerDto>;
using Tournaments = std::vector<ClashTournamentDto>;

// puuid is the one required member; teamId, position and role may be null or absent, and the
// undeclared summonerId is skipped. A missing puuid is noticed at the closing brace of its object,
// column 29 in the second element, and a wrong value at its own last character, so the null in
// columns 11 to 14 gives 14.
TEST(ClashRead, Players) {
    run<Players>(
        {
            {"empty list", "[]", "", [](const Players& l) { EXPECT_TRUE(l.empty()); }},
            {"only puuid", R"([{"puuid":"p"}])", "",
             [](const Players& l) { EXPECT_EQ(l, (Players{{"p", std::nullopt, std::nullopt, std::nullopt}})); }},
            {"nulls", R"([{"puuid":"p","teamId":null,"position":null,"role":null,"summonerId":"s"}])", "",
             [](const Players& l) { EXPECT_EQ(l, (Players{{"p", std::nullopt, std::nullopt, std::nullopt}})); }},
            {"full", R"([{"puuid":"p","teamId":"t1","position":"TOP","role":"CAPTAIN"}])", "",
             [](const Players& l) { EXPECT_EQ(l, (Players{{"p", "t1", "TOP", "CAPTAIN"}})); }},
            {"without puuid", R"([{"puuid":"p"},{"teamId":"t"}])", "missing field `puuid`" + at(29)},
            {"puuid null", R"([{"puuid":null}])", "invalid type: null, expected a string" + at(14)},
            {"teamId as number", R"([{"puuid":"p","teamId":5}])", "invalid type: integer `5`, expected a string" + at(24)},
            {"object instead of list", R"({"puuid":"p"})", "invalid type: map, expected a sequence" + at(1)},
            {"element text", R"(["p"])", "invalid type: string \"p\", expected struct ClashPlayerDto" + at(4)},
            {"repeated key", R"([{"puuid":"a","puuid":"b"}])", "duplicate field `puuid`" + at(21)},
            {"array form", R"([["p",null,"MIDDLE"]])", "",
             [](const Players& l) { EXPECT_EQ(l, (Players{{"p", std::nullopt, "MIDDLE", std::nullopt}})); }},
            {"array form too long", R"([["p",null,null,null,1]])", "trailing characters" + at(22)},
            {"trailing characters", "[] x", "trailing characters" + at(4)},
        },
        read_clash_players);
}

// The members a team must have, without braces so that cases can add more. With the opening brace
// they fill columns 1 to 32. In "players null" the comma is then 33, the key 34 to 42, the colon
// 43, and null ends at 47. A change to this text moves the columns expected below.
const std::string kTeam = R"("id":"t","name":"Team","tier":1)";

// Values are checked as they are met, required members only at the closing brace: {"tier":1.5}
// fails on the fraction at column 11, not on the missing id. 4294967296 is 2^32, above the i32
// limit of 2147483647, and must be refused rather than wrapped to 0.
TEST(ClashRead, Team) {
    run<ClashTeamDto>(
        {
            {"required members only", "{" + kTeam + "}", "",
             [](const ClashTeamDto& t) { EXPECT_EQ(t, (ClashTeamDto{"t", 0, "Team", 0, 1, std::nullopt, "", {}})); }},
            {"without tier", R"({"id":"t","name":"Team"})", "missing field `tier`" + at(24)},
            {"without name", R"({"id":"t","tier":1})", "missing field `name`" + at(19)},
            {"tier 1.5", R"({"tier":1.5})", "invalid type: floating point `1.5`, expected i32" + at(11)},
            {"tournamentId above i32", R"({"tournamentId":4294967296})",
             "invalid value: integer `4294967296`, expected i32" + at(26)},
            {"captain null", "{" + kTeam + R"(,"captain":null})", "",
             [](const ClashTeamDto& t) { EXPECT_FALSE(t.captain); }},
            {"abbreviation null", "{" + kTeam + R"(,"abbreviation":null})",
             "invalid type: null, expected a string" + at(52)},
            {"players null", "{" + kTeam + R"(,"players":null})", "invalid type: null, expected a sequence" + at(47)},
            {"player role null", "{" + kTeam + R"(,"players":[{"puuid":"p","role":null}]})",
             "invalid type: null, expected a string" + at(68)},
            {"player position null", "{" + kTeam + R"(,"players":[{"puuid":"p","position":null}]})", "",
             [](const ClashTeamDto& t) {
                 // position is optional, so its null reads as unset. The role of a team player,
                 // unlike that of a ClashPlayerDto, is plain text: empty when absent, and an error
                 // when null.
                 EXPECT_EQ(t.players, (std::vector<ClashTeamPlayerDto>{{"p", std::nullopt, ""}}));
             }},
            {"player without puuid", "{" + kTeam + R"(,"players":[{"role":"MEMBER"}]})",
             "missing field `puuid`" + at(61)},
            {"player number", "{" + kTeam + R"(,"players":[1]})",
             "invalid type: integer `1`, expected struct ClashTeamPlayerDto" + at(45)},
            {"undeclared members skipped", "{" + kTeam + R"(,"iconIdX":"a","players":[{"puuid":"p","summonerId":5}]})",
             "", [](const ClashTeamDto& t) { EXPECT_EQ(t.players.at(0).puuid, "p"); }},
            {"list instead of object", "[]", "invalid length 0, expected struct ClashTeamDto with 8 elements" + at(2)},
            {"text instead of object", R"("t")", "invalid type: string \"t\", expected struct ClashTeamDto" + at(3)},
        },
        read_clash_team);
}

// id is required at both levels, in the tournament and in each phase of its schedule.
TEST(ClashRead, Tournaments) {
    run<Tournaments>(
        {
            {"only id", R"([{"id":3}])", "",
             [](const Tournaments& l) { EXPECT_EQ(l, (Tournaments{{3, 0, "", "", {}}})); }},
            {"phase with only id", R"([{"id":3,"schedule":[{"id":9}]}])", "",
             [](const Tournaments& l) {
                 // Values in member order: id, registrationTime, startTime, cancelled. Absent ones
                 // become 0 or false, but an explicit null for cancelled is refused.
                 EXPECT_EQ(l.at(0).schedule, (std::vector<ClashTournamentPhaseDto>{{9, 0, 0, false}}));
             }},
            {"phase without id", R"([{"id":3,"schedule":[{"cancelled":true}]}])", "missing field `id`" + at(39)},
            {"tournament without id", R"([{"id":3},{"themeId":1}])", "missing field `id`" + at(23)},
            {"themeId above i32", R"([{"id":3,"themeId":4294967296}])",
             "invalid value: integer `4294967296`, expected i32" + at(29)},
            {"cancelled null", R"([{"id":3,"schedule":[{"id":1,"cancelled":null}]}])",
             "invalid type: null, expected a boolean" + at(45)},
            {"schedule as object", R"([{"id":3,"schedule":{}}])", "invalid type: map, expected a sequence" + at(20)},
            {"full", R"([{"id":3,"themeId":28,"nameKey":"bilgewater","nameKeySecondary":"day_4","schedule":[{"id":9,"registrationTime":1700000000000,"startTime":1700003600000,"cancelled":true}]}])",
             "", [](const Tournaments& l) {
                 // Both times need more than 32 bits and must come through whole, whereas themeId
                 // is held to i32.
                 EXPECT_EQ(l, (Tournaments{{3, 28, "bilgewater", "day_4", {{9, 1700000000000, 1700003600000, true}}}}));
             }},
        },
        read_clash_tournaments);
}

TEST(ClashWrite, EveryKeyInOrder) {
    // Unset optionals are written as null, not left out, so both players have the same keys.
    EXPECT_EQ(json::to_compact(Players{{"p", std::nullopt, std::nullopt, std::nullopt}, {"q", "t", "TOP", "MEMBER"}}),
              R"([{"puuid":"p","teamId":null,"position":null,"role":null},)"
              R"({"puuid":"q","teamId":"t","position":"TOP","role":"MEMBER"}])");
    // captain and position are unset and become null, while the empty abbreviation and role stay
    // "".
    EXPECT_EQ(json::to_compact(ClashTeamDto{"t", 0, "N", 0, 1, std::nullopt, "", {{"p", std::nullopt, ""}}}),
              R"({"id":"t","tournamentId":0,"name":"N","iconId":0,"tier":1,"captain":null,"abbreviation":"",)"
              R"("players":[{"puuid":"p","position":null,"role":""}]})");
    EXPECT_EQ(json::to_compact(Tournaments{{3, 0, "", "", {{9, 0, 0, false}}}}),
              R"([{"id":3,"themeId":0,"nameKey":"","nameKeySecondary":"","schedule":[{"id":9,"registrationTime":0,)"
              R"("startTime":0,"cancelled":false}]}])");
    EXPECT_EQ(json::to_compact(Players{}), "[]");
}

}  // namespace
}  // namespace tavrix::riot
