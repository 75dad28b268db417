#pragma once
// Views of one match (and its timeline): one row per entry of info.participants, in that order.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/records.hpp"
#include "riot_api/match_v5.hpp"

namespace tavrix::analytics {

// Damage dealt to champions and taken, by type; an absent part counts 0 and the totals are the sums of the parts.
std::vector<DamageBreakdownEntry> damage_breakdown(const riot::MatchDto& match);

// The rating word of a vision score per minute.
std::string_view vision_rating(double per_minute);
// Vision score per minute of a game counted as at least one minute, with its rating.
std::vector<VisionEntry> vision_analysis(const riot::MatchDto& match);

// Q, W and E ordered by their casts, most first; equal counts keep the order Q, W, E.
std::vector<SkillOrderEntry> skill_order_analysis(const riot::MatchDto& match);

// One participant's values in one timeline frame.
struct FrameStats {
    std::int32_t gold = 0;  // totalGold
    std::int32_t cs = 0;    // minionsKilled + jungleMinionsKilled
    std::int64_t xp = 0;
    friend bool operator==(const FrameStats&, const FrameStats&) = default;
};
// The entry of the frame's participantFrames under key; zeros for no frame or no entry.
FrameStats participant_frame_stats(const riot::TimelineFrameDto* frame, std::string_view key);

// Final items, and gold, creep score and level at minutes 10 and 15 (the last frame of the minute that holds the
// participant).
std::vector<BuildPathEntry> build_path_analysis(const riot::MatchDto& match, const riot::MatchTimelineDto& timeline);

// Differences to the lane opponent (the first participant of the other team on the same non-empty position) in
// the first frame of [600000, 659999] and of [900000, 959999] milliseconds.
std::vector<EarlyGameEntry> early_game_analysis(const riot::MatchDto& match, const riot::MatchTimelineDto& timeline);

// The comma-separated table: a header line, then one line per participant, every line ending in a line feed.
std::string export_csv(const riot::MatchDto& match);

}  // namespace tavrix::analytics
