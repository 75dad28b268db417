/*
 * Feeds one player's matches into running totals and turns those totals into averages, rankings
 * and tags. Each window's add() first looks up the player's participant and ignores a match
 * without one, so its counts cover only matches the player was in. The role, champion pool and
 * recommendation windows share group_of, which keeps their groups in order of first appearance,
 * and their stable sorts use that order to settle ties. The result() methods are const and can be
 * called again after more matches were added.
 */
#include "analytics/recent_matches.hpp"

#include <algorithm>

#include "analytics/text.hpp"

namespace tavrix::analytics {

namespace {

// With no games the answer is 0.0, where a plain division would give NaN for 0 / 0.
double ratio(double sum, std::int32_t count) { return count > 0 ? sum / static_cast<double>(count) : 0.0; }

// The group of key, appended at its first appearance.
template <class Group, class Key, class Make>
Group& group_of(std::vector<Group>& groups, const Key& key, Key Group::*member, Make make) {
    // A linear search keeps the groups in order of appearance, which a hash map would lose. The
    // returned reference holds only until the next append to the vector, so callers use it within
    // a single add().
    for (auto& g : groups) {
        if (g.*member == key) return g;
    }
    // make runs only for a new key, so whatever else it puts into the group, such as the
    // champion's name, comes from the first match counted.
    return groups.emplace_back(make());
}

}  // namespace

// The pointer refers into match, so it must not be kept after the match is gone. The windows copy
// numbers out of it and drop it.
const riot::ParticipantDto* find_participant(const riot::MatchDto& match, std::string_view puuid) {
    for (const auto& p : match.info.participants) {
        if (p.puuid == puuid) return &p;
    }
    return nullptr;
}

// ---- pregame ----

PregameWindow::PregameWindow(std::string puuid, std::int64_t champion_id)
    : puuid_(std::move(puuid)), champion_id_(champion_id) {}

void PregameWindow::add(const riot::MatchDto& match) {
    const auto* p = find_participant(match, puuid_);
    if (!p) return;
    // These two counts come before the champion filter because the overall win rate covers every
    // match the player was found in. Everything after the filter covers the one champion.
    ++found_;
    if (p->win) ++won_;
    if (static_cast<std::int64_t>(p->championId) != champion_id_) return;
    ++champion_games_;
    if (p->win) ++champion_wins_;
    kills_ += p->kills;
    deaths_ += p->deaths;
    assists_ += p->assists;
    cs_ += wrapping_add(p->totalMinionsKilled, p->neutralMinionsKilled);
    damage_ += static_cast<double>(p->totalDamageDealtToChampions);
}

PregameAnalysis PregameWindow::result(Mastery mastery) const {
    PregameAnalysis a;
    a.puuid = puuid_;
    a.championId = champion_id_;
    a.masteryLevel = mastery.level;
    a.masteryPoints = mastery.points;
    // The sums are 0 when no match was on the champion, so dividing by at least 1 yields averages
    // of 0 instead of NaN.
    const double divisor = std::max(static_cast<double>(champion_games_), 1.0);
    a.recentStats.games = champion_games_;
    a.recentStats.wins = champion_wins_;
    a.recentStats.avgKills = kills_ / divisor;
    a.recentStats.avgDeaths = deaths_ / divisor;
    a.recentStats.avgAssists = assists_ / divisor;
    a.recentStats.avgCs = cs_ / divisor;
    a.recentStats.avgDamage = damage_ / divisor;
    // The denominator is all matches found, not the champion's games: 3 wins in 5 matches give 0.6
    // even if only 2 of them were on the champion.
    a.overallWinRate = ratio(won_, found_);
    a.gamesPlayed = found_;
    return a;
}

// ---- roles ----

RoleWindow::RoleWindow(std::string puuid) : puuid_(std::move(puuid)) {}

void RoleWindow::add(const riot::MatchDto& match) {
    const auto* p = find_participant(match, puuid_);
    if (!p) return;
    // an empty position counts for no role; a missing one is "UNKNOWN"
    if (p->teamPosition && p->teamPosition->empty()) return;
    const std::string role = p->teamPosition ? *p->teamPosition : std::string("UNKNOWN");
    // The duration is divided as seconds, so 1800 becomes 30 minutes. The floor of one minute
    // keeps a 20-second or zero-length game from inflating the rate or dividing by zero.
    const double minutes = std::max(static_cast<double>(match.info.gameDuration) / 60.0, 1.0);
    // group_of deduces its Key from both the value and the member pointer, so role has to be a
    // std::string here, not a view.
    auto& g = group_of(groups_, role, &RoleTotals::role, [&] { return RoleTotals{role}; });
    ++g.games;
    if (p->win) ++g.wins;
    g.kills += p->kills;
    g.deaths += p->deaths;
    g.assists += p->assists;
    // Each match adds its own rate, so result() averages rates and every game weighs the same. 180
    // cs in 30 minutes and 100 in 20 give 6 and 5, hence 5.5, while total cs over total minutes
    // would give 5.6.
    g.cs_per_minute += static_cast<double>(wrapping_add(p->totalMinionsKilled, p->neutralMinionsKilled)) / minutes;
    g.vision += p->visionScore;
}

std::vector<RoleStats> RoleWindow::result() const {
    std::vector<RoleStats> out;
    out.reserve(groups_.size());
    for (const auto& g : groups_) {
        RoleStats s;
        s.role = g.role;
        s.games = g.games;
        s.wins = g.wins;
        s.winRate = ratio(g.wins, g.games);
        s.avgKills = ratio(g.kills, g.games);
        s.avgDeaths = ratio(g.deaths, g.games);
        s.avgAssists = ratio(g.assists, g.games);
        s.avgCsPerMin = ratio(g.cs_per_minute, g.games);
        s.avgVision = ratio(g.vision, g.games);
        out.push_back(std::move(s));
    }
    // The groups stand in order of first appearance, and the stable sort keeps that order among
    // roles with equal games.
    std::stable_sort(out.begin(), out.end(), [](const RoleStats& a, const RoleStats& b) { return a.games > b.games; });
    return out;
}

// ---- champion pool ----

MasteryIndex mastery_index(std::span<const riot::ChampionMasteryDto> masteries) {
    MasteryIndex index;
    index.reserve(masteries.size());
    for (const auto& m : masteries) index[m.championId] = Mastery{m.championLevel, m.championPoints};
    return index;
}

ChampionPoolEntry champion_pool_entry(const ChampionTotals& t, const MasteryIndex& index) {
    ChampionPoolEntry e;
    e.championId = t.champion_id;
    e.championName = t.champion_name;
    e.games = t.games;
    e.wins = t.wins;
    e.winRate = ratio(t.wins, t.games);
    // The ratio comes from the totals, not from an average of per-game ratios: 10 kills, 10
    // assists and 5 deaths give 4.0. Without deaths it is simply kills plus assists.
    e.avgKda = t.deaths > 0 ? (t.kills + t.assists) / t.deaths : t.kills + t.assists;
    e.avgCs = ratio(t.cs, t.games);
    e.avgDamage = ratio(t.damage, t.games);
    // The index is keyed by 64-bit ids, so the 32-bit champion id is widened first. A champion
    // without an entry keeps the record's zeros.
    if (const auto it = index.find(static_cast<std::int64_t>(t.champion_id)); it != index.end()) {
        e.masteryLevel = it->second.level;
        e.masteryPoints = it->second.points;
    }
    return e;
}

ChampionPoolWindow::ChampionPoolWindow(std::string puuid) : puuid_(std::move(puuid)) {}

void ChampionPoolWindow::add(const riot::MatchDto& match) {
    const auto* p = find_participant(match, puuid_);
    if (!p) return;
    auto& g = group_of(groups_, p->championId, &ChampionTotals::champion_id, [&] {
        return ChampionTotals{p->championId, p->championName.value_or(std::string())};
    });
    ++g.games;
    if (p->win) ++g.wins;
    g.kills += p->kills;
    g.deaths += p->deaths;
    g.assists += p->assists;
    g.cs += wrapping_add(p->totalMinionsKilled, p->neutralMinionsKilled);
    g.damage += static_cast<double>(p->totalDamageDealtToChampions);
}

std::vector<ChampionPoolEntry> ChampionPoolWindow::result(std::span<const riot::ChampionMasteryDto> masteries) const {
    // The index is built once per call, so each champion then costs one hash lookup instead of a
    // scan of all masteries.
    const MasteryIndex index = mastery_index(masteries);
    std::vector<ChampionPoolEntry> out;
    out.reserve(groups_.size());
    for (const auto& g : groups_) out.push_back(champion_pool_entry(g, index));
    std::stable_sort(out.begin(), out.end(),
                     [](const ChampionPoolEntry& a, const ChampionPoolEntry& b) { return a.games > b.games; });
    return out;
}

// ---- recommendations ----

std::optional<ChampionRecommendation> recommendation_entry(const RecommendationTotals& t,
                                                           std::span<const std::int32_t> team_champion_ids) {
    if (std::find(team_champion_ids.begin(), team_champion_ids.end(), t.champion_id) != team_champion_ids.end())
        return std::nullopt;
    // This also guarantees that the division below has a divisor of at least 2.
    if (t.games <= 1) return std::nullopt;
    ChampionRecommendation r;
    r.championId = t.champion_id;
    r.championName = t.champion_name;
    r.winRate = static_cast<double>(t.wins) / static_cast<double>(t.games);
    r.games = t.games;
    // The limit is inclusive: 3 wins in 5 games are exactly 0.6 and get the win rate text, while 5
    // in 9 are about 0.56 and get the plain count of games.
    if (r.winRate >= 0.6)
        r.reason = fixed(100.0 * r.winRate, 0) + "% win rate over " + std::to_string(t.games) + " games";
    else
        r.reason = std::to_string(t.games) + " games played recently";
    return r;
}

// The wanted position is upper-cased once here, so add() converts only the position of the match.
// The empty text is remembered as a flag that skips the comparison altogether.
RecommendationWindow::RecommendationWindow(std::string puuid, std::string_view position)
    : puuid_(std::move(puuid)), position_upper_(unicode_upper(position)), every_position_(position.empty()) {}

void RecommendationWindow::add(const riot::MatchDto& match) {
    const auto* p = find_participant(match, puuid_);
    if (!p) return;
    // The order of the tests matters: the optional position is dereferenced only after it is known
    // to be present.
    const bool counted = every_position_ || !p->teamPosition || p->teamPosition->empty() ||
                         unicode_upper(*p->teamPosition) == position_upper_;
    if (!counted) return;
    auto& g = group_of(groups_, p->championId, &RecommendationTotals::champion_id, [&] {
        return RecommendationTotals{p->championId, p->championName.value_or(std::string())};
    });
    ++g.games;
    if (p->win) ++g.wins;
}

std::vector<ChampionRecommendation> RecommendationWindow::result(
    std::span<const std::int32_t> team_champion_ids) const {
    std::vector<ChampionRecommendation> out;
    for (const auto& g : groups_) {
        if (auto r = recommendation_entry(g, team_champion_ids)) out.push_back(std::move(*r));
    }
    // Win rate decides first and games only break exact ties: 2 wins in 2 games rank above 9 in
    // 10, and 6 in 10 above 3 in 5.
    std::stable_sort(out.begin(), out.end(), [](const ChampionRecommendation& a, const ChampionRecommendation& b) {
        if (a.winRate != b.winRate) return a.winRate > b.winRate;
        return a.games > b.games;
    });
    // The cut has to follow the sort, otherwise it would keep the first ten champions seen rather
    // than the ten best.
    if (out.size() > 10) out.resize(10);
    return out;
}

// ---- tags ----

void TagTotals::add(const riot::ParticipantDto& p) {
    // The counters use wrapping arithmetic because signed overflow is undefined behaviour in C++.
    games = wrapping_add(games, 1);
    kills = wrapping_add(kills, p.kills);
    deaths = wrapping_add(deaths, p.deaths);
    assists = wrapping_add(assists, p.assists);
    vision = wrapping_add(vision, p.visionScore);
    if (p.firstBloodKill.value_or(false)) first_bloods = wrapping_add(first_bloods, 1);
    if (p.win) {
        wins = wrapping_add(wins, 1);
        // A win after a loss restarts at 1 and a loss after a win at -1. Win, win, loss, loss,
        // loss runs 1, 2, -1, -2, -3. For the very first match last_won is false and streak is 0,
        // so a win gives 1 and a loss 0 - 1 = -1.
        streak = last_won ? wrapping_add(streak, 1) : 1;
        last_won = true;
    } else {
        streak = last_won ? -1 : wrapping_sub(streak, 1);
        last_won = false;
    }
    // best_streak starts at 0 and negative streaks cannot raise it, so a player with losses alone
    // stays at 0.
    best_streak = std::max(best_streak, streak);
}

std::vector<PlayerTag> player_tags(const TagTotals& t) {
    std::vector<PlayerTag> tags;
    // Every average below divides by games, so this return must stay ahead of them.
    if (t.games <= 0) return tags;
    const double games = t.games;
    const double win_rate = t.wins / games;
    const double avg_deaths = t.deaths / games;
    const double avg_vision = t.vision / games;
    // Without deaths the divisor is 1, so 7 kills and 5 assists give 12.0.
    const double kda = static_cast<double>(wrapping_add(t.kills, t.assists)) / (t.deaths == 0 ? 1.0 : t.deaths);
    const std::string n = std::to_string(t.games);
    // The minimum of 5 games keeps one or two results from earning a tag based on a rate. The KDA
    // and vision tags have no such minimum and can follow from a single match.
    if (t.games >= 5 && win_rate >= 0.65)
        tags.push_back({"Hot Streak", fixed(100.0 * win_rate, 0) + "% win rate over " + n + " games"});
    if (kda >= 4.0) tags.push_back({"KDA Player", fixed(kda, 1) + " KDA average"});
    if (avg_deaths <= 2.5 && t.games >= 5) tags.push_back({"Safe Player", fixed(avg_deaths, 1) + " deaths per game"});
    if (avg_vision >= 25.0) tags.push_back({"Vision Master", fixed(avg_vision, 0) + " vision score average"});
    if (t.first_bloods >= 3)
        tags.push_back({"First Blood King", std::to_string(t.first_bloods) + " first bloods in " + n + " games"});
    if (t.best_streak >= 5) tags.push_back({"Win Streaker", std::to_string(t.best_streak) + " game win streak"});
    // Several tags can hold at once: 5 wins in a row among 15 games with 10 losses give a best
    // streak of 5 and a win rate of about 0.33, so both the streak tag and this one appear. It
    // excludes the first tag, which needs at least 0.65.
    if (t.games >= 5 && win_rate < 0.4)
        tags.push_back({"Tilted", fixed(100.0 * win_rate, 0) + "% win rate recently"});
    return tags;
}

TagWindow::TagWindow(std::string puuid) : puuid_(std::move(puuid)) {}

void TagWindow::add(const riot::MatchDto& match) {
    // A match without the player leaves the totals alone, so it neither extends nor breaks a
    // streak.
    if (const auto* p = find_participant(match, puuid_)) totals_.add(*p);
}

}  // namespace tavrix::analytics
