#pragma once
// Performance scoring: every participant of a finished match rated 0 to 100 from KDA, damage share and gold, CS
// and vision per minute, weighted by lane position; the best winner is MVP, the best loser SVP.
//
//   auto scores = scoring::compute_performance_scores(match);   // best first
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "riot_api/match_v5.hpp"

namespace tavrix::scoring {

struct PerformanceScore {
    std::string puuid;
    std::string championName;   // empty when the match has none
    std::string summonerName;   // riotIdGameName, else summonerName, else the first 8 characters of the puuid
    std::int32_t teamId = 0;
    std::int32_t kills = 0;
    std::int32_t deaths = 0;
    std::int32_t assists = 0;
    std::int64_t totalDamage = 0;
    std::int32_t cs = 0;
    std::int32_t visionScore = 0;
    std::int32_t goldEarned = 0;
    bool win = false;
    double performanceScore = 0.0;
    bool isMvp = false;
    bool isSvp = false;
    friend bool operator==(const PerformanceScore&, const PerformanceScore&) = default;
    TAVRIX_JSON_RECORD(PerformanceScore)
};

// Weights of the five metrics for one lane position; each row sums to 100.
struct Weights {
    double kda;
    double damage;
    double gold;
    double cs;
    double vision;
};

// The row of a teamPosition ("TOP", "JUNGLE", "MIDDLE", "BOTTOM", "UTILITY", compared exactly); any other text
// or none gives the default row.
Weights weights_for(const std::string* team_position);

inline constexpr double kKdaCap = 10.0;
inline constexpr double kGoldPerMinuteCap = 600.0;
inline constexpr double kCsPerMinuteCap = 10.0;
inline constexpr double kVisionPerMinuteCap = 3.0;

// One record per participant, sorted by score, highest first (equal scores keep the participants' order).
// Pure: reads the match only.
std::vector<PerformanceScore> compute_performance_scores(const riot::MatchDto& match);

}  // namespace tavrix::scoring
