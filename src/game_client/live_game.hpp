#pragma once
// The running game of this machine from the game client's document, in the spectator shape (CurrentGameInfo)
// that the League client and the Riot spectator service give too.
//
//   auto game = co_await game_client::fetch_client_live_game(state, puuid);   // none: no game runs here
//   if (game && session) game_client::merge_live_participants(*game, *session);
//
// Champion and summoner-spell names become ids through the Data Dragon tables; an id that no table resolves is 0,
// and static-data trouble never hides a running game. Only the local player gets the caller's puuid.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "game_client/all_game_data.hpp"
#include "riot_api/spectator.hpp"
#include "runtime/runtime.hpp"

namespace tavrix::state {
struct AppState;
}

namespace tavrix::game_client {

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
// Text to numeric key, looked up with whole texts (exact, case included).
using KeyByText = std::unordered_map<std::string, std::int64_t, TextHash, std::equal_to<>>;

// The Data Dragon tables of one conversion (copies of the cache's slots; empty when a table cannot be had).
struct StaticTables {
    std::unordered_map<std::int64_t, std::string> champion_ids_by_key;  // 62 -> "MonkeyKing"
    std::unordered_map<std::int64_t, std::string> spell_names_by_key;   // 4 -> "Flash"
    std::unordered_map<std::string, std::int64_t> spell_keys_by_id;     // "SummonerFlash" -> 4
};

// The inverse tables built from StaticTables for each conversion.
struct Lookups {
    KeyByText champion_key_by_id;
    KeyByText spell_key_by_name;
    const std::unordered_map<std::string, std::int64_t>* spell_keys_by_id = nullptr;

    explicit Lookups(const StaticTables& tables);
};

// The fixed summoner-spell ids of the classic spell ids ("SummonerFlash" -> 4), exact and case-sensitive.
std::optional<std::int64_t> spell_id_from_name(std::string_view text);

// A spell's numeric id from its raw display name (its candidate id, then the whole text, each through the
// spell-key table and then the fixed table) or else its display name; 0 when nothing matches.
std::int64_t parse_spell_id(const GameClientSpell& spell, const std::unordered_map<std::string, std::int64_t>& spell_keys_by_id,
                            const KeyByText& spell_key_by_name);

// The champion's numeric key from championName, else from rawChampionName without its display-name prefix; 0.
std::int64_t champion_id(const GameClientPlayer& player, const KeyByText& champion_key_by_id);

// The rune page as perks: keystone, general and stat rune ids without zeros; none without runes or ids.
std::optional<riot::Perks> perks_of(const GameClientPlayer& player);

// Whether the player is the one the game runs for: the active player's name (not empty) equals the player's
// summonerName or riotId, or the active "name#tag" without its last "#tag" equals a summonerName that holds no "#".
bool is_active_player(const AllGameData& game, const GameClientPlayer& player);

// Whether a player name matches a Riot ID: "gameName#tagLine" byte for byte, or a name holding no "#" equal to
// the game name.
bool name_matches_riot_id(std::string_view name, std::string_view game_name, std::string_view tag_line);

// The whole current time in Unix milliseconds; 0 before 1970.
std::int64_t unix_millis_now();

// The conversion itself; `now_ms` is the clock reading (Unix milliseconds) the start time is counted back from.
riot::CurrentGameInfo to_current_game(const AllGameData& game, std::string_view puuid, const Lookups& lookups,
                                      std::int64_t now_ms);

// Fills from the League client's view of the same game what the game client does not know: for each
// participant the first League-client participant of the same champion and team lends its puuid (when ours is
// empty) and perks (when we have none); the game id when ours is 0 and the queue when ours is none.
void merge_live_participants(riot::CurrentGameInfo& live, const riot::CurrentGameInfo& lcu);

// The three Data Dragon tables from the state's cache, each empty when it cannot be had.
Task<StaticTables> static_tables(state::AppState& state);

// The conversion of a fetched document with the state's Data Dragon tables, read from the clock now.
Task<riot::CurrentGameInfo> build_client_live_game(state::AppState& state, const AllGameData& game,
                                                   std::string puuid);

// The game client's game for the tracked puuid (possibly empty), or none when the game client offers no readable
// game (then no static data is asked for). Never an error.
Task<std::optional<riot::CurrentGameInfo>> fetch_client_live_game(state::AppState& state, std::string puuid);

// The game monitor's first source: the game client's game for the tracked puuid, completed with the League
// client's session players (merge_live_participants) when a session game can be had; none when no game runs here.
Task<std::optional<riot::CurrentGameInfo>> fetch_local_live_game(state::AppState& state, std::string puuid);

}  // namespace tavrix::game_client
