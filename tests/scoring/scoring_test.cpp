// Performance scoring: the weight rows, caps, the name chain, MVP and SVP, the order; and every real match
// against a computation straight from its JSON document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/document.hpp"
#include "riot_api/match_v5.hpp"
#include "scoring/scoring.hpp"
#include "support/files.hpp"

namespace tavrix::scoring {
namespace {

using riot::MatchDto;
using riot::ParticipantDto;

// Sets just what identifies a player and its side. Other fields keep the DTO's defaults, so a test
// states only the values that bear on its score.
ParticipantDto player(std::string puuid, std::int32_t team, bool win) {
    ParticipantDto p;
    p.puuid = std::move(puuid);
    p.teamId = team;
    p.win = win;
    return p;
}

// The duration is in seconds, as the scoring divides it by 60 to get minutes.
MatchDto match_of(std::int64_t duration, std::vector<ParticipantDto> participants) {
    MatchDto m;
    m.info.gameDuration = duration;
    m.info.participants = std::move(participants);
    return m;
}

// The worked example: a MIDDLE player, 30 minutes, 10/2/5, 30000 of 100000 damage, 240 CS, vision 30, 12000 gold.
ParticipantDto worked_example() {
    ParticipantDto p = player("mid-player", 100, true);
    p.teamPosition = "MIDDLE";
    p.kills = 10;
    p.deaths = 2;
    p.assists = 5;
    p.totalDamageDealtToChampions = 30000;
    p.totalMinionsKilled = 200;
    p.neutralMinionsKilled = 40;
    p.visionScore = 30;
    p.goldEarned = 12000;
    return p;
}

// Plays on team 100 like the worked example, so its damage goes into the same team total: 30000 +
// 70000 makes the example's share 0.3.
ParticipantDto teammate_damage(std::int64_t damage) {
    ParticipantDto p = player("mate", 100, true);
    p.totalDamageDealtToChampions = damage;
    return p;
}

TEST(Scoring, WorkedExample) {
    const auto scores = compute_performance_scores(match_of(1800, {worked_example(), teammate_damage(70000)}));
    ASSERT_EQ(scores.size(), 2u);
    const PerformanceScore& s = scores[0];
    EXPECT_EQ(s.puuid, "mid-player");
    // Compared exactly, not within a tolerance: even a change in the order of the floating-point
    // steps that alters the last bit fails here and in the JSON text below.
    EXPECT_EQ(s.performanceScore, 56.41666666666667);
    EXPECT_EQ(s.cs, 240);
    EXPECT_EQ(s.totalDamage, 30000);
    EXPECT_TRUE(s.isMvp);
    EXPECT_FALSE(s.isSvp);
    EXPECT_EQ(json::to_compact(s),
              R"({"puuid":"mid-player","championName":"","summonerName":"mid-play","teamId":100,"kills":10,)"
              R"("deaths":2,"assists":5,"totalDamage":30000,"cs":240,"visionScore":30,"goldEarned":12000,)"
              R"("win":true,"performanceScore":56.41666666666667,"isMvp":true,"isSvp":false})");
}

// One participant alone on its team (damage share 1 when it dealt any damage) in a 600-second match.
struct SoloCase {
    const char* name;
    // An absent position and an empty one are separate inputs, and both must end in the default
    // row.
    std::optional<std::string> position;
    std::int32_t kills, deaths, assists;
    std::int64_t damage;
    std::int32_t minions, neutral, vision, gold;
    // In seconds. Less than 60 counts as one full minute, while longer times keep their fraction:
    // 90 seconds with 450 gold is 300 gold a minute, half of the cap of 600, so 10 of 20 points.
    std::int64_t duration;
    double expected;
};

// The row cases deal 1 damage for a full share and reach half of the other caps, with no KDA. For
// TOP that is 25 + 15 / 2 for CS + 10 / 2 for vision + 20 / 2 for gold = 47.5, so a wrong weight
// in any of these four columns changes the sum.
TEST(Scoring, WeightsCapsAndMinutes) {
    // 10 minutes: caps are KDA 10, 6000 gold, 100 CS, 30 vision.
    const std::vector<SoloCase> cases = {
        {"every cap, all the damage", "TOP", 10, 0, 0, 500, 100, 0, 30, 6000, 600, 100.0},
        {"far above every cap", "UTILITY", 90, 1, 90, 1, 5000, 5000, 900, 900000, 600, 100.0},
        {"zero deaths: KDA is kills + assists", "TOP", 2, 0, 1, 0, 0, 0, 0, 0, 600, 3.0 / 10.0 * 30},
        {"zero deaths, capped at 10", "TOP", 20, 0, 20, 0, 0, 0, 0, 0, 600, 30.0},
        {"deaths divide", "TOP", 6, 4, 2, 0, 0, 0, 0, 0, 600, 2.0 / 10.0 * 30},
        {"team damage 0: no share", "MIDDLE", 0, 1, 0, 0, 0, 0, 0, 0, 600, 0.0},
        {"TOP row", "TOP", 0, 1, 0, 1, 50, 0, 15, 3000, 600, 25 + 7.5 + 5 + 10},
        {"JUNGLE row", "JUNGLE", 0, 1, 0, 1, 50, 0, 15, 3000, 600, 20 + 5 + 10 + 10},
        {"MIDDLE row", "MIDDLE", 0, 1, 0, 1, 50, 0, 15, 3000, 600, 30 + 7.5 + 5 + 10},
        {"BOTTOM row", "BOTTOM", 0, 1, 0, 1, 50, 0, 15, 3000, 600, 30 + 10 + 2.5 + 10},
        {"UTILITY row", "UTILITY", 0, 1, 0, 1, 50, 0, 15, 3000, 600, 10 + 2.5 + 20 + 5},
        {"absent position: default row", std::nullopt, 0, 1, 0, 1, 50, 0, 15, 3000, 600, 25 + 7.5 + 5 + 10},
        {"empty position: default row", "", 0, 1, 0, 0, 0, 0, 0, 6000, 600, 20},
        {"lower case scores as TOP, not UTILITY", "utility", 0, 1, 0, 1, 0, 0, 0, 0, 600, 25},
        {"other text: default row", "SUPPORT", 0, 1, 0, 0, 0, 0, 30, 0, 600, 10},
        {"neutral minions count as CS", "TOP", 0, 1, 0, 0, 20, 30, 0, 0, 600, 5.0 / 10.0 * 15},
        {"duration 0 counts as one minute", "TOP", 0, 1, 0, 0, 10, 0, 3, 600, 0, 15 + 10 + 20},
        {"duration 59 counts as one minute", "TOP", 0, 1, 0, 0, 5, 0, 0, 0, 59, 5.0 / 10.0 * 15},
        {"negative duration counts as one minute", "TOP", 0, 1, 0, 0, 0, 0, 0, 300, -600, 10},
        {"90 seconds: 1.5 minutes", "TOP", 0, 1, 0, 0, 0, 0, 0, 450, 90, 300.0 / 600.0 * 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParticipantDto p = player("solo", 100, true);
        p.teamPosition = c.position;
        p.kills = c.kills;
        p.deaths = c.deaths;
        p.assists = c.assists;
        p.totalDamageDealtToChampions = c.damage;
        p.totalMinionsKilled = c.minions;
        p.neutralMinionsKilled = c.neutral;
        p.visionScore = c.vision;
        p.goldEarned = c.gold;
        const auto scores = compute_performance_scores(match_of(c.duration, {p}));
        ASSERT_EQ(scores.size(), 1u);
        EXPECT_DOUBLE_EQ(scores[0].performanceScore, c.expected);
        // The reported CS is the plain total, neither per minute nor capped: the case far above
        // every cap scores as 100 CS would but still reports 10000.
        EXPECT_EQ(scores[0].cs, c.minions + c.neutral);
    }
}

// With every measure capped at its full weight, a sum of 100 is what makes 100 the best score for
// each position. A change to one weight therefore needs an opposite change in the same row.
TEST(Scoring, EveryRowSumsToOneHundred) {
    const std::vector<std::optional<std::string>> positions = {"TOP", "JUNGLE", "MIDDLE", "BOTTOM", "UTILITY",
                                                               "", "Top", std::nullopt};
    for (const auto& pos : positions) {
        // A null pointer stands for an absent position. "Top" is in the list because the match is
        // case-sensitive and it must get a complete row too.
        const Weights w = weights_for(pos ? &*pos : nullptr);
        EXPECT_EQ(w.kda + w.damage + w.gold + w.cs + w.vision, 100.0) << pos.value_or("(none)");
    }
}

// Team 100 deals 4000 in all, so a has 0.25 of it and b 0.75. Were the total taken over the whole
// match, c would have 50 / 4050 instead of its full share.
TEST(Scoring, DamageShareIsPerTeam) {
    ParticipantDto a = player("a", 100, true), b = player("b", 100, true), c = player("c", 200, false);
    a.totalDamageDealtToChampions = 1000;
    b.totalDamageDealtToChampions = 3000;
    c.totalDamageDealtToChampions = 50;  // alone on its team: share 1
    const auto scores = compute_performance_scores(match_of(600, {a, b, c}));
    // The result is sorted by score, here c, b, a, so the scores are looked up by puuid and not by
    // input position.
    std::map<std::string, double> by;
    for (const auto& s : scores) by[s.puuid] = s.performanceScore;
    EXPECT_DOUBLE_EQ(by["a"], 0.25 * 25);
    EXPECT_DOUBLE_EQ(by["b"], 0.75 * 25);
    EXPECT_DOUBLE_EQ(by["c"], 25);
}

// The chain moves on only when a name is absent; a name that is present but empty ends it. The cut
// of the puuid counts UTF-8 characters: nine two-byte letters become eight, which is 16 bytes,
// where a cut at 8 bytes would leave four.
TEST(Scoring, NameChain) {
    struct Case {
        const char* name;
        std::optional<std::string> riot_id, summoner;
        std::string puuid, expected;
    };
    const std::vector<Case> cases = {
        {"riot id first", "Riot", "Summ", "0123456789", "Riot"},
        {"empty riot id stays empty", "", "Summ", "0123456789", ""},
        {"summoner name next", std::nullopt, "Summ", "0123456789", "Summ"},
        {"empty summoner name stays empty", std::nullopt, "", "0123456789", ""},
        {"first 8 characters of the puuid", std::nullopt, std::nullopt, "0123456789", "01234567"},
        {"a short puuid whole", std::nullopt, std::nullopt, "abcde", "abcde"},
        {"exactly 8", std::nullopt, std::nullopt, "abcdefgh", "abcdefgh"},
        {"characters, not bytes", std::nullopt, std::nullopt, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"empty puuid", std::nullopt, std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParticipantDto p = player(c.puuid, 100, true);
        p.riotIdGameName = c.riot_id;
        p.summonerName = c.summoner;
        p.championName = "Ahri";
        const auto scores = compute_performance_scores(match_of(600, {p}));
        ASSERT_EQ(scores.size(), 1u);
        EXPECT_EQ(scores[0].summonerName, c.expected);
        EXPECT_EQ(scores[0].championName, "Ahri");
    }
}

// The puuids of the list in its order, with "*" after the MVP and "+" after the SVP.
std::vector<std::string> marked(const std::vector<PerformanceScore>& scores) {
    // Order and marks go into one list of strings, so a single comparison checks both, and a mark
    // on the wrong player or on two players shows up.
    std::vector<std::string> out;
    for (const auto& s : scores) out.push_back(s.puuid + (s.isMvp ? "*" : "") + (s.isSvp ? "+" : ""));
    return out;
}

// Kills alone decide the score, as there is no damage, gold, CS or vision: 4 kills give a KDA of
// 0.4 and a score of 1.2. Team and result do not change it, so winners and losers can be made to
// tie.
ParticipantDto with_kills(std::string puuid, std::int32_t team, bool win, std::int32_t kills) {
    ParticipantDto p = player(std::move(puuid), team, win);
    p.kills = kills;
    p.deaths = 10;  // KDA kills / 10, score 3 × kills / 10
    return p;
}

// Both sides share one ranking, and the marks go by who won, not by team id: two winners on
// different teams still give one MVP. In the tie case b, c and d all score 1.2 and stay in input
// order, so the loser d follows both winners and a, with 0.3, is last.
TEST(Scoring, MvpSvpAndOrder) {
    struct Case {
        const char* name;
        std::vector<ParticipantDto> participants;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"no participants", {}, {}},
        {"one winner", {with_kills("w", 100, true, 1)}, {"w*"}},
        {"one loser", {with_kills("l", 200, false, 1)}, {"l+"}},
        {"best of each side, sorted",
         {with_kills("l1", 200, false, 3), with_kills("w1", 100, true, 2), with_kills("w2", 100, true, 5),
          with_kills("l2", 200, false, 1)},
         {"w2*", "l1+", "w1", "l2"}},
        {"tie of winners: the first listed is MVP, both keep their order",
         {with_kills("a", 100, true, 1), with_kills("b", 100, true, 4), with_kills("c", 100, true, 4),
          with_kills("d", 200, false, 4)},
         {"b*", "c", "d+", "a"}},
        {"nobody won: no MVP, the best loser is SVP",
         {with_kills("x", 100, false, 1), with_kills("y", 200, false, 2)}, {"y+", "x"}},
        {"nobody lost: no SVP", {with_kills("x", 100, true, 2), with_kills("y", 200, true, 1)}, {"x*", "y"}},
        {"all zero: the first of each side still marked",
         {with_kills("a", 100, true, 0), with_kills("b", 200, false, 0), with_kills("c", 100, true, 0)},
         {"a*", "b+", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(marked(compute_performance_scores(match_of(600, c.participants))), c.expected);
    }
}

// Sums that do not fit their type must stop at its maximum instead of wrapping to a negative
// number. The CS total of a does so at the int32 limit, and the team's damage at the int64 limit,
// which makes each player's share 1 and not 0.5.
TEST(Scoring, ExtremeValuesStayFinite) {
    ParticipantDto a = player("a", 100, true), b = player("b", 100, true);
    a.totalDamageDealtToChampions = std::numeric_limits<std::int64_t>::max();
    b.totalDamageDealtToChampions = std::numeric_limits<std::int64_t>::max();
    a.kills = a.assists = std::numeric_limits<std::int32_t>::max();
    a.totalMinionsKilled = a.neutralMinionsKilled = std::numeric_limits<std::int32_t>::max();
    const auto scores = compute_performance_scores(match_of(600, {a, b}));
    ASSERT_EQ(scores.size(), 2u);
    for (const auto& s : scores) EXPECT_TRUE(std::isfinite(s.performanceScore)) << s.puuid;
    EXPECT_EQ(scores[0].puuid, "a");
    EXPECT_EQ(scores[0].cs, std::numeric_limits<std::int32_t>::max());
    // KDA, damage and CS are at full weight in the default row, while gold and vision are 0, which
    // gives 70. Player b has only the damage share.
    EXPECT_DOUBLE_EQ(scores[0].performanceScore, 30 + 25 + 15);  // the team's damage saturates: share 1
    EXPECT_DOUBLE_EQ(scores[1].performanceScore, 25);
    // a duration at the end of the range is just a long game
    const auto long_game = compute_performance_scores(match_of(std::numeric_limits<std::int64_t>::max(), {a, b}));
    for (const auto& s : long_game) EXPECT_TRUE(std::isfinite(s.performanceScore)) << s.puuid;
}

// ---- every real match against the formula applied to its raw document ----

struct Expected {
    // The entries stay in the document's order, while the computed scores are sorted, so the puuid
    // is what joins the two.
    std::string puuid;
    double score;
    bool win;
};

// A key that is missing and one that is null both count as 0, so an incomplete participant still
// gets a score.
double num(const json::Document& p, const char* key) {
    auto it = p.find(key);
    if (it == p.end() || it->is_null()) return 0.0;
    return it->get<double>();
}

// Works on the raw JSON and uses nothing from the scoring code, so that an error there is not
// repeated here. The weights and caps are therefore written out a second time, and a deliberate
// change to the formula has to be made in both places.
std::vector<Expected> independent_scores(const json::Document& doc) {
    const auto& info = doc.at("info");
    const double minutes = std::max(num(info, "gameDuration") / 60.0, 1.0);
    std::map<long long, double> team;
    // The team totals need a full pass of their own, since a share is only right once every
    // teammate's damage has been added.
    for (const auto& p : info.at("participants")) team[p.at("teamId").get<long long>()] += num(p, "totalDamageDealtToChampions");
    std::vector<Expected> out;
    for (const auto& p : info.at("participants")) {
        const auto pos_it = p.find("teamPosition");
        const std::string pos = pos_it != p.end() && pos_it->is_string() ? pos_it->get<std::string>() : "";
        // This row serves TOP and any absent or unknown position; the lines below replace it as a
        // whole for the other four.
        double wk = 30, wd = 25, wg = 20, wc = 15, wv = 10;
        if (pos == "JUNGLE") wk = 30, wd = 20, wg = 20, wc = 10, wv = 20;
        if (pos == "MIDDLE") wk = 25, wd = 30, wg = 20, wc = 15, wv = 10;
        if (pos == "BOTTOM") wk = 25, wd = 30, wg = 20, wc = 20, wv = 5;
        if (pos == "UTILITY") wk = 35, wd = 10, wg = 10, wc = 5, wv = 40;
        const double deaths = num(p, "deaths");
        // Zero deaths divide by 1, so the KDA is then kills + assists: 2 and 1 give 3.
        const double kda = (num(p, "kills") + num(p, "assists")) / (deaths == 0 ? 1 : deaths);
        const double t = team[p.at("teamId").get<long long>()];
        // A team without damage would divide 0 by 0 and give NaN, which would spread to the whole
        // score.
        const double share = t > 0 ? num(p, "totalDamageDealtToChampions") / t : 0;
        const double cs = (num(p, "totalMinionsKilled") + num(p, "neutralMinionsKilled")) / minutes;
        // Each measure is cut at its cap, turned into a fraction of it and multiplied by its
        // weight, so none can add more than its weight. For example, 8 CS a minute is 8 / 10 × 15
        // = 12 points in the default row.
        const double score = std::min(kda, 10.0) / 10 * wk + share * wd + std::min(cs, 10.0) / 10 * wc +
                             std::min(num(p, "visionScore") / minutes, 3.0) / 3 * wv +
                             std::min(num(p, "goldEarned") / minutes, 600.0) / 600 * wg;
        out.push_back({p.at("puuid").get<std::string>(), score, p.at("win").get<bool>()});
    }
    return out;
}

TEST(Scoring, RealMatchesAgreeWithTheirDocuments) {
    const std::filesystem::path dir(TAVRIX_FIXTURES_DIR);
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no real documents folder";
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // Searching back from position 0 can match only at the start of the name, so this is a
        // prefix test; other documents in the folder are passed over.
        if (name.rfind("match-v5.match.", 0) != 0) continue;
        SCOPED_TRACE(name);
        ++files;
        const std::string text = test::read_file(e.path());
        auto match = riot::read_match_body(text);
        ASSERT_TRUE(match) << match.error().to_string();
        auto doc = json::parse(text);
        ASSERT_TRUE(doc);
        const auto expected = independent_scores(*doc);
        const auto scores = compute_performance_scores(*match);
        // With equal sizes and each expected puuid found below, no participant is lost and none is
        // added.
        ASSERT_EQ(scores.size(), expected.size());

        // Each participant's score, found by puuid.
        for (const auto& want : expected) {
            auto it = std::find_if(scores.begin(), scores.end(), [&](const auto& s) { return s.puuid == want.puuid; });
            ASSERT_NE(it, scores.end()) << want.puuid;
            EXPECT_TRUE(std::isfinite(it->performanceScore));
            // The two computations may round differently in the last digits, so a tiny difference
            // is allowed, as it is for the upper limit of 100 below.
            EXPECT_NEAR(it->performanceScore, want.score, 1e-9) << want.puuid;
            EXPECT_GE(it->performanceScore, 0.0);
            EXPECT_LE(it->performanceScore, 100.0 + 1e-9);
        }
        // Sorted, best first; one MVP among the winners and one SVP among the losers, each the side's best.
        EXPECT_TRUE(std::is_sorted(scores.begin(), scores.end(),
                                   [](const auto& a, const auto& b) { return a.performanceScore > b.performanceScore; }));
        const auto count_if = [&](auto pred) { return std::count_if(scores.begin(), scores.end(), pred); };
        // A mark exists only where its side does: a match in which nobody won must have no MVP,
        // and one in which nobody lost no SVP.
        const bool any_win = count_if([](const auto& s) { return s.win; }) > 0;
        const bool any_loss = count_if([](const auto& s) { return !s.win; }) > 0;
        EXPECT_EQ(count_if([](const auto& s) { return s.isMvp; }), any_win ? 1 : 0);
        EXPECT_EQ(count_if([](const auto& s) { return s.isSvp; }), any_loss ? 1 : 0);
        for (const auto& s : scores) {
            if (s.isMvp) {
                EXPECT_TRUE(s.win);
            }
            if (s.isSvp) {
                EXPECT_FALSE(s.win);
            }
        }
        if (any_win) {
            // The list is sorted best first, so the first winner found is the best one. Together
            // with the count above, this shows that the only MVP mark is on the right player, also
            // when scores tie.
            auto first_win = std::find_if(scores.begin(), scores.end(), [](const auto& s) { return s.win; });
            EXPECT_TRUE(first_win->isMvp);
        }
        if (any_loss) {
            auto first_loss = std::find_if(scores.begin(), scores.end(), [](const auto& s) { return !s.win; });
            EXPECT_TRUE(first_loss->isSvp);
        }
        // Written as JSON, every score is a number.
        const std::string written = json::to_compact(scores);
        EXPECT_EQ(written.find("null"), std::string::npos);
    }
    // Without this lower limit, a folder with no matching file would let the test pass with
    // nothing compared.
    EXPECT_GE(files, 8);
}

}  // namespace
}  // namespace tavrix::scoring
