// The views of one match: damage, vision, skill order, build path, early game and the CSV export.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "analytics/single_match.hpp"
#include "builders.hpp"
#include "json/document.hpp"

namespace tavrix::test {
namespace {

using analytics::FrameStats;

// Builds small matches and timelines with the builder helpers, runs an analysis on them and
// compares the rows, field by field or as compact JSON or CSV text, which also pins column order
// and number format. Damage, vision, skill order and the export read the match alone. Build path
// and early game also take a timeline and find a player in a frame by the text of the participant
// id. These two pick frames differently: build path wants the last frame of the minute that holds
// the player, early game the first frame of the window, whoever is in it.
TEST(DamageBreakdown, PartsAndTheirSums) {
    auto full = P("a").champion(1, "Ahri");
    // Totals must be summed from the parts: 1000 + 2000 + 0 = 3000 dealt and 10 + 20 + 30 = 60
    // taken. The stored 99999 and 7 disagree on purpose, so reading either would show in the row.
    full.p.physicalDamageDealtToChampions = 1000;
    full.p.magicDamageDealtToChampions = 2000;
    full.p.totalDamageDealtToChampions = 99999;  // never used
    full.p.physicalDamageTaken = 10;
    full.p.magicDamageTaken = 20;
    full.p.trueDamageTaken = 30;
    full.p.totalDamageTaken = 7;
    auto wraps = P("b");
    // The sums wrap in 64 bits instead of saturating: INT64_MAX + 2 gives -9223372036854775807,
    // and INT64_MIN - 1 gives INT64_MAX.
    wraps.p.physicalDamageDealtToChampions = INT64_MAX;
    wraps.p.trueDamageDealtToChampions = 2;
    wraps.p.magicDamageTaken = INT64_MIN;
    wraps.p.trueDamageTaken = -1;
    const auto rows = analytics::damage_breakdown(match_of({full, wraps, P("c")}));
    EXPECT_EQ(json::to_compact(rows),
              R"([{"puuid":"a","championName":"Ahri","physicalDamage":1000,"magicDamage":2000,"trueDamage":0,)"
              R"("totalDamage":3000,"physicalTaken":10,"magicTaken":20,"trueTaken":30,"totalTaken":60},)"
              R"({"puuid":"b","championName":"","physicalDamage":9223372036854775807,"magicDamage":0,"trueDamage":2,)"
              R"("totalDamage":-9223372036854775807,"physicalTaken":0,"magicTaken":-9223372036854775808,"trueTaken":-1,)"
              R"("totalTaken":9223372036854775807},)"
              R"({"puuid":"c","championName":"","physicalDamage":0,"magicDamage":0,"trueDamage":0,"totalDamage":0,)"
              R"("physicalTaken":0,"magicTaken":0,"trueTaken":0,"totalTaken":0}])");
    EXPECT_TRUE(analytics::damage_breakdown(match_of({})).empty());
}

// The rate is the score divided by the minutes played, with the minutes raised to at least one, so
// zero or negative durations can't divide by zero or flip the sign. The word follows from the
// rate.
TEST(VisionAnalysis, RateOfAtLeastOneMinuteAndItsWord) {
    struct Case {
        std::int64_t duration;
        std::int32_t score;
        double rate;
        const char* rating;
    };
    // The rows sit on both sides of the limits: 60 / 30 = 2.0 is already Excellent while 59 / 30
    // is still Good, and 30 / 30 = 1.0 is Average while 29 / 30 falls below. Minutes keep their
    // fraction: 90 s is 1.5 minutes, so a score of 3 gives 2.0; whole minutes would give 3.0.
    const Case cases[] = {
        {1800, 45, 1.5, "Good"},
        {1800, 59, 59.0 / 30.0, "Good"},
        {1800, 60, 2.0, "Excellent"},
        {1800, 30, 1.0, "Average"},
        {1800, 29, 29.0 / 30.0, "Below Average"},
        {30, 1, 1.0, "Average"},    // shorter than a minute: one minute
        {30, 0, 0.0, "Below Average"},
        {0, 3, 3.0, "Excellent"},   // no duration
        {-600, 1, 1.0, "Average"},  // negative duration
        {90, 3, 2.0, "Excellent"},
        {1500, -5, -0.2, "Below Average"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.duration) + " s, score " + std::to_string(c.score));
        const auto rows = analytics::vision_analysis(match_of({P("x").vision(c.score)}, c.duration));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_DOUBLE_EQ(rows[0].visionScorePerMinute, c.rate);
        EXPECT_EQ(rows[0].visionRating, c.rating);
    }
    auto p = P("me").champion(1, "Annie").vision(40);
    p.p.wardsPlaced = 12;
    p.p.wardsKilled = 3;
    p.p.visionWardsBoughtInGame = 4;
    // Sight wards have no column; the 99 must not leak into controlWardsPurchased, which comes
    // from the vision wards.
    p.p.sightWardsBoughtInGame = 99;
    EXPECT_EQ(json::to_compact(analytics::vision_analysis(match_of({p}, 1200))),
              R"([{"puuid":"me","championName":"Annie","visionScore":40,"wardsPlaced":12,"wardsKilled":3,)"
              R"("controlWardsPurchased":4,"visionScorePerMinute":2.0,"visionRating":"Excellent"}])");
    EXPECT_EQ(json::to_compact(analytics::vision_analysis(match_of({}))), "[]");
}

// Sorting is by cast count, highest first, and must be stable: equal counts stay in Q, W, E order,
// so {3, 9, 9} gives W, E, Q.
TEST(SkillOrder, MostCastFirstTiesKeepQWE) {
    struct Case {
        std::int32_t q, w, e;
        std::vector<std::string> order;
    };
    // The INT32_MIN and INT32_MAX row needs a real comparison; a comparator that subtracts the
    // counts would overflow and could reverse the order.
    const Case cases[] = {
        {10, 30, 20, {"W", "E", "Q"}},
        {5, 5, 5, {"Q", "W", "E"}},
        {0, 0, 7, {"E", "Q", "W"}},
        {3, 9, 9, {"W", "E", "Q"}},
        {-1, 0, 0, {"W", "E", "Q"}},  // signed comparison
        {INT32_MIN, INT32_MAX, 0, {"W", "E", "Q"}},
    };
    for (const auto& c : cases) {
        // The fourth spell gets 500 casts, more than the other counts in nearly all rows, yet it
        // must stay out of the order. Its count is still exported as spell4Casts.
        const auto rows = analytics::skill_order_analysis(match_of({P("x").casts(c.q, c.w, c.e, 500)}));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].skillOrder, c.order) << c.q << " " << c.w << " " << c.e;
    }
    EXPECT_EQ(json::to_compact(analytics::skill_order_analysis(match_of({P("x").champion(9, "Zed").casts(1, 2, 3, 4)}))),
              R"([{"championName":"Zed","skillOrder":["E","W","Q"],"spell1Casts":1,"spell2Casts":2,"spell3Casts":3,)"
              R"("spell4Casts":4}])");
}

// A missing frame, a frame without entries and an unknown id all give zeros, so callers need no
// check of their own before asking.
TEST(ParticipantFrameStats, EntryOrZeros) {
    // An entry lists id, gold, the two creep counts, level and xp. The creep counts are added, 70
    // + 8 = 78, and the level of 7 is not part of the result.
    const auto frame = frame_at(600000, {{"3", 4200, 70, 8, 7, 5000}, {"4", 1, INT32_MAX, 1, 1, -9}});
    const auto empty = frame_at(600000);
    EXPECT_EQ(analytics::participant_frame_stats(&frame, "3"), (FrameStats{4200, 78, 5000}));
    EXPECT_EQ(analytics::participant_frame_stats(&frame, "4"), (FrameStats{1, INT32_MIN, -9}));  // cs wraps
    // Ids are matched as text, not as numbers, so "03" does not find "3".
    EXPECT_EQ(analytics::participant_frame_stats(&frame, "03"), FrameStats{});
    EXPECT_EQ(analytics::participant_frame_stats(&frame, "5"), FrameStats{});
    EXPECT_EQ(analytics::participant_frame_stats(&empty, "3"), FrameStats{});
    EXPECT_EQ(analytics::participant_frame_stats(nullptr, "3"), FrameStats{});
}

// A frame belongs to the minute timestamp / 60000, rounded down for positive times: 600027 and
// 659999 are both minute 10, 660031 is minute 11. Within a minute a later frame replaces an
// earlier one, but only if it holds the player.
TEST(BuildPath, LastFrameOfEachMinuteThatHoldsThePlayer) {
    struct Case {
        const char* name;
        std::vector<riot::TimelineFrameDto> frames;
        std::int32_t gold10, gold15;
    };
    auto p3 = [](std::int32_t gold) { return FrameEntry{"3", gold, 1, 1, 1, 1}; };
    // The gold of 999 belongs to another participant; seeing it in a result would mean the lookup
    // ignored the id.
    auto other = FrameEntry{"4", 999, 9, 9, 9, 9};
    const std::vector<Case> cases = {
        {"minute 10 from the frame at 600027",
         {frame_at(0, {p3(1)}), frame_at(60012, {p3(2)}), frame_at(600027, {p3(3)}), frame_at(660031, {p3(4)}),
          frame_at(900050, {p3(5)})},
         3, 5},
        {"two frames of minute 10: the second", {frame_at(600000, {p3(10)}), frame_at(659999, {p3(11)})}, 11, 0},
        {"a frame without the player is skipped", {frame_at(600040, {other}), frame_at(630000, {p3(7)})}, 7, 0},
        {"a later frame of the minute without the player keeps the earlier", {frame_at(610000, {p3(7)}), frame_at(620000, {other})}, 7, 0},
        {"timeline ends before minute 15", {frame_at(600000, {p3(6)}), frame_at(840000, {p3(8)})}, 6, 0},
        {"negative times are minute 0", {frame_at(-600000, {p3(6)}), frame_at(-59999, {p3(8)})}, 0, 0},
        {"no frames", {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = analytics::build_path_analysis(match_of({P("me").id(3)}), timeline_of(c.frames));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].goldAt10, c.gold10);
        EXPECT_EQ(rows[0].goldAt15, c.gold15);
    }
    // Creep score again adds both counts: 60 + 10 = 70 at ten minutes and 90 + 20 = 110 at
    // fifteen.
    const auto t = timeline_of({frame_at(600000, {{"3", 4000, 60, 10, 8, 1}}), frame_at(900000, {{"3", 6000, 90, 20, 11, 2}})});
    // Empty item slots (0) are dropped and the rest keep their slot order. Participant -4 has no
    // entry in the timeline and still gets a row, filled with zeros.
    const auto rows = analytics::build_path_analysis(
        match_of({P("me").id(3).champion(1, "Ahri").items({3006, 0, 6672, 0, 0, 0, 3340}), P("b").id(-4)}), t);
    EXPECT_EQ(json::to_compact(rows),
              R"([{"participantId":3,"championName":"Ahri","finalItems":[3006,6672,3340],"goldAt10":4000,)"
              R"("goldAt15":6000,"csAt10":70,"csAt15":110,"levelAt10":8,"levelAt15":11},)"
              R"({"participantId":-4,"championName":"","finalItems":[],"goldAt10":0,"goldAt15":0,"csAt10":0,)"
              R"("csAt15":0,"levelAt10":0,"levelAt15":0}])");
}

// The windows are half open, 600000 up to but not including 660000, and 900000 up to 960000. The
// first frame inside decides, and later ones are not consulted even if the first lacks the player.
TEST(EarlyGame, FirstFrameOfEachWindow) {
    struct Case {
        const char* name;
        std::vector<riot::TimelineFrameDto> frames;
        std::int32_t gold10, gold15;
    };
    auto p3 = [](std::int32_t gold) { return FrameEntry{"3", gold, 0, 0, 0, 0}; };
    auto other = FrameEntry{"4", 999, 9, 9, 9, 9};
    // The third case is where this differs from build path: the frame at 600040 lacks the player,
    // so the result is 0, although the frame at 630000 would give 7.
    const std::vector<Case> cases = {
        {"the frame at 600027", {frame_at(0, {p3(1)}), frame_at(600027, {p3(3)}), frame_at(660031, {p3(4)})}, 3, 0},
        {"two frames of the window: the first", {frame_at(600000, {p3(10)}), frame_at(659999, {p3(11)})}, 10, 0},
        {"the first frame even without the player", {frame_at(600040, {other}), frame_at(630000, {p3(7)})}, 0, 0},
        {"window edges", {frame_at(599999, {p3(1)}), frame_at(660000, {p3(2)}), frame_at(959999, {p3(5)})}, 0, 5},
        {"15-minute window from 900000", {frame_at(899999, {p3(1)}), frame_at(900000, {p3(2)}), frame_at(950000, {p3(3)})}, 0, 2},
        {"no frames", {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = analytics::early_game_analysis(match_of({P("me").id(3)}), timeline_of(c.frames));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].goldDiffAt10, c.gold10);  // no opponent: the player's own values
        EXPECT_EQ(rows[0].goldDiffAt15, c.gold15);
    }
}

// The opponent is the first participant of the other team with exactly the same position text. An
// empty or absent position matches nobody, not even another empty one, and "middle" does not match
// "MIDDLE".
TEST(EarlyGame, LaneOpponents) {
    // participant i has gold 1000 * i, cs 10 * i, xp 100 * i at ten minutes, twice that at fifteen
    std::vector<FrameEntry> at10, at15;
    // Values proportional to the id make each difference name the opponent: participant 8 against
    // 2 has 1000 * (8 - 2) = 6000 gold at ten minutes, and any other opponent would give another
    // number.
    for (int i = 1; i <= 10; ++i) {
        at10.push_back({std::to_string(i), 1000 * i, 10 * i, 0, 1, 100 * i});
        at15.push_back({std::to_string(i), 2000 * i, 20 * i, 0, 1, 200 * i});
    }
    const auto t = timeline_of({frame_at(600000, at10), frame_at(900000, at15)});
    const auto m = match_of({
        P("1").id(1).team(100).position("MIDDLE"),
        P("2").id(2).team(100).position("UTILITY"),
        P("3").id(3).team(100).position(""),
        P("4").id(4).team(100).position(std::nullopt),
        P("5").id(5).team(100).position("middle"),
        P("6").id(6).team(200).position("MIDDLE"),
        P("7").id(7).team(200).position("UTILITY"),
        P("8").id(8).team(200).position("UTILITY"),
        P("9").id(9).team(200).position("UTILITY"),
        P("10").id(10).team(200).position(""),
    });
    const auto rows = analytics::early_game_analysis(m, t);
    ASSERT_EQ(rows.size(), 10u);
    struct Expect {
        std::int32_t id;
        std::int32_t opponent;  // 0: none
    };
    // Pairing need not be mutual: 7, 8 and 9 all face 2, but 2 faces 7, the first of them in match
    // order.
    const Expect expect[] = {{1, 6}, {2, 7}, {3, 0}, {4, 0}, {5, 0}, {6, 1}, {7, 2}, {8, 2}, {9, 2}, {10, 0}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& e = expect[i];
        SCOPED_TRACE(e.id);
        EXPECT_EQ(rows[i].participantId, e.id);
        // An opponent of 0 turns the formula into the player's own value, which is what a row
        // without an opponent must hold.
        EXPECT_EQ(rows[i].goldDiffAt10, 1000 * (e.id - e.opponent));
        EXPECT_EQ(rows[i].goldDiffAt15, 2000 * (e.id - e.opponent));
        EXPECT_EQ(rows[i].csDiffAt10, 10 * (e.id - e.opponent));
        EXPECT_EQ(rows[i].csDiffAt15, 20 * (e.id - e.opponent));
        EXPECT_EQ(rows[i].xpDiffAt10, 100 * (e.id - e.opponent));
        EXPECT_EQ(rows[i].xpDiffAt15, 200 * (e.id - e.opponent));
    }
    // 4200 against 3900 and back; wrapping differences; xp beyond 32 bits
    const auto t2 = timeline_of({frame_at(600000, {{"1", 4200, INT32_MIN, 0, 1, INT32_MAX}, {"2", 3900, 1, 0, 1, INT32_MIN}})});
    const auto rows2 = analytics::early_game_analysis(
        match_of({P("a").id(1).team(100).position("TOP").champion(1, "Garen"), P("b").id(2).team(200).position("TOP")}), t2);
    // Creep differences wrap in 32 bits: INT32_MIN - 1 becomes 2147483647. Xp is widened before
    // subtracting, so INT32_MAX - INT32_MIN gives the full 4294967295. There is no frame in the
    // second window, hence the zeros at fifteen.
    EXPECT_EQ(json::to_compact(rows2),
              R"([{"participantId":1,"championName":"Garen","goldDiffAt10":300,"goldDiffAt15":0,"csDiffAt10":2147483647,)"
              R"("csDiffAt15":0,"xpDiffAt10":4294967295,"xpDiffAt15":0},)"
              R"({"participantId":2,"championName":"","goldDiffAt10":-300,"goldDiffAt15":0,"csDiffAt10":-2147483647,)"
              R"("csDiffAt15":0,"xpDiffAt10":-4294967295,"xpDiffAt15":0}])");
}

// Lines end in a bare "\n", the last one included, and a match without participants still yields
// the header.
TEST(ExportCsv, HeaderAndOneLinePerParticipant) {
    const std::string header = "puuid,champion,kills,deaths,assists,damage,cs,vision,gold,win\n";
    EXPECT_EQ(header.size(), 62u);
    EXPECT_EQ(analytics::export_csv(match_of({})), header);
    const auto sample = P("p-1").champion(1, "Ahri").kda(7, 2, 11).damage(23456).cs(150, 30).vision(25).gold(12000).won();
    EXPECT_EQ(analytics::export_csv(match_of({sample})), header + "p-1,Ahri,7,2,11,23456,180,25,12000,true\n");
    // The cs column is the sum of both counts and wraps, INT32_MAX + 1 = -2147483648. Without a
    // champion the field is empty, leaving two commas in a row.
    EXPECT_EQ(analytics::export_csv(match_of({P("p-2").kda(-1, 0, 0).cs(INT32_MAX, 1).damage(INT64_MIN)})),
              header + "p-2,,-1,0,0,-9223372036854775808,-2147483648,0,0,false\n");
    // texts holding a separator, a quote or a line break are quoted; everything else is written byte for byte
    struct Case {
        std::string name;
        std::string field;
    };
    // A quote inside a quoted field is doubled, as in Kog""Maw. A semicolon, an apostrophe, spaces
    // and non-ASCII bytes do not cause quoting, and an empty text stays empty instead of becoming
    // "".
    const Case cases[] = {
        {"Nunu & Willump", "Nunu & Willump"},
        {"Nunu, Willump", "\"Nunu, Willump\""},
        {"Kog\"Maw", "\"Kog\"\"Maw\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"Ren\xc3\xa9 ;'", "Ren\xc3\xa9 ;'"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The same text goes in as puuid and champion, so both text columns must apply the same
        // quoting.
        EXPECT_EQ(analytics::export_csv(match_of({P(c.name).champion(1, c.name)})),
                  header + c.field + "," + c.field + ",0,0,0,0,0,0,0,false\n")
            << c.name;
    }
    std::vector<riot::ParticipantDto> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(P("p" + std::to_string(i)));
    const std::string csv = analytics::export_csv(match_of(ten));
    // Ten participants plus the header make 11 line ends.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 11);
    EXPECT_EQ(csv.back(), '\n');
    EXPECT_EQ(csv.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace tavrix::test
