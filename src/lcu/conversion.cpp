/*
 * Turns game documents of the client's match history into match records and fetches single games
 * from the client. convert_lcu_game builds a record through small readers that fall back to a
 * default, so only the game id can stop a conversion. lcu_game_selection names the same members
 * for the parser and has to change together with those readers. fetch_lcu_game joins the steps: it
 * copies the access data, gets and converts the document, and then may put the requested puuid in
 * place of the client's own.
 */
#include "lcu/conversion.hpp"

#include <limits>
#include <map>

#include "json/document.hpp"
#include "lcu/get_json.hpp"
#include "lcu/own_player.hpp"
#include "lcu/request.hpp"
#include "lcu/summoner.hpp"
#include "state/state.hpp"

namespace tavrix::lcu {

namespace {

using json::Document;

// Gives null for a missing key and also for a value that is no object, so the readers below work
// on any shape. A member that holds JSON null is found and must be sorted out by its type. The
// pointer leads into `v` and is good only as long as that document is.
const Document* find(const Document& v, std::string_view key) {
    if (!v.is_object()) return nullptr;
    auto it = v.find(key);
    return it == v.end() ? nullptr : &*it;
}

// The value when it is a JSON integer in the signed 64-bit range.
std::optional<std::int64_t> exact_i64(const Document* v) {
    if (v == nullptr) return std::nullopt;
    // The unsigned case comes first because is_number_integer is true for unsigned numbers too. A
    // value above the signed maximum is refused here instead of wrapping to a negative one.
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer()) return v->get<std::int64_t>();
    return std::nullopt;
}

// Absent, of another type and out of range all become 0. Where 0 must be told from missing, use
// exact_i64, as convert_lcu_game does for the game id.
std::int64_t i64_of(const Document& obj, std::string_view key) { return exact_i64(find(obj, key)).value_or(0); }

// The casts go through unsigned types so that the narrowing simply cuts off the high half:
// 4294967297 (2^32 + 1) gives 1 and 4294967295 gives -1.
std::int32_t i32_of(const Document& obj, std::string_view key) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(i64_of(obj, key))));
}

std::optional<std::string> text_of(const Document& obj, std::string_view key) {
    const Document* v = find(obj, key);
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

bool bool_of(const Document& obj, std::string_view key) {
    const Document* v = find(obj, key);
    return v != nullptr && v->is_boolean() && v->get<bool>();
}

// Returns a reference to the array inside the document, or to one shared empty array, so callers
// loop without a check and without a copy. The reference must not outlive `obj`.
const Document::array_t& array_of(const Document& obj, std::string_view key) {
    static const Document::array_t empty;
    const Document* v = find(obj, key);
    if (v == nullptr || !v->is_array()) return empty;
    return v->get_ref<const Document::array_t&>();
}

// `identity` is the "player" object that convert_lcu_game matched to this participant, or null
// when there is none; the puuid and the names then keep their defaults.
riot::ParticipantDto convert_participant(const Document& p, const Document* identity) {
    riot::ParticipantDto out;
    if (identity != nullptr) {
        out.puuid = text_of(*identity, "puuid").value_or("");
        out.riotIdGameName = text_of(*identity, "gameName");
        out.riotIdTagline = text_of(*identity, "tagLine");
        out.summonerName = text_of(*identity, "summonerName");
    }
    out.participantId = i32_of(p, "participantId");
    out.teamId = i32_of(p, "teamId");
    out.championId = i32_of(p, "championId");
    out.summoner1Id = i32_of(p, "spell1Id");
    out.summoner2Id = i32_of(p, "spell2Id");

    // A default-built document is JSON null, in which find() finds nothing. A game without "stats"
    // therefore gets 0 or false for each figure below, with no check per line.
    static const Document no_stats;
    const Document* found = find(p, "stats");
    const Document& s = found != nullptr ? *found : no_stats;
    out.champLevel = i32_of(s, "champLevel");
    out.kills = i32_of(s, "kills");
    out.deaths = i32_of(s, "deaths");
    out.assists = i32_of(s, "assists");
    out.totalDamageDealtToChampions = i64_of(s, "totalDamageDealtToChampions");
    out.totalDamageTaken = i64_of(s, "totalDamageTaken");
    out.goldEarned = i32_of(s, "goldEarned");
    out.totalMinionsKilled = i32_of(s, "totalMinionsKilled");
    out.neutralMinionsKilled = i32_of(s, "neutralMinionsKilled");
    out.visionScore = i32_of(s, "visionScore");
    out.wardsPlaced = i32_of(s, "wardsPlaced");
    out.item0 = i32_of(s, "item0");
    out.item1 = i32_of(s, "item1");
    out.item2 = i32_of(s, "item2");
    out.item3 = i32_of(s, "item3");
    out.item4 = i32_of(s, "item4");
    out.item5 = i32_of(s, "item5");
    out.item6 = i32_of(s, "item6");
    out.win = bool_of(s, "win");
    out.physicalDamageDealtToChampions = i64_of(s, "physicalDamageDealtToChampions");
    out.magicDamageDealtToChampions = i64_of(s, "magicDamageDealtToChampions");
    out.trueDamageDealtToChampions = i64_of(s, "trueDamageDealtToChampions");
    out.physicalDamageTaken = i64_of(s, "physicalDamageTaken");
    out.magicDamageTaken = i64_of(s, "magicDamageTaken");
    out.trueDamageTaken = i64_of(s, "trueDamageTaken");
    out.firstBloodKill = bool_of(s, "firstBloodKill");
    out.firstBloodAssist = bool_of(s, "firstBloodAssist");
    out.wardsKilled = i32_of(s, "wardsKilled");
    out.sightWardsBoughtInGame = i32_of(s, "sightWardsBoughtInGame");
    out.visionWardsBoughtInGame = i32_of(s, "visionWardsBoughtInGame");
    out.spell1Casts = i32_of(s, "spell1Casts");
    out.spell2Casts = i32_of(s, "spell2Casts");
    out.spell3Casts = i32_of(s, "spell3Casts");
    out.spell4Casts = i32_of(s, "spell4Casts");
    return out;
}

riot::TeamDto convert_team(const Document& t) {
    riot::TeamDto out;
    out.teamId = i32_of(t, "teamId");
    const Document* win = find(t, "win");
    // A team's "win" is a text, unlike the boolean in a participant's stats. Only exactly "Win"
    // counts; a boolean true here reads as not won.
    out.win = win != nullptr && win->is_string() && win->get_ref<const std::string&>() == "Win";
    for (const auto& b : array_of(t, "bans")) out.bans.push_back({i32_of(b, "championId"), i32_of(b, "pickTurn")});
    return out;
}

// A selection of the key alone, with nothing chosen below it; object_of and list_of start from it
// and add members or the element.
json::Selection leaf(std::string key) {
    json::Selection s;
    s.key = std::move(key);
    return s;
}

json::Selection object_of(std::string key, std::initializer_list<const char*> keys) {
    json::Selection s = leaf(std::move(key));
    for (const char* k : keys) s.members.push_back(leaf(k));
    return s;
}

// A member holding a list of `element`s.
json::Selection list_of(std::string key, json::Selection element) {
    json::Selection s = leaf(std::move(key));
    s.elements.push_back(std::move(element));
    return s;
}

// What the conversion and the answer make of one element: its record (twice its size, for the list's block) and
// the record's written text.
template <class T>
std::size_t made_of(const T& record) {
    return 2 * sizeof(T) + json::to_compact(record).size();
}

}  // namespace

// The tree mirrors, key by key, what convert_lcu_game, convert_participant and convert_team look
// up. A new key read there must be added here too, or fetch_lcu_game, which parses by this
// selection, may see only its default.
const json::Selection& lcu_game_selection() {
    static const json::Selection game = [] {
        // The sizes are measured on records converted from empty input, so they follow by
        // themselves when a record gains a member.
        const Document empty = Document::object();
        json::Selection g = object_of("", {"gameId", "platformId", "gameCreation", "gameDuration", "gameMode",
                                           "gameType", "gameVersion", "mapId", "queueId"});
        // a game with an id becomes a match
        g.element_bytes = made_of(convert_lcu_game(Document{{"gameId", 0}}).value_or(riot::MatchDto{}));
        json::Selection identity = object_of("", {"participantId"});
        identity.members.push_back(object_of("player", {"puuid", "gameName", "tagLine", "summonerName"}));
        identity.element_bytes = 64;  // its entry in the map of identities
        // Each part is finished before it is moved into its parent: a change made to `identity`
        // after this line would not reach `g`.
        g.members.push_back(list_of("participantIdentities", std::move(identity)));
        json::Selection participant = object_of("", {"participantId", "teamId", "championId", "spell1Id", "spell2Id"});
        // the participant and its puuid in the metadata's list
        participant.element_bytes = made_of(convert_participant(empty, nullptr)) + made_of(std::string());
        participant.members.push_back(object_of(
            "stats", {"champLevel", "kills", "deaths", "assists", "totalDamageDealtToChampions", "totalDamageTaken",
                      "goldEarned", "totalMinionsKilled", "neutralMinionsKilled", "visionScore", "wardsPlaced",
                      "item0", "item1", "item2", "item3", "item4", "item5", "item6", "win",
                      "physicalDamageDealtToChampions", "magicDamageDealtToChampions", "trueDamageDealtToChampions",
                      "physicalDamageTaken", "magicDamageTaken", "trueDamageTaken", "firstBloodKill",
                      "firstBloodAssist", "wardsKilled", "sightWardsBoughtInGame", "visionWardsBoughtInGame",
                      "spell1Casts", "spell2Casts", "spell3Casts", "spell4Casts"}));
        g.members.push_back(list_of("participants", std::move(participant)));
        json::Selection team = object_of("", {"teamId", "win"});
        team.element_bytes = made_of(convert_team(empty));
        json::Selection ban = object_of("", {"championId", "pickTurn"});
        ban.element_bytes = made_of(riot::BanDto{});
        team.members.push_back(list_of("bans", std::move(ban)));
        g.members.push_back(list_of("teams", std::move(team)));
        return g;
    }();
    return game;
}

std::optional<riot::MatchDto> convert_lcu_game(const json::Document& game) {
    // The one required member. It is read with exact_i64 so that a missing id is not mistaken for
    // game 0, while a game whose id really is 0 converts.
    const auto game_id = exact_i64(find(game, "gameId"));
    if (!game_id) return std::nullopt;

    riot::MatchDto match;
    riot::MatchInfo& info = match.info;
    const std::string platform = text_of(game, "platformId").value_or("NA1");
    // With no "platformId" and a "gameId" of 4512 this gives "NA1_4512".
    match.metadata.matchId = platform + "_" + std::to_string(*game_id);
    info.gameCreation = i64_of(game, "gameCreation");
    info.gameDuration = i64_of(game, "gameDuration");
    info.gameId = *game_id;
    info.gameMode = text_of(game, "gameMode");
    // No start time is read from the document, so the creation time stands in for it.
    info.gameStartTimestamp = info.gameCreation;
    info.gameType = text_of(game, "gameType");
    info.gameVersion = text_of(game, "gameVersion");
    info.mapId = i32_of(game, "mapId");
    info.platformId = platform;
    info.queueId = i32_of(game, "queueId");

    // Participant id (the full 64-bit value) to its "player"; a later identity replaces an earlier one.
    std::map<std::int64_t, const Document*> identities;
    for (const auto& id : array_of(game, "participantIdentities")) {
        // The map holds pointers into `game`, which outlives it, so no player is copied. An
        // identity without a usable id is filed under 0, where a participant without one looks
        // too.
        if (const Document* player = find(id, "player")) identities[i64_of(id, "participantId")] = player;
    }
    const auto& participants = array_of(game, "participants");
    info.participants.reserve(participants.size());
    for (const auto& p : participants) {
        // The lookup uses the full id and not the 32-bit participantId of the record, so two ids
        // that share their low 32 bits are not mixed up.
        auto it = identities.find(i64_of(p, "participantId"));
        info.participants.push_back(convert_participant(p, it == identities.end() ? nullptr : it->second));
        // One entry per participant, in the same order and with empty puuids included, so an index
        // means the same player in both lists.
        match.metadata.participants.push_back(info.participants.back().puuid);
    }
    for (const auto& t : array_of(game, "teams")) info.teams.push_back(convert_team(t));
    return match;
}

// Makes the decision without touching the game, so fetch_lcu_game can ask it before paying for an
// account lookup. The own puuid counts whether it stands among the participants or only in the
// metadata.
bool would_substitute(const riot::MatchDto& match, const std::optional<std::string>& own_puuid,
                      std::string_view requested_puuid) {
    if (!own_puuid || own_puuid->empty() || *own_puuid == requested_puuid) return false;
    bool own_found = false;
    for (const auto& p : match.info.participants) {
        if (p.puuid == requested_puuid) return false;
        // The loop cannot stop at the first hit: a later participant may still carry the requested
        // puuid, and that forbids the substitution.
        own_found = own_found || p.puuid == *own_puuid;
    }
    for (const auto& entry : match.metadata.participants) own_found = own_found || entry == *own_puuid;
    return own_found;
}

bool substitute_own_puuid(riot::MatchDto& match, const std::optional<std::string>& own_puuid,
                          std::string_view requested_puuid) {
    // Past this check `own_puuid` is known to hold a text, which the dereferences below rely on.
    if (!would_substitute(match, own_puuid, requested_puuid)) return false;
    bool changed = false;
    for (auto& p : match.info.participants) {
        if (p.puuid == *own_puuid) {
            p.puuid = std::string(requested_puuid);
            changed = true;
        }
    }
    // The metadata is changed along with the participants so that both lists go on naming the same
    // players.
    for (auto& entry : match.metadata.participants) {
        if (entry == *own_puuid) {
            entry = std::string(requested_puuid);
            changed = true;
        }
    }
    return changed;
}

// `puuid` is taken by value because the coroutine suspends several times and a view of the
// caller's text might not last. `state` is a reference and must outlive the task.
Task<Result<riot::MatchDto, std::string>> fetch_lcu_game(state::AppState& state, std::int64_t game_id,
                                                          std::string puuid) {
    auto access = co_await copy_client_access(state);
    if (!access) co_return Err{std::string("LCU not connected")};
    // Points into `access`, which lives in this coroutine's frame and so stays valid across each
    // co_await below.
    const Endpoint* endpoint = &access->endpoint;
    auto doc = co_await get_json(*state.local_client, *endpoint,
                                 "/lol-match-history/v1/games/" + std::to_string(game_id), &lcu_game_selection());
    if (!doc) co_return Err{std::move(doc.error())};
    auto match = convert_lcu_game(*doc);
    if (!match) co_return Err{std::string("Failed to convert LCU game data")};
    // A failure here does not fail the fetch: `own` then tests false and the game is returned
    // unchanged.
    auto own = co_await fetch_own_player(*state.local_client, *endpoint);
    // The account lookup is asked only when the substitution would change the game.
    if (own && would_substitute(*match, own->ids.puuid, puuid)) {
        const bool mine = co_await is_logged_in_player(*state.riot_client, access->region, *own, puuid);
        if (mine) substitute_own_puuid(*match, own->ids.puuid, puuid);
    }
    co_return std::move(*match);
}

}  // namespace tavrix::lcu
