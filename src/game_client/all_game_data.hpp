#pragma once
// The Live Client Data document that the running game serves on 127.0.0.1:2999, read into the few members the
// program uses, and its one fetch.
//
//   if (auto game = co_await game_client::fetch_all_game_data(*state.local_client)) ... game->allPlayers ...
//
// Reading is strict: a listed key given twice, a missing required member or a wrong type (an integer written as
// 11.0, a list given as null, a record given as an array) makes the whole document unreadable; unlisted keys are
// skipped whatever they hold.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/error.hpp"
#include "json/record.hpp"
#include "json/result.hpp"
#include "runtime/runtime.hpp"

namespace tavrix::http {
class HttpClient;
struct Request;
}

namespace tavrix::game_client {

inline constexpr std::string_view kLiveClientBase = "https://127.0.0.1:2999";
// The whole document: kLiveClientBase + "/liveclientdata/allgamedata".
inline constexpr std::string_view kAllGameDataUrl = "https://127.0.0.1:2999/liveclientdata/allgamedata";
// The bound of the document's body; a longer one is not read.
inline constexpr std::uint64_t kMaxDocumentBytes = 4ull << 20;
// What a read of the document may hold in memory, as a record or as a generic document (the JSON reader's "record
// larger than {} bytes in memory" past it): many times a real game's, and small enough that the overlays' polls
// reading at once stay well within the program's memory.
inline constexpr std::size_t kMaxReadBytes = std::size_t{32} << 20;

// The one GET of kAllGameDataUrl, bounded to kMaxDocumentBytes.
http::Request all_game_data_request();

// The player on whose machine the game runs.
struct ActivePlayer {
    std::string summonerName;
    TAVRIX_JSON_RECORD(ActivePlayer)
};

struct GameClientSpell {
    std::string displayName;
    std::optional<std::string> rawDisplayName;
    TAVRIX_JSON_RECORD(GameClientSpell)
};

struct GameClientSummonerSpells {
    GameClientSpell summonerSpellOne;
    GameClientSpell summonerSpellTwo;
    TAVRIX_JSON_RECORD(GameClientSummonerSpells)
};

struct GameClientRune {
    std::int64_t id = 0;
    std::string displayName;
    TAVRIX_JSON_RECORD(GameClientRune)
};

struct GameClientStatRune {
    std::int64_t id = 0;
    TAVRIX_JSON_RECORD(GameClientStatRune)
};

struct GameClientRunes {
    std::optional<GameClientRune> keystone;
    std::optional<GameClientRune> primaryRuneTree;
    std::optional<GameClientRune> secondaryRuneTree;
    std::vector<GameClientRune> generalRunes;
    std::vector<GameClientStatRune> statRunes;
    TAVRIX_JSON_RECORD(GameClientRunes)
};

struct GameClientPlayer {
    std::string championName;
    bool isBot = false;
    std::string summonerName;
    GameClientSummonerSpells summonerSpells;
    std::string team;
    std::optional<std::string> rawChampionName;
    std::optional<GameClientRunes> runes;
    // The player's "name#tag" when the game client gives it as a text; any other value is passed over.
    std::optional<std::string> riotId;
    TAVRIX_JSON_RECORD(GameClientPlayer)
};

struct GameClientGameData {
    std::string gameMode;
    double gameTime = 0;  // seconds since the game began
    std::int64_t mapNumber = 0;
    TAVRIX_JSON_RECORD(GameClientGameData)
};

struct AllGameData {
    std::optional<ActivePlayer> activePlayer;  // none while spectating
    std::vector<GameClientPlayer> allPlayers;
    GameClientGameData gameData;
    TAVRIX_JSON_RECORD(AllGameData)
};

// Reads a whole document straight from its text (only whitespace may follow it), holding at most kMaxReadBytes.
Result<AllGameData, json::Error> read_all_game_data(std::string_view text);

// One GET of kAllGameDataUrl on the given client (the local client): no header of its own, no retry. None when
// nothing answers, the status is not 2xx, or the body is not a readable document. Logs nothing.
Task<std::optional<AllGameData>> fetch_all_game_data(http::HttpClient& client);

}  // namespace tavrix::game_client
