/*
 * Ties the members of the analytics records to their JSON keys, one definition per struct of the
 * header. Each entry pairs a member pointer with the text of its key, and all of them go through
 * json::required. The definitions hold no logic of their own: the values come from the functions
 * that fill the records. PregameAnalysis contains a RecentChampionStats, so its recentStats key
 * stands for a nested record that has its own definition here.
 */
#include "analytics/records.hpp"

namespace tavrix::analytics {

using json::required;

// In this and the following definitions the keys are spelled exactly like the members and listed
// in the order of the struct. The compiler checks the member pointer, so renaming a member breaks
// the build until its entry is changed, but the key is plain text: a typo there compiles and
// alters the JSON. Whoever reads the JSON depends on that text, so a member can be renamed freely
// while its key stays as it is. A member added to a struct gets its key by a new entry at the
// matching place.
TAVRIX_JSON_DEFINE(RecentChampionStats, "RecentChampionStats", required<&RecentChampionStats::games>("games"),
                   required<&RecentChampionStats::wins>("wins"), required<&RecentChampionStats::avgKills>("avgKills"),
                   required<&RecentChampionStats::avgDeaths>("avgDeaths"),
                   required<&RecentChampionStats::avgAssists>("avgAssists"),
                   required<&RecentChampionStats::avgCs>("avgCs"), required<&RecentChampionStats::avgDamage>("avgDamage"))

TAVRIX_JSON_DEFINE(PregameAnalysis, "PregameAnalysis", required<&PregameAnalysis::puuid>("puuid"),
                   required<&PregameAnalysis::championId>("championId"),
                   required<&PregameAnalysis::masteryLevel>("masteryLevel"),
                   required<&PregameAnalysis::masteryPoints>("masteryPoints"),
                   required<&PregameAnalysis::recentStats>("recentStats"),
                   required<&PregameAnalysis::overallWinRate>("overallWinRate"),
                   required<&PregameAnalysis::gamesPlayed>("gamesPlayed"))

TAVRIX_JSON_DEFINE(RoleStats, "RoleStats", required<&RoleStats::role>("role"), required<&RoleStats::games>("games"),
                   required<&RoleStats::wins>("wins"), required<&RoleStats::winRate>("winRate"),
                   required<&RoleStats::avgKills>("avgKills"), required<&RoleStats::avgDeaths>("avgDeaths"),
                   required<&RoleStats::avgAssists>("avgAssists"), required<&RoleStats::avgCsPerMin>("avgCsPerMin"),
                   required<&RoleStats::avgVision>("avgVision"))

TAVRIX_JSON_DEFINE(ChampionPoolEntry, "ChampionPoolEntry", required<&ChampionPoolEntry::championId>("championId"),
                   required<&ChampionPoolEntry::championName>("championName"),
                   required<&ChampionPoolEntry::games>("games"), required<&ChampionPoolEntry::wins>("wins"),
                   required<&ChampionPoolEntry::winRate>("winRate"), required<&ChampionPoolEntry::avgKda>("avgKda"),
                   required<&ChampionPoolEntry::avgCs>("avgCs"), required<&ChampionPoolEntry::avgDamage>("avgDamage"),
                   required<&ChampionPoolEntry::masteryLevel>("masteryLevel"),
                   required<&ChampionPoolEntry::masteryPoints>("masteryPoints"))

TAVRIX_JSON_DEFINE(ChampionRecommendation, "ChampionRecommendation",
                   required<&ChampionRecommendation::championId>("championId"),
                   required<&ChampionRecommendation::championName>("championName"),
                   required<&ChampionRecommendation::winRate>("winRate"),
                   required<&ChampionRecommendation::games>("games"),
                   required<&ChampionRecommendation::reason>("reason"))

TAVRIX_JSON_DEFINE(PlayerTag, "PlayerTag", required<&PlayerTag::tag>("tag"),
                   required<&PlayerTag::description>("description"))

TAVRIX_JSON_DEFINE(PremadeGroup, "PremadeGroup", required<&PremadeGroup::teamId>("teamId"),
                   required<&PremadeGroup::members>("members"), required<&PremadeGroup::sharedGames>("sharedGames"))

TAVRIX_JSON_DEFINE(MultiSearchResult, "MultiSearchResult", required<&MultiSearchResult::puuid>("puuid"),
                   required<&MultiSearchResult::gameName>("gameName"), required<&MultiSearchResult::tagLine>("tagLine"),
                   required<&MultiSearchResult::tier>("tier"), required<&MultiSearchResult::rank>("rank"),
                   required<&MultiSearchResult::leaguePoints>("leaguePoints"),
                   required<&MultiSearchResult::winRate>("winRate"), required<&MultiSearchResult::games>("games"))

TAVRIX_JSON_DEFINE(DamageBreakdownEntry, "DamageBreakdownEntry", required<&DamageBreakdownEntry::puuid>("puuid"),
                   required<&DamageBreakdownEntry::championName>("championName"),
                   required<&DamageBreakdownEntry::physicalDamage>("physicalDamage"),
                   required<&DamageBreakdownEntry::magicDamage>("magicDamage"),
                   required<&DamageBreakdownEntry::trueDamage>("trueDamage"),
                   required<&DamageBreakdownEntry::totalDamage>("totalDamage"),
                   required<&DamageBreakdownEntry::physicalTaken>("physicalTaken"),
                   required<&DamageBreakdownEntry::magicTaken>("magicTaken"),
                   required<&DamageBreakdownEntry::trueTaken>("trueTaken"),
                   required<&DamageBreakdownEntry::totalTaken>("totalTaken"))

TAVRIX_JSON_DEFINE(VisionEntry, "VisionEntry", required<&VisionEntry::puuid>("puuid"),
                   required<&VisionEntry::championName>("championName"),
                   required<&VisionEntry::visionScore>("visionScore"),
                   required<&VisionEntry::wardsPlaced>("wardsPlaced"),
                   required<&VisionEntry::wardsKilled>("wardsKilled"),
                   required<&VisionEntry::controlWardsPurchased>("controlWardsPurchased"),
                   required<&VisionEntry::visionScorePerMinute>("visionScorePerMinute"),
                   required<&VisionEntry::visionRating>("visionRating"))

TAVRIX_JSON_DEFINE(SkillOrderEntry, "SkillOrderEntry", required<&SkillOrderEntry::championName>("championName"),
                   required<&SkillOrderEntry::skillOrder>("skillOrder"),
                   required<&SkillOrderEntry::spell1Casts>("spell1Casts"),
                   required<&SkillOrderEntry::spell2Casts>("spell2Casts"),
                   required<&SkillOrderEntry::spell3Casts>("spell3Casts"),
                   required<&SkillOrderEntry::spell4Casts>("spell4Casts"))

TAVRIX_JSON_DEFINE(BuildPathEntry, "BuildPathEntry", required<&BuildPathEntry::participantId>("participantId"),
                   required<&BuildPathEntry::championName>("championName"),
                   required<&BuildPathEntry::finalItems>("finalItems"), required<&BuildPathEntry::goldAt10>("goldAt10"),
                   required<&BuildPathEntry::goldAt15>("goldAt15"), required<&BuildPathEntry::csAt10>("csAt10"),
                   required<&BuildPathEntry::csAt15>("csAt15"), required<&BuildPathEntry::levelAt10>("levelAt10"),
                   required<&BuildPathEntry::levelAt15>("levelAt15"))

TAVRIX_JSON_DEFINE(EarlyGameEntry, "EarlyGameEntry", required<&EarlyGameEntry::participantId>("participantId"),
                   required<&EarlyGameEntry::championName>("championName"),
                   required<&EarlyGameEntry::goldDiffAt10>("goldDiffAt10"),
                   required<&EarlyGameEntry::goldDiffAt15>("goldDiffAt15"),
                   required<&EarlyGameEntry::csDiffAt10>("csDiffAt10"),
                   required<&EarlyGameEntry::csDiffAt15>("csDiffAt15"),
                   required<&EarlyGameEntry::xpDiffAt10>("xpDiffAt10"),
                   required<&EarlyGameEntry::xpDiffAt15>("xpDiffAt15"))

TAVRIX_JSON_DEFINE(GameNote, "GameNote", required<&GameNote::matchId>("matchId"), required<&GameNote::note>("note"),
                   required<&GameNote::createdAt>("createdAt"))

}  // namespace tavrix::analytics
