// Reading the backend's answers into the records and writing them for the pages.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/record.hpp"
#include "workers_api/records.hpp"

using namespace tavrix;
using namespace tavrix::workers_api;

namespace {

// The compact answer for the page, or "error: " and the reader's message. The commands read the body straight
// into that text without the record; both roads must give it.
template <class T>
std::string round_trip(const std::string& body) {
    // Both roads turn a failed read into text too, so a case that wants a failure is compared in
    // the same way as one that wants a record.
    auto r = json::from_text<T>(body);
    const std::string record = r ? json::to_compact(*r) : "error: " + r.error().to_string();
    auto text = json::compact_from_text<T>(body);
    const std::string straight = text ? *text : "error: " + text.error().to_string();
    // A difference comes back as text with both results in it, record first. That text matches
    // none of the expected values, so the case fails and its name shows which body split the
    // roads.
    if (straight != record) return "the roads differ: " + record + " | " + straight;
    return record;
}

// One row of a test table. The body is handed to the reader unchanged, white space and line ends
// included, because the reported columns count every character of it.
struct Case {
    std::string name;
    // Every round_trip has this signature whatever record it reads, so one table can mix items,
    // skills, benchmarks and health.
    std::function<std::string(const std::string&)> read;
    std::string body;
    std::string expected;  // the written record, or "error: " and the reader's message
};

// EXPECT_EQ lets the loop go on after a mismatch, so one run shows all failing rows. They all
// report this same source line, which makes the name the only way to tell them apart.
void run_cases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(c.read(c.body), c.expected) << c.name;
    }
}

// The template argument fixes the outermost shape. The three vector readers want an array and
// refuse an object before looking at its members; the other four want an object.
const auto tier_list = round_trip<std::vector<TierListEntry>>;
const auto runes = round_trip<std::vector<RuneTreeGroup>>;
const auto detail = round_trip<ChampionDetail>;
const auto items = round_trip<std::vector<ItemData>>;
const auto skills = round_trip<SkillRecommendation>;
const auto benchmarks = round_trip<BenchmarkData>;
const auto health = round_trip<HealthResponse>;

// The key and the name differ only in the case of one letter, so a reader that swapped the two
// members would not pass. The text is 91 characters long and is part of the columns counted past
// it.
const std::string kCounter = R"({"championId":7,"championKey":"Leblanc","name":"LeBlanc","imageUrl":"l.png","winRate":0.52})";

// A complete row with `changes` put after the last member, just before the closing brace. The text
// must therefore bring its own leading comma; an empty string leaves the row as it is.
std::string tier_row(const std::string& changes) {
    std::string row = R"({"championId":103,"championKey":"Ahri","name":"Ahri","imageUrl":"a.png","role":"mid",)"
                      R"("tier":"S","winRate":0.515,"pickRate":0.1,"banRate":0.05,"avgKda":2.8,"matches":1200,)"
                      R"("winRateChange":-0.01,"counters":[)" + kCounter + "]";
    return row + changes + "}";
}

// The same text as tier_row(""), so a change to a value there is needed here too. Cases patch it
// by position: `{"championId":` takes 14 characters, so index 14 is where 103 starts.
const std::string kTierRowOut =
    R"({"championId":103,"championKey":"Ahri","name":"Ahri","imageUrl":"a.png","role":"mid","tier":"S",)"
    R"("winRate":0.515,"pickRate":0.1,"banRate":0.05,"avgKda":2.8,"matches":1200,"winRateChange":-0.01,)"
    R"("counters":[{"championId":7,"championKey":"Leblanc","name":"LeBlanc","imageUrl":"l.png","winRate":0.52}]})";

}  // namespace

TEST(BackendRecords, TierList) {
    // Each variant below starts from a full row and changes one thing, so only that can cause the
    // outcome. The searches take the first match, which works while the searched text does not
    // occur earlier in the row.
    std::string no_counters = tier_row("");
    // The length covers the comma, the key and the whole list, leaving only the closing brace
    // after winRateChange. What remains is 192 characters, so behind the array's bracket that
    // brace stands at column 193, where the missing field is reported.
    no_counters.replace(no_counters.find(",\"counters\""), std::string(",\"counters\":[" + kCounter + "]").size(), "");
    std::string fraction_matches = tier_row("");
    fraction_matches.replace(fraction_matches.find("1200"), 4, "1200.0");
    // A whole number is accepted for a float member but is written back with a fraction, so 1
    // comes out as 1.0. The reverse, 1200.0 for an integer member, is refused even though nothing
    // would be lost.
    std::string int_rate = tier_row("");
    int_rate.replace(int_rate.find("0.515"), 5, "1");
    std::string negative_id = tier_row("");
    negative_id.replace(negative_id.find("103"), 3, "-5");
    // This is 2 to the power of 63, one more than the largest signed 64-bit integer, so it tests
    // the exact edge of the range.
    std::string huge_matches = tier_row("");
    huge_matches.replace(huge_matches.find("1200"), 4, "9223372036854775808");
    // The three characters replaced include the quotes, which makes the value a bare null and not
    // the text "null".
    std::string null_tier = tier_row("");
    null_tier.replace(null_tier.find("\"S\""), 3, "null");

    // Columns start at 1 and count the bracket put before the row. A bad number or null is
    // reported at its last character: 1200.0 fills columns 167 to 172, hence 172. A duplicate is
    // reported at the closing quote of the second key, before its value is read: the appended
    // `,"tier"` fills 298 to 304, hence 304.
    run_cases({
        {"row in declaration order", tier_list, "[" + tier_row("") + "]", "[" + kTierRowOut + "]"},
        {"undeclared key dropped", tier_list, "[" + tier_row(R"(,"extra":{"a":[1,null]})") + "]", "[" + kTierRowOut + "]"},
        {"empty array", tier_list, " [ ] \n", "[]"},
        {"rows keep their order", tier_list, "[" + negative_id + "," + tier_row("") + "]",
         "[" + std::string(kTierRowOut).replace(14, 3, "-5") + "," + kTierRowOut + "]"},
        {"missing counters", tier_list, "[" + no_counters + "]", "error: missing field `counters` at line 1 column 193"},
        {"integer written with a fraction", tier_list, "[" + fraction_matches + "]", "error: invalid type: floating point `1200.0`, expected i64 at line 1 column 172"},
        {"integer accepted as float", tier_list, "[" + int_rate + "]",
         "[" + std::string(kTierRowOut).replace(std::string(kTierRowOut).find("0.515"), 5, "1.0") + "]"},
        {"integer outside 64 bits", tier_list, "[" + huge_matches + "]", "error: invalid value: integer `9223372036854775808`, expected i64 at line 1 column 185"},
        {"null text", tier_list, "[" + null_tier + "]", "error: invalid type: null, expected a string at line 1 column 97"},
        {"duplicate key", tier_list, "[" + tier_row(R"(,"tier":"A")") + "]", "error: duplicate field `tier` at line 1 column 304"},
        {"object instead of array", tier_list, R"({"rows":[]})", "error: invalid type: map, expected a sequence at line 1 column 1"},
        {"trailing characters", tier_list, "[]x", "error: trailing characters at line 1 column 3"},
        {"empty body", tier_list, "", "error: EOF while parsing a value at line 1 column 1"},
    });
}

// Repeated names follow two rules here. A declared member such as treeId may appear once and fails
// the second time, while the keys inside slots are data, so a later "a" replaces the earlier list.
// Two array entries with the same treeId are both kept, as nothing merges them.
TEST(BackendRecords, RuneCatalogue) {
    // A wrong container is reported one character before it opens. In the slot that is not a list
    // the inner brace is at column 27 and the error says 26, the colon. At the very start of a
    // body there is no earlier character, and the column is 1.
    run_cases({
        {"defaults of a rune", runes, R"([{"treeId":8100,"slots":{"0":[{"id":8112,"name":"Electrocute"}]}}])",
         R"([{"treeId":8100,"slots":{"0":[{"id":8112,"runeKey":"","name":"Electrocute","iconUrl":"","description":""}]}}])"},
        {"null description", runes, R"([{"treeId":1,"slots":{"0":[{"id":1,"name":"x","description":null}]}}])",
         "error: invalid type: null, expected a string at line 1 column 64"},
        {"missing name", runes, R"([{"treeId":1,"slots":{"0":[{"id":1}]}}])", "error: missing field `name` at line 1 column 35"},
        {"missing slots", runes, R"([{"treeId":1}])", "error: missing field `slots` at line 1 column 13"},
        {"empty slots", runes, R"([{"treeId":1,"slots":{}}])", R"([{"treeId":1,"slots":{}}])"},
        {"repeated slot key keeps the later list", runes,
         R"([{"treeId":1,"slots":{"a":[{"id":1,"name":"x"}],"a":[{"id":2,"name":"y"}]}}])",
         R"([{"treeId":1,"slots":{"a":[{"id":2,"runeKey":"","name":"y","iconUrl":"","description":""}]}}])"},
        {"repeated tree key fails", runes, R"([{"treeId":1,"treeId":2,"slots":{}}])", "error: duplicate field `treeId` at line 1 column 21"},
        {"undeclared tree key dropped", runes, R"([{"treeId":1,"name":"Domination","slots":{}}])",
         R"([{"treeId":1,"slots":{}}])"},
        {"same tree twice kept", runes, R"([{"treeId":1,"slots":{}},{"treeId":1,"slots":{}}])",
         R"([{"treeId":1,"slots":{}},{"treeId":1,"slots":{}}])"},
        {"slot that is not a list", runes, R"([{"treeId":1,"slots":{"0":{}}}])", "error: invalid type: map, expected a sequence at line 1 column 26"},
        {"empty array", runes, "[]", "[]"},
    });
}

TEST(BackendRecords, ChampionDetail) {
    // Title and roles are left out on purpose, so the written record has to supply them as an
    // empty text and an empty list. The string is a bare member, without outer braces, so that
    // cases can join or cut it.
    const std::string champion = R"("champion":{"id":103,"championKey":"Ahri","name":"Ahri","imageUrl":"a.png"})";
    // Role and winRateChange are missing here and come out as "" and 0.0. The whole number for
    // avgKda comes out as 3.0.
    const std::string stats = R"("stats":{"tier":"S","winRate":0.5,"pickRate":0.1,"banRate":0.02,"avgKda":3,"matches":10})";
    // This is 166 characters long, so in `minimal + " x"` the stray x is at column 168.
    const std::string minimal = "{" + champion + "," + stats + "}";
    const std::string minimal_out =
        R"({"champion":{"id":103,"championKey":"Ahri","name":"Ahri","title":"","imageUrl":"a.png","roles":[]},)"
        R"("stats":{"role":"","tier":"S","winRate":0.5,"pickRate":0.1,"banRate":0.02,"avgKda":3.0,"matches":10,)"
        R"("winRateChange":0.0},"builds":[],"runes":[],"spells":[],"skillOrders":[],"counters":[],"strongCounters":[]})";
    // The added member starts at column 167, so an expected column is 166 plus the place inside
    // the member. `"builds":null` has 13 characters and fails at its end, 179.
    auto with = [&](const std::string& member) { return "{" + champion + "," + stats + "," + member + "}"; };
    // Patches a copy of the minimal output, so a case states only the part that changes. `from`
    // must occur in it, or replace throws std::out_of_range. The opening quote in `"counters":[]`
    // keeps it from matching inside strongCounters.
    auto with_out = [&](const std::string& from, const std::string& to) {
        std::string s = minimal_out;
        s.replace(s.find(from), from.size(), to);
        return s;
    };

    // Leaving a list out gives an empty one, but null is refused. A missing required member is
    // reported at the brace that closes its object, since only there is it known to be absent:
    // without stats that is column 77. The repeated champion fails at its key, so the empty object
    // behind it is never checked for required members.
    run_cases({
        {"only required members", detail, minimal, minimal_out},
        {"followed by white space", detail, minimal + " \r\n\t", minimal_out},
        {"followed by another character", detail, minimal + " x", "error: trailing characters at line 1 column 168"},
        {"builds null", detail, with(R"("builds":null)"), "error: invalid type: null, expected a sequence at line 1 column 179"},
        {"spell pair without spell2", detail, with(R"("spells":[{"spell1":"Flash"}])"), "error: missing field `spell2` at line 1 column 194"},
        {"matchup without games", detail, with(R"("counters":[{"championId":7,"winRate":0.4}])"),
         with_out(R"("counters":[])",
                  R"("counters":[{"championId":7,"championKey":"","name":"","imageUrl":"","games":0,"winRate":0.4}])")},
        {"matchup without winRate", detail, with(R"("strongCounters":[{"championId":7}])"),
         "error: missing field `winRate` at line 1 column 200"},
        {"empty rune page", detail, with(R"("runes":[{}])"),
         with_out(R"("runes":[])",
                  R"("runes":[{"keystoneId":0,"primaryTree":0,"primaryRunes":[],"secondaryTree":0,)"
                  R"("secondaryRunes":[],"statShards":[],"games":0,"winRate":0.0,"pickRate":0.0}])")},
        {"integer given as 3.0", detail, with(R"("builds":[{"games":3.0}])"), "error: invalid type: floating point `3.0`, expected i64 at line 1 column 188"},
        {"undeclared keys at any depth", detail,
         with(R"("extra":1,"skillOrders":[{"skillOrder":["Q","W"],"maxOrder":"Q > W","deep":{"x":[]}}])"),
         with_out(R"("skillOrders":[])",
                  R"("skillOrders":[{"skillOrder":["Q","W"],"maxOrder":"Q > W","games":0,"winRate":0.0}])")},
        {"declared key twice", detail, with(R"("champion":{})"), "error: duplicate field `champion` at line 1 column 176"},
        {"nested declared key twice", detail,
         "{" + champion.substr(0, champion.size() - 1) + R"(,"name":"B"},)" + stats + "}",
         "error: duplicate field `name` at line 1 column 82"},
        {"missing stats", detail, "{" + champion + "}", "error: missing field `stats` at line 1 column 77"},
    });
}

// Which members may be absent differs by record: an item needs id and name, skills need
// championId, health needs status, and benchmarks need nothing. An absent member gets its default,
// but a null is an error even where a default exists.
TEST(BackendRecords, ItemsSkillsBenchmarksHealth) {
    // currentLevel is narrower than the other integers: 2147483648 is one above the 32-bit maximum
    // and fails, while -3 passes because no lower limit is set at zero. The health case gives
    // lastSync first and gets it back last, since output follows the declaration and not the body.
    run_cases({
        {"item defaults", items, R"([{"id":3031,"name":"Infinity Edge","extra":true}])",
         R"([{"id":3031,"itemKey":"","name":"Infinity Edge","description":"","imageUrl":"","gold":0,"patch":""}])"},
        {"item without id", items, R"([{"name":"x"}])", "error: missing field `id` at line 1 column 13"},
        {"item without name", items, R"([{"id":1}])", "error: missing field `name` at line 1 column 9"},
        {"item gold 10.5", items, R"([{"id":1,"name":"x","gold":10.5}])", "error: invalid type: floating point `10.5`, expected i64 at line 1 column 31"},
        {"item name null", items, R"([{"id":1,"name":null}])", "error: invalid type: null, expected a string at line 1 column 20"},
        {"items as object", items, R"({"id":1,"name":"x"})", "error: invalid type: map, expected a sequence at line 1 column 1"},
        {"items empty", items, "[]", "[]"},

        {"skills only championId", skills, R"({"championId":103})",
         R"({"championId":103,"skillOrder":[],"maxOrder":"","currentLevel":0,"nextSkill":""})"},
        {"skills without championId", skills, R"({"skillOrder":[]})", "error: missing field `championId` at line 1 column 17"},
        {"currentLevel above i32", skills, R"({"championId":1,"currentLevel":2147483648})",
         "error: invalid value: integer `2147483648`, expected i32 at line 1 column 41"},
        {"currentLevel 2.5", skills, R"({"championId":1,"currentLevel":2.5})", "error: invalid type: floating point `2.5`, expected i32 at line 1 column 34"},
        {"maxOrder null", skills, R"({"championId":1,"maxOrder":null})", "error: invalid type: null, expected a string at line 1 column 31"},
        {"number inside skillOrder", skills, R"({"championId":1,"skillOrder":["Q",2]})", "error: invalid type: integer `2`, expected a string at line 1 column 35"},
        {"skills undeclared key dropped", skills, R"({"championId":-1,"currentLevel":-3,"x":[1]})",
         R"({"championId":-1,"skillOrder":[],"maxOrder":"","currentLevel":-3,"nextSkill":""})"},

        {"benchmarks empty object", benchmarks, "{}",
         R"({"csPerMin":0.0,"goldPerMin":0.0,"kda":0.0,"avgCsPerMin":0.0,"avgGoldPerMin":0.0,"avgKda":0.0})"},
        {"benchmarks integer kda", benchmarks, R"({"kda":3,"other":"x"})",
         R"({"csPerMin":0.0,"goldPerMin":0.0,"kda":3.0,"avgCsPerMin":0.0,"avgGoldPerMin":0.0,"avgKda":0.0})"},
        {"benchmarks kda null", benchmarks, R"({"kda":null})", "error: invalid type: null, expected f64 at line 1 column 11"},

        {"health only status", health, R"({"status":"ok"})", R"({"status":"ok","patch":"","lastSync":""})"},
        {"health undeclared keys", health, R"({"lastSync":"t","status":"","db":{"up":true},"patch":"14.10"})",
         R"({"status":"","patch":"14.10","lastSync":"t"})"},
        {"health without status", health, R"({"patch":"14.10"})", "error: missing field `status` at line 1 column 17"},
        {"health lastSync number", health, R"({"status":"ok","lastSync":5})", "error: invalid type: integer `5`, expected a string at line 1 column 27"},
    });
}
