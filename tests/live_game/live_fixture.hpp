/*
 * Gives the tests their hosts, path prefixes and canned JSON replies as inline constants, so
 * several test sources can include them without duplicate definitions. The two accounts of the
 * game must agree: Wukong in the game client's document is champion 62 on team 100 in the session,
 * and Annie is 1 on team 200. The game client's document carries no puuid, game id or queue, so
 * 77, 420 and "enemy" in a merged answer can come only from the session. A change to one body
 * needs the matching change in the others.
 */
#pragma once
// One game on this machine, as the game client, the League client and the Riot services tell it: "Me" (Wukong, blue
// side) against Annie.
#include <string>

namespace tavrix::test::live_fixture {

inline const std::string kEuw = "euw1.api.riotgames.com";
inline const std::string kKr = "kr.api.riotgames.com";
inline const std::string kEurope = "europe.api.riotgames.com";
inline const std::string kAsia = "asia.api.riotgames.com";
inline const std::string kSpectator = "/lol/spectator/v5/active-games/by-summoner/";
// Ends in a slash because the tests append a bare puuid to it, as with the other by-puuid prefix.
inline const std::string kEntries = "/lol/league/v4/entries/by-puuid/";
inline const std::string kAccount = "/riot/account/v1/accounts/by-puuid/";
inline const std::string kPhase = "/lol-gameflow/v1/gameflow-phase";
inline const std::string kSession = "/lol-gameflow/v1/session";

// The game client's document.
inline const std::string kDocument =
    R"({"activePlayer":{"summonerName":"Me#EUW"},"allPlayers":[)"
    R"({"championName":"Wukong","rawChampionName":"game_character_displayname_MonkeyKing","isBot":false,)"
    R"("summonerName":"Me","team":"ORDER","summonerSpells":{)"
    R"("summonerSpellOne":{"displayName":"Flash","rawDisplayName":"GeneratedTip_SummonerSpell_SummonerFlash_DisplayName"},)"
    R"("summonerSpellTwo":{"displayName":"Smite","rawDisplayName":"GeneratedTip_SummonerSpell_SummonerSmite_DisplayName"}},)"
    R"("runes":{"keystone":{"id":8010},"primaryRuneTree":{"id":8000},"secondaryRuneTree":{"id":8300}}},)"
    R"({"championName":"Annie","isBot":false,"team":"CHAOS","summonerName":"Enemy","summonerSpells":{)"
    R"("summonerSpellOne":{"displayName":"Heal"},"summonerSpellTwo":{"displayName":"Flash"}}}],)"
    R"("gameData":{"gameMode":"CLASSIC","gameTime":125.0,"mapNumber":11}})";

// The League client's session of the same game.
inline const std::string kSessionBody =
    R"({"phase":"InProgress","gameData":{"gameId":77,"queue":{"id":420,"gameMode":"CLASSIC","mapId":11},)"
    R"("teamOne":[{"puuid":"me","championId":62,"teamId":100,"spell1Id":4,"spell2Id":11,"summonerName":"Me"}],)"
    R"("teamTwo":[{"puuid":"enemy","championId":1,"teamId":200,"spell1Id":7,"spell2Id":4,"summonerName":"Enemy"}]}})";

inline const std::string kGold =
    R"([{"queueType":"RANKED_SOLO_5x5","tier":"GOLD","rank":"II","leaguePoints":10,"wins":1,"losses":2}])";

// The keys are strings holding the session's numeric champion ids. Wukong's id here is
// "MonkeyKing", which matches the tail of rawChampionName and not the display name.
inline const std::string kChampions =
    R"({"data":{"MonkeyKing":{"key":"62","id":"MonkeyKing"},"Annie":{"key":"1","id":"Annie"}}})";
inline const std::string kSpells =
    R"({"data":{"SummonerFlash":{"key":"4","id":"SummonerFlash","name":"Flash"},)"
    R"("SummonerHeal":{"key":"7","id":"SummonerHeal","name":"Heal"},"SummonerSmite":{"key":"11","id":"SummonerSmite","name":"Smite"}}})";

}  // namespace tavrix::test::live_fixture
