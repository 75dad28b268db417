/*
 * Defines plain value types that carry computed results from the analytics functions to JSON.
 * Numbers start at 0 and texts and lists start empty, so a function can leave out what it has no
 * data for and still return a fully initialised record. Equality is defaulted and compares member
 * by member, doubles exactly and without tolerance. The keys for each record are listed in
 * records.cpp and have to be kept in step with the members here.
 */
#pragma once
// The answers of the analytics commands: one record per row, members in the order the pages read them.
#include <cstdint>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace tavrix::analytics {

// ---- recent matches of one player ----

struct RecentChampionStats {
    // Counts the matches on the one champion, unlike gamesPlayed in PregameAnalysis, which counts
    // all matches the player was found in.
    std::int32_t games = 0;
    std::int32_t wins = 0;
    double avgKills = 0;
    double avgDeaths = 0;
    double avgAssists = 0;
    double avgCs = 0;
    double avgDamage = 0;
    friend bool operator==(const RecentChampionStats&, const RecentChampionStats&) = default;
    TAVRIX_JSON_RECORD(RecentChampionStats)
};

struct PregameAnalysis {
    std::string puuid;
    std::int64_t championId = 0;
    std::int32_t masteryLevel = 0;
    std::int64_t masteryPoints = 0;
    RecentChampionStats recentStats;
    // A fraction from 0 to 1 over all matches found, so it can differ from wins / games in
    // recentStats.
    double overallWinRate = 0;
    std::int32_t gamesPlayed = 0;
    friend bool operator==(const PregameAnalysis&, const PregameAnalysis&) = default;
    TAVRIX_JSON_RECORD(PregameAnalysis)
};

struct RoleStats {
    std::string role;
    std::int32_t games = 0;
    std::int32_t wins = 0;
    double winRate = 0;
    double avgKills = 0;
    double avgDeaths = 0;
    double avgAssists = 0;
    // The mean of each match's own rate, not total cs over total minutes.
    double avgCsPerMin = 0;
    double avgVision = 0;
    friend bool operator==(const RoleStats&, const RoleStats&) = default;
    TAVRIX_JSON_RECORD(RoleStats)
};

struct ChampionPoolEntry {
    std::int32_t championId = 0;
    std::string championName;
    std::int32_t games = 0;
    std::int32_t wins = 0;
    double winRate = 0;
    // Kills plus assists over deaths, taken from the totals; with no deaths it is kills plus
    // assists.
    double avgKda = 0;
    double avgCs = 0;
    double avgDamage = 0;
    // Level and points stay 0 when the champion has no mastery entry.
    std::int32_t masteryLevel = 0;
    std::int64_t masteryPoints = 0;
    friend bool operator==(const ChampionPoolEntry&, const ChampionPoolEntry&) = default;
    TAVRIX_JSON_RECORD(ChampionPoolEntry)
};

struct ChampionRecommendation {
    std::int32_t championId = 0;
    std::string championName;
    // A fraction over at least 2 games, since champions played once are left out.
    double winRate = 0;
    std::int32_t games = 0;
    // Names the win rate from 0.6 upwards, and otherwise just the number of games.
    std::string reason;
    friend bool operator==(const ChampionRecommendation&, const ChampionRecommendation&) = default;
    TAVRIX_JSON_RECORD(ChampionRecommendation)
};

struct PlayerTag {
    std::string tag;
    std::string description;
    friend bool operator==(const PlayerTag&, const PlayerTag&) = default;
    TAVRIX_JSON_RECORD(PlayerTag)
};

// ---- several players ----

struct PremadeGroup {
    std::int32_t teamId = 0;
    // The founder comes first, then the others in input order. group_premades returns groups of at
    // least two.
    std::vector<std::string> members;
    std::int32_t sharedGames = 0;
    friend bool operator==(const PremadeGroup&, const PremadeGroup&) = default;
    TAVRIX_JSON_RECORD(PremadeGroup)
};

struct MultiSearchResult {
    std::string puuid;
    std::string gameName;
    std::string tagLine;
    // "UNRANKED" when there is no solo or flex entry; rank is then empty and the numbers below are
    // 0.
    std::string tier;
    std::string rank;
    std::int32_t leaguePoints = 0;
    double winRate = 0;
    // Wins plus losses of the chosen ranked entry, not a number of matches that were read.
    std::int32_t games = 0;
    friend bool operator==(const MultiSearchResult&, const MultiSearchResult&) = default;
    TAVRIX_JSON_RECORD(MultiSearchResult)
};

// ---- one match ----

struct DamageBreakdownEntry {
    std::string puuid;
    std::string championName;
    std::int64_t physicalDamage = 0;
    std::int64_t magicDamage = 0;
    std::int64_t trueDamage = 0;
    // The sum of the three parts above, so a part missing from the match lowers it.
    std::int64_t totalDamage = 0;
    std::int64_t physicalTaken = 0;
    std::int64_t magicTaken = 0;
    std::int64_t trueTaken = 0;
    std::int64_t totalTaken = 0;
    friend bool operator==(const DamageBreakdownEntry&, const DamageBreakdownEntry&) = default;
    TAVRIX_JSON_RECORD(DamageBreakdownEntry)
};

struct VisionEntry {
    std::string puuid;
    std::string championName;
    std::int32_t visionScore = 0;
    std::int32_t wardsPlaced = 0;
    std::int32_t wardsKilled = 0;
    std::int32_t controlWardsPurchased = 0;
    // The divisor is at least one minute, so very short games do not inflate it.
    double visionScorePerMinute = 0;
    std::string visionRating;
    friend bool operator==(const VisionEntry&, const VisionEntry&) = default;
    TAVRIX_JSON_RECORD(VisionEntry)
};

struct SkillOrderEntry {
    std::string championName;
    // Holds "Q", "W" and "E" by falling number of casts. The fourth spell has no place in it and
    // appears only as spell4Casts.
    std::vector<std::string> skillOrder;
    std::int32_t spell1Casts = 0;
    std::int32_t spell2Casts = 0;
    std::int32_t spell3Casts = 0;
    std::int32_t spell4Casts = 0;
    friend bool operator==(const SkillOrderEntry&, const SkillOrderEntry&) = default;
    TAVRIX_JSON_RECORD(SkillOrderEntry)
};

struct BuildPathEntry {
    std::int32_t participantId = 0;
    std::string championName;
    // Empty slots are left out, so an index here is not a slot number; there are at most seven
    // items.
    std::vector<std::int32_t> finalItems;
    // This and the values below are also 0 when the timeline has no frame for the player in that
    // minute.
    std::int32_t goldAt10 = 0;
    std::int32_t goldAt15 = 0;
    std::int32_t csAt10 = 0;
    std::int32_t csAt15 = 0;
    std::int32_t levelAt10 = 0;
    std::int32_t levelAt15 = 0;
    friend bool operator==(const BuildPathEntry&, const BuildPathEntry&) = default;
    TAVRIX_JSON_RECORD(BuildPathEntry)
};

struct EarlyGameEntry {
    std::int32_t participantId = 0;
    std::string championName;
    // The player's own value minus the opponent's, so a positive number means ahead: 3500 against
    // 3200 gold gives 300.
    std::int32_t goldDiffAt10 = 0;
    std::int32_t goldDiffAt15 = 0;
    std::int32_t csDiffAt10 = 0;
    std::int32_t csDiffAt15 = 0;
    // Experience is kept in 64 bits, while the gold and cs differences use 32.
    std::int64_t xpDiffAt10 = 0;
    std::int64_t xpDiffAt15 = 0;
    friend bool operator==(const EarlyGameEntry&, const EarlyGameEntry&) = default;
    TAVRIX_JSON_RECORD(EarlyGameEntry)
};

// ---- notes ----

// One note of game_notes.json.
struct GameNote {
    std::string matchId;
    std::string note;
    std::int64_t createdAt = 0;  // Unix milliseconds of the last save
    friend bool operator==(const GameNote&, const GameNote&) = default;
    TAVRIX_JSON_RECORD(GameNote)
};

}  // namespace tavrix::analytics
