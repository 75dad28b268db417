/*
 * Rates the participants of one match and ranks them. The participants are walked twice: first to
 * sum champion damage per team, because a damage share needs the whole team's total, then to turn
 * each participant into a record. The lane position picks a row of weights, and each metric earns
 * its weight times a ratio, so the five terms add up to the score. The flags for best winner and
 * best loser are set on the finished records, which are then sorted. Nothing is kept between
 * calls.
 */
#include "scoring/scoring.hpp"

#include <algorithm>
#include <limits>
#include <map>

namespace tavrix::scoring {

TAVRIX_JSON_DEFINE(PerformanceScore, "PerformanceScore",
    json::member<&PerformanceScore::puuid>("puuid"),
    json::member<&PerformanceScore::championName>("championName"),
    json::member<&PerformanceScore::summonerName>("summonerName"),
    json::member<&PerformanceScore::teamId>("teamId"),
    json::member<&PerformanceScore::kills>("kills"),
    json::member<&PerformanceScore::deaths>("deaths"),
    json::member<&PerformanceScore::assists>("assists"),
    json::member<&PerformanceScore::totalDamage>("totalDamage"),
    json::member<&PerformanceScore::cs>("cs"),
    json::member<&PerformanceScore::visionScore>("visionScore"),
    json::member<&PerformanceScore::goldEarned>("goldEarned"),
    json::member<&PerformanceScore::win>("win"),
    json::member<&PerformanceScore::performanceScore>("performanceScore"),
    json::member<&PerformanceScore::isMvp>("isMvp"),
    json::member<&PerformanceScore::isSvp>("isSvp"))

namespace {

// Values follow the field order of Weights: kda, damage, gold, cs, vision. The score below adds cs
// and vision before gold, so a row must not be read in the order of those terms.
constexpr Weights kDefault{30, 25, 20, 15, 10};

// Sums of damage stay within 64 bits whatever the document holds.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    // A sum can overflow only when both operands have the same sign, so the sign of b alone tells
    // which end to stop at.
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return out;
}

std::int32_t clamp_to_i32(std::int64_t v) {
    // Narrowing without the clamp could flip the sign: 2147483648 is stored as 2147483647 instead
    // of turning negative.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The first n code points of a UTF-8 text (all of it when shorter).
std::string first_code_points(const std::string& text, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes of the form 10xxxxxx continue a code point; any other byte starts one. The cut is
        // made where code point n + 1 starts, so no character is split: for n = 1 the bytes C3 A9
        // 61 are cut at index 2, keeping both bytes of the first character.
        if ((c & 0xC0) != 0x80) {
            if (count == n) return text.substr(0, i);
            ++count;
        }
    }
    return text;
}

// Presence decides, not content: a name that is present but empty is returned as it is, and the
// puuid is not tried.
std::string display_name(const riot::ParticipantDto& p) {
    if (p.riotIdGameName) return *p.riotIdGameName;
    if (p.summonerName) return *p.summonerName;
    return first_code_points(p.puuid, 8);
}

}  // namespace

Weights weights_for(const std::string* team_position) {
    if (!team_position) return kDefault;
    const std::string_view pos = *team_position;
    // A row has to keep its sum of 100 when edited, or positions would no longer be rated on one
    // scale.
    if (pos == "TOP") return {30, 25, 20, 15, 10};
    if (pos == "JUNGLE") return {30, 20, 20, 10, 20};
    if (pos == "MIDDLE") return {25, 30, 20, 15, 10};
    if (pos == "BOTTOM") return {25, 30, 20, 20, 5};
    if (pos == "UTILITY") return {35, 10, 10, 5, 40};
    return kDefault;
}

std::vector<PerformanceScore> compute_performance_scores(const riot::MatchDto& match) {
    const auto& participants = match.info.participants;
    // The floor of one minute keeps the divisions below away from zero and stops very short games
    // from inflating the rates: 1800 seconds give 30, while 0 and 45 both give 1.
    const double minutes = std::max(static_cast<double>(match.info.gameDuration) / 60.0, 1.0);

    std::map<std::int32_t, std::int64_t> team_damage;
    for (const auto& p : participants)
        team_damage[p.teamId] = saturating_add(team_damage[p.teamId], p.totalDamageDealtToChampions);

    std::vector<PerformanceScore> out;
    out.reserve(participants.size());
    for (const auto& p : participants) {
        const Weights w = weights_for(p.teamPosition ? &*p.teamPosition : nullptr);
        const std::int64_t cs = std::int64_t{p.totalMinionsKilled} + p.neutralMinionsKilled;
        // No deaths count as one: 5 kills and 7 assists give 12 with 0 or 1 deaths and 6 with 2.
        // Kills are widened first so that the addition is done in 64 bits.
        const double kda =
            static_cast<double>(std::int64_t{p.kills} + p.assists) / (p.deaths == 0 ? 1.0 : double(p.deaths));
        const std::int64_t team = team_damage[p.teamId];
        // A team without damage gives a share of 0 instead of a division by zero.
        const double share =
            team > 0 ? static_cast<double>(p.totalDamageDealtToChampions) / static_cast<double>(team) : 0.0;
        const double gold_pm = p.goldEarned / minutes;
        const double cs_pm = static_cast<double>(cs) / minutes;
        const double vision_pm = p.visionScore / minutes;

        // With the default row, a KDA of 6, a share of 0.25, 6 CS, 1.5 vision and 450 gold per
        // minute give 18 + 6.25 + 9 + 5 + 15 = 53.25. Values above a cap earn the full weight and
        // no more.
        double score = std::min(kda, kKdaCap) / kKdaCap * w.kda;
        score += share * w.damage;
        score += std::min(cs_pm, kCsPerMinuteCap) / kCsPerMinuteCap * w.cs;
        score += std::min(vision_pm, kVisionPerMinuteCap) / kVisionPerMinuteCap * w.vision;
        score += std::min(gold_pm, kGoldPerMinuteCap) / kGoldPerMinuteCap * w.gold;

        PerformanceScore s;
        s.puuid = p.puuid;
        s.championName = p.championName.value_or(std::string());
        s.summonerName = display_name(p);
        s.teamId = p.teamId;
        s.kills = p.kills;
        s.deaths = p.deaths;
        s.assists = p.assists;
        s.totalDamage = p.totalDamageDealtToChampions;
        s.cs = clamp_to_i32(cs);
        s.visionScore = p.visionScore;
        s.goldEarned = p.goldEarned;
        s.win = p.win;
        s.performanceScore = score;
        out.push_back(std::move(s));
    }

    // One walk, two bests: the first strictly best winner is MVP, the first strictly best loser SVP.
    PerformanceScore* mvp = nullptr;
    PerformanceScore* svp = nullptr;
    // Starting below zero lets a participant who scored exactly 0 still be picked.
    double best_win = -1.0;
    double best_loss = -1.0;
    for (auto& s : out) {
        double& best = s.win ? best_win : best_loss;
        if (s.performanceScore > best) {
            best = s.performanceScore;
            (s.win ? mvp : svp) = &s;
        }
    }
    // The flags must be set before the sort, which moves records between slots and would leave
    // these pointers on other participants. A side with nobody in it leaves its pointer null.
    if (mvp) mvp->isMvp = true;
    if (svp) svp->isSvp = true;

    std::stable_sort(out.begin(), out.end(), [](const PerformanceScore& a, const PerformanceScore& b) {
        return a.performanceScore > b.performanceScore;
    });
    return out;
}

}  // namespace tavrix::scoring
