// The match record with its participants, perks and teams: reading on the two document roads (a fetched body has
// its null members removed; stored matches and command arguments keep them), and the three writers.
#include <gtest/gtest.h>

#include <functional>

#include "json/document.hpp"
#include "riot_api/match_v5.hpp"
#include "support.hpp"

namespace tavrix::riot {
namespace {

using test::message;

// Selects the reader a case goes through. Fetched sends the text to read_match_body, which drops
// null members before reading; Stored sends it through read_stored, which keeps them. Both means
// the same expectation must hold either way, so a case whose outcome depends on a null member
// needs one row per road or a row limited to one of them.
enum class Road { Fetched, Stored, Both };

// Parses first and hands the document to read_match untouched, so a null member reaches the field
// readers and fails there unless the field is optional. A parse failure is passed on as the same
// error type, so callers compare one kind of message whether the text or its shape was wrong.
Result<MatchDto, json::Error> read_stored(std::string_view text) {
    auto doc = json::parse(text);
    if (!doc) return Err{doc.error()};
    return read_match(*doc);
}

// A match around one info object.
std::string with_info(const std::string& info) { return R"({"metadata":{},"info":)" + info + "}"; }
// A match around one participant value.
std::string with_participant(const std::string& p) { return with_info(R"({"participants":[)" + p + "]}"); }
// A match around one team value.
std::string with_team(const std::string& t) { return with_info(R"({"teams":[)" + t + "]}"); }
// A match around a participant's perks value.
std::string with_perks(const std::string& perks) { return with_participant(R"({"perks":)" + perks + "}"); }

// One row of the table: a JSON text, the roads it runs on and the outcome expected there. Rows are
// brace-initialised by position, so a new field belongs at the end with a default; otherwise the
// existing rows would shift or stop compiling.
struct MatchCase {
    const char* name;
    Road road;
    std::string text;
    std::string error;  // "" when the read succeeds
    // Left empty by rows that expect an error. The test loop calls it only after a successful read
    // and only when it is set, because calling an empty std::function throws.
    std::function<void(const MatchDto&)> check = {};
};

// Returns a reference into the match, so the match must outlive it. With no participant, at(0)
// throws and the test fails instead of reading out of bounds.
const ParticipantDto& first_participant(const MatchDto& m) { return m.info.participants.at(0); }
// Needs a participant whose perks are present with at least one style; value() and at(0) throw
// when either is absent.
const PerkStyle& first_style(const MatchDto& m) { return first_participant(m).perks.value().styles.at(0); }

// A participant given as an array of its 49 values plus one more.
std::string fifty_values() {
    // The values follow the order in which the compact writer lists the members: text, three
    // nulls, three integers and so on, up to three nulls for the last optional members. The first
    // 49 each suit their place, so the only thing wrong is the trailing 0, and the expected error
    // is about length 50 and not about a type.
    return "[\"\",null,null,null,0,0,0,null,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,null,false,null,null,null,null,null,null,null,null,null,0,0,0,0,0,0,0,null,null,null,0]";
}

// Builds the table that CasesOnBothRoads runs, grouped by the type under test. Expected errors are
// compared in full, wording included. When two members are bad, the one whose key sorts first by
// bytes is reported: "info" before "metadata", "mapId" before "queueId", "assists" before "kills".
std::vector<MatchCase> cases() {
    // Two wordings recur in the number rows. An integer outside the field's range is an "invalid
    // value", as 2147483648 is for an i32. A number written with a fraction or exponent is an
    // "invalid type" even when it is whole, so 3.0 is refused and 1e2 is reported as 100.0.
    return {
        // MatchDto
        {"empty object", Road::Both, "{}", "missing field `metadata`"},
        {"metadata only", Road::Both, R"({"metadata":{}})", "missing field `info`"},
        {"info only", Road::Both, R"({"info":{}})", "missing field `metadata`"},
        {"null metadata fetched", Road::Fetched, R"({"metadata":null,"info":{}})", "missing field `metadata`"},
        {"null metadata stored", Road::Stored, R"({"metadata":null,"info":{}})",
         "invalid type: null, expected struct MatchMetadata"},
        {"array form", Road::Both, R"([{"matchId":"NA1_1"},{"gameId":7}])", "",
         [](const MatchDto& m) {
             // Array elements fill the members by position: metadata, then info. Both are required
             // here, so an array of one fails, whereas the nested types accept a short array and
             // leave the remaining members at their defaults.
             EXPECT_EQ(m.metadata.matchId, "NA1_1");
             EXPECT_EQ(m.info.gameId, 7);
         }},
        {"array of one", Road::Both, "[{}]", "invalid length 1, expected struct MatchDto with 2 elements"},
        {"array of three", Road::Both, "[{},{},{}]", "invalid length 3, expected fewer elements in array"},
        {"number", Road::Both, "5", "invalid type: integer `5`, expected struct MatchDto"},
        {"text", Road::Both, R"("x")", "invalid type: string \"x\", expected struct MatchDto"},
        {"null", Road::Both, "null", "invalid type: null, expected struct MatchDto"},
        {"undeclared members skipped", Road::Both,
         R"({"extra":{"a":[1,null]},"metadata":{"x":[{}],"matchId":"M"},"info":{"challenges":{"k":1.5},"endOfGameResult":"GameComplete"}})",
         "", [](const MatchDto& m) { EXPECT_EQ(m.metadata.matchId, "M"); }},
        {"info is read before metadata", Road::Both, R"({"metadata":5,"info":{"gameId":"x"}})",
         "invalid type: string \"x\", expected i64"},
        {"repeated key keeps the later value", Road::Both, with_info(R"({"gameId":1,"gameId":2})"), "",
         [](const MatchDto& m) { EXPECT_EQ(m.info.gameId, 2); }},
        // MatchMetadata
        {"metadata number", Road::Both, R"({"metadata":5,"info":{}})",
         "invalid type: integer `5`, expected struct MatchMetadata"},
        {"metadata participants with a null element", Road::Fetched,
         R"({"metadata":{"participants":["a",null]},"info":{}})", "invalid type: null, expected a string"},
        {"metadata participants not a list", Road::Both, R"({"metadata":{"participants":"a"},"info":{}})",
         "invalid type: string \"a\", expected a sequence"},
        {"metadata array form", Road::Both, R"({"metadata":["5","NA1_9",["p1","p2"]],"info":{}})", "",
         [](const MatchDto& m) {
             // Positions are dataVersion, matchId, participants. A fourth element has no member to
             // go to and fails in the next row.
             EXPECT_EQ(m.metadata.dataVersion, "5");
             EXPECT_EQ(m.metadata.participants, (std::vector<std::string>{"p1", "p2"}));
         }},
        {"metadata array too long", Road::Both, R"({"metadata":["","",[],1],"info":{}})",
         "invalid length 4, expected fewer elements in array"},
        // MatchInfo
        {"mapId above i32", Road::Both, with_info(R"({"mapId":2147483648})"),
         "invalid value: integer `2147483648`, expected i32"},
        {"queueId -1", Road::Both, with_info(R"({"queueId":-1})"), "",
         [](const MatchDto& m) { EXPECT_EQ(m.info.queueId, -1); }},
        {"gameId at the top of i64", Road::Both, with_info(R"({"gameId":9223372036854775807})"), "",
         [](const MatchDto& m) { EXPECT_EQ(m.info.gameId, INT64_MAX); }},
        {"gameId above i64", Road::Both, with_info(R"({"gameId":9223372036854775808})"),
         "invalid value: integer `9223372036854775808`, expected i64"},
        {"gameId as text", Road::Both, with_info(R"({"gameId":"1"})"), "invalid type: string \"1\", expected i64"},
        {"gameDuration whole float", Road::Both, with_info(R"({"gameDuration":3.0})"),
         "invalid type: floating point `3.0`, expected i64"},
        {"gameCreation null stored", Road::Stored, with_info(R"({"gameCreation":null})"),
         "invalid type: null, expected i64"},
        {"gameCreation null fetched", Road::Fetched, with_info(R"({"gameCreation":null})"), "",
         [](const MatchDto& m) { EXPECT_EQ(m.info.gameCreation, 0); }},
        {"optional nulls", Road::Both, with_info(R"({"gameEndTimestamp":null,"gameMode":null})"), "",
         [](const MatchDto& m) {
             // Runs on both roads: a kept null reads as none for an optional member, and a removed
             // one leaves the same none behind. The gameCreation rows above show the contrast,
             // since that member is not optional and a stored null fails.
             EXPECT_FALSE(m.info.gameEndTimestamp);
             EXPECT_FALSE(m.info.gameMode);
         }},
        {"first failure in byte order of keys", Road::Both, with_info(R"({"queueId":"q","mapId":"m"})"),
         "invalid type: string \"m\", expected i32"},
        {"participants not a list", Road::Both, with_info(R"({"participants":{}})"),
         "invalid type: map, expected a sequence"},
        {"teams null stored", Road::Stored, with_info(R"({"teams":null})"), "invalid type: null, expected a sequence"},
        {"info array form", Road::Both, with_info("[1,2,null,4]"), "",
         [](const MatchDto& m) {
             // Four of the fourteen members are given, so 1, 2, null and 4 land in gameCreation,
             // gameDuration, gameEndTimestamp and gameId. The null still takes up its position; if
             // it were dropped, 4 would move into gameEndTimestamp.
             EXPECT_EQ(m.info.gameCreation, 1);
             EXPECT_EQ(m.info.gameDuration, 2);
             EXPECT_FALSE(m.info.gameEndTimestamp);
             EXPECT_EQ(m.info.gameId, 4);
         }},
        {"info array too long", Road::Both, with_info("[0,0,null,0,null,null,0,null,null,0,null,0,[],[],1]"),
         "invalid length 15, expected fewer elements in array"},
        {"info boolean", Road::Both, with_info("true"), "invalid type: boolean `true`, expected struct MatchInfo"},
        // ParticipantDto
        {"empty participant", Road::Both, with_participant("{}"), "",
         [](const MatchDto& m) { EXPECT_EQ(first_participant(m), ParticipantDto{}); }},
        {"only undeclared keys", Road::Both, with_participant(R"({"challenges":{"a":1},"PUUID":"x","kill":3})"), "",
         [](const MatchDto& m) { EXPECT_EQ(first_participant(m), ParticipantDto{}); }},
        {"championName null stored", Road::Stored, with_participant(R"({"championName":null})"), "",
         [](const MatchDto& m) { EXPECT_FALSE(first_participant(m).championName); }},
        {"puuid null stored", Road::Stored, with_participant(R"({"puuid":null})"),
         "invalid type: null, expected a string"},
        {"win null stored", Road::Stored, with_participant(R"({"win":null})"),
         "invalid type: null, expected a boolean"},
        {"nulls fetched read as missing", Road::Fetched,
         with_participant(R"({"puuid":null,"win":null,"championName":null,"kills":null})"), "",
         [](const MatchDto& m) { EXPECT_EQ(first_participant(m), ParticipantDto{}); }},
        {"kills at the i32 bounds", Road::Both, with_participant(R"({"kills":2147483647,"deaths":-2147483648})"), "",
         [](const MatchDto& m) {
             // Both ends of the i32 range are accepted. The two rows that follow go one step past
             // each end, 2147483648 and -2147483649, and fail.
             EXPECT_EQ(first_participant(m).kills, INT32_MAX);
             EXPECT_EQ(first_participant(m).deaths, INT32_MIN);
         }},
        {"kills above i32", Road::Both, with_participant(R"({"kills":2147483648})"),
         "invalid value: integer `2147483648`, expected i32"},
        {"kills below i32", Road::Both, with_participant(R"({"kills":-2147483649})"),
         "invalid value: integer `-2147483649`, expected i32"},
        {"64-bit damage", Road::Both, with_participant(R"({"totalDamageDealtToChampions":2147483648})"), "",
         [](const MatchDto& m) { EXPECT_EQ(first_participant(m).totalDamageDealtToChampions, 2147483648LL); }},
        {"kills wider than 64 bits, as written", Road::Both, with_participant(R"({"kills":99999999999999999999})"),
         "invalid value: integer `99999999999999999999`, expected i32"},
        {"optional i64 wider than 64 bits, as written", Road::Both,
         with_participant(R"({"trueDamageTaken":-99999999999999999999})"),
         "invalid value: integer `-99999999999999999999`, expected i64"},
        {"goldEarned above i32", Road::Both, with_participant(R"({"goldEarned":2147483648})"),
         "invalid value: integer `2147483648`, expected i32"},
        {"deaths 3.0", Road::Both, with_participant(R"({"deaths":3.0})"),
         "invalid type: floating point `3.0`, expected i32"},
        {"deaths 1e2", Road::Both, with_participant(R"({"deaths":1e2})"),
         "invalid type: floating point `100.0`, expected i32"},
        {"deaths as text", Road::Both, with_participant(R"({"deaths":"3"})"),
         "invalid type: string \"3\", expected i32"},
        {"optional i64 as text", Road::Both, with_participant(R"({"magicDamageTaken":"9"})"),
         "invalid type: string \"9\", expected i64"},
        {"optional text as number", Road::Both, with_participant(R"({"riotIdGameName":5})"),
         "invalid type: integer `5`, expected a string"},
        {"optional i32 above i32", Road::Both, with_participant(R"({"placement":2147483648})"),
         "invalid value: integer `2147483648`, expected i32"},
        {"optional i32 whole float", Road::Both, with_participant(R"({"playerSubteamId":1.0})"),
         "invalid type: floating point `1.0`, expected i32"},
        {"firstBloodKill as number", Road::Both, with_participant(R"({"firstBloodKill":1})"),
         "invalid type: integer `1`, expected a boolean"},
        {"repeated kills", Road::Both, with_participant(R"({"kills":1,"kills":9})"), "",
         [](const MatchDto& m) { EXPECT_EQ(first_participant(m).kills, 9); }},
        {"first ill-typed key in byte order", Road::Both, with_participant(R"({"kills":"k","assists":"a"})"),
         "invalid type: string \"a\", expected i32"},
        {"array of 10", Road::Both, with_participant(R"(["p","g","t","s",5,100,266,"Aatrox",18,7])"), "",
         [](const MatchDto& m) {
             // Ten values reach as far as kills: the 7 is the tenth. deaths is the eleventh member
             // and stays 0, and perks, much further along, stays none. Changing the declared order
             // of the members would break this row.
             const auto& p = first_participant(m);
             EXPECT_EQ(p.puuid, "p");
             EXPECT_EQ(p.riotIdTagline, "t");
             EXPECT_EQ(p.championId, 266);
             EXPECT_EQ(p.kills, 7);
             EXPECT_EQ(p.deaths, 0);
             EXPECT_FALSE(p.perks);
         }},
        {"array of 50", Road::Both, with_participant(fifty_values()),
         "invalid length 50, expected fewer elements in array"},
        {"participant text", Road::Both, with_participant(R"("p")"),
         "invalid type: string \"p\", expected struct ParticipantDto"},
        {"participant number", Road::Both, with_participant("12"),
         "invalid type: integer `12`, expected struct ParticipantDto"},
        {"participant boolean", Road::Both, with_participant("false"),
         "invalid type: boolean `false`, expected struct ParticipantDto"},
        {"participant null element fetched", Road::Fetched, with_participant("null"),
         "invalid type: null, expected struct ParticipantDto"},
        // perks
        {"perks null", Road::Both, with_perks("null"), "",
         [](const MatchDto& m) { EXPECT_FALSE(first_participant(m).perks); }},
        {"perks number", Road::Both, with_perks("5"), "invalid type: integer `5`, expected struct ParticipantPerks"},
        {"statPerks empty object", Road::Both, with_perks(R"({"statPerks":{}})"), "",
         [](const MatchDto& m) { EXPECT_EQ(first_participant(m).perks->statPerks, StatPerks{}); }},
        {"statPerks null", Road::Both, with_perks(R"({"statPerks":null})"), "",
         [](const MatchDto& m) {
             // Perks that are present with no stat perks differ from perks that are null, so
             // presence is asserted first; the next line dereferences the optional. A failed
             // ASSERT leaves only this lambda, and the loop goes on with the following checks.
             ASSERT_TRUE(first_participant(m).perks);
             EXPECT_FALSE(first_participant(m).perks->statPerks);
         }},
        {"statPerks as text", Road::Both, with_perks(R"({"statPerks":"s"})"),
         "invalid type: string \"s\", expected struct StatPerks"},
        {"styles null stored", Road::Stored, with_perks(R"({"styles":null})"),
         "invalid type: null, expected a sequence"},
        {"styles null element", Road::Fetched, with_perks(R"({"styles":[null]})"),
         "invalid type: null, expected struct PerkStyle"},
        {"selection array form", Road::Both, with_perks(R"({"styles":[{"selections":[[8010,1,2]]}]})"), "",
         [](const MatchDto& m) {
             // The three values fill perk, var1 and var2; var3 has no fourth value and keeps 0.
             EXPECT_EQ(first_style(m).selections.at(0), (PerkSelection{8010, 1, 2, 0}));
         }},
        {"selection array of five", Road::Both, with_perks(R"({"styles":[{"selections":[[1,2,3,4,5]]}]})"),
         "invalid length 5, expected fewer elements in array"},
        {"selection number", Road::Both, with_perks(R"({"styles":[{"selections":[8010]}]})"),
         "invalid type: integer `8010`, expected struct PerkSelection"},
        {"perk -1", Road::Both, with_perks(R"({"styles":[{"selections":[{"perk":-1}]}]})"), "",
         [](const MatchDto& m) { EXPECT_EQ(first_style(m).selections.at(0).perk, -1); }},
        {"perk above i64", Road::Both, with_perks(R"({"styles":[{"selections":[{"perk":9223372036854775808}]}]})"),
         "invalid value: integer `9223372036854775808`, expected i64"},
        {"perk fraction", Road::Both, with_perks(R"({"styles":[{"selections":[{"perk":8010.5}]}]})"),
         "invalid type: floating point `8010.5`, expected i64"},
        {"key differing in case is skipped", Road::Both,
         with_perks(R"({"styles":[{"Style":8100,"selections":[{"Perk":1,"VAR1":2}]}]})"), "",
         [](const MatchDto& m) {
             // Keys are matched byte for byte, so "Style", "Perk" and "VAR1" count as undeclared
             // and are skipped without an error. The "selections" key itself matches, which is why
             // there is one selection, holding only defaults.
             EXPECT_EQ(first_style(m).style, 0);
             EXPECT_EQ(first_style(m).selections.at(0), PerkSelection{});
         }},
        {"description null stored", Road::Stored, with_perks(R"({"styles":[{"description":null}]})"),
         "invalid type: null, expected a string"},
        {"description null fetched", Road::Fetched, with_perks(R"({"styles":[{"description":null,"style":8100}]})"),
         "", [](const MatchDto& m) {
             // With the null removed, description is merely missing and takes its default empty
             // text, while style beside it is still read. The stored row above fails on the same
             // null.
             EXPECT_EQ(first_style(m).description, "");
             EXPECT_EQ(first_style(m).style, 8100);
             EXPECT_TRUE(first_style(m).selections.empty());
         }},
        {"style without selections", Road::Both, with_perks(R"({"styles":[{"style":8100}]})"), "",
         [](const MatchDto& m) { EXPECT_EQ(first_style(m), (PerkStyle{"", 8100, {}})); }},
        {"selections null stored", Road::Stored, with_perks(R"({"styles":[{"selections":null}]})"),
         "invalid type: null, expected a sequence"},
        {"perks array form", Road::Both, with_perks(R"([[1,2,3],[["primaryStyle",8000,[]]]])"), "",
         [](const MatchDto& m) {
             // Nested arrays are read by position at each level: the outer pair is statPerks then
             // styles, the triple is defense, flex, offense, and a style is description, style,
             // selections.
             EXPECT_EQ(first_participant(m).perks->statPerks, (StatPerks{1, 2, 3}));
             EXPECT_EQ(first_style(m).description, "primaryStyle");
         }},
        // teams
        {"empty team", Road::Both, with_team("{}"), "",
         [](const MatchDto& m) { EXPECT_EQ(m.info.teams.at(0), TeamDto{}); }},
        {"objectives empty object", Road::Both, with_team(R"({"objectives":{}})"), "",
         [](const MatchDto& m) { EXPECT_EQ(m.info.teams.at(0).objectives, ObjectivesDto{}); }},
        {"objective with only kills", Road::Both, with_team(R"({"objectives":{"tower":{"kills":3}}})"), "",
         [](const MatchDto& m) {
             // An objective that appears with some members missing gets defaults for them, here
             // first = false, while an objective that does not appear at all is none and not a
             // zeroed record.
             EXPECT_EQ(m.info.teams.at(0).objectives->tower, (ObjectiveDto{false, 3}));
             EXPECT_FALSE(m.info.teams.at(0).objectives->baron);
         }},
        {"empty ban", Road::Both, with_team(R"({"bans":[{}]})"), "",
         [](const MatchDto& m) { EXPECT_EQ(m.info.teams.at(0).bans.at(0), BanDto{}); }},
        {"teamId null stored", Road::Stored, with_team(R"({"teamId":null})"), "invalid type: null, expected i32"},
        {"bans null stored", Road::Stored, with_team(R"({"bans":null})"), "invalid type: null, expected a sequence"},
        {"teamId and bans null fetched", Road::Fetched, with_team(R"({"teamId":null,"bans":null,"win":true})"), "",
         [](const MatchDto& m) { EXPECT_EQ(m.info.teams.at(0), (TeamDto{0, true, {}, {}})); }},
        {"objective kills above i32", Road::Both, with_team(R"({"objectives":{"dragon":{"kills":2147483648}}})"),
         "invalid value: integer `2147483648`, expected i32"},
        {"teamId 100.0", Road::Both, with_team(R"({"teamId":100.0})"),
         "invalid type: floating point `100.0`, expected i32"},
        {"team text", Road::Both, with_team(R"("blue")"), "invalid type: string \"blue\", expected struct TeamDto"},
        {"ban number", Road::Both, with_team(R"({"bans":[1]})"), "invalid type: integer `1`, expected struct BanDto"},
        {"objectives number", Road::Both, with_team(R"({"objectives":1})"),
         "invalid type: integer `1`, expected struct ObjectivesDto"},
        {"objective boolean", Road::Both, with_team(R"({"objectives":{"baron":true}})"),
         "invalid type: boolean `true`, expected struct ObjectiveDto"},
        {"team array too long", Road::Both, with_team("[100,true,[],null,1]"),
         "invalid length 5, expected fewer elements in array"},
        {"team undeclared keys", Road::Both,
         with_team(R"({"feats":{"EPIC_MONSTER_KILL":{"featState":1}},"objectives":{"atakhan":{"first":true},"horde":{"kills":2}},"teamId":200})"),
         "", [](const MatchDto& m) {
             // Unknown keys are skipped at both levels, "feats" in the team and "atakhan" and
             // "horde" inside objectives. The objectives value is still present, with none in its
             // members; comparing with ObjectivesDto{} would fail if the optional were empty.
             EXPECT_EQ(m.info.teams.at(0).teamId, 200);
             EXPECT_EQ(m.info.teams.at(0).objectives, ObjectivesDto{});
         }},
    };
}

// Runs each row through the record reader and then through the text-to-text conversion, on the
// roads the row names. The two must agree on the error message, and on success the converted text
// must equal what the writer makes of the record.
TEST(MatchRead, CasesOnBothRoads) {
    for (const auto& c : cases()) {
        for (Road road : {Road::Fetched, Road::Stored}) {
            // Skips the road a row does not name. A Stored row is passed over while road is
            // Fetched; a Both row runs twice.
            if (c.road != Road::Both && c.road != road) continue;
            // All rows share the same assertion lines, so the row name and road are attached to
            // any failure inside this scope; without them a failure could not be told apart by its
            // location.
            SCOPED_TRACE(std::string(c.name) + (road == Road::Fetched ? " (fetched)" : " (stored)"));
            // Both readers return the same result type, so everything below is independent of the
            // road taken.
            auto r = road == Road::Fetched ? read_match_body(c.text) : read_stored(c.text);
            // One comparison serves success and failure, since a successful read is expected to
            // give an empty message. It does not abort, so one bad row does not hide the rows
            // after it.
            EXPECT_EQ(message(r), c.error) << c.text;
            // The result may be dereferenced only when the read succeeded. If a row expected an
            // error but the read passed, the line above has already reported it.
            if (r && c.check) c.check(*r);
            // the answers' road: the record's compact text read straight from the text, with the same failures
            auto text = json::compact_from_text_as_document<MatchDto>(
                c.text, road == Road::Fetched ? json::Nulls::Remove : json::Nulls::Keep);
            // Held to the same expected text as the record read, so a change to wording or check
            // order in one path must be made in the other as well.
            EXPECT_EQ(message(text), c.error) << c.text;
            // Both results must hold a value before either is dereferenced; a mismatch between
            // them has been reported above.
            if (r && text) {
                // The direct conversion must give exactly what reading and then writing gives. For
                // {"gameId":1,"gameId":2} inside info, that means a single gameId of 2, with
                // undeclared keys gone and the missing members written out at their defaults.
                EXPECT_EQ(*text, json::to_compact(*r));
            }
        }
    }
}

// Null removal applies to object members and not to array elements, so a null participant fails on
// both roads. The table row covers the fetched road; this covers the stored one.
TEST(MatchRead, NullParticipantElementFailsStoredToo) {
    EXPECT_EQ(message(read_stored(with_participant("null"))), "invalid type: null, expected struct ParticipantDto");
}

// Syntax errors come back through the same result type, with the place where parsing stopped.
TEST(MatchRead, BodyThatIsNotJsonFailsWithAPosition) {
    auto r = read_match_body("{\"metadata\":{},\"info\":{}} x");
    // The object ends at column 25 and a space is column 26, so the stray x is reported at column
    // 27.
    EXPECT_EQ(message(r), "trailing characters at line 1 column 27");
    // The text stops right after the colon, its twelfth character, and the end of input is
    // reported at that column.
    EXPECT_EQ(message(read_match_body("{\"metadata\":")), "EOF while parsing a value at line 1 column 12");
}

// The readers for single parts can be called on a document value without a surrounding match, and
// they give the same messages as when they run inside read_match.
TEST(MatchRead, PartReadersTakeDocumentValues) {
    auto perks = json::parse(R"({"statPerks":{"defense":5001,"flex":5008,"offense":5005},"styles":[]})");
    ASSERT_TRUE(perks);
    auto p = read_participant_perks(*perks);
    ASSERT_TRUE(p) << message(p);
    // Two layers are opened here: p-> reaches the optional inside the result, and value() reaches
    // the perks inside the optional.
    EXPECT_EQ(p->value().statPerks, (StatPerks{5001, 5008, 5005}));
    // A null document is a successful read of "no perks", not a failure, so the result and the
    // optional have to be checked separately.
    auto none = read_participant_perks(json::Document(nullptr));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());
    // Lists have no such none state: null is a type error here, and so is an object in the next
    // check, even an empty one.
    EXPECT_EQ(message(read_perk_styles(json::Document(nullptr))), "invalid type: null, expected a sequence");
    EXPECT_EQ(message(read_perk_selections(json::Document::object())), "invalid type: map, expected a sequence");
    EXPECT_EQ(message(read_stat_perks(json::Document("x"))), "invalid type: string \"x\", expected struct StatPerks");
    EXPECT_EQ(message(read_participant(json::Document(1.5))),
              "invalid type: floating point `1.5`, expected struct ParticipantDto");
    // The first two integers fit gameCreation and gameDuration. The third place is
    // gameEndTimestamp, which is optional, yet a text there still fails: optional admits null, not
    // other types.
    EXPECT_EQ(message(read_match_info(json::Document::array({1, 2, "x"}))),
              "invalid type: string \"x\", expected i64");
}

// ---- writers ----

const char* const kEmptyParticipantCompact =
    R"({"puuid":"","riotIdGameName":null,"riotIdTagline":null,"summonerName":null,"participantId":0,"teamId":0,)"
    R"("championId":0,"championName":null,"champLevel":0,"kills":0,"deaths":0,"assists":0,)"
    R"("totalDamageDealtToChampions":0,"totalDamageTaken":0,"goldEarned":0,"totalMinionsKilled":0,)"
    R"("neutralMinionsKilled":0,"visionScore":0,"wardsPlaced":0,"item0":0,"item1":0,"item2":0,"item3":0,)"
    R"("item4":0,"item5":0,"item6":0,"summoner1Id":0,"summoner2Id":0,"teamPosition":null,"win":false,"perks":null,)"
    R"("physicalDamageDealtToChampions":null,"magicDamageDealtToChampions":null,"trueDamageDealtToChampions":null,)"
    R"("physicalDamageTaken":null,"magicDamageTaken":null,"trueDamageTaken":null,"firstBloodKill":null,)"
    R"("firstBloodAssist":null,"wardsKilled":0,"sightWardsBoughtInGame":0,"visionWardsBoughtInGame":0,)"
    R"("spell1Casts":0,"spell2Casts":0,"spell3Casts":0,"spell4Casts":0,"placement":null,"subTeamPlacement":null,)"
    R"("playerSubteamId":null})";

// Starts from the smallest readable match and shows that the writer leaves no member out: missing
// numbers become 0, texts "", lists [] and optional members null.
TEST(MatchWrite, EmptyMatchWritesEveryMember) {
    auto m = read_match_body(R"({"metadata":{},"info":{}})");
    ASSERT_TRUE(m);
    // The buffer starts with a bracket because write_match appends to the string it is given. If
    // it cleared the string first, the bracket would be gone and the comparison below would fail.
    std::string out = "[";
    write_match(*m, out);
    EXPECT_EQ(out,
              R"([{"metadata":{"dataVersion":"","matchId":"","participants":[]},"info":{"gameCreation":0,)"
              R"("gameDuration":0,"gameEndTimestamp":null,"gameId":0,"gameMode":null,"gameName":null,)"
              R"("gameStartTimestamp":0,"gameType":null,"gameVersion":null,"mapId":0,"platformId":null,"queueId":0,)"
              R"("participants":[],"teams":[]}})");
    EXPECT_EQ(write_match_list({}), "[]");
    // substr(1) drops the leading bracket, leaving the bare match text, which is then expected
    // twice with a comma between and none at the end.
    EXPECT_EQ(write_match_list({*m, *m}), "[" + out.substr(1) + "," + out.substr(1) + "]");
}

TEST(MatchWrite, ParticipantWithEveryOptionalNone) {
    json::Writer w;
    // Writes a whole object as a value, so a fresh writer can take it directly, with no
    // begin_object around it.
    write_participant(ParticipantDto{}, w);
    EXPECT_EQ(w.str(), kEmptyParticipantCompact);
}

TEST(MatchWrite, PerksAndTeamsCompact) {
    ParticipantDto p;
    // The values differ from one another, and var2 is negative, so a swapped pair of members or a
    // lost sign would show in the text.
    p.perks = ParticipantPerks{StatPerks{5001, 5008, 5005}, {PerkStyle{"primaryStyle", 8000, {{8010, 1, -2, 3}}}}};
    json::Writer w;
    // The optional perks are passed as they are; the writer produces an object when they are
    // present and null when they are none.
    w.value(p.perks);
    EXPECT_EQ(w.str(), R"({"statPerks":{"defense":5001,"flex":5008,"offense":5005},"styles":[{"description":)"
                       R"("primaryStyle","style":8000,"selections":[{"perk":8010,"var1":1,"var2":-2,"var3":3}]}]})");

    // ObjectivesDto is filled by position: baron, champion, dragon, inhibitor, riftHerald, tower.
    // Only the first and last are set, so the four between must come out as null in their places.
    TeamDto t{100, true, {{266, 1}}, ObjectivesDto{ObjectiveDto{true, 1}, {}, {}, {}, {}, ObjectiveDto{false, 4}}};
    json::Writer tw;
    // write_match_teams writes the "teams" key along with its list, so it must be called inside an
    // open object, which the caller opens and closes.
    tw.begin_object();
    write_match_teams({t, TeamDto{}}, tw);
    tw.end_object();
    EXPECT_EQ(tw.str(), R"({"teams":[{"teamId":100,"win":true,"bans":[{"championId":266,"pickTurn":1}],)"
                        R"("objectives":{"baron":{"first":true,"kills":1},"champion":null,"dragon":null,)"
                        R"("inhibitor":null,"riftHerald":null,"tower":{"first":false,"kills":4}}},)"
                        R"({"teamId":0,"win":false,"bans":[],"objectives":null}]})");

    // a style without selections and stat perks that are none
    json::Writer sw;
    // Presence is kept apart at each level: the outer optional holds perks, so an object is
    // written, while the stat perks inside are none and come out as null.
    sw.value(std::optional<ParticipantPerks>(ParticipantPerks{std::nullopt, {PerkStyle{"", 8100, {}}}}));
    EXPECT_EQ(sw.str(), R"({"statPerks":null,"styles":[{"description":"","style":8100,"selections":[]}]})");
}

// Fixes the indented form exactly: two spaces per level, one space after a colon, empty lists as
// [] on one line, and no newline after the last brace. Members keep the order of the compact
// writer, not a sorted order.
TEST(MatchWrite, PrettyExportForm) {
    MatchDto m;
    m.metadata.matchId = "EUW1_1";
    m.metadata.participants = {"a"};
    m.info.gameId = 1;
    // The objectives are present but empty, so they are written as an object of six nulls; with
    // none in their place the team would show "objectives": null.
    m.info.teams = {TeamDto{100, true, {}, ObjectivesDto{}}};
    const std::string text = write_match_pretty(m);
    EXPECT_EQ(text,
              "{\n"
              "  \"metadata\": {\n"
              "    \"dataVersion\": \"\",\n"
              "    \"matchId\": \"EUW1_1\",\n"
              "    \"participants\": [\n"
              "      \"a\"\n"
              "    ]\n"
              "  },\n"
              "  \"info\": {\n"
              "    \"gameCreation\": 0,\n"
              "    \"gameDuration\": 0,\n"
              "    \"gameEndTimestamp\": null,\n"
              "    \"gameId\": 1,\n"
              "    \"gameMode\": null,\n"
              "    \"gameName\": null,\n"
              "    \"gameStartTimestamp\": 0,\n"
              "    \"gameType\": null,\n"
              "    \"gameVersion\": null,\n"
              "    \"mapId\": 0,\n"
              "    \"platformId\": null,\n"
              "    \"queueId\": 0,\n"
              "    \"participants\": [],\n"
              "    \"teams\": [\n"
              "      {\n"
              "        \"teamId\": 100,\n"
              "        \"win\": true,\n"
              "        \"bans\": [],\n"
              "        \"objectives\": {\n"
              "          \"baron\": null,\n"
              "          \"champion\": null,\n"
              "          \"dragon\": null,\n"
              "          \"inhibitor\": null,\n"
              "          \"riftHerald\": null,\n"
              "          \"tower\": null\n"
              "        }\n"
              "      }\n"
              "    ]\n"
              "  }\n"
              "}");
}

TEST(MatchWrite, ParticipantPrettyHasAll49KeysLikeCompact) {
    ParticipantDto p;
    p.puuid = "x";
    json::Writer w(json::Writer::Style::Pretty);
    w.begin_object();
    // Like the team writer, this one emits its own key, so it needs the surrounding object opened
    // on the previous line.
    write_participants_pretty({p}, w);
    w.end_object();
    // the indented form differs from the compact one in whitespace only
    std::string squeezed;
    // Tells whitespace of the layout from whitespace inside texts. Flipping on each quote is
    // enough because this output holds no escaped quotes; a value containing one would put the
    // flag out of step.
    bool in_string = false;
    for (char c : w.str()) {
        if (c == '"') in_string = !in_string;
        // Only spaces and newlines outside strings are dropped, so what remains must match the
        // compact text character by character, key order included.
        if (!in_string && (c == ' ' || c == '\n')) continue;
        squeezed += c;
    }
    std::string expected = std::string(R"({"participants":[)") + kEmptyParticipantCompact + "]}";
    // Reuses the compact constant with only puuid changed. The 10 is the length of the text being
    // replaced: seven characters for the quoted key, one for the colon, two for the empty quotes.
    // If that text were ever missing from the constant, replace would throw.
    expected.replace(expected.find(R"("puuid":"")"), 10, R"("puuid":"x")");
    EXPECT_EQ(squeezed, expected);
    json::Writer empty(json::Writer::Style::Pretty);
    empty.begin_object();
    // Two list writers share one open object, so the comma and newline between "participants" and
    // "teams" are checked along with the one-line form of empty lists.
    write_participants_pretty({}, empty);
    write_teams_pretty({}, empty);
    empty.end_object();
    EXPECT_EQ(empty.str(), "{\n  \"participants\": [],\n  \"teams\": []\n}");
}

// Collects keys in the document's own iteration order, without sorting them, since that order is
// what the test below checks. An explicit iterator is used because the key is read from the
// iterator and not from the element.
std::vector<std::string> keys_of(const json::Document& d) {
    std::vector<std::string> out;
    for (auto it = d.begin(); it != d.end(); ++it) out.push_back(it.key());
    return out;
}

// The document form sorts its keys, unlike the text writers, which follow the declared order: info
// comes before metadata here, and metadata before info in the written text.
TEST(MatchValue, DocumentFormOrdersKeysByBytes) {
    MatchDto m;
    m.info.participants = {ParticipantDto{}};
    m.info.participants[0].perks = ParticipantPerks{std::nullopt, {PerkStyle{"d", 1, {}}}};
    m.info.teams = {TeamDto{}};
    const json::Document d = match_to_value(m);
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"info", "metadata"}));
    EXPECT_EQ(keys_of(d["info"]),
              (std::vector<std::string>{"gameCreation", "gameDuration", "gameEndTimestamp", "gameId", "gameMode",
                                        "gameName", "gameStartTimestamp", "gameType", "gameVersion", "mapId",
                                        "participants", "platformId", "queueId", "teams"}));
    const auto participant_keys = keys_of(d["info"]["participants"][0]);
    // An ASSERT, because front, back and indexing below need a filled list. The count of 49 also
    // shows that members with no value are stored as null and not left out.
    ASSERT_EQ(participant_keys.size(), 49u);
    EXPECT_EQ(participant_keys.front(), "assists");
    // Byte order, not dictionary order: after the shared "champ", the capital L (0x4C) sorts
    // before the small i (0x69), so champLevel precedes championId.
    EXPECT_EQ(participant_keys[1], "champLevel");
    EXPECT_EQ(participant_keys[2], "championId");
    EXPECT_EQ(participant_keys.back(), "win");
    EXPECT_TRUE(std::is_sorted(participant_keys.begin(), participant_keys.end()));
    EXPECT_EQ(keys_of(d["info"]["participants"][0]["perks"]["styles"][0]),
              (std::vector<std::string>{"description", "selections", "style"}));
    EXPECT_TRUE(d["info"]["participants"][0]["perks"]["statPerks"].is_null());
    EXPECT_TRUE(d["info"]["participants"][0]["championName"].is_null());
    EXPECT_EQ(keys_of(d["info"]["teams"][0]), (std::vector<std::string>{"bans", "objectives", "teamId", "win"}));
    EXPECT_TRUE(d["info"]["teams"][0]["objectives"].is_null());
    EXPECT_EQ(json::to_compact_text(d["metadata"]), R"({"dataVersion":"","matchId":"","participants":[]})");

    // Reading the document back shows that neither the sorted keys nor the nulls matter to
    // read_match: members are found by key, and the nulls present belong to optional members.
    auto back = read_match(d);
    ASSERT_TRUE(back) << message(back);
    EXPECT_EQ(*back, m);
}

TEST(MatchValue, PartConversions) {
    EXPECT_TRUE(participant_perks_to_value(std::nullopt).is_null());
    EXPECT_EQ(json::to_compact_text(participant_perks_to_value(ParticipantPerks{StatPerks{1, 2, 3}, {}})),
              R"({"statPerks":{"defense":1,"flex":2,"offense":3},"styles":[]})");
    // participants_to_value and teams_to_value add their key to an object passed in by reference,
    // so one object is created first and both calls fill it.
    json::Document info = json::Document::object();
    participants_to_value({}, info);
    // A ban with championId -1 must keep its sign, and absent objectives become an explicit null.
    teams_to_value({TeamDto{200, false, {{-1, 3}}, {}}}, info);
    EXPECT_EQ(json::to_compact_text(info),
              R"({"participants":[],"teams":[{"bans":[{"championId":-1,"pickTurn":3}],"objectives":null,)"
              R"("teamId":200,"win":false}]})");
}

// Sends one match through compact text, indented text and the document form, and requires an equal
// record each time. Its values are ones that are easily damaged on the way, together with members
// left at their defaults.
TEST(MatchRoundTrip, EveryMemberSetSurvivesAllThreeForms) {
    MatchDto m;
    // The quote inside the second participant has to be escaped when written and restored when
    // read; the newline in gameVersion and the non-ASCII name below test the same for other
    // characters.
    m.metadata = {"2", "KR_42", {"p1", "p\"2"}};
    m.info.gameCreation = -5;
    // Larger than an i32 can hold, so narrowing at any stage would change it.
    m.info.gameEndTimestamp = 1700000000000;
    m.info.gameMode = "CLASSIC";
    m.info.gameVersion = "14.1.1\n";
    m.info.queueId = 420;
    ParticipantDto p;
    p.puuid = "p1";
    p.riotIdGameName = "Ünï";
    p.kills = -1;
    p.win = true;
    // INT64_MIN here and INT64_MAX below are the limits of the type. A detour through a double
    // would lose the second, since 9223372036854775807 has no exact double.
    p.perks = ParticipantPerks{StatPerks{1, 2, 3}, {PerkStyle{"s", 8000, {{1, 2, 3, INT64_MIN}}}}};
    // An optional holding false must come back as false and not as none, which a writer or reader
    // testing the value instead of its presence would confuse.
    p.firstBloodAssist = false;
    p.trueDamageTaken = INT64_MAX;
    p.placement = 3;
    // The second participant is all defaults, so the none members travel through the same three
    // forms beside the filled ones.
    m.info.participants = {p, ParticipantDto{}};
    m.info.teams = {TeamDto{100, true, {{1, 2}}, ObjectivesDto{{}, ObjectiveDto{true, 0}, {}, {}, {}, {}}}};

    std::string compact;
    write_match(m, compact);
    // On this road the nulls written for none members are removed before reading, so those members
    // are simply missing and end up as none again.
    auto a = read_match_body(compact);
    ASSERT_TRUE(a) << message(a);
    EXPECT_EQ(*a, m);
    // The indented text takes the road that keeps nulls, so here none is restored by reading null.
    // Together with the compact text above, both ways of arriving at none are covered.
    auto b = read_stored(write_match_pretty(m));
    ASSERT_TRUE(b) << message(b);
    EXPECT_EQ(*b, m);
    // No text is involved in this last trip; the record goes to a document and straight back.
    auto c = read_match(match_to_value(m));
    ASSERT_TRUE(c) << message(c);
    EXPECT_EQ(*c, m);
}

}  // namespace
}  // namespace tavrix::riot
