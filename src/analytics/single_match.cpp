/*
 * Breaks a single match down into one row per participant, in the order of the match's own list,
 * as records or as CSV text. Damage, vision, skill order and the CSV need only the match, while
 * the build path and early game views also read the timeline. The two inputs are joined by
 * participant id, which is a number in the match and a text key in the timeline frames. Nothing is
 * kept between calls, and optional values that are absent become 0 or an empty text.
 */
#include "analytics/single_match.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "analytics/text.hpp"

namespace tavrix::analytics {

namespace {

std::string name_of(const riot::ParticipantDto& p) { return p.championName.value_or(std::string()); }

// A game shorter than a minute (or of no or negative length) counts as one minute.
double minutes_of(const riot::MatchInfo& info) { return std::max(static_cast<double>(info.gameDuration) / 60.0, 1.0); }

// The decimal text of a participant id, the key of participantFrames.
struct IdKey {
    // The longest 32-bit value, -2147483648, takes 11 characters. No terminator is written, which
    // is why size is kept beside the buffer.
    char buf[12];
    std::size_t size;
    explicit IdKey(std::int32_t id) { size = static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, id).ptr - buf); }
    // The view points into this object, so the IdKey has to be a named variable that outlives
    // every use of it.
    std::string_view view() const { return {buf, size}; }
};

}  // namespace

std::vector<DamageBreakdownEntry> damage_breakdown(const riot::MatchDto& match) {
    std::vector<DamageBreakdownEntry> out;
    out.reserve(match.info.participants.size());
    for (const auto& p : match.info.participants) {
        DamageBreakdownEntry e;
        e.puuid = p.puuid;
        e.championName = name_of(p);
        e.physicalDamage = p.physicalDamageDealtToChampions.value_or(0);
        e.magicDamage = p.magicDamageDealtToChampions.value_or(0);
        e.trueDamage = p.trueDamageDealtToChampions.value_or(0);
        // The total is built from the three parts, so it always matches the row, even where a
        // missing part counted as 0.
        e.totalDamage = wrapping_add(wrapping_add(e.physicalDamage, e.magicDamage), e.trueDamage);
        e.physicalTaken = p.physicalDamageTaken.value_or(0);
        e.magicTaken = p.magicDamageTaken.value_or(0);
        e.trueTaken = p.trueDamageTaken.value_or(0);
        e.totalTaken = wrapping_add(wrapping_add(e.physicalTaken, e.magicTaken), e.trueTaken);
        out.push_back(std::move(e));
    }
    return out;
}

std::string_view vision_rating(double per_minute) {
    // The limits are tested from the top down and include their lower bound: exactly 1.5 is "Good"
    // and 1.49 is "Average".
    if (per_minute >= 2.0) return "Excellent";
    if (per_minute >= 1.5) return "Good";
    if (per_minute >= 1.0) return "Average";
    return "Below Average";
}

std::vector<VisionEntry> vision_analysis(const riot::MatchDto& match) {
    const double minutes = minutes_of(match.info);
    std::vector<VisionEntry> out;
    out.reserve(match.info.participants.size());
    for (const auto& p : match.info.participants) {
        VisionEntry e;
        e.puuid = p.puuid;
        e.championName = name_of(p);
        e.visionScore = p.visionScore;
        e.wardsPlaced = p.wardsPlaced;
        e.wardsKilled = p.wardsKilled;
        e.controlWardsPurchased = p.visionWardsBoughtInGame;
        // A score of 45 in a 30-minute game gives 1.5 per minute. The rating below is taken from
        // this unrounded value.
        e.visionScorePerMinute = static_cast<double>(p.visionScore) / minutes;
        e.visionRating = vision_rating(e.visionScorePerMinute);
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<SkillOrderEntry> skill_order_analysis(const riot::MatchDto& match) {
    std::vector<SkillOrderEntry> out;
    out.reserve(match.info.participants.size());
    for (const auto& p : match.info.participants) {
        // The fourth spell takes no part in the ranking. The pairs start in Q, W, E order and the
        // sort is stable, so ties keep it: casts of 50, 80 and 50 give W, Q, E.
        std::array<std::pair<const char*, std::int32_t>, 3> skills{
            {{"Q", p.spell1Casts}, {"W", p.spell2Casts}, {"E", p.spell3Casts}}};
        std::stable_sort(skills.begin(), skills.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        SkillOrderEntry e;
        e.championName = name_of(p);
        e.skillOrder.reserve(3);
        for (const auto& s : skills) e.skillOrder.emplace_back(s.first);
        e.spell1Casts = p.spell1Casts;
        e.spell2Casts = p.spell2Casts;
        e.spell3Casts = p.spell3Casts;
        e.spell4Casts = p.spell4Casts;
        out.push_back(std::move(e));
    }
    return out;
}

FrameStats participant_frame_stats(const riot::TimelineFrameDto* frame, std::string_view key) {
    // Accepting null lets early_game_analysis pass its frame on without checking whether the
    // timeline reached that minute.
    if (!frame || frame->participantFrames.empty()) return {};
    // participant ids are short texts: the key fits the string's inline buffer, so the lookup allocates nothing
    const auto it = frame->participantFrames.find(std::string(key));
    if (it == frame->participantFrames.end()) return {};
    const auto& f = it->second;
    // The values fill gold, cs and xp by position, so their order has to follow the members of
    // FrameStats. The cs is lane and jungle minions together.
    return {f.totalGold, wrapping_add(f.minionsKilled, f.jungleMinionsKilled), f.xp};
}

std::vector<BuildPathEntry> build_path_analysis(const riot::MatchDto& match, const riot::MatchTimelineDto& timeline) {
    std::vector<BuildPathEntry> out;
    out.reserve(match.info.participants.size());
    for (const auto& p : match.info.participants) {
        BuildPathEntry e;
        e.participantId = p.participantId;
        e.championName = name_of(p);
        const IdKey key(p.participantId);
        // Built once per participant, outside the loop, because the same key is looked up in every
        // frame.
        const std::string key_text(key.view());
        for (const auto& frame : timeline.info.frames) {
            const auto it = frame.participantFrames.find(key_text);
            if (it == frame.participantFrames.end()) continue;
            // Integer division drops the milliseconds within the minute: 600000 to 659999 give 10,
            // and 660000 already gives 11.
            const std::int64_t minute = frame.timestamp / 60000;
            const auto& f = it->second;
            // The loop goes on after a hit, so when several frames fall into the same minute the
            // last one stays. early_game_analysis keeps the first one instead.
            if (minute == 15) {
                e.goldAt15 = f.totalGold;
                e.csAt15 = wrapping_add(f.minionsKilled, f.jungleMinionsKilled);
                e.levelAt15 = f.level;
            } else if (minute == 10) {
                e.goldAt10 = f.totalGold;
                e.csAt10 = wrapping_add(f.minionsKilled, f.jungleMinionsKilled);
                e.levelAt10 = f.level;
            }
        }
        for (const std::int32_t item : {p.item0, p.item1, p.item2, p.item3, p.item4, p.item5, p.item6}) {
            // Item id 0 is skipped; the remaining items keep their slot order.
            if (item != 0) e.finalItems.push_back(item);
        }
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<EarlyGameEntry> early_game_analysis(const riot::MatchDto& match, const riot::MatchTimelineDto& timeline) {
    // The frames are the same for all participants, so they are searched once up front. Either
    // pointer stays null when the game ended before that minute or no frame falls into it.
    const riot::TimelineFrameDto* at10 = nullptr;
    const riot::TimelineFrameDto* at15 = nullptr;
    for (const auto& frame : timeline.info.frames) {
        if (!at10 && frame.timestamp >= 600000 && frame.timestamp <= 659999) at10 = &frame;
        if (!at15 && frame.timestamp >= 900000 && frame.timestamp <= 959999) at15 = &frame;
    }
    const auto& participants = match.info.participants;
    std::vector<EarlyGameEntry> out;
    out.reserve(participants.size());
    for (const auto& p : participants) {
        const riot::ParticipantDto* opponent = nullptr;
        // An absent position and an empty one are treated alike, and both skip the search for an
        // opponent.
        const std::string_view position = p.teamPosition ? std::string_view(*p.teamPosition) : std::string_view();
        if (!position.empty()) {
            for (const auto& o : participants) {
                // The opponent is the first participant of another team with exactly the same
                // position text. Should two share the position, the earlier in the list is taken.
                if (o.teamId != p.teamId && o.teamPosition && *o.teamPosition == position) {
                    opponent = &o;
                    break;
                }
            }
        }
        const IdKey key(p.participantId);
        const FrameStats own10 = participant_frame_stats(at10, key.view());
        const FrameStats own15 = participant_frame_stats(at15, key.view());
        // Without an opponent both keep their default state, and the differences below are
        // computed all the same.
        FrameStats opp10, opp15;
        if (opponent) {
            const IdKey opponent_key(opponent->participantId);
            opp10 = participant_frame_stats(at10, opponent_key.view());
            opp15 = participant_frame_stats(at15, opponent_key.view());
        }
        EarlyGameEntry e;
        e.participantId = p.participantId;
        e.championName = name_of(p);
        // 3500 gold against 3200 gives 300, and the opponent's own row shows -300 when the two are
        // matched with each other.
        e.goldDiffAt10 = wrapping_sub(own10.gold, opp10.gold);
        e.goldDiffAt15 = wrapping_sub(own15.gold, opp15.gold);
        e.csDiffAt10 = wrapping_sub(own10.cs, opp10.cs);
        e.csDiffAt15 = wrapping_sub(own15.cs, opp15.cs);
        e.xpDiffAt10 = wrapping_sub(own10.xp, opp10.xp);
        e.xpDiffAt15 = wrapping_sub(own15.xp, opp15.xp);
        out.push_back(std::move(e));
    }
    return out;
}

namespace {

// A text field: as it is, or quoted with inner quotes doubled when it holds a separator, a quote or a line break.
void csv_field(std::string& out, std::string_view text) {
    // Most values need no quoting and are appended unchanged.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        // The quote is written once here and again by the next line, so a"b becomes "a""b" with
        // the outer quotes.
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// A template because the columns can have integer types of different widths.
template <class Int>
void csv_number(std::string& out, Int v) {
    // 24 characters hold any 64-bit integer, whose decimal text takes at most 20 including the
    // sign.
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

}  // namespace

std::string export_csv(const riot::MatchDto& match) {
    // The fields below are written in exactly this order, so a new column needs its name here and
    // its value at the same place in the loop.
    std::string out = "puuid,champion,kills,deaths,assists,damage,cs,vision,gold,win\n";
    // 128 characters per row is an estimate that saves reallocations; longer rows simply make the
    // string grow.
    out.reserve(out.size() + match.info.participants.size() * 128);
    for (const auto& p : match.info.participants) {
        csv_field(out, p.puuid);
        out += ',';
        // A missing name leaves the field empty, but the comma after it is still written so that
        // later columns do not shift.
        if (p.championName) csv_field(out, *p.championName);
        out += ',';
        csv_number(out, p.kills);
        out += ',';
        csv_number(out, p.deaths);
        out += ',';
        csv_number(out, p.assists);
        out += ',';
        csv_number(out, p.totalDamageDealtToChampions);
        out += ',';
        csv_number(out, wrapping_add(p.totalMinionsKilled, p.neutralMinionsKilled));
        out += ',';
        csv_number(out, p.visionScore);
        out += ',';
        csv_number(out, p.goldEarned);
        // The last field also ends the row, so the text ends with a line break. A match without
        // participants yields the header line alone.
        out += p.win ? ",true\n" : ",false\n";
    }
    return out;
}

}  // namespace tavrix::analytics
