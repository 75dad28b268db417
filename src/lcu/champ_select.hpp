#pragma once
// The champ-select records: the client's "/lol-champ-select/v1/session" read into six typed records and written
// anew, so the pages always receive every declared member (defaults where the client left one out) and nothing
// else.
//
// Reading: no member is required; `timer` and `bans` read null as none; every other member must hold its JSON kind
// (no null, no fraction or exponent for an integer, in range: signed 64-bit, 32-bit for `team` and `numBans`); a
// key given twice, or anything after the document, fails the read. Writing: compact, members in declaration order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"

namespace tavrix::lcu {

struct ChampSelectTimer {
    std::int64_t adjustedTimeLeftInPhase = 0;
    std::int64_t internalNowInEpoch = 0;
    std::string phase;
    friend bool operator==(const ChampSelectTimer&, const ChampSelectTimer&) = default;
    TAVRIX_JSON_RECORD(ChampSelectTimer)
};

struct ChampSelectTeamMember {
    std::int64_t cellId = 0;
    std::int64_t championId = 0;
    std::int64_t championPickIntent = 0;
    std::string puuid;
    std::string assignedPosition;
    std::int64_t summonerId = 0;
    std::int64_t spell1Id = 0;
    std::int64_t spell2Id = 0;
    std::int32_t team = 0;
    friend bool operator==(const ChampSelectTeamMember&, const ChampSelectTeamMember&) = default;
    TAVRIX_JSON_RECORD(ChampSelectTeamMember)
};

struct ChampSelectAction {
    std::int64_t actorCellId = 0;
    std::int64_t championId = 0;
    bool completed = false;
    std::int64_t id = 0;
    std::string type;
    friend bool operator==(const ChampSelectAction&, const ChampSelectAction&) = default;
    TAVRIX_JSON_RECORD(ChampSelectAction)
};

struct ChampSelectBans {
    std::vector<std::int64_t> myTeamBans;
    std::vector<std::int64_t> theirTeamBans;
    std::int32_t numBans = 0;
    friend bool operator==(const ChampSelectBans&, const ChampSelectBans&) = default;
    TAVRIX_JSON_RECORD(ChampSelectBans)
};

struct BenchChampion {
    std::int64_t championId = 0;
    friend bool operator==(const BenchChampion&, const BenchChampion&) = default;
    TAVRIX_JSON_RECORD(BenchChampion)
};

struct ChampSelectSession {
    std::int64_t gameId = 0;
    std::optional<ChampSelectTimer> timer;
    std::vector<ChampSelectTeamMember> myTeam;
    std::vector<ChampSelectTeamMember> theirTeam;
    std::vector<std::vector<ChampSelectAction>> actions;
    std::int64_t localPlayerCellId = 0;
    std::optional<ChampSelectBans> bans;
    std::vector<BenchChampion> benchChampions;
    friend bool operator==(const ChampSelectSession&, const ChampSelectSession&) = default;
    TAVRIX_JSON_RECORD(ChampSelectSession)
};

inline constexpr std::string_view kChampSelectSessionPath = "/lol-champ-select/v1/session";

std::optional<ChampSelectSession> read_champ_select_session(std::string_view body);
std::string write_champ_select_session(const ChampSelectSession& session);

// The queue id at "gameData" / "queue" / "id" of a gameflow session document of any shape: the value when it is a
// JSON integer in the signed 64-bit range, else 0. None when the text is not one JSON value.
std::optional<std::int64_t> read_queue_id(std::string_view body);

}  // namespace tavrix::lcu
