#pragma once
// The leaderboard commands: the three apex leagues of a queue, best first, and Riot IDs for a batch of puuids.
#include <string>
#include <string_view>
#include <vector>

#include "dispatch/command.hpp"
#include "json/record.hpp"
#include "riot_api/errors.hpp"
#include "riot_api/league.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::commands {

struct ResolvedName {
    std::string puuid;  // as passed in
    std::string name;   // "{gameName}#{tagLine}", or empty when not resolved
    friend bool operator==(const ResolvedName&, const ResolvedName&) = default;
    TAVRIX_JSON_RECORD(ResolvedName)
};

// The league with its entries by leaguePoints, highest first; equal points keep the service's order. Sorted on
// the league's kept text (the record written compact), so a large league is never held as records.
Task<riot::ApiResult<dispatch::RawJson>> get_challenger_league(state::AppState& state, std::string platform,
                                                               std::string queue);
Task<riot::ApiResult<dispatch::RawJson>> get_grandmaster_league(state::AppState& state, std::string platform,
                                                                std::string queue);
Task<riot::ApiResult<dispatch::RawJson>> get_master_league(state::AppState& state, std::string platform, std::string queue);

// The compact text of a LeagueListDto with its entries in that order: each entry's text moved as it is.
std::string sort_league_text(std::string_view league_json);

// One name per puuid, in input order; accounts are asked for in chunks of 10 at once. Fails only on the platform.
Task<riot::ApiResult<std::vector<ResolvedName>>> resolve_summoner_names(state::AppState& state,
                                                                        std::vector<std::string> puuids,
                                                                        std::string platform);

}  // namespace tavrix::commands
