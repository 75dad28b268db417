#pragma once
// Views of one player's recent matches. Each view is a window that takes the matches one at a time, in the order
// of the id list (most recent first), and keeps only its totals; result() turns the totals into the answer.
// Every view looks only at the player's own participant: the first whose puuid equals the player's byte for byte.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analytics/records.hpp"
#include "riot_api/champion_mastery.hpp"
#include "riot_api/match_v5.hpp"

namespace tavrix::analytics {

// The player's participant of a match, or none.
const riot::ParticipantDto* find_participant(const riot::MatchDto& match, std::string_view puuid);

// A champion's mastery level and points (zeros: none found).
struct Mastery {
    std::int32_t level = 0;
    std::int64_t points = 0;
};

// ---- pregame: the matches on one champion, and the win rate of all ----

class PregameWindow {
public:
    PregameWindow(std::string puuid, std::int64_t champion_id);
    void add(const riot::MatchDto& match);
    PregameAnalysis result(Mastery mastery) const;

private:
    std::string puuid_;
    std::int64_t champion_id_;
    std::int32_t found_ = 0;
    std::int32_t won_ = 0;
    std::int32_t champion_games_ = 0;
    std::int32_t champion_wins_ = 0;
    double kills_ = 0, deaths_ = 0, assists_ = 0, cs_ = 0, damage_ = 0;
};

// ---- roles ----

struct RoleTotals {
    std::string role;
    std::int32_t games = 0;
    std::int32_t wins = 0;
    double kills = 0, deaths = 0, assists = 0, cs_per_minute = 0, vision = 0;
};

class RoleWindow {
public:
    explicit RoleWindow(std::string puuid);
    void add(const riot::MatchDto& match);
    // Most games first; roles with as many games keep the order in which they first appeared.
    std::vector<RoleStats> result() const;

private:
    std::string puuid_;
    std::vector<RoleTotals> groups_;  // in order of first appearance
};

// ---- champion pool ----

struct ChampionTotals {
    std::int32_t champion_id = 0;
    std::string champion_name;  // of the first counted match
    std::int32_t games = 0;
    std::int32_t wins = 0;
    double kills = 0, deaths = 0, assists = 0, cs = 0, damage = 0;
};

// championId -> mastery; a champion listed twice keeps its later entry.
using MasteryIndex = std::unordered_map<std::int64_t, Mastery>;
MasteryIndex mastery_index(std::span<const riot::ChampionMasteryDto> masteries);
ChampionPoolEntry champion_pool_entry(const ChampionTotals& totals, const MasteryIndex& index);

class ChampionPoolWindow {
public:
    explicit ChampionPoolWindow(std::string puuid);
    void add(const riot::MatchDto& match);
    // Every champion, most games first (ties in order of first appearance), with its mastery.
    std::vector<ChampionPoolEntry> result(std::span<const riot::ChampionMasteryDto> masteries) const;

private:
    std::string puuid_;
    std::vector<ChampionTotals> groups_;
};

// ---- champion recommendations ----

struct RecommendationTotals {
    std::int32_t champion_id = 0;
    std::string champion_name;
    std::int32_t games = 0;
    std::int32_t wins = 0;
};

// None for a champion of the team or one played at most once.
std::optional<ChampionRecommendation> recommendation_entry(const RecommendationTotals& totals,
                                                           std::span<const std::int32_t> team_champion_ids);

class RecommendationWindow {
public:
    // position: the empty text counts every match; otherwise matches whose position upper-cases to the same text,
    // and matches without a position.
    RecommendationWindow(std::string puuid, std::string_view position);
    void add(const riot::MatchDto& match);
    // At most 10, best win rate first, then most games; equal ones in order of first appearance.
    std::vector<ChampionRecommendation> result(std::span<const std::int32_t> team_champion_ids) const;

private:
    std::string puuid_;
    std::string position_upper_;
    bool every_position_;
    std::vector<RecommendationTotals> groups_;
};

// ---- player tags ----

struct TagTotals {
    std::int32_t games = 0, wins = 0, kills = 0, deaths = 0, assists = 0, vision = 0, first_bloods = 0;
    std::int32_t streak = 0;       // +n after n wins in a row, -n after n losses
    std::int32_t best_streak = 0;  // the largest streak seen
    bool last_won = false;
    void add(const riot::ParticipantDto& p);
};

// The tags whose conditions hold, in the fixed order.
std::vector<PlayerTag> player_tags(const TagTotals& totals);

class TagWindow {
public:
    explicit TagWindow(std::string puuid);
    void add(const riot::MatchDto& match);
    std::vector<PlayerTag> result() const { return player_tags(totals_); }
    const TagTotals& totals() const { return totals_; }

private:
    std::string puuid_;
    TagTotals totals_;
};

}  // namespace tavrix::analytics
