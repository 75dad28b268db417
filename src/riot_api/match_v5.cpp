/*
 * Maps the match-v5 records to and from JSON and fetches them over the regional host. The
 * definitions at the top name the members of each record, and the readers, the writers and the
 * compacting callbacks of the fetches work from those records. A fetch first gets compact text,
 * made by a callback from the response body, and then parses that text into a record or hands it
 * on as text. read_timeline_minutes instead cuts the compact text into member slices and builds
 * records only for the frames asked for.
 */
#include "riot_api/match_v5.hpp"

#include <algorithm>

#include "json/document.hpp"
#include "json/member_text.hpp"
#include "riot_api/client.hpp"

namespace tavrix::riot {

// Every key is the member's own name.
#define MEMBER(T, m) json::member<&T::m>(#m)
// Used for the two halves of a match and of a timeline and for a frame's timestamp; other members
// go through MEMBER. Since # turns the field name into the key, renaming a C++ field also changes
// the JSON key.
#define REQUIRED(T, m) json::required<&T::m>(#m)

// A field added to a struct in the header needs an entry in its list here too, otherwise the JSON
// side has no key for it.
TAVRIX_JSON_DEFINE(StatPerks, "StatPerks",
    MEMBER(StatPerks, defense),
    MEMBER(StatPerks, flex),
    MEMBER(StatPerks, offense))

TAVRIX_JSON_DEFINE(PerkSelection, "PerkSelection",
    MEMBER(PerkSelection, perk),
    MEMBER(PerkSelection, var1),
    MEMBER(PerkSelection, var2),
    MEMBER(PerkSelection, var3))

TAVRIX_JSON_DEFINE(PerkStyle, "PerkStyle",
    MEMBER(PerkStyle, description),
    MEMBER(PerkStyle, style),
    MEMBER(PerkStyle, selections))

TAVRIX_JSON_DEFINE(ParticipantPerks, "ParticipantPerks",
    MEMBER(ParticipantPerks, statPerks),
    MEMBER(ParticipantPerks, styles))

TAVRIX_JSON_DEFINE(ParticipantDto, "ParticipantDto",
    MEMBER(ParticipantDto, puuid),
    MEMBER(ParticipantDto, riotIdGameName),
    MEMBER(ParticipantDto, riotIdTagline),
    MEMBER(ParticipantDto, summonerName),
    MEMBER(ParticipantDto, participantId),
    MEMBER(ParticipantDto, teamId),
    MEMBER(ParticipantDto, championId),
    MEMBER(ParticipantDto, championName),
    MEMBER(ParticipantDto, champLevel),
    MEMBER(ParticipantDto, kills),
    MEMBER(ParticipantDto, deaths),
    MEMBER(ParticipantDto, assists),
    MEMBER(ParticipantDto, totalDamageDealtToChampions),
    MEMBER(ParticipantDto, totalDamageTaken),
    MEMBER(ParticipantDto, goldEarned),
    MEMBER(ParticipantDto, totalMinionsKilled),
    MEMBER(ParticipantDto, neutralMinionsKilled),
    MEMBER(ParticipantDto, visionScore),
    MEMBER(ParticipantDto, wardsPlaced),
    MEMBER(ParticipantDto, item0),
    MEMBER(ParticipantDto, item1),
    MEMBER(ParticipantDto, item2),
    MEMBER(ParticipantDto, item3),
    MEMBER(ParticipantDto, item4),
    MEMBER(ParticipantDto, item5),
    MEMBER(ParticipantDto, item6),
    MEMBER(ParticipantDto, summoner1Id),
    MEMBER(ParticipantDto, summoner2Id),
    MEMBER(ParticipantDto, teamPosition),
    MEMBER(ParticipantDto, win),
    MEMBER(ParticipantDto, perks),
    MEMBER(ParticipantDto, physicalDamageDealtToChampions),
    MEMBER(ParticipantDto, magicDamageDealtToChampions),
    MEMBER(ParticipantDto, trueDamageDealtToChampions),
    MEMBER(ParticipantDto, physicalDamageTaken),
    MEMBER(ParticipantDto, magicDamageTaken),
    MEMBER(ParticipantDto, trueDamageTaken),
    MEMBER(ParticipantDto, firstBloodKill),
    MEMBER(ParticipantDto, firstBloodAssist),
    MEMBER(ParticipantDto, wardsKilled),
    MEMBER(ParticipantDto, sightWardsBoughtInGame),
    MEMBER(ParticipantDto, visionWardsBoughtInGame),
    MEMBER(ParticipantDto, spell1Casts),
    MEMBER(ParticipantDto, spell2Casts),
    MEMBER(ParticipantDto, spell3Casts),
    MEMBER(ParticipantDto, spell4Casts),
    MEMBER(ParticipantDto, placement),
    MEMBER(ParticipantDto, subTeamPlacement),
    MEMBER(ParticipantDto, playerSubteamId))

TAVRIX_JSON_DEFINE(BanDto, "BanDto",
    MEMBER(BanDto, championId),
    MEMBER(BanDto, pickTurn))

TAVRIX_JSON_DEFINE(ObjectiveDto, "ObjectiveDto",
    MEMBER(ObjectiveDto, first),
    MEMBER(ObjectiveDto, kills))

TAVRIX_JSON_DEFINE(ObjectivesDto, "ObjectivesDto",
    MEMBER(ObjectivesDto, baron),
    MEMBER(ObjectivesDto, champion),
    MEMBER(ObjectivesDto, dragon),
    MEMBER(ObjectivesDto, inhibitor),
    MEMBER(ObjectivesDto, riftHerald),
    MEMBER(ObjectivesDto, tower))

TAVRIX_JSON_DEFINE(TeamDto, "TeamDto",
    MEMBER(TeamDto, teamId),
    MEMBER(TeamDto, win),
    MEMBER(TeamDto, bans),
    MEMBER(TeamDto, objectives))

TAVRIX_JSON_DEFINE(MatchMetadata, "MatchMetadata",
    MEMBER(MatchMetadata, dataVersion),
    MEMBER(MatchMetadata, matchId),
    MEMBER(MatchMetadata, participants))

TAVRIX_JSON_DEFINE(MatchInfo, "MatchInfo",
    MEMBER(MatchInfo, gameCreation),
    MEMBER(MatchInfo, gameDuration),
    MEMBER(MatchInfo, gameEndTimestamp),
    MEMBER(MatchInfo, gameId),
    MEMBER(MatchInfo, gameMode),
    MEMBER(MatchInfo, gameName),
    MEMBER(MatchInfo, gameStartTimestamp),
    MEMBER(MatchInfo, gameType),
    MEMBER(MatchInfo, gameVersion),
    MEMBER(MatchInfo, mapId),
    MEMBER(MatchInfo, platformId),
    MEMBER(MatchInfo, queueId),
    MEMBER(MatchInfo, participants),
    MEMBER(MatchInfo, teams))

TAVRIX_JSON_DEFINE(MatchDto, "MatchDto",
    REQUIRED(MatchDto, metadata),
    REQUIRED(MatchDto, info))

TAVRIX_JSON_DEFINE(ParticipantFrameDto, "ParticipantFrameDto",
    MEMBER(ParticipantFrameDto, participantId),
    MEMBER(ParticipantFrameDto, totalGold),
    MEMBER(ParticipantFrameDto, currentGold),
    MEMBER(ParticipantFrameDto, minionsKilled),
    MEMBER(ParticipantFrameDto, jungleMinionsKilled),
    MEMBER(ParticipantFrameDto, xp),
    MEMBER(ParticipantFrameDto, level))

TAVRIX_JSON_DEFINE(TimelineFrameDto, "TimelineFrameDto",
    REQUIRED(TimelineFrameDto, timestamp),
    MEMBER(TimelineFrameDto, participantFrames))

TAVRIX_JSON_DEFINE(TimelineInfoDto, "TimelineInfoDto",
    MEMBER(TimelineInfoDto, frameInterval),
    MEMBER(TimelineInfoDto, frames))

TAVRIX_JSON_DEFINE(MatchTimelineDto, "MatchTimelineDto",
    REQUIRED(MatchTimelineDto, metadata),
    REQUIRED(MatchTimelineDto, info))
#undef MEMBER
#undef REQUIRED

// ---- readers ----

Result<MatchDto, json::Error> read_match(const json::Document& value) { return json::from_document<MatchDto>(value); }

// Serves matches and timelines alike, since both records hold the same MatchMetadata type.
Result<MatchMetadata, json::Error> read_match_metadata(const json::Document& value) {
    return json::from_document<MatchMetadata>(value);
}

Result<MatchInfo, json::Error> read_match_info(const json::Document& value) {
    return json::from_document<MatchInfo>(value);
}

Result<ParticipantDto, json::Error> read_participant(const json::Document& value) {
    return json::from_document<ParticipantDto>(value);
}

// The optional keeps absent perks apart from a perks record that merely holds default values.
Result<std::optional<ParticipantPerks>, json::Error> read_participant_perks(const json::Document& value) {
    return json::from_document<std::optional<ParticipantPerks>>(value);
}

// The three numbers default to 0, so only the optional can tell an absent value from real zeros.
Result<std::optional<StatPerks>, json::Error> read_stat_perks(const json::Document& value) {
    return json::from_document<std::optional<StatPerks>>(value);
}

// Expects the array itself, the value found under styles, not the perks object around it.
Result<std::vector<PerkStyle>, json::Error> read_perk_styles(const json::Document& value) {
    return json::from_document<std::vector<PerkStyle>>(value);
}

// Expects the selections array of one style, one level below what read_perk_styles takes.
Result<std::vector<PerkSelection>, json::Error> read_perk_selections(const json::Document& value) {
    return json::from_document<std::vector<PerkSelection>>(value);
}

// Reads the document as it stands. Null members are removed only on the paths that start from body
// text, so a caller with its own document has to deal with them beforehand.
Result<MatchTimelineDto, json::Error> read_match_timeline(const json::Document& value) {
    return json::from_document<MatchTimelineDto>(value);
}

// With nulls removed, a body holding "kills": null leaves that field at its initial 0, just as if
// the key were not there.
Result<MatchDto, json::Error> read_match_body(std::string_view text) {
    return json::from_text_as_document<MatchDto>(text, json::Nulls::Remove);
}

Result<MatchTimelineDto, json::Error> read_match_timeline_body(std::string_view text) {
    return json::from_text_as_document<MatchTimelineDto>(text, json::Nulls::Remove);
}

// Expects the text that fetch_match_timeline_text yields. A frame outside the wanted minutes costs
// a timestamp parse and no record. Absent metadata, info or frameInterval is no error here: the
// matching fields keep their defaults.
Result<MatchTimelineDto, json::Error> read_timeline_minutes(std::string_view compact,
                                                            std::span<const std::int64_t> minutes) {
    // everything but the frames, then the frames of the minutes one by one
    const auto info = json::member_text(compact, "info");
    // The test on info comes first because dereferencing an empty optional is undefined; without
    // info there are no frames either.
    const auto frames = info ? json::member_text(*info, "frames") : std::nullopt;
    // The "[]" fallback turns missing frames into an empty list, so the loop below runs zero times
    // and a timeline without frames is returned.
    auto elements = json::array_elements(frames.value_or("[]"));
    if (!elements) return Err{std::move(elements.error())};
    MatchTimelineDto out;
    if (const auto metadata = json::member_text(compact, "metadata")) {
        auto read = json::from_text<MatchMetadata>(*metadata);
        if (!read) return Err{std::move(read.error())};
        out.metadata = std::move(*read);
    }
    // If the member is absent, frameInterval stays 0.
    if (const auto interval = info ? json::member_text(*info, "frameInterval") : std::nullopt) {
        auto read = json::from_text<std::int64_t>(*interval);
        if (!read) return Err{std::move(read.error())};
        out.info.frameInterval = *read;
    }
    // Walks the frames in text order, so the result keeps that order even when minutes is
    // unsorted, and a minute listed twice does not add its frame twice.
    for (const std::string_view frame : *elements) {
        const auto timestamp = json::member_text(frame, "timestamp");
        // A frame without a timestamp counts as time 0 and so as minute 0. A timestamp that cannot
        // be parsed fails the whole call, even when its frame would not have been selected.
        auto at = json::from_text<std::int64_t>(timestamp.value_or("0"));
        if (!at) return Err{std::move(at.error())};
        // Integer division drops the part of a minute: 119999 gives 1, while 120000 and 120034
        // both give 2. Two frames in the same minute are both kept, and an empty minutes list
        // selects nothing.
        if (std::find(minutes.begin(), minutes.end(), *at / 60000) == minutes.end()) continue;
        // The full parse comes after the minute test, which is what keeps skipped frames cheap. An
        // error in a skipped frame's other members is therefore not reported by this step.
        auto read = json::from_text<TimelineFrameDto>(frame);
        if (!read) return Err{std::move(read.error())};
        out.info.frames.push_back(std::move(*read));
    }
    return out;
}

// ---- writers ----

void write_match(const MatchDto& match, std::string& out) {
    // The object is finished in a writer of its own before out is touched, and whatever out
    // already holds stays in front of it.
    json::Writer w(json::Writer::Style::Compact);
    w.value(match);
    out += w.str();
}

std::string write_match_list(const std::vector<MatchDto>& matches) { return json::to_compact(matches); }

std::string write_match_pretty(const MatchDto& match) { return json::to_pretty(match); }

// Writes a key and its value, so the writer must be inside an open object. The object is left open
// for the caller to add further members and close it.
void write_match_metadata(const MatchMetadata& metadata, json::Writer& w) {
    w.key("metadata");
    w.value(metadata);
}

void write_match_participants(const std::vector<ParticipantDto>& participants, json::Writer& w) {
    w.key("participants");
    w.value(participants);
}

void write_match_teams(const std::vector<TeamDto>& teams, json::Writer& w) {
    w.key("teams");
    w.value(teams);
}

// The layout comes from the style w was created with, so this gives the same output as
// write_match_participants on the same writer.
void write_participants_pretty(const std::vector<ParticipantDto>& participants, json::Writer& w) {
    write_match_participants(participants, w);
}

void write_teams_pretty(const std::vector<TeamDto>& teams, json::Writer& w) { write_match_teams(teams, w); }

// Writes the bare object without a key, so it fits as an array element or after a key the caller
// has written.
void write_participant(const ParticipantDto& participant, json::Writer& w) { w.value(participant); }

std::string write_match_timeline(const MatchTimelineDto& timeline) { return json::to_compact(timeline); }

json::Document match_to_value(const MatchDto& match) { return json::to_document(match); }

// Converts the whole list first and then stores it under its key in the caller's object. Calls to
// this and teams_to_value may come in either order, because document objects sort their members by
// key.
void participants_to_value(const std::vector<ParticipantDto>& participants, json::Document& info) {
    info["participants"] = json::to_document(participants);
}

void teams_to_value(const std::vector<TeamDto>& teams, json::Document& info) {
    info["teams"] = json::to_document(teams);
}

// Passes the optional on without unwrapping it, so empty perks need no check by the caller.
json::Document participant_perks_to_value(const std::optional<ParticipantPerks>& perks) {
    return json::to_document(perks);
}

// ---- fetches ----

Task<ApiResult<MatchDto>> fetch_match(RiotClient& client, RegionalRoute route, std::string match_id) {
    co_return read_kept<MatchDto>(co_await fetch_match_text(client, route, std::move(match_id)));
}

Task<ApiResult<MatchTimelineDto>> fetch_match_timeline(RiotClient& client, RegionalRoute route, std::string match_id) {
    co_return read_kept<MatchTimelineDto>(co_await fetch_match_timeline_text(client, route, std::move(match_id)));
}

// The coroutine keeps its own minutes vector, so the span given to read_timeline_minutes is still
// valid after the wait for the text.
Task<ApiResult<MatchTimelineDto>> fetch_match_timeline_minutes(RiotClient& client, RegionalRoute route,
                                                               std::string match_id,
                                                               std::vector<std::int64_t> minutes) {
    auto text = co_await fetch_match_timeline_text(client, route, std::move(match_id));
    if (!text.ok()) co_return Err{std::move(text.error())};
    // The first dereference unwraps the result, the second reaches the kept string. The local text
    // holds that string while it is being parsed.
    auto read = read_timeline_minutes(**text, minutes);
    // Turns the JSON error into an ApiError, so callers see fetch and parse failures through one
    // type.
    if (!read.ok()) co_return Err{json_error(std::move(read.error()))};
    co_return std::move(*read);
}

Task<ApiResult<Kept<MatchDto>>> fetch_kept_match(RiotClient& client, RegionalRoute route, std::string match_id) {
    auto text = co_await fetch_match_text(client, route, std::move(match_id));
    if (!text.ok()) co_return Err{std::move(text.error())};
    // text is passed without a move because the same kept text goes into the returned pair below.
    auto value = read_kept<MatchDto>(text);
    if (!value.ok()) co_return Err{std::move(value.error())};
    co_return Kept<MatchDto>{std::move(*value), std::move(*text)};
}

// The callback copies limit, so it does not depend on this function's parameter. The limit takes
// effect while the compact text is being made from the body.
Task<ApiResult<KeptText>> fetch_match_text(RiotClient& client, RegionalRoute route, std::string match_id,
                                           std::size_t limit) {
    std::string path = "/lol/match/v5/matches/" + encode_path_segment(match_id);
    co_return co_await client.get_regional_cached_compact(route, std::move(path), [limit](std::string_view body) {
        return json::compact_from_text_as_document<MatchDto>(body, json::Nulls::Remove, limit);
    });
}

Task<ApiResult<KeptText>> fetch_match_timeline_text(RiotClient& client, RegionalRoute route, std::string match_id) {
    // The suffix is added after the id is encoded, so its slash remains a path separator.
    std::string path = "/lol/match/v5/matches/" + encode_path_segment(match_id) + "/timeline";
    co_return co_await client.get_regional_cached_compact(route, std::move(path), [](std::string_view body) {
        return json::compact_from_text_as_document<MatchTimelineDto>(body, json::Nulls::Remove);
    });
}

}  // namespace tavrix::riot
