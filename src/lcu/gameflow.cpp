/*
 * Turns the League client's gameflow answers into a spectator-format game record. Both entry
 * points that take the application state obtain an endpoint first, then share the same session
 * fetch and the same conversion. They differ in their guard: one asks for the phase before
 * fetching the session, the other looks at the teams afterwards. Every step returns an empty
 * optional on failure and its caller stops there, so no further request follows a failed one.
 */
#include "lcu/gameflow.hpp"

#include "json/document.hpp"
#include "state/state.hpp"

namespace tavrix::lcu {

// The quoted keys are what is matched in the client's JSON, so a C++ field can be renamed freely
// while changing a key changes the format that is read.
TAVRIX_JSON_DEFINE(LcuQueue, "LcuQueue", json::member<&LcuQueue::id>("id"),
                   json::member<&LcuQueue::gameMode>("gameMode"), json::member<&LcuQueue::mapId>("mapId"))

TAVRIX_JSON_DEFINE(LcuParticipant, "LcuParticipant", json::member<&LcuParticipant::puuid>("puuid"),
                   json::member<&LcuParticipant::championId>("championId"),
                   json::member<&LcuParticipant::profileIconId>("profileIconId"),
                   json::member<&LcuParticipant::isBot>("isBot"), json::member<&LcuParticipant::teamId>("teamId"),
                   json::member<&LcuParticipant::spell1Id>("spell1Id"),
                   json::member<&LcuParticipant::spell2Id>("spell2Id"),
                   json::member<&LcuParticipant::summonerName>("summonerName"))

TAVRIX_JSON_DEFINE(LcuGameData, "LcuGameData", json::member<&LcuGameData::gameId>("gameId"),
                   json::member<&LcuGameData::queue>("queue"), json::member<&LcuGameData::teamOne>("teamOne"),
                   json::member<&LcuGameData::teamTwo>("teamTwo"))

TAVRIX_JSON_DEFINE(LcuGameflowSession, "LcuGameflowSession",
                   json::required<&LcuGameflowSession::gameData>("gameData"),
                   json::member<&LcuGameflowSession::phase>("phase"))

std::optional<LcuGameflowSession> read_gameflow_session(std::string_view body) {
    auto r = json::from_text<LcuGameflowSession>(body, kMaxReadBytes);
    if (!r) return std::nullopt;
    return std::move(*r);
}

std::optional<std::string> read_gameflow_phase(std::string_view body) {
    auto doc = json::parse(body, kMaxReadBytes);
    // The type test comes before the string is taken out: a body such as 42 or null is valid JSON
    // but gives none here.
    if (!doc || !doc->is_string()) return std::nullopt;
    return doc->get<std::string>();
}

bool is_game_phase(std::string_view phase) { return phase == "InProgress" || phase == "GameStart"; }

Task<std::optional<LcuGameflowSession>> fetch_gameflow_session(http::HttpClient& client, const Endpoint& endpoint) {
    auto res = co_await send(client, endpoint, http::Method::Get, kGameflowSessionPath);
    if (!res || !is_success(res->status)) co_return std::nullopt;
    auto text = take_text(*res);
    if (!text) co_return std::nullopt;
    co_return read_gameflow_session(*text);
}

Task<std::optional<riot::CurrentGameInfo>> fetch_in_progress_game(state::AppState& state) {
    // This one endpoint serves both requests below, so the phase and the session are asked of the
    // same client even if the connection record changes in between.
    auto endpoint = co_await copy_endpoint(state);
    if (!endpoint) co_return std::nullopt;
    auto res = co_await send(*state.local_client, *endpoint, http::Method::Get, kGameflowPhasePath);
    if (!res || !is_success(res->status)) co_return std::nullopt;
    auto text = take_text(*res);
    if (!text) co_return std::nullopt;
    auto phase = read_gameflow_phase(*text);
    // Decided on the phase answer alone; the session's own phase field is not consulted
    // afterwards. With "Lobby", for example, the session is never requested.
    if (!phase || !is_game_phase(*phase)) co_return std::nullopt;
    auto session = co_await fetch_gameflow_session(*state.local_client, *endpoint);
    if (!session) co_return std::nullopt;
    co_return session_to_current_game(*session);
}

Task<std::optional<riot::CurrentGameInfo>> fetch_session_game(state::AppState& state) {
    auto endpoint = co_await copy_endpoint(state);
    if (!endpoint) co_return std::nullopt;
    auto session = co_await fetch_gameflow_session(*state.local_client, *endpoint);
    if (!session) co_return std::nullopt;
    // A single filled team is enough: one player in teamOne and an empty teamTwo still gives a
    // game. The check belongs here because no phase was asked for that would rule out a session
    // without players.
    if (session->gameData.teamOne.empty() && session->gameData.teamTwo.empty()) co_return std::nullopt;
    co_return session_to_current_game(*session);
}

riot::CurrentGameInfo session_to_current_game(const LcuGameflowSession& session) {
    const LcuGameData& data = session.gameData;
    riot::CurrentGameInfo game;
    game.gameId = data.gameId;
    game.gameStartTime = 0;
    game.mapId = data.queue.mapId;
    game.gameLength = 0;
    game.gameMode = data.queue.gameMode;
    game.gameQueueConfigId = data.queue.id;
    game.participants.reserve(data.teamOne.size() + data.teamTwo.size());
    // The order fixes the positions: with five players each, teamOne takes indexes 0 to 4 and
    // teamTwo 5 to 9. The side itself is carried by each participant's teamId.
    for (const auto& p : data.teamOne) game.participants.push_back(lcu_participant_to_spectator(p));
    for (const auto& p : data.teamTwo) game.participants.push_back(lcu_participant_to_spectator(p));
    return game;
}

riot::CurrentGameParticipant lcu_participant_to_spectator(const LcuParticipant& participant) {
    riot::CurrentGameParticipant out;
    out.puuid = participant.puuid;
    out.championId = participant.championId;
    out.profileIconId = participant.profileIconId;
    out.bot = participant.isBot;
    out.teamId = participant.teamId;
    out.spell1Id = participant.spell1Id;
    out.spell2Id = participant.spell2Id;
    // An absent name and an empty one end alike, with no customization object, so a reader finding
    // the category always gets a non-empty name.
    if (participant.summonerName && !participant.summonerName->empty())
        out.gameCustomizationObjects.push_back({std::string(kPlayerNameCategory), *participant.summonerName});
    return out;
}

}  // namespace tavrix::lcu
