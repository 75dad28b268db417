/*
 * Ties the fields of each backend record to their JSON keys, one table per struct, and marks which
 * keys are required. WorkersClient's typed reads depend on these tables twice: get_record_text
 * reads the backend's body as a record type into compact text, and the typed getters read the
 * record back from that text. A table must therefore serve both directions under the same keys.
 * Records that are held inside others, such as RuneSlotEntry in RuneTreeGroup, have their tables
 * ahead of their holders.
 */
#include "workers_api/records.hpp"

namespace tavrix::workers_api {

// The key is the field's own spelling, since #m turns the argument into text: MEMBER(ItemData,
// gold) becomes json::member<&ItemData::gold>("gold"). Renaming a struct field therefore renames
// its JSON key too, and the backend's answers would no longer match it.
#define MEMBER(T, m) json::member<&T::m>(#m)
// Same pairing as MEMBER but through json::required. The choice is made per record, not per key:
// championKey is required in CounterEntry and a plain member in CounterMatchup, and winRateChange
// is required in TierListEntry but not in ChampionStats. Check the record at hand before relying
// on a key being present.
#define REQUIRED(T, m) json::required<&T::m>(#m)

// A table gives the struct, its name as text and then its fields in declaration order. The struct
// itself does not list its keys, so a new field needs a line here as well as in the header. All
// five fields are required because the tier list's counters carry nothing optional.
TAVRIX_JSON_DEFINE(CounterEntry, "CounterEntry",
    REQUIRED(CounterEntry, championId),
    REQUIRED(CounterEntry, championKey),
    REQUIRED(CounterEntry, name),
    REQUIRED(CounterEntry, imageUrl),
    REQUIRED(CounterEntry, winRate))

TAVRIX_JSON_DEFINE(TierListEntry, "TierListEntry",
    REQUIRED(TierListEntry, championId),
    REQUIRED(TierListEntry, championKey),
    REQUIRED(TierListEntry, name),
    REQUIRED(TierListEntry, imageUrl),
    REQUIRED(TierListEntry, role),
    REQUIRED(TierListEntry, tier),
    REQUIRED(TierListEntry, winRate),
    REQUIRED(TierListEntry, pickRate),
    REQUIRED(TierListEntry, banRate),
    REQUIRED(TierListEntry, avgKda),
    REQUIRED(TierListEntry, matches),
    REQUIRED(TierListEntry, winRateChange),
    REQUIRED(TierListEntry, counters))

TAVRIX_JSON_DEFINE(RuneSlotEntry, "RuneSlotEntry",
    REQUIRED(RuneSlotEntry, id),
    MEMBER(RuneSlotEntry, runeKey),
    REQUIRED(RuneSlotEntry, name),
    MEMBER(RuneSlotEntry, iconUrl),
    MEMBER(RuneSlotEntry, description))

TAVRIX_JSON_DEFINE(RuneTreeGroup, "RuneTreeGroup",
    REQUIRED(RuneTreeGroup, treeId),
    REQUIRED(RuneTreeGroup, slots))

TAVRIX_JSON_DEFINE(ChampionInfo, "ChampionInfo",
    REQUIRED(ChampionInfo, id),
    REQUIRED(ChampionInfo, championKey),
    REQUIRED(ChampionInfo, name),
    MEMBER(ChampionInfo, title),
    REQUIRED(ChampionInfo, imageUrl),
    MEMBER(ChampionInfo, roles))

TAVRIX_JSON_DEFINE(ChampionStats, "ChampionStats",
    MEMBER(ChampionStats, role),
    REQUIRED(ChampionStats, tier),
    REQUIRED(ChampionStats, winRate),
    REQUIRED(ChampionStats, pickRate),
    REQUIRED(ChampionStats, banRate),
    REQUIRED(ChampionStats, avgKda),
    REQUIRED(ChampionStats, matches),
    MEMBER(ChampionStats, winRateChange))

TAVRIX_JSON_DEFINE(ChampionBuild, "ChampionBuild",
    MEMBER(ChampionBuild, buildName),
    MEMBER(ChampionBuild, startingItems),
    MEMBER(ChampionBuild, coreItems),
    MEMBER(ChampionBuild, boots),
    MEMBER(ChampionBuild, situationalItems),
    MEMBER(ChampionBuild, games),
    MEMBER(ChampionBuild, winRate))

TAVRIX_JSON_DEFINE(ChampionRunePage, "ChampionRunePage",
    MEMBER(ChampionRunePage, keystoneId),
    MEMBER(ChampionRunePage, primaryTree),
    MEMBER(ChampionRunePage, primaryRunes),
    MEMBER(ChampionRunePage, secondaryTree),
    MEMBER(ChampionRunePage, secondaryRunes),
    MEMBER(ChampionRunePage, statShards),
    MEMBER(ChampionRunePage, games),
    MEMBER(ChampionRunePage, winRate),
    MEMBER(ChampionRunePage, pickRate))

TAVRIX_JSON_DEFINE(ChampionSpellCombo, "ChampionSpellCombo",
    REQUIRED(ChampionSpellCombo, spell1),
    REQUIRED(ChampionSpellCombo, spell2),
    MEMBER(ChampionSpellCombo, games),
    MEMBER(ChampionSpellCombo, winRate))

TAVRIX_JSON_DEFINE(ChampionSkillOrder, "ChampionSkillOrder",
    MEMBER(ChampionSkillOrder, skillOrder),
    MEMBER(ChampionSkillOrder, maxOrder),
    MEMBER(ChampionSkillOrder, games),
    MEMBER(ChampionSkillOrder, winRate))

TAVRIX_JSON_DEFINE(CounterMatchup, "CounterMatchup",
    REQUIRED(CounterMatchup, championId),
    MEMBER(CounterMatchup, championKey),
    MEMBER(CounterMatchup, name),
    MEMBER(CounterMatchup, imageUrl),
    MEMBER(CounterMatchup, games),
    REQUIRED(CounterMatchup, winRate))

TAVRIX_JSON_DEFINE(ChampionDetail, "ChampionDetail",
    REQUIRED(ChampionDetail, champion),
    REQUIRED(ChampionDetail, stats),
    MEMBER(ChampionDetail, builds),
    MEMBER(ChampionDetail, runes),
    MEMBER(ChampionDetail, spells),
    MEMBER(ChampionDetail, skillOrders),
    MEMBER(ChampionDetail, counters),
    MEMBER(ChampionDetail, strongCounters))

TAVRIX_JSON_DEFINE(ItemData, "ItemData",
    REQUIRED(ItemData, id),
    MEMBER(ItemData, itemKey),
    REQUIRED(ItemData, name),
    MEMBER(ItemData, description),
    MEMBER(ItemData, imageUrl),
    MEMBER(ItemData, gold),
    MEMBER(ItemData, patch))

TAVRIX_JSON_DEFINE(SkillRecommendation, "SkillRecommendation",
    REQUIRED(SkillRecommendation, championId),
    MEMBER(SkillRecommendation, skillOrder),
    MEMBER(SkillRecommendation, maxOrder),
    MEMBER(SkillRecommendation, currentLevel),
    MEMBER(SkillRecommendation, nextSkill))

TAVRIX_JSON_DEFINE(BenchmarkData, "BenchmarkData",
    MEMBER(BenchmarkData, csPerMin),
    MEMBER(BenchmarkData, goldPerMin),
    MEMBER(BenchmarkData, kda),
    MEMBER(BenchmarkData, avgCsPerMin),
    MEMBER(BenchmarkData, avgGoldPerMin),
    MEMBER(BenchmarkData, avgKda))

TAVRIX_JSON_DEFINE(HealthResponse, "HealthResponse",
    REQUIRED(HealthResponse, status),
    MEMBER(HealthResponse, patch),
    MEMBER(HealthResponse, lastSync))

#undef MEMBER
#undef REQUIRED

}  // namespace tavrix::workers_api
