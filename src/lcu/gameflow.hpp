#pragma once
// The League client's gameflow session and the running game it describes, as the spectator-format record of the
// Riot client (CurrentGameInfo), so that the game monitor and the live-game view treat it like a spectator game.
//
//   auto game = co_await lcu::fetch_in_progress_game(state);   // only while the phase is InProgress or GameStart
//   auto game = co_await lcu::fetch_session_game(state);       // whatever the phase, when the session has players
//
// None of these reports an error: every failure gives none, and nothing is logged.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "lcu/request.hpp"
#include "riot_api/spectator.hpp"

namespace tavrix::state {
struct AppState;
}

namespace tavrix::lcu {

// Every record below: unknown keys ignored; a key given twice, a null (except for the two optional texts), another
// JSON type or a number that is not a signed 64-bit integer fails the whole read.
struct LcuQueue {
    std::int64_t id = 0;
    std::optional<std::string> gameMode;
    std::int64_t mapId = 0;
    friend bool operator==(const LcuQueue&, const LcuQueue&) = default;
    TAVRIX_JSON_RECORD(LcuQueue)
};

struct LcuParticipant {
    std::string puuid;
    std::int64_t championId = 0;
    std::int64_t profileIconId = 0;
    bool isBot = false;
    std::int64_t teamId = 0;
    std::int64_t spell1Id = 0;
    std::int64_t spell2Id = 0;
    std::optional<std::string> summonerName;
    friend bool operator==(const LcuParticipant&, const LcuParticipant&) = default;
    TAVRIX_JSON_RECORD(LcuParticipant)
};

struct LcuGameData {
    std::int64_t gameId = 0;
    LcuQueue queue;
    std::vector<LcuParticipant> teamOne;
    std::vector<LcuParticipant> teamTwo;
    friend bool operator==(const LcuGameData&, const LcuGameData&) = default;
    TAVRIX_JSON_RECORD(LcuGameData)
};

// "/lol-gameflow/v1/session"; "gameData" is required and may not be null.
struct LcuGameflowSession {
    LcuGameData gameData;
    std::string phase;
    friend bool operator==(const LcuGameflowSession&, const LcuGameflowSession&) = default;
    TAVRIX_JSON_RECORD(LcuGameflowSession)
};

inline constexpr std::string_view kGameflowSessionPath = "/lol-gameflow/v1/session";
inline constexpr std::string_view kGameflowPhasePath = "/lol-gameflow/v1/gameflow-phase";
// The category under which a participant's summoner name travels.
inline constexpr std::string_view kPlayerNameCategory = "player-name-display";

std::optional<LcuGameflowSession> read_gameflow_session(std::string_view body);
// The phase text of a gameflow-phase body: one JSON string, only whitespace around it.
std::optional<std::string> read_gameflow_phase(std::string_view body);
// "InProgress" or "GameStart", exactly.
bool is_game_phase(std::string_view phase);

// GET the session; none when not sent, outside 200-299 (body not read), unreadable or not a session.
Task<std::optional<LcuGameflowSession>> fetch_gameflow_session(http::HttpClient& client, const Endpoint& endpoint);
// Phase first (one request); only for a game phase the session (a second request), converted whatever its teams.
Task<std::optional<riot::CurrentGameInfo>> fetch_in_progress_game(state::AppState& state);
// The session alone; none when both teams are empty.
Task<std::optional<riot::CurrentGameInfo>> fetch_session_game(state::AppState& state);

// teamOne then teamTwo in order; no bans, no observers, start time and length 0, the queue id always present.
riot::CurrentGameInfo session_to_current_game(const LcuGameflowSession& session);
// No perks; a non-empty summoner name as the one "player-name-display" customization object.
riot::CurrentGameParticipant lcu_participant_to_spectator(const LcuParticipant& participant);

}  // namespace tavrix::lcu
