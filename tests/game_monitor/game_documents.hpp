/*
 * Turns one list of players into the texts that the different sources would give for the same
 * game, so that tests can serve them side by side and the ids, teams and spells agree. The roster
 * from ten_players is the usual input, and its order carries through to the output. The live
 * document names champions and spells in words while the session and spectator documents use
 * numbers; the champion and spell tables link the two. match_of derives its statistics from a
 * player's position in the list, and match_text serialises the result.
 */
#pragma once
// Made-up games in the shapes each source speaks: the game client's document, the League client's gameflow
// session, the spectator's game, the Data Dragon tables and the finished matches.
#include <cstdint>
#include <string>
#include <vector>

#include "json/document.hpp"
#include "riot_api/match_v5.hpp"

namespace tavrix::test {

// One player of a made-up game.
struct Player {
    std::string puuid;
    std::string name;     // Riot ID game name
    std::string champion;  // Data Dragon id
    // The same champion as a number. It must match the Data Dragon id above, because
    // champion_table pairs the two while the other documents carry just one or the other, or both
    // as in a match.
    std::int64_t championId = 0;
    // 100 or 200. The builders test for 100 only, so any other value lands on the second side.
    std::int64_t teamId = 100;
    std::int64_t spell1 = 4;   // Flash
    std::int64_t spell2 = 14;  // Ignite
    // Rune ids. When empty, the live document has an empty rune list and the spectator's game has
    // no "perks" key at all.
    std::vector<std::int64_t> perks;
};

// Tests also spell this value out in routes and payloads, so a change here has to be made there
// too.
inline const std::string kMe = "me-puuid";

// Me and four allies on team 100, five enemies on team 200.
inline std::vector<Player> ten_players() {
    // The spells differ on purpose of coverage: enemy-2 has 6 and 12 and so no Flash, and enemy-3
    // carries Flash in the second slot. Order matters as well: the first enemy, Zed, is expected
    // at enemyIndex 0, and match_of numbers the players from 1 in this order.
    return {
        {kMe, "Me", "Ahri", 103, 100, 4, 14, {8112, 8139}},
        {"ally-1", "Ally1", "Garen", 86, 100, 4, 12, {}},
        {"ally-2", "Ally2", "Lux", 99, 100, 4, 7, {}},
        {"ally-3", "Ally3", "Jinx", 222, 100, 4, 7, {}},
        {"ally-4", "Ally4", "Leona", 89, 100, 4, 14, {}},
        {"enemy-1", "Faker", "Zed", 238, 200, 4, 14, {8112}},
        {"enemy-2", "Noflash", "Darius", 122, 200, 6, 12, {}},
        {"enemy-3", "Cosmic", "Annie", 1, 200, 14, 4, {8229, 8347}},
        {"enemy-4", "Unranked", "Thresh", 412, 200, 4, 3, {}},
        {"enemy-5", "FlexOnly", "Caitlyn", 51, 200, 4, 7, {}},
    };
}

inline std::string champion_table(const std::vector<Player>& players) {
    // Keyed by the champion's id, with the number written as text, as Data Dragon does: Ahri
    // becomes "Ahri":{"id":"Ahri","key":"103"}.
    json::Document data = json::Document::object();
    for (const Player& p : players)
        data[p.champion] = json::Document::object({{"id", p.champion}, {"key", std::to_string(p.championId)}});
    return json::to_compact_text(json::Document::object({{"data", data}}));
}

// Holds the six spells that ten_players uses. The names must stay equal to those of spell_name,
// since the live document gives a spell by name and the others by number.
inline const std::string kSpellTable =
    R"({"data":{"SummonerFlash":{"id":"SummonerFlash","key":"4","name":"Flash"},)"
    R"("SummonerDot":{"id":"SummonerDot","key":"14","name":"Ignite"},)"
    R"("SummonerTeleport":{"id":"SummonerTeleport","key":"12","name":"Teleport"},)"
    R"("SummonerHeal":{"id":"SummonerHeal","key":"7","name":"Heal"},)"
    R"("SummonerGhost":{"id":"SummonerGhost","key":"6","name":"Ghost"},)"
    R"("SummonerExhaust":{"id":"SummonerExhaust","key":"3","name":"Exhaust"}}})";

// Gives the name the live document shows. The default serves id 3 but also catches unknown ids, so
// a new spell needs a case here and an entry in kSpellTable.
inline std::string spell_name(std::int64_t id) {
    switch (id) {
        case 4: return "Flash";
        case 14: return "Ignite";
        case 12: return "Teleport";
        case 7: return "Heal";
        case 6: return "Ghost";
        default: return "Exhaust";
    }
}

// The game client's document: the active player is me; Riot IDs as "name#EUW".
inline std::string live_document(const std::vector<Player>& players, const std::string& mode = "CLASSIC",
                                 std::int64_t map = 11) {
    // This shape has no puuid and no champion or spell numbers. A player can be tied to the other
    // documents only through the name, the champion and the runes.
    json::Document all = json::Document::array();
    for (const Player& p : players) {
        json::Document general = json::Document::array();
        // Every rune gets the same display name, so only the id tells them apart.
        for (std::int64_t id : p.perks) general.push_back(json::Document::object({{"id", id}, {"displayName", "Rune"}}));
        all.push_back(json::Document::object({
            {"championName", p.champion},
            {"isBot", false},
            {"summonerName", p.name + "#EUW"},
            {"riotId", p.name + "#EUW"},
            {"team", p.teamId == 100 ? "ORDER" : "CHAOS"},
            {"summonerSpells", json::Document::object({{"summonerSpellOne", json::Document::object({{"displayName", spell_name(p.spell1)}})},
                                                       {"summonerSpellTwo", json::Document::object({{"displayName", spell_name(p.spell2)}})}})},
            {"runes", json::Document::object({{"generalRunes", general}, {"statRunes", json::Document::array()}})},
        }));
    }
    // The active player is fixed as "Me#EUW", whatever the roster, so a list without a player
    // called Me has no entry that matches it.
    return json::to_compact_text(json::Document::object({
        {"activePlayer", json::Document::object({{"summonerName", "Me#EUW"}})},
        {"allPlayers", all},
        {"gameData", json::Document::object({{"gameMode", mode}, {"gameTime", 95.5}, {"mapNumber", map}})},
    }));
}

// The League client's gameflow session of the same game.
inline std::string session_document(const std::vector<Player>& players, std::int64_t game_id, std::int64_t queue = 420,
                                    const std::string& mode = "CLASSIC", std::int64_t map = 11) {
    // Players are split into two arrays by team, each keeping the roster's order. Runes are not
    // part of this shape, and the name comes without "#EUW".
    json::Document one = json::Document::array(), two = json::Document::array();
    for (const Player& p : players) {
        json::Document part = json::Document::object({{"puuid", p.puuid}, {"championId", p.championId},
                                                      {"profileIconId", 1}, {"isBot", false}, {"teamId", p.teamId},
                                                      {"spell1Id", p.spell1}, {"spell2Id", p.spell2},
                                                      {"summonerName", p.name}});
        (p.teamId == 100 ? one : two).push_back(part);
    }
    return json::to_compact_text(json::Document::object({
        {"phase", "InProgress"},
        {"gameData", json::Document::object({{"gameId", game_id},
                                             {"queue", json::Document::object({{"id", queue}, {"gameMode", mode}, {"mapId", map}})},
                                             {"teamOne", one},
                                             {"teamTwo", two}})},
    }));
}

// The spectator's game.
inline std::string spectator_document(const std::vector<Player>& players, std::int64_t game_id,
                                      const std::string& mode = "CLASSIC", std::int64_t map = 11) {
    // Both teams share one array and are told apart by teamId. Players have no name here, and the
    // bot flag is called "bot", not "isBot" as in the other two documents.
    json::Document parts = json::Document::array();
    for (const Player& p : players) {
        json::Document part = json::Document::object({{"puuid", p.puuid}, {"championId", p.championId},
                                                      {"profileIconId", 1}, {"bot", false}, {"teamId", p.teamId},
                                                      {"spell1Id", p.spell1}, {"spell2Id", p.spell2},
                                                      {"gameCustomizationObjects", json::Document::array()}});
        // The key is left out for a player without runes, so readers also meet participants such
        // as ally-1 that lack it.
        if (!p.perks.empty())
            part["perks"] = json::Document::object({{"perkIds", p.perks}, {"perkStyle", 8100}, {"perkSubStyle", 8200}});
        parts.push_back(part);
    }
    // The queue is fixed at 420 here, while session_document takes it as a parameter; a game from
    // another queue would differ between the two.
    return json::to_compact_text(json::Document::object({{"gameId", game_id}, {"gameType", "MATCHED"},
                                                         {"gameStartTime", 1717200000000}, {"mapId", map},
                                                         {"gameLength", 95}, {"platformId", "EUW1"},
                                                         {"gameMode", mode}, {"gameQueueConfigId", 420},
                                                         {"bannedChampions", json::Document::array()},
                                                         {"participants", parts}}));
}

// A finished match of these players (me on the winning team).
inline riot::MatchDto match_of(const std::vector<Player>& players, std::int64_t game_id, std::int32_t queue,
                               bool champion_names = true) {
    riot::MatchDto m;
    m.metadata.dataVersion = "2";
    // The match id is the platform and the game id: 7001 gives EUW1_7001, the id under which a
    // test must serve this match.
    m.metadata.matchId = "EUW1_" + std::to_string(game_id);
    m.info.gameId = game_id;
    m.info.gameDuration = 1800;
    m.info.queueId = queue;
    m.info.mapId = 11;
    m.info.platformId = "EUW1";
    // Counts from 1 and feeds every statistic, so no two players score alike. Player 1 gets 1/10/2
    // and 8100 gold, player 10 gets 10/1/20 and 9000. Deaths are 11 - id, which would turn
    // negative from a twelfth player on.
    int id = 1;
    for (const Player& p : players) {
        // The puuids go into the metadata in the same order as the participants below, so the same
        // position means the same player in both lists.
        m.metadata.participants.push_back(p.puuid);
        riot::ParticipantDto d;
        d.puuid = p.puuid;
        d.participantId = id;
        d.riotIdGameName = p.name;
        // With champion_names false the name stays at its default and the champion is known only
        // by its number.
        if (champion_names) d.championName = p.champion;
        d.championId = static_cast<std::int32_t>(p.championId);
        d.teamId = static_cast<std::int32_t>(p.teamId);
        d.kills = id;
        d.deaths = 11 - id;
        d.assists = 2 * id;
        d.goldEarned = 8000 + 100 * id;
        d.totalMinionsKilled = 100 + id;
        d.visionScore = 10 + id;
        d.totalDamageDealtToChampions = 10000 + 1000 * id;
        d.win = p.teamId == 100;
        m.info.participants.push_back(std::move(d));
        ++id;
    }
    return m;
}

inline std::string match_text(const riot::MatchDto& m) {
    // Uses the program's own match writer instead of a hand-built document, so a test can change
    // the MatchDto first and serve the changed match.
    std::string out;
    riot::write_match(m, out);
    return out;
}

}  // namespace tavrix::test
