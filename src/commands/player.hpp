#pragma once
// Player lookup: account, summoner, ranked entries and the ten latest matches of a Riot ID, remembered as the last
// player and at the head of the search history.
#include <string>
#include <string_view>
#include <vector>

#include "dispatch/command.hpp"
#include "riot_api/account.hpp"
#include "riot_api/errors.hpp"
#include "riot_api/league.hpp"
#include "riot_api/match_v5.hpp"
#include "riot_api/summoner.hpp"
#include "runtime/runtime.hpp"
#include "state/config.hpp"
#include "state/state.hpp"

namespace tavrix::commands {

inline constexpr std::string_view kPlayerLogTarget = "tavrix::commands::player";
inline constexpr std::size_t kSearchHistoryLimit = 10;
inline constexpr std::uint32_t kLookupMatchCount = 10;

// Puts {gameName, tagLine, platform} at the head of the history: entries with the same name and tag (ASCII case
// folded) go, the rest keep their order, and the list is cut to ten.
void remember_search(std::vector<state::SearchHistoryEntry>& history, const std::string& game_name,
                     const std::string& tag_line, const std::string& platform);

// {"account", "summoner", "rankedEntries", "recentMatches"}: the records, the matches as match_list_text lists
// them (one that fails is left out).
Task<riot::ApiResult<dispatch::RawJson>> lookup_player(state::AppState& state, rt::Runtime& runtime,
                                                       std::string gameName, std::string tagLine,
                                                       std::string platform);

}  // namespace tavrix::commands
