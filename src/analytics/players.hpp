#pragma once
// Views of several players: premade groups from shared recent matches, and the ranked row of a multi-search.
#include <string>
#include <utility>
#include <vector>

#include "analytics/records.hpp"
#include "riot_api/account.hpp"
#include "riot_api/league.hpp"

namespace tavrix::analytics {

// The puuids in input order, each once (its first occurrence).
std::vector<std::string> distinct_puuids(const std::vector<std::string>& puuids);

// One player and the ids of their recent matches (empty when they could not be read).
using PlayerMatches = std::pair<std::string, std::vector<std::string>>;

// Groups in the order they were founded. Each unassigned player in turn founds a group that every later unassigned
// player joins who holds more than 2 of the founder's match ids; a group of one is dropped. A puuid listed twice
// counts once, at its first place, so nobody is grouped with themself.
std::vector<PremadeGroup> group_premades(const std::vector<PlayerMatches>& players);

// The solo queue entry, else the flex entry (the first of each), else none.
const riot::LeagueEntryDto* choose_ranked_entry(const std::vector<riot::LeagueEntryDto>& entries);
MultiSearchResult multi_search_result(const riot::AccountDto& account, const std::vector<riot::LeagueEntryDto>& entries);

}  // namespace tavrix::analytics
