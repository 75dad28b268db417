#pragma once
// match-v5: the match record with its participants, perks and teams, the timeline records, their readers and
// writers, and the match and timeline fetches.
//
// Matches and timelines are always read from a parsed document (a later duplicate key wins, no positions in
// messages); a fetched body has its null members removed first, so a null member reads like a missing one.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/error.hpp"
#include "json/record.hpp"
#include "json/result.hpp"
#include "riot_api/errors.hpp"
#include "riot_api/kept.hpp"
#include "riot_api/platform.hpp"
#include "runtime/runtime.hpp"

namespace tavrix::riot {

class RiotClient;

// ---- perks ----

struct StatPerks {
    std::int64_t defense = 0;
    std::int64_t flex = 0;
    std::int64_t offense = 0;
    friend bool operator==(const StatPerks&, const StatPerks&) = default;
    TAVRIX_JSON_RECORD(StatPerks)
};

struct PerkSelection {
    std::int64_t perk = 0;
    std::int64_t var1 = 0;
    std::int64_t var2 = 0;
    std::int64_t var3 = 0;
    friend bool operator==(const PerkSelection&, const PerkSelection&) = default;
    TAVRIX_JSON_RECORD(PerkSelection)
};

struct PerkStyle {
    std::string description;
    std::int64_t style = 0;
    std::vector<PerkSelection> selections;
    friend bool operator==(const PerkStyle&, const PerkStyle&) = default;
    TAVRIX_JSON_RECORD(PerkStyle)
};

struct ParticipantPerks {
    std::optional<StatPerks> statPerks;
    std::vector<PerkStyle> styles;
    friend bool operator==(const ParticipantPerks&, const ParticipantPerks&) = default;
    TAVRIX_JSON_RECORD(ParticipantPerks)
};

// ---- participant ----

struct ParticipantDto {
    std::string puuid;
    std::optional<std::string> riotIdGameName;
    std::optional<std::string> riotIdTagline;
    std::optional<std::string> summonerName;
    std::int32_t participantId = 0;
    std::int32_t teamId = 0;
    std::int32_t championId = 0;
    std::optional<std::string> championName;
    std::int32_t champLevel = 0;
    std::int32_t kills = 0;
    std::int32_t deaths = 0;
    std::int32_t assists = 0;
    std::int64_t totalDamageDealtToChampions = 0;
    std::int64_t totalDamageTaken = 0;
    std::int32_t goldEarned = 0;
    std::int32_t totalMinionsKilled = 0;
    std::int32_t neutralMinionsKilled = 0;
    std::int32_t visionScore = 0;
    std::int32_t wardsPlaced = 0;
    std::int32_t item0 = 0;
    std::int32_t item1 = 0;
    std::int32_t item2 = 0;
    std::int32_t item3 = 0;
    std::int32_t item4 = 0;
    std::int32_t item5 = 0;
    std::int32_t item6 = 0;
    std::int32_t summoner1Id = 0;
    std::int32_t summoner2Id = 0;
    std::optional<std::string> teamPosition;
    bool win = false;
    std::optional<ParticipantPerks> perks;
    std::optional<std::int64_t> physicalDamageDealtToChampions;
    std::optional<std::int64_t> magicDamageDealtToChampions;
    std::optional<std::int64_t> trueDamageDealtToChampions;
    std::optional<std::int64_t> physicalDamageTaken;
    std::optional<std::int64_t> magicDamageTaken;
    std::optional<std::int64_t> trueDamageTaken;
    std::optional<bool> firstBloodKill;
    std::optional<bool> firstBloodAssist;
    std::int32_t wardsKilled = 0;
    std::int32_t sightWardsBoughtInGame = 0;
    std::int32_t visionWardsBoughtInGame = 0;
    std::int32_t spell1Casts = 0;
    std::int32_t spell2Casts = 0;
    std::int32_t spell3Casts = 0;
    std::int32_t spell4Casts = 0;
    std::optional<std::int32_t> placement;
    std::optional<std::int32_t> subTeamPlacement;
    std::optional<std::int32_t> playerSubteamId;
    friend bool operator==(const ParticipantDto&, const ParticipantDto&) = default;
    TAVRIX_JSON_RECORD(ParticipantDto)
};

// ---- teams ----

struct BanDto {
    std::int32_t championId = 0;
    std::int32_t pickTurn = 0;
    friend bool operator==(const BanDto&, const BanDto&) = default;
    TAVRIX_JSON_RECORD(BanDto)
};

struct ObjectiveDto {
    bool first = false;
    std::int32_t kills = 0;
    friend bool operator==(const ObjectiveDto&, const ObjectiveDto&) = default;
    TAVRIX_JSON_RECORD(ObjectiveDto)
};

struct ObjectivesDto {
    std::optional<ObjectiveDto> baron;
    std::optional<ObjectiveDto> champion;
    std::optional<ObjectiveDto> dragon;
    std::optional<ObjectiveDto> inhibitor;
    std::optional<ObjectiveDto> riftHerald;
    std::optional<ObjectiveDto> tower;
    friend bool operator==(const ObjectivesDto&, const ObjectivesDto&) = default;
    TAVRIX_JSON_RECORD(ObjectivesDto)
};

struct TeamDto {
    std::int32_t teamId = 0;
    bool win = false;
    std::vector<BanDto> bans;
    std::optional<ObjectivesDto> objectives;
    friend bool operator==(const TeamDto&, const TeamDto&) = default;
    TAVRIX_JSON_RECORD(TeamDto)
};

// ---- match ----

struct MatchMetadata {
    std::string dataVersion;
    std::string matchId;
    std::vector<std::string> participants;
    friend bool operator==(const MatchMetadata&, const MatchMetadata&) = default;
    TAVRIX_JSON_RECORD(MatchMetadata)
};

struct MatchInfo {
    std::int64_t gameCreation = 0;
    std::int64_t gameDuration = 0;
    std::optional<std::int64_t> gameEndTimestamp;
    std::int64_t gameId = 0;
    std::optional<std::string> gameMode;
    std::optional<std::string> gameName;
    std::int64_t gameStartTimestamp = 0;
    std::optional<std::string> gameType;
    std::optional<std::string> gameVersion;
    std::int32_t mapId = 0;
    std::optional<std::string> platformId;
    std::int32_t queueId = 0;
    std::vector<ParticipantDto> participants;
    std::vector<TeamDto> teams;
    friend bool operator==(const MatchInfo&, const MatchInfo&) = default;
    TAVRIX_JSON_RECORD(MatchInfo)
};

struct MatchDto {
    MatchMetadata metadata;
    MatchInfo info;
    friend bool operator==(const MatchDto&, const MatchDto&) = default;
    TAVRIX_JSON_RECORD(MatchDto)
};

// ---- timeline ----

struct ParticipantFrameDto {
    std::int32_t participantId = 0;
    std::int32_t totalGold = 0;
    std::int32_t currentGold = 0;
    std::int32_t minionsKilled = 0;
    std::int32_t jungleMinionsKilled = 0;
    std::int32_t xp = 0;
    std::int32_t level = 0;
    friend bool operator==(const ParticipantFrameDto&, const ParticipantFrameDto&) = default;
    TAVRIX_JSON_RECORD(ParticipantFrameDto)
};

struct TimelineFrameDto {
    std::int64_t timestamp = 0;
    // Keyed by the participant id in decimal ("1" to "10").
    std::map<std::string, ParticipantFrameDto> participantFrames;
    friend bool operator==(const TimelineFrameDto&, const TimelineFrameDto&) = default;
    TAVRIX_JSON_RECORD(TimelineFrameDto)
};

struct TimelineInfoDto {
    std::int64_t frameInterval = 0;
    std::vector<TimelineFrameDto> frames;
    friend bool operator==(const TimelineInfoDto&, const TimelineInfoDto&) = default;
    TAVRIX_JSON_RECORD(TimelineInfoDto)
};

struct MatchTimelineDto {
    MatchMetadata metadata;
    TimelineInfoDto info;
    friend bool operator==(const MatchTimelineDto&, const MatchTimelineDto&) = default;
    TAVRIX_JSON_RECORD(MatchTimelineDto)
};

// ---- readers (one value of a parsed document) ----

Result<MatchDto, json::Error> read_match(const json::Document& value);
Result<MatchMetadata, json::Error> read_match_metadata(const json::Document& value);
Result<MatchInfo, json::Error> read_match_info(const json::Document& value);
Result<ParticipantDto, json::Error> read_participant(const json::Document& value);
Result<std::optional<ParticipantPerks>, json::Error> read_participant_perks(const json::Document& value);
Result<std::optional<StatPerks>, json::Error> read_stat_perks(const json::Document& value);
Result<std::vector<PerkStyle>, json::Error> read_perk_styles(const json::Document& value);
Result<std::vector<PerkSelection>, json::Error> read_perk_selections(const json::Document& value);
Result<MatchTimelineDto, json::Error> read_match_timeline(const json::Document& value);

// A match or timeline body as the match endpoints answer it: parsed, null members removed, then read.
Result<MatchDto, json::Error> read_match_body(std::string_view text);
Result<MatchTimelineDto, json::Error> read_match_timeline_body(std::string_view text);
// A timeline written compact, with only the frames whose minute (timestamp / 60000) is one of `minutes`, in their
// order; its metadata and frame interval as written.
Result<MatchTimelineDto, json::Error> read_timeline_minutes(std::string_view compact,
                                                            std::span<const std::int64_t> minutes);

// ---- writers ----

// Appends the compact object of one match.
void write_match(const MatchDto& match, std::string& out);
// The compact array of matches ("[]" when empty).
std::string write_match_list(const std::vector<MatchDto>& matches);
// The indented text of one match (the export form).
std::string write_match_pretty(const MatchDto& match);

// Member writers for an object being written (compact or indented, by the writer's style).
void write_match_metadata(const MatchMetadata& metadata, json::Writer& w);
void write_match_participants(const std::vector<ParticipantDto>& participants, json::Writer& w);
void write_match_teams(const std::vector<TeamDto>& teams, json::Writer& w);
void write_participants_pretty(const std::vector<ParticipantDto>& participants, json::Writer& w);
void write_teams_pretty(const std::vector<TeamDto>& teams, json::Writer& w);
void write_participant(const ParticipantDto& participant, json::Writer& w);

// The compact timeline (the timeline command's answer).
std::string write_match_timeline(const MatchTimelineDto& timeline);

// Document forms (objects order their members by key bytes); used by the match upload.
json::Document match_to_value(const MatchDto& match);
// Add the member `participants` / `teams` to the object being built for a MatchInfo.
void participants_to_value(const std::vector<ParticipantDto>& participants, json::Document& info);
void teams_to_value(const std::vector<TeamDto>& teams, json::Document& info);
json::Document participant_perks_to_value(const std::optional<ParticipantPerks>& perks);

// ---- fetches (regional host, through the matches cache) ----

Task<ApiResult<MatchDto>> fetch_match(RiotClient& client, RegionalRoute route, std::string match_id);
Task<ApiResult<MatchTimelineDto>> fetch_match_timeline(RiotClient& client, RegionalRoute route, std::string match_id);
// The match with the text the cache keeps of it (the record written compact), shared with the cache.
Task<ApiResult<Kept<MatchDto>>> fetch_kept_match(RiotClient& client, RegionalRoute route, std::string match_id);
// The match as the cache keeps it, read from the body without the whole record: its compact text; a fetched one
// longer than `limit` bytes fails with the reader's "written record larger than {limit} bytes" before it is made.
Task<ApiResult<KeptText>> fetch_match_text(RiotClient& client, RegionalRoute route, std::string match_id,
                                           std::size_t limit = json::kMaxCompactBytes);
// The timeline as the cache keeps it, read from the body without the whole record: its compact text.
Task<ApiResult<KeptText>> fetch_match_timeline_text(RiotClient& client, RegionalRoute route, std::string match_id);
// The timeline with only the frames of `minutes` (read_timeline_minutes of its kept text): a long timeline is not
// held whole as a record.
Task<ApiResult<MatchTimelineDto>> fetch_match_timeline_minutes(RiotClient& client, RegionalRoute route,
                                                               std::string match_id,
                                                               std::vector<std::int64_t> minutes);

}  // namespace tavrix::riot
