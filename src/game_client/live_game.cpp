/*
 * Turns the game client's document into the spectator-shaped game record that the monitor works
 * with. Control runs from the fetch, through the Data Dragon tables and the inverse lookups built
 * from them, to one synchronous conversion, and a League client session then fills gaps in the
 * result. Names are matched by exact text, and an id that cannot be resolved becomes 0 instead of
 * failing the conversion. The lookups borrow one map from the static tables, so those tables must
 * outlive them.
 */
#include "game_client/live_game.hpp"

#include <chrono>
#include <cmath>
#include <limits>

#include "ddragon/service.hpp"
#include "lcu/gameflow.hpp"
#include "state/state.hpp"

namespace tavrix::game_client {

namespace {

constexpr std::string_view kChampionPrefix = "game_character_displayname_";
constexpr std::string_view kSpellPrefix = "game_spell_displayname_";
constexpr std::string_view kTipPrefix = "GeneratedTip_SummonerSpell_";
constexpr std::string_view kTipSuffixName = "_DisplayName";
constexpr std::string_view kTipSuffixDescription = "_Description";
constexpr std::string_view kNameDisplay = "player-name-display";

// This table uses the default string hash, so the view has to be copied into a temporary string
// for the lookup.
std::optional<std::int64_t> find_key(const std::unordered_map<std::string, std::int64_t>& table, std::string_view text) {
    auto it = table.find(std::string(text));
    if (it == table.end()) return std::nullopt;
    return it->second;
}

// TextHash and std::equal_to<> are both transparent, which lets find() take the view without
// building a string.
std::optional<std::int64_t> find_key(const KeyByText& table, std::string_view text) {
    auto it = table.find(text);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

// The id text inside a raw spell name, when the name has one of the known shapes.
std::optional<std::string_view> spell_candidate(std::string_view raw) {
    // The known prefixes are tried before the slash rule.
    // "GeneratedTip_SummonerSpell_SummonerFlash_DisplayName" gives "SummonerFlash".
    if (raw.starts_with(kSpellPrefix)) return raw.substr(kSpellPrefix.size());
    if (raw.starts_with(kTipPrefix)) {
        for (std::string_view suffix : {kTipSuffixName, kTipSuffixDescription}) {
            // The prefix ends and both suffixes begin with an underscore, so a short text can
            // match both with one shared character. "GeneratedTip_SummonerSpell_DisplayName" has
            // 38 characters against 27 + 12 = 39; without the size test the length passed to
            // substr would wrap around.
            if (raw.size() >= kTipPrefix.size() + suffix.size() && raw.ends_with(suffix))
                return raw.substr(kTipPrefix.size(), raw.size() - kTipPrefix.size() - suffix.size());
        }
    }
    // A tip text with neither suffix gets here too. A text ending in a slash yields an empty
    // candidate, not none.
    if (auto slash = raw.rfind('/'); slash != std::string_view::npos) return raw.substr(slash + 1);
    return std::nullopt;
}

// Seconds as a 64-bit integer, truncated toward zero and held at the integer limits (NaN gives 0).
std::int64_t saturating_trunc(double v) {
    // NaN compares false with both limits below and would reach the cast, which is undefined for
    // it.
    if (std::isnan(v)) return 0;
    // 2^63 is exact as a double while the largest int64 is not, so the upper test compares with >=
    // against the first value that no longer fits.
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (v >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (v <= -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// Subtraction that stops at the int64 limits. Overflow with a negative b can only go upward and
// with a positive b only downward, so the sign of b picks the limit.
std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out))
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return out;
}

}  // namespace

// Inverts key-to-text into text-to-key, so 62 -> "MonkeyKing" becomes "MonkeyKing" -> 62. emplace
// keeps the first key met when two share a text. spell_keys_by_id already has the needed direction
// and is kept as a pointer, so `tables` must stay alive and in place while this object is used.
Lookups::Lookups(const StaticTables& tables) : spell_keys_by_id(&tables.spell_keys_by_id) {
    champion_key_by_id.reserve(tables.champion_ids_by_key.size());
    for (const auto& [key, id] : tables.champion_ids_by_key) champion_key_by_id.emplace(id, key);
    spell_key_by_name.reserve(tables.spell_names_by_key.size());
    for (const auto& [key, name] : tables.spell_names_by_key) spell_key_by_name.emplace(name, key);
}

std::optional<std::int64_t> spell_id_from_name(std::string_view text) {
    struct Entry {
        std::string_view name;
        std::int64_t id;
    };
    // These ids need no downloaded data, so the listed spells still resolve when the Data Dragon
    // table is empty.
    static constexpr Entry kTable[] = {
        {"SummonerBoost", 1},     {"SummonerExhaust", 3},  {"SummonerFlash", 4},   {"SummonerHaste", 6},
        {"SummonerHeal", 7},      {"SummonerSmite", 11},   {"SummonerTeleport", 12}, {"SummonerMana", 13},
        {"SummonerDot", 14},      {"SummonerBarrier", 21}, {"SummonerSnowball", 32},
    };
    for (const auto& e : kTable)
        if (e.name == text) return e.id;
    return std::nullopt;
}

std::int64_t parse_spell_id(const GameClientSpell& spell,
                            const std::unordered_map<std::string, std::int64_t>& spell_keys_by_id,
                            const KeyByText& spell_key_by_name) {
    // The downloaded table goes first, so its entry wins over the fixed one for the same text.
    auto by_id = [&](std::string_view text) -> std::optional<std::int64_t> {
        if (auto key = find_key(spell_keys_by_id, text)) return key;
        return spell_id_from_name(text);
    };
    if (spell.rawDisplayName) {
        const std::string_view raw = *spell.rawDisplayName;
        // A candidate that resolves to nothing does not end the search: the whole text is tried
        // next, which covers a raw name that is already a bare id such as "SummonerFlash".
        if (auto candidate = spell_candidate(raw))
            if (auto id = by_id(*candidate)) return *id;
        if (auto id = by_id(raw)) return *id;
    }
    // The last resort compares the shown name with the names in the downloaded table, so it finds
    // nothing when that table is empty.
    if (!spell.displayName.empty())
        if (auto key = find_key(spell_key_by_name, spell.displayName)) return *key;
    return 0;
}

std::int64_t champion_id(const GameClientPlayer& player, const KeyByText& champion_key_by_id) {
    // The table holds champion ids, which can differ from the shown name. "Wukong" finds nothing
    // here, but the raw name "game_character_displayname_MonkeyKing" loses its prefix below and
    // gives 62.
    if (auto key = find_key(champion_key_by_id, player.championName)) return *key;
    if (player.rawChampionName) {
        std::string_view raw = *player.rawChampionName;
        if (raw.starts_with(kChampionPrefix)) raw.remove_prefix(kChampionPrefix.size());
        if (auto key = find_key(champion_key_by_id, raw)) return *key;
    }
    return 0;
}

std::optional<riot::Perks> perks_of(const GameClientPlayer& player) {
    if (!player.runes) return std::nullopt;
    const GameClientRunes& runes = *player.runes;
    riot::Perks perks;
    // A zero id is dropped. Repeats are kept, so a keystone listed again among the general runes
    // appears twice.
    auto add = [&](std::int64_t id) {
        if (id != 0) perks.perkIds.push_back(id);
    };
    if (runes.keystone) add(runes.keystone->id);
    for (const auto& rune : runes.generalRunes) add(rune.id);
    for (const auto& rune : runes.statRunes) add(rune.id);
    // Tested before the styles are set: a page with rune trees but no rune ids counts as none,
    // which lets merge_live_participants supply the perks.
    if (perks.perkIds.empty()) return std::nullopt;
    perks.perkStyle = runes.primaryRuneTree ? runes.primaryRuneTree->id : 0;
    perks.perkSubStyle = runes.secondaryRuneTree ? runes.secondaryRuneTree->id : 0;
    return perks;
}

bool is_active_player(const AllGameData& game, const GameClientPlayer& player) {
    if (!game.activePlayer) return false;
    const std::string_view active = game.activePlayer->summonerName;
    // Without this test an empty active name would match a player whose summonerName is empty.
    if (active.empty()) return false;
    if (player.summonerName == active) return true;
    // Current game clients name the active player "name#tag" and the players by their riotId or game name.
    if (player.riotId && *player.riotId == active) return true;
    // With "Name#EUW" the last '#' is at 4 and "Name" is compared. A '#' at 0 leaves no game name
    // to compare.
    const auto hash = active.rfind('#');
    if (hash == std::string_view::npos || hash == 0) return false;
    return player.summonerName.find('#') == std::string::npos && player.summonerName == active.substr(0, hash);
}

bool name_matches_riot_id(std::string_view name, std::string_view game_name, std::string_view tag_line) {
    if (game_name.empty()) return false;
    // The size test comes first: it keeps the index of '#' in range and stops the two parts from
    // overlapping. For "Name" and "EUW" the length must be 4 + 1 + 3 = 8.
    if (name.size() == game_name.size() + 1 + tag_line.size() && name.starts_with(game_name) &&
        name[game_name.size()] == '#' && name.ends_with(tag_line))
        return true;
    return name.find('#') == std::string_view::npos && name == game_name;
}

std::int64_t unix_millis_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

riot::CurrentGameInfo to_current_game(const AllGameData& game, std::string_view puuid, const Lookups& lookups,
                                      std::int64_t now_ms) {
    riot::CurrentGameInfo out;
    out.participants.reserve(game.allPlayers.size());
    for (const auto& player : game.allPlayers) {
        riot::CurrentGameParticipant& p = out.participants.emplace_back();
        // The other participants get no puuid here; merge_live_participants may add theirs later.
        if (!puuid.empty() && is_active_player(game, player)) p.puuid = puuid;
        p.championId = champion_id(player, lookups.champion_key_by_id);
        p.bot = player.isBot;
        // A team text other than "ORDER" counts as team 200.
        p.teamId = player.team == "ORDER" ? 100 : 200;
        p.spell1Id = parse_spell_id(player.summonerSpells.summonerSpellOne, *lookups.spell_keys_by_id,
                                    lookups.spell_key_by_name);
        p.spell2Id = parse_spell_id(player.summonerSpells.summonerSpellTwo, *lookups.spell_keys_by_id,
                                    lookups.spell_key_by_name);
        p.perks = perks_of(player);
        // Keeps the name with the participant, since the record is otherwise filled with ids and a
        // player here may have no puuid to look a name up by.
        if (!player.summonerName.empty())
            p.gameCustomizationObjects.push_back({std::string(kNameDisplay), player.summonerName});
    }
    const double game_time = game.gameData.gameTime;
    // Scaled to milliseconds before truncation, so fractions of a second count. At now_ms
    // 1700000000000 and gameTime 90.5 the start is 1699999909500, while gameLength below is 90.
    out.gameStartTime = saturating_sub(now_ms, saturating_trunc(game_time * 1000.0));
    out.mapId = game.gameData.mapNumber;
    out.gameLength = saturating_trunc(game_time);
    out.gameMode = game.gameData.gameMode;
    return out;
}

// Fills gaps in `live` and leaves values it already has untouched, so the game client's own data
// takes precedence.
void merge_live_participants(riot::CurrentGameInfo& live, const riot::CurrentGameInfo& lcu) {
    for (auto& p : live.participants) {
        for (const auto& q : lcu.participants) {
            if (q.championId != p.championId || q.teamId != p.teamId) continue;
            if (p.puuid.empty() && !q.puuid.empty()) p.puuid = q.puuid;
            if (!p.perks && q.perks) p.perks = q.perks;
            // The first match ends the search even when it had nothing to lend.
            break;
        }
    }
    if (live.gameId == 0 && lcu.gameId != 0) live.gameId = lcu.gameId;
    if (!live.gameQueueConfigId) live.gameQueueConfigId = lcu.gameQueueConfigId;
}

// The three tables load one after the other and independently: a failed one stays empty and the
// rest are still asked for.
Task<StaticTables> static_tables(state::AppState& state) {
    StaticTables tables;
    auto& cache = *state.ddragon_cache;
    auto& riot = *state.riot_client;
    if (auto champions = co_await cache.get_champion_map(riot)) tables.champion_ids_by_key = std::move(*champions);
    if (auto names = co_await cache.get_summoner_spell_names(riot)) tables.spell_names_by_key = std::move(*names);
    if (auto keys = co_await cache.get_summoner_spell_keys(riot)) tables.spell_keys_by_id = std::move(*keys);
    co_return tables;
}

Task<riot::CurrentGameInfo> build_client_live_game(state::AppState& state, const AllGameData& game,
                                                   std::string puuid) {
    // Must be declared before `lookups`, which points into it. Both live in the coroutine frame
    // until the conversion returns.
    const StaticTables tables = co_await static_tables(state);
    const Lookups lookups(tables);
    co_return to_current_game(game, puuid, lookups, unix_millis_now());
}

Task<std::optional<riot::CurrentGameInfo>> fetch_client_live_game(state::AppState& state, std::string puuid) {
    auto game = co_await fetch_all_game_data(*state.local_client);
    if (!game) co_return std::nullopt;
    // `game` is passed by reference, and awaiting here keeps it alive in this frame until the
    // conversion is done.
    co_return co_await build_client_live_game(state, *game, std::move(puuid));
}

Task<std::optional<riot::CurrentGameInfo>> fetch_local_live_game(state::AppState& state, std::string puuid) {
    auto game = co_await fetch_client_live_game(state, std::move(puuid));
    if (!game) co_return std::nullopt;
    // The session is an addition: without one, the game is returned as the game client gave it.
    if (auto session = co_await lcu::fetch_session_game(state)) merge_live_participants(*game, *session);
    co_return game;
}

}  // namespace tavrix::game_client
