#pragma once
// spectator-v5: the running game of one player (`CurrentGameInfo`, the one shape in which the program passes a
// running game around) and its fetch, which is never cached.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/error.hpp"
#include "json/record.hpp"
#include "json/result.hpp"
#include "riot_api/errors.hpp"
#include "riot_api/platform.hpp"
#include "runtime/runtime.hpp"

namespace tavrix::riot {

class RiotClient;

struct Perks {
    std::vector<std::int64_t> perkIds;
    std::int64_t perkStyle = 0;
    std::int64_t perkSubStyle = 0;
    friend bool operator==(const Perks&, const Perks&) = default;
    TAVRIX_JSON_RECORD(Perks)
};

struct GameCustomizationObject {
    std::string category;
    std::string content;
    friend bool operator==(const GameCustomizationObject&, const GameCustomizationObject&) = default;
    TAVRIX_JSON_RECORD(GameCustomizationObject)
};

struct CurrentGameParticipant {
    // Empty when the service or the producer has no puuid for the player (an anonymous player).
    std::string puuid;
    std::int64_t championId = 0;
    std::int64_t profileIconId = 0;
    bool bot = false;
    std::int64_t teamId = 0;
    std::int64_t spell1Id = 0;
    std::int64_t spell2Id = 0;
    std::optional<Perks> perks;
    std::vector<GameCustomizationObject> gameCustomizationObjects;
    // The player's Riot ID ("name#tag") as the spectator service gives it; none from the other producers.
    std::optional<std::string> riotId;
    friend bool operator==(const CurrentGameParticipant&, const CurrentGameParticipant&) = default;
    TAVRIX_JSON_RECORD(CurrentGameParticipant)
};

struct BannedChampion {
    std::int64_t championId = 0;
    std::int64_t teamId = 0;
    std::int32_t pickTurn = 0;
    friend bool operator==(const BannedChampion&, const BannedChampion&) = default;
    TAVRIX_JSON_RECORD(BannedChampion)
};

struct Observer {
    std::string encryptionKey;
    friend bool operator==(const Observer&, const Observer&) = default;
    TAVRIX_JSON_RECORD(Observer)
};

struct CurrentGameInfo {
    std::int64_t gameId = 0;
    std::optional<std::string> gameType;
    std::int64_t gameStartTime = 0;
    std::int64_t mapId = 0;
    std::int64_t gameLength = 0;
    std::optional<std::string> platformId;
    std::optional<std::string> gameMode;
    std::optional<std::int64_t> gameQueueConfigId;
    std::vector<BannedChampion> bannedChampions;
    std::optional<Observer> observers;
    std::vector<CurrentGameParticipant> participants;
    friend bool operator==(const CurrentGameInfo&, const CurrentGameInfo&) = default;
    TAVRIX_JSON_RECORD(CurrentGameInfo)
};

// Reads a whole spectator body (straight from text: a repeated key fails, messages carry positions).
Result<CurrentGameInfo, json::Error> read_current_game(std::string_view text);
// The compact object (the live-game command's `gameInfo`).
std::string write_current_game(const CurrentGameInfo& game);

// The running game of a player; 404 becomes ApiError::NotInGame. Never cached.
Task<ApiResult<CurrentGameInfo>> fetch_active_game(RiotClient& client, Platform platform, std::string puuid);

}  // namespace tavrix::riot
