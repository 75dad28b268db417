#pragma once
// Match detail and timeline: a match with its participants' performance scores and the static data the page
// draws it with, the same for a League-client game, and the reduced timeline of a match.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dispatch/command.hpp"
#include "riot_api/errors.hpp"
#include "riot_api/match_v5.hpp"
#include "runtime/runtime.hpp"
#include "scoring/scoring.hpp"
#include "state/state.hpp"

namespace tavrix::commands {

// Champion key -> champion id text, as the static-data cache gives it.
using ChampionMap = std::unordered_map<std::int64_t, std::string>;

struct MatchDetailResponse {
    riot::MatchDto matchData;
    std::vector<scoring::PerformanceScore> performanceScores;
    std::string ddragonVersion;
    ChampionMap championNames;  // champion key -> champion id text
};

// {"matchData","performanceScores","ddragonVersion","championNames"} as compact JSON; the champion keys are
// written as decimal texts.
std::string write_match_detail_response(const MatchDetailResponse& response);
std::string write_match_detail_response(const riot::MatchDto& match,
                                        const std::vector<scoring::PerformanceScore>& scores,
                                        std::string_view ddragon_version, const ChampionMap& champions);
// The same with the match already written compact (as the matches cache keeps it).
std::string write_match_detail_response(std::string_view match_json,
                                        const std::vector<scoring::PerformanceScore>& scores,
                                        std::string_view ddragon_version, const ChampionMap& champions);
// The same with the kept text, let go once written into the answer (so a large one that nothing else holds is not
// held beside the whole answer).
std::string write_match_detail_response(riot::KeptText match_json,
                                        const std::vector<scoring::PerformanceScore>& scores,
                                        std::string_view ddragon_version, const ChampionMap& champions);

// Sets the championName of every participant that has none and a championId other than 0 to that champion's id
// text from the table; names already present, even empty ones, stay.
void fill_champion_names(riot::MatchDto& match, const ChampionMap& champions);

Task<riot::ApiResult<dispatch::RawJson>> get_match_detail(state::AppState& state,
                                                          rt::Runtime& runtime, std::string matchId,
                                                          std::string platform);
// A League-client game by its id, with the champion names it lacks filled in; the static data is optional here.
Task<riot::ApiResult<dispatch::RawJson>> get_lcu_match_detail(state::AppState& state, std::int64_t gameId,
                                                              std::string puuid);
// The timeline record written compact, read from the body without the whole record.
Task<riot::ApiResult<dispatch::RawJson>> get_match_timeline(state::AppState& state, std::string matchId,
                                                            std::string platform);

}  // namespace tavrix::commands
