/*
 * Answers questions that span several players: it drops repeated puuids, groups players by shared
 * match ids, and joins an account with its ranked standing. The functions hold no state between
 * calls, and the order of the input decides the order of the output. multi_search_result relies on
 * choose_ranked_entry, whose pointer refers into the caller's vector and lasts only as long as
 * that vector is left unchanged.
 */
#include "analytics/players.hpp"

#include <algorithm>
#include <unordered_set>

#include "analytics/text.hpp"

namespace tavrix::analytics {

std::vector<std::string> distinct_puuids(const std::vector<std::string>& puuids) {
    std::vector<std::string> out;
    // The views look at the strings in puuids, which outlive the set. Views of the copies in out
    // could dangle once out grows and moves its strings.
    std::unordered_set<std::string_view> seen;
    for (const auto& p : puuids) {
        if (seen.insert(p).second) out.push_back(p);
    }
    return out;
}

std::vector<PremadeGroup> group_premades(const std::vector<PlayerMatches>& input) {
    // each puuid once, at its first place
    std::vector<const PlayerMatches*> players;
    std::unordered_set<std::string_view> seen;
    for (const auto& p : input) {
        if (seen.insert(p.first).second) players.push_back(&p);
    }
    std::vector<bool> assigned(players.size(), false);
    std::vector<PremadeGroup> groups;
    for (std::size_t i = 0; i < players.size(); ++i) {
        if (assigned[i]) continue;
        const auto& founder = players[i]->second;
        PremadeGroup group;
        group.members.push_back(players[i]->first);
        for (std::size_t j = i + 1; j < players.size(); ++j) {
            if (assigned[j]) continue;
            const auto& other = players[j]->second;
            // Only the founder's ids are compared, not those of members who joined before. Founder
            // {A, B, C, D} and other {B, C, D, E} share 3, which is more than 2, so the other
            // joins.
            std::size_t shared = 0;
            for (const auto& id : founder) {
                if (std::find(other.begin(), other.end(), id) != other.end()) ++shared;
            }
            if (shared > 2) {
                group.members.push_back(players[j]->first);
                assigned[j] = true;
            }
        }
        if (group.members.size() >= 2) {
            assigned[i] = true;
            groups.push_back(std::move(group));
        }
    }
    return groups;
}

const riot::LeagueEntryDto* choose_ranked_entry(const std::vector<riot::LeagueEntryDto>& entries) {
    // The queue is the outer loop, so a solo entry wins even when a flex entry stands before it in
    // the list.
    for (const char* queue : {"RANKED_SOLO_5x5", "RANKED_FLEX_SR"}) {
        for (const auto& e : entries) {
            if (e.queueType == queue) return &e;
        }
    }
    return nullptr;
}

MultiSearchResult multi_search_result(const riot::AccountDto& account, const std::vector<riot::LeagueEntryDto>& entries) {
    MultiSearchResult r;
    r.puuid = account.puuid;
    r.gameName = account.gameName.value_or(std::string());
    r.tagLine = account.tagLine.value_or(std::string());
    const auto* e = choose_ranked_entry(entries);
    if (!e) {
        r.tier = "UNRANKED";
        return r;
    }
    r.tier = e->tier;
    r.rank = e->rank;
    r.leaguePoints = e->leaguePoints;
    // 30 wins and 20 losses give 50 games and a win rate of 0.6, a fraction rather than a
    // percentage. The guard below also covers a sum that wrapped to a negative number.
    r.games = wrapping_add(e->wins, e->losses);
    r.winRate = r.games > 0 ? static_cast<double>(e->wins) / static_cast<double>(r.games) : 0.0;
    return r;
}

}  // namespace tavrix::analytics
