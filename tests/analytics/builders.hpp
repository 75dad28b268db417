/*
 * Builds match, timeline and mastery records in memory, so a case can spell out its input in one
 * expression. P chains setters over one participant and converts to the Riot record, which
 * match_of gathers into a match; frame_at and timeline_of do the same for frames. Fields that no
 * builder sets keep the record's own defaults.
 */
#pragma once
// Small builders of Riot records for the analytics tables: each states only the fields its case is about.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "riot_api/champion_mastery.hpp"
#include "riot_api/match_v5.hpp"

namespace tavrix::test {

// A participant: P("me").champion(64, "LeeSin").kda(5, 0, 3).won()
struct P {
    riot::ParticipantDto p;
    // Setters return a reference to this object, so a chain on a temporary must be converted or
    // copied within the same full expression.
    explicit P(std::string puuid) { p.puuid = std::move(puuid); }
    P& id(std::int32_t v) { p.participantId = v; return *this; }
    P& team(std::int32_t v) { p.teamId = v; return *this; }
    // Leaving the name out clears one set earlier in the chain.
    P& champion(std::int32_t id, std::optional<std::string> name = std::nullopt) {
        p.championId = id;
        p.championName = std::move(name);
        return *this;
    }
    P& position(std::optional<std::string> v) { p.teamPosition = std::move(v); return *this; }
    P& kda(std::int32_t k, std::int32_t d, std::int32_t a) {
        p.kills = k;
        p.deaths = d;
        p.assists = a;
        return *this;
    }
    P& won(bool v = true) { p.win = v; return *this; }
    P& cs(std::int32_t minions, std::int32_t monsters) {
        p.totalMinionsKilled = minions;
        p.neutralMinionsKilled = monsters;
        return *this;
    }
    P& damage(std::int64_t v) { p.totalDamageDealtToChampions = v; return *this; }
    P& vision(std::int32_t v) { p.visionScore = v; return *this; }
    // Takes three states: true by default, false, or std::nullopt for an absent value.
    P& first_blood(std::optional<bool> v = true) { p.firstBloodKill = v; return *this; }
    P& gold(std::int32_t v) { p.goldEarned = v; return *this; }
    P& casts(std::int32_t q, std::int32_t w, std::int32_t e, std::int32_t r = 0) {
        p.spell1Casts = q;
        p.spell2Casts = w;
        p.spell3Casts = e;
        p.spell4Casts = r;
        return *this;
    }
    P& items(std::vector<std::int32_t> v) {
        // Pads with 0 or cuts to exactly seven, which keeps v[6] in range: items({3006}) gives
        // item0 = 3006 and zeros in item1 to item6.
        v.resize(7, 0);
        p.item0 = v[0]; p.item1 = v[1]; p.item2 = v[2]; p.item3 = v[3]; p.item4 = v[4]; p.item5 = v[5]; p.item6 = v[6];
        return *this;
    }
    // Implicit, so P chains can stand directly in match_of's participant list.
    operator riot::ParticipantDto() const { return p; }
};

// Participant and team ids are not assigned here; set them with id() and team() where a case needs
// them.
inline riot::MatchDto match_of(std::vector<riot::ParticipantDto> participants, std::int64_t duration = 1800) {
    riot::MatchDto m;
    m.info.gameDuration = duration;
    m.info.participants = std::move(participants);
    return m;
}

// One timeline frame: its time and the entries {participant id text, totals}.
struct FrameEntry {
    std::string key;
    // The order matters in brace lists: {"3", 1200, 40, 4, 6, 2500} is gold 1200, 40 minions, 4
    // monsters, level 6 and xp 2500.
    std::int32_t gold = 0, minions = 0, monsters = 0, level = 0, xp = 0;
};
inline riot::TimelineFrameDto frame_at(std::int64_t timestamp, std::vector<FrameEntry> entries = {}) {
    riot::TimelineFrameDto f;
    f.timestamp = timestamp;
    for (const auto& e : entries) {
        riot::ParticipantFrameDto pf;
        pf.totalGold = e.gold;
        pf.minionsKilled = e.minions;
        pf.jungleMinionsKilled = e.monsters;
        pf.level = e.level;
        pf.xp = e.xp;
        // A repeated key keeps the later entry.
        f.participantFrames[e.key] = pf;
    }
    return f;
}
// Frames stay in the order given, without sorting by timestamp.
inline riot::MatchTimelineDto timeline_of(std::vector<riot::TimelineFrameDto> frames) {
    riot::MatchTimelineDto t;
    t.info.frames = std::move(frames);
    return t;
}

// Level comes before points; swapped small literals would still compile.
inline riot::ChampionMasteryDto mastery_of(std::int64_t champion, std::int32_t level, std::int64_t points) {
    riot::ChampionMasteryDto m;
    m.championId = champion;
    m.championLevel = level;
    m.championPoints = points;
    return m;
}

}  // namespace tavrix::test
