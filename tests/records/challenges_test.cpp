// The challenges records, read straight from text and written back compact.
#include <gtest/gtest.h>

#include <functional>

#include "riot_api/challenges.hpp"
#include "support.hpp"

namespace tavrix::riot {
namespace {

using test::at;
using test::message;

// One text to read and its expected outcome. An empty `error` means the read must succeed;
// otherwise it is the whole message, with at(n) adding the column where reading stopped.
struct PlayerCase {
    const char* name;
    std::string text;
    std::string error;
    // Left out by the failing cases, and called only after a successful read.
    std::function<void(const PlayerChallengesDto&)> check = {};
};

// A record may also arrive as a list of its members in declared order. [null,{},[]] leaves out the
// last one and still reads, because preferences can be absent. In [null,{},[],null,1] the fifth
// element is one too many and is refused at its own column, 18.
TEST(ChallengesRead, PlayerData) {
    // Null is accepted for the optional members: totalPoints, preferences, achievedTime,
    // bannerAccent and title. For the lists, maps and plain values tried here it is a type error,
    // reported at the last character of the bad value. In {"categoryPoints":null} the brace, the
    // quoted key of 16 characters and the colon fill columns 1 to 18, so null ends at 22.
    const std::vector<PlayerCase> cases = {
        {"empty object", "{}", "", [](const PlayerChallengesDto& d) { EXPECT_EQ(d, PlayerChallengesDto{}); }},
        {"totalPoints null", R"({"totalPoints":null})", "",
         [](const PlayerChallengesDto& d) { EXPECT_FALSE(d.totalPoints); }},
        {"preferences null", R"({"preferences":null})", "",
         [](const PlayerChallengesDto& d) { EXPECT_FALSE(d.preferences); }},
        {"categoryPoints null", R"({"categoryPoints":null})", "invalid type: null, expected a map" + at(22)},
        {"challenges null", R"({"challenges":null})", "invalid type: null, expected a sequence" + at(18)},
        {"points", R"({"totalPoints":{"level":"GOLD","current":8550,"max":34500,"percentile":0.25}})", "",
         [](const PlayerChallengesDto& d) { EXPECT_EQ(d.totalPoints, (ChallengePoints{"GOLD", 8550, 34500, 0.25})); }},
        {"points member null", R"({"totalPoints":{"level":null}})", "invalid type: null, expected a string" + at(28)},
        {"category points null value", R"({"categoryPoints":{"TEAMWORK":null}})",
         "invalid type: null, expected struct ChallengePoints" + at(34)},
        {"category repeated keeps the later", R"({"categoryPoints":{"A":{"max":1},"A":{"max":2}}})", "",
         [](const PlayerChallengesDto& d) {
             // A map key may repeat and the later value replaces the earlier, leaving one entry
             // with max 2. A repeated record member is an error instead: the second "totalPoints"
             // is refused at its closing quote, column 31.
             ASSERT_EQ(d.categoryPoints.size(), 1u);
             EXPECT_EQ(d.categoryPoints.at("A").max, 2);
         }},
        {"entry with only challengeId", R"({"challenges":[{"challengeId":101000}]})", "",
         [](const PlayerChallengesDto& d) {
             // Values in member order: challengeId, percentile, level, value, achievedTime. The
             // text gives only the first; the others are defaults, not errors.
             EXPECT_EQ(d.challenges, (std::vector<ChallengeEntryDto>{{101000, 0.0, "", 0.0, std::nullopt}}));
         }},
        {"achievedTime beyond 32 bits", R"({"challenges":[{"achievedTime":1680312345678}]})", "",
         [](const PlayerChallengesDto& d) { EXPECT_EQ(d.challenges.at(0).achievedTime, 1680312345678); }},
        {"challengeId 12.5", R"({"challenges":[{"challengeId":12.5}]})",
         "invalid type: floating point `12.5`, expected i64" + at(34)},
        {"percentile integer", R"({"challenges":[{"percentile":1}]})", "",
         [](const PlayerChallengesDto& d) { EXPECT_EQ(d.challenges.at(0).percentile, 1.0); }},
        {"value as text", R"({"challenges":[{"value":"1"}]})", "invalid type: string \"1\", expected f64" + at(27)},
        {"entry number", R"({"challenges":[7]})", "invalid type: integer `7`, expected struct ChallengeEntryDto" + at(16)},
        {"preferences without challengeIds", R"({"preferences":{"title":"1"}})", "",
         [](const PlayerChallengesDto& d) {
             // The text gives title alone, so bannerAccent stays unset and the id list is empty.
             EXPECT_EQ(d.preferences, (PlayerChallengePreferences{std::nullopt, "1", {}}));
         }},
        {"challengeIds null", R"({"preferences":{"challengeIds":null}})",
         "invalid type: null, expected a sequence" + at(35)},
        {"challengeIds fraction", R"({"preferences":{"challengeIds":[1,2.5]}})",
         "invalid type: floating point `2.5`, expected i64" + at(37)},
        {"repeated totalPoints", R"({"totalPoints":{},"totalPoints":{}})", "duplicate field `totalPoints`" + at(31)},
        {"undeclared members skipped", R"({"x":{"y":[null,1.5]},"preferences":{"prestigeCrestBorderLevel":3}})", "",
         [](const PlayerChallengesDto& d) { EXPECT_EQ(d.preferences, PlayerChallengePreferences{}); }},
        {"top-level list", R"([null,{},[]])", "", [](const PlayerChallengesDto& d) { EXPECT_EQ(d, PlayerChallengesDto{}); }},
        {"top-level list too long", R"([null,{},[],null,1])", "trailing characters" + at(18)},
        {"entry achievedTime null", R"({"challenges":[{"achievedTime":null,"level":"GOLD"}]})", "",
         [](const PlayerChallengesDto& d) {
             // An explicit null gives the same achievedTime as leaving it out, and reading goes on
             // to the level behind it.
             EXPECT_EQ(d.challenges, (std::vector<ChallengeEntryDto>{{0, 0.0, "GOLD", 0.0, std::nullopt}}));
         }},
        {"preferences text nulls", R"({"preferences":{"bannerAccent":null,"title":null,"challengeIds":[-1]}})", "",
         [](const PlayerChallengesDto& d) {
             // Null leaves both texts unset, and the negative id is kept as it stands.
             EXPECT_EQ(d.preferences, (PlayerChallengePreferences{std::nullopt, std::nullopt, {-1}}));
         }},
        {"top-level text", R"("x")", "invalid type: string \"x\", expected struct PlayerChallengesDto" + at(3)},
        {"trailing characters", "{} {}", "trailing characters" + at(4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = read_player_challenges(c.text);
        // Compared after a success too, where the message must be empty, so a case that fails
        // against expectation shows its reason.
        EXPECT_EQ(message(r), c.error) << c.text;
        // The EXPECT above does not stop the loop, so r is tested before it is dereferenced.
        if (r && c.check) c.check(*r);
    }
}

// Follows the rules of PlayerCase, but the check gets a whole list, since the configs arrive as a
// top-level list.
struct ConfigCase {
    const char* name;
    std::string text;
    std::string error;
    std::function<void(const std::vector<ChallengeConfigDto>&)> check = {};
};

TEST(ChallengesRead, Configs) {
    // id is the one member a config must have, and its absence is noticed at the closing brace:
    // column 29 for the second element of [{"id":1},{"state":"ENABLED"}]. A threshold may be an
    // object or a list of one, and when empty it reads as 0.0, but a bare number or null is
    // refused.
    const std::vector<ConfigCase> cases = {
        {"empty list", "[]", "", [](const auto& l) { EXPECT_TRUE(l.empty()); }},
        {"only id", R"([{"id":1}])", "",
         [](const auto& l) { EXPECT_EQ(l, (std::vector<ChallengeConfigDto>{{1, {}, std::nullopt, {}}})); }},
        {"without id", R"([{"id":1},{"state":"ENABLED"}])", "missing field `id`" + at(29)},
        {"array form", R"([[4,{"en_US":{}},"ENABLED",{"IRON":[1.5]}]])", "",
         [](const auto& l) {
             // List forms nest: the config gives id, localizedNames, state and thresholds by
             // position, and the IRON threshold [1.5] gives its value in the same way. Since a
             // config needs its id, the empty inner list of [[]] fails with length 0 at its
             // closing bracket, column 3.
             EXPECT_EQ(l, (std::vector<ChallengeConfigDto>{{4, {{"en_US", {}}}, "ENABLED", {{"IRON", {1.5}}}}}));
         }},
        {"array form too long", R"([[1,{},null,{},5]])", "trailing characters" + at(16)},
        {"empty array form", R"([[]])", "invalid length 0, expected struct ChallengeConfigDto with 4 elements" + at(3)},
        {"object instead of list", R"({"id":1})", "invalid type: map, expected a sequence" + at(1)},
        {"threshold object", R"([{"id":1,"thresholds":{"GOLD":{"value":5}}}])", "",
         [](const auto& l) { EXPECT_EQ(l.at(0).thresholds.at("GOLD").value, 5.0); }},
        {"threshold empty object", R"([{"id":1,"thresholds":{"GOLD":{}}}])", "",
         [](const auto& l) { EXPECT_EQ(l.at(0).thresholds.at("GOLD").value, 0.0); }},
        {"threshold array", R"([{"id":1,"thresholds":{"GOLD":[7]}}])", "",
         [](const auto& l) { EXPECT_EQ(l.at(0).thresholds.at("GOLD").value, 7.0); }},
        {"threshold empty array", R"([{"id":1,"thresholds":{"GOLD":[]}}])", "",
         [](const auto& l) { EXPECT_EQ(l.at(0).thresholds.at("GOLD").value, 0.0); }},
        {"threshold other members skipped", R"([{"id":1,"thresholds":{"GOLD":{"rewards":[{}],"value":2.5}}}])", "",
         [](const auto& l) { EXPECT_EQ(l.at(0).thresholds.at("GOLD").value, 2.5); }},
        {"threshold bare number", R"([{"id":1,"thresholds":{"GOLD":5}}])",
         "invalid type: integer `5`, expected struct ChallengeThreshold" + at(31)},
        {"threshold null", R"([{"id":1,"thresholds":{"GOLD":null}}])",
         "invalid type: null, expected struct ChallengeThreshold" + at(34)},
        {"threshold array of two", R"([{"id":1,"thresholds":{"GOLD":[1,2]}}])", "trailing characters" + at(34)},
        {"threshold value twice", R"([{"id":1,"thresholds":{"GOLD":{"value":1,"value":2}}}])",
         "duplicate field `value`" + at(48)},
        {"level twice keeps the later", R"([{"id":1,"thresholds":{"GOLD":{"value":1},"GOLD":{"value":2}}}])", "",
         [](const auto& l) { EXPECT_EQ(l.at(0).thresholds.at("GOLD").value, 2.0); }},
        {"language twice keeps the later",
         R"([{"id":1,"localizedNames":{"en_US":{"name":"a"},"en_US":{"name":"b","description":"d"}}}])", "",
         [](const auto& l) {
             // Values in member order description, name, shortDescription, although the text puts
             // name first. The later en_US wins, and shortDescription, absent from it, is empty.
             EXPECT_EQ(l.at(0).localizedNames.at("en_US"), (ChallengeLocalizedName{"d", "b", ""}));
         }},
        {"localized name null member", R"([{"id":1,"localizedNames":{"en_US":{"name":null}}}])",
         "invalid type: null, expected a string" + at(47)},
        {"localizedNames null", R"([{"id":1,"localizedNames":null}])", "invalid type: null, expected a map" + at(30)},
        {"state null", R"([{"id":1,"state":null}])", "", [](const auto& l) { EXPECT_FALSE(l.at(0).state); }},
        {"id null", R"([{"id":null}])", "invalid type: null, expected i64" + at(11)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = read_challenge_configs(c.text);
        EXPECT_EQ(message(r), c.error) << c.text;
        if (r && c.check) c.check(*r);
    }
}

TEST(ChallengesWrite, EveryKeyInOrder) {
    // A default record still writes its four keys: unset optionals as null, empty containers as {}
    // and [].
    EXPECT_EQ(write_player_challenges({}),
              R"({"totalPoints":null,"categoryPoints":{},"challenges":[],"preferences":null})");
    PlayerChallengesDto d;
    d.totalPoints = ChallengePoints{"GOLD", 1, 2, 50};
    d.categoryPoints["VETERANCY"] = ChallengePoints{"", -3, 0, 0.85};
    // These values pin the number layout: a whole float such as 300 is written 300.0, 1e300 keeps
    // its exponent form, and the integer members get no point.
    d.challenges = {{101000, 1, "NONE", 300, std::nullopt}, {2, 0.5, "", 1e300, 1680312345678}};
    // Empty and unset must stay apart in the text: bannerAccent is written as "" and title as
    // null.
    d.preferences = PlayerChallengePreferences{"", std::nullopt, {1, 2}};
    EXPECT_EQ(write_player_challenges(d),
              R"({"totalPoints":{"level":"GOLD","current":1,"max":2,"percentile":50.0},)"
              R"("categoryPoints":{"VETERANCY":{"level":"","current":-3,"max":0,"percentile":0.85}},)"
              R"("challenges":[{"challengeId":101000,"percentile":1.0,"level":"NONE","value":300.0,"achievedTime":null},)"
              R"({"challengeId":2,"percentile":0.5,"level":"","value":1e300,"achievedTime":1680312345678}],)"
              R"("preferences":{"bannerAccent":"","title":null,"challengeIds":[1,2]}})");

    ChallengeConfigDto c{5, {{"en_US", {"d", "n", "s"}}}, std::nullopt, {{"GOLD", {500}}}};
    // The second config is all defaults. Its id is written as 0 rather than dropped, so the text
    // keeps the member that reading demands.
    EXPECT_EQ(write_challenge_configs({c, ChallengeConfigDto{}}),
              R"([{"id":5,"localizedNames":{"en_US":{"description":"d","name":"n","shortDescription":"s"}},)"
              R"("state":null,"thresholds":{"GOLD":{"value":500.0}}},)"
              R"({"id":0,"localizedNames":{},"state":null,"thresholds":{}}])");
    EXPECT_EQ(write_challenge_configs({}), "[]");
}

TEST(ChallengesWrite, NonFiniteFloatIsNull) {
    ChallengeEntryDto e;
    // JSON has no number for infinity or NaN, so both are written as null. The null of
    // achievedTime beside them has another cause: it is an unset optional.
    e.value = std::numeric_limits<double>::infinity();
    e.percentile = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(json::to_compact(e),
              R"({"challengeId":0,"percentile":null,"level":"","value":null,"achievedTime":null})");
}

}  // namespace
}  // namespace tavrix::riot
