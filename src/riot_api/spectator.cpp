/*
 * Maps the spectator service's JSON to C++ records and fetches a player's running game with them.
 * The field tables drive both directions: read_current_game parses a body through them and
 * write_current_game prints the same keys. fetch_active_game requests the body from the platform
 * host, parses it and returns either the game or an ApiError.
 */
#include "riot_api/spectator.hpp"

#include "logging/log.hpp"
#include "riot_api/client.hpp"

namespace tavrix::riot {

// The # operator turns the member's name into the JSON key, so renaming a field in the header also
// changes the key that is read and written.
#define MEMBER(T, m) json::member<&T::m>(#m)
#define REQUIRED(T, m) json::required<&T::m>(#m)

TAVRIX_JSON_DEFINE(Perks, "Perks",
    MEMBER(Perks, perkIds),
    REQUIRED(Perks, perkStyle),
    REQUIRED(Perks, perkSubStyle))

TAVRIX_JSON_DEFINE(GameCustomizationObject, "GameCustomizationObject",
    REQUIRED(GameCustomizationObject, category),
    REQUIRED(GameCustomizationObject, content))

TAVRIX_JSON_DEFINE(CurrentGameParticipant, "CurrentGameParticipant",
    // anonymous players come with "puuid": null
    json::required_null_is_absent<&CurrentGameParticipant::puuid>("puuid"),
    REQUIRED(CurrentGameParticipant, championId),
    REQUIRED(CurrentGameParticipant, profileIconId),
    REQUIRED(CurrentGameParticipant, bot),
    REQUIRED(CurrentGameParticipant, teamId),
    REQUIRED(CurrentGameParticipant, spell1Id),
    REQUIRED(CurrentGameParticipant, spell2Id),
    MEMBER(CurrentGameParticipant, perks),
    MEMBER(CurrentGameParticipant, gameCustomizationObjects),
    MEMBER(CurrentGameParticipant, riotId))

TAVRIX_JSON_DEFINE(BannedChampion, "BannedChampion",
    REQUIRED(BannedChampion, championId),
    REQUIRED(BannedChampion, teamId),
    REQUIRED(BannedChampion, pickTurn))

TAVRIX_JSON_DEFINE(Observer, "Observer",
    REQUIRED(Observer, encryptionKey))

TAVRIX_JSON_DEFINE(CurrentGameInfo, "CurrentGameInfo",
    REQUIRED(CurrentGameInfo, gameId),
    MEMBER(CurrentGameInfo, gameType),
    REQUIRED(CurrentGameInfo, gameStartTime),
    REQUIRED(CurrentGameInfo, mapId),
    REQUIRED(CurrentGameInfo, gameLength),
    MEMBER(CurrentGameInfo, platformId),
    MEMBER(CurrentGameInfo, gameMode),
    MEMBER(CurrentGameInfo, gameQueueConfigId),
    MEMBER(CurrentGameInfo, bannedChampions),
    MEMBER(CurrentGameInfo, observers),
    REQUIRED(CurrentGameInfo, participants))

#undef MEMBER
#undef REQUIRED

Result<CurrentGameInfo, json::Error> read_current_game(std::string_view text) {
    return json::from_text<CurrentGameInfo>(text);
}

std::string write_current_game(const CurrentGameInfo& game) { return json::to_compact(game); }

namespace {
constexpr std::string_view kSpectatorTarget = "tavrix::riot_api::spectator";
}

// The puuid is taken by value, so the coroutine's frame owns it; the client is a reference and
// must outlive the task.
Task<ApiResult<CurrentGameInfo>> fetch_active_game(RiotClient& client, Platform platform, std::string puuid) {
    std::string path = "/lol/spectator/v5/active-games/by-summoner/" + encode_path_segment(puuid);
    log::debug(kSpectatorTarget, "Spectator API request", {{"host", platform_host(platform)}, {"path", path}});
    auto body = co_await client.get_platform(platform, std::move(path));
    if (!body) {
        // Not being in a game is an ordinary answer, so it gets its own error and a debug line,
        // while other failures are logged as warnings and passed on unchanged.
        if (body.error().is<ApiError::NotFound>()) {
            log::debug(kSpectatorTarget, "Spectator API: player not in active game");
            co_return Err{ApiError::not_in_game()};
        }
        log::warn(kSpectatorTarget, "Spectator API error", {{"error", body.error().to_string()}});
        co_return Err{std::move(body.error())};
    }
    auto game = read_current_game(*body);
    if (!game) {
        // The parser's message is redacted before json_error wraps it, so the caller receives only
        // the redacted text.
        game.error().message = client.redact(game.error().message);
        co_return Err{json_error(std::move(game.error()))};
    }
    log::info(kSpectatorTarget, "Active game found via Spectator API", {{"game_id", game->gameId}});
    // Moves the game out of the Result, which is why the log line above reads gameId first.
    co_return std::move(*game);
}

}  // namespace tavrix::riot
