/*
 * Plain value structs for the backend's champion, rune, item, skill, benchmark and health answers.
 * The JSON layer fills them by field name from the tables in records.cpp, so the field names are
 * the wire's key names. Larger answers are built by nesting: a tier list entry holds its counters,
 * and a champion detail holds its info, stats and lists of builds, runes, spells, skill orders and
 * counters. Numbers start at zero and texts and lists start empty, so a fresh record has a defined
 * value throughout.
 */
#pragma once
// Records of the statistics backend's answers, read from its JSON and written unchanged for the pages.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace tavrix::workers_api {

// ---- tier list ----

struct CounterEntry {
    // Numbers carry an initial value because a default-initialized struct would otherwise hold
    // indeterminate ones. A 0 alone does not tell a real zero from a field that was never set.
    std::int64_t championId = 0;
    std::string championKey;
    std::string name;
    std::string imageUrl;
    double winRate = 0.0;
    // Compares field by field, with doubles compared exactly: 0.1 + 0.2 does not equal 0.3 here,
    // and a NaN makes a record unequal to itself.
    friend bool operator==(const CounterEntry&, const CounterEntry&) = default;
    // Pairs with the TAVRIX_JSON_DEFINE table of the same name in records.cpp; a new record needs
    // both.
    TAVRIX_JSON_RECORD(CounterEntry)
};

struct TierListEntry {
    std::int64_t championId = 0;
    std::string championKey;
    std::string name;
    std::string imageUrl;
    std::string role;
    std::string tier;
    double winRate = 0.0;
    double pickRate = 0.0;
    double banRate = 0.0;
    double avgKda = 0.0;
    std::int64_t matches = 0;
    double winRateChange = 0.0;
    // Held by value, so copying an entry copies its counters as well; their order counts when
    // entries are compared.
    std::vector<CounterEntry> counters;
    friend bool operator==(const TierListEntry&, const TierListEntry&) = default;
    TAVRIX_JSON_RECORD(TierListEntry)
};

// ---- rune catalogue ----

struct RuneSlotEntry {
    std::int64_t id = 0;
    std::string runeKey;
    std::string name;
    std::string iconUrl;
    std::string description;
    friend bool operator==(const RuneSlotEntry&, const RuneSlotEntry&) = default;
    TAVRIX_JSON_RECORD(RuneSlotEntry)
};

// The map sorts slot keys as text, so the backend's own order is lost and "10" comes before "2".
struct RuneTreeGroup {
    std::int64_t treeId = 0;
    // Slot key (the backend's member name, kept as text) to its runes; a repeated key keeps the later list.
    std::map<std::string, std::vector<RuneSlotEntry>> slots;
    friend bool operator==(const RuneTreeGroup&, const RuneTreeGroup&) = default;
    TAVRIX_JSON_RECORD(RuneTreeGroup)
};

// ---- champion detail ----

struct ChampionInfo {
    std::int64_t id = 0;
    std::string championKey;
    std::string name;
    std::string title;
    std::string imageUrl;
    std::vector<std::string> roles;
    friend bool operator==(const ChampionInfo&, const ChampionInfo&) = default;
    TAVRIX_JSON_RECORD(ChampionInfo)
};

struct ChampionStats {
    // A plain member here, while TierListEntry requires its role, so code that shows stats should
    // cope with an empty text.
    std::string role;
    std::string tier;
    double winRate = 0.0;
    double pickRate = 0.0;
    double banRate = 0.0;
    double avgKda = 0.0;
    std::int64_t matches = 0;
    double winRateChange = 0.0;
    friend bool operator==(const ChampionStats&, const ChampionStats&) = default;
    TAVRIX_JSON_RECORD(ChampionStats)
};

struct ChampionBuild {
    std::string buildName;
    // The item lists are vectors, so order and repeats are kept: {1, 2} and {2, 1} make two builds
    // unequal.
    std::vector<std::int64_t> startingItems;
    std::vector<std::int64_t> coreItems;
    std::vector<std::int64_t> boots;
    std::vector<std::int64_t> situationalItems;
    std::int64_t games = 0;
    double winRate = 0.0;
    friend bool operator==(const ChampionBuild&, const ChampionBuild&) = default;
    TAVRIX_JSON_RECORD(ChampionBuild)
};

struct ChampionRunePage {
    // No field of a rune page is required, so a zero here may simply mean that no value was set.
    std::int64_t keystoneId = 0;
    std::int64_t primaryTree = 0;
    std::vector<std::int64_t> primaryRunes;
    std::int64_t secondaryTree = 0;
    std::vector<std::int64_t> secondaryRunes;
    std::vector<std::int64_t> statShards;
    std::int64_t games = 0;
    double winRate = 0.0;
    double pickRate = 0.0;
    friend bool operator==(const ChampionRunePage&, const ChampionRunePage&) = default;
    TAVRIX_JSON_RECORD(ChampionRunePage)
};

struct ChampionSpellCombo {
    // The pair is ordered: the same two spells swapped compare as different combos.
    std::string spell1;
    std::string spell2;
    std::int64_t games = 0;
    double winRate = 0.0;
    friend bool operator==(const ChampionSpellCombo&, const ChampionSpellCombo&) = default;
    TAVRIX_JSON_RECORD(ChampionSpellCombo)
};

struct ChampionSkillOrder {
    // A list of texts, one per element, whereas maxOrder below is a single text.
    std::vector<std::string> skillOrder;
    std::string maxOrder;
    std::int64_t games = 0;
    double winRate = 0.0;
    friend bool operator==(const ChampionSkillOrder&, const ChampionSkillOrder&) = default;
    TAVRIX_JSON_RECORD(ChampionSkillOrder)
};

// Carries a game count that CounterEntry lacks, and requires only championId and winRate; name and
// image may be empty.
struct CounterMatchup {
    std::int64_t championId = 0;
    std::string championKey;
    std::string name;
    std::string imageUrl;
    std::int64_t games = 0;
    double winRate = 0.0;
    friend bool operator==(const CounterMatchup&, const CounterMatchup&) = default;
    TAVRIX_JSON_RECORD(CounterMatchup)
};

// Only champion and stats are required. The two counter lists share one type, so nothing but the
// field name tells them apart.
struct ChampionDetail {
    ChampionInfo champion;
    ChampionStats stats;
    std::vector<ChampionBuild> builds;
    std::vector<ChampionRunePage> runes;
    std::vector<ChampionSpellCombo> spells;
    std::vector<ChampionSkillOrder> skillOrders;
    std::vector<CounterMatchup> counters;
    std::vector<CounterMatchup> strongCounters;
    friend bool operator==(const ChampionDetail&, const ChampionDetail&) = default;
    TAVRIX_JSON_RECORD(ChampionDetail)
};

// ---- item catalogue ----

struct ItemData {
    std::int64_t id = 0;
    std::string itemKey;
    std::string name;
    std::string description;
    std::string imageUrl;
    std::int64_t gold = 0;
    std::string patch;
    friend bool operator==(const ItemData&, const ItemData&) = default;
    TAVRIX_JSON_RECORD(ItemData)
};

// ---- skills and benchmarks ----

struct SkillRecommendation {
    std::int64_t championId = 0;
    std::vector<std::string> skillOrder;
    std::string maxOrder;
    // The only 32-bit whole number among these records; the others are 64-bit.
    std::int32_t currentLevel = 0;
    std::string nextSkill;
    friend bool operator==(const SkillRecommendation&, const SkillRecommendation&) = default;
    TAVRIX_JSON_RECORD(SkillRecommendation)
};

// Three measures, each with an avg counterpart, and none of them required. Check for 0.0 before
// dividing by one.
struct BenchmarkData {
    double csPerMin = 0.0;
    double goldPerMin = 0.0;
    double kda = 0.0;
    double avgCsPerMin = 0.0;
    double avgGoldPerMin = 0.0;
    double avgKda = 0.0;
    friend bool operator==(const BenchmarkData&, const BenchmarkData&) = default;
    TAVRIX_JSON_RECORD(BenchmarkData)
};

// ---- health ----

struct HealthResponse {
    // The only required key of the health answer.
    std::string status;
    std::string patch;
    std::string lastSync;
    friend bool operator==(const HealthResponse&, const HealthResponse&) = default;
    TAVRIX_JSON_RECORD(HealthResponse)
};

}  // namespace tavrix::workers_api
