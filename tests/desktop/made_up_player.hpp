#pragma once
// A player made up for the tests of drawn pages, for when the shared real documents are absent (a clean clone):
// "Widenameswidenam#EUW" (a game name as long as a Riot ID allows) on EUW with solo and flex entries, a summoner,
// three ranked matches of the ten players of game_documents.hpp (two won, one lost; items, runes, spells, damage
// by type, vision and objectives filled as the match service gives them) and their timelines of 31 frames. Beside
// it, what the live game and champ select of any player need: the spectator's running game of that player among
// the nine others, their accounts and ranks, the summoner-spell table, and a champ-select session of the same ten
// players with that player's pick. Header only.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../game_monitor/game_documents.hpp"
#include "json/document.hpp"
#include "json/record.hpp"
#include "ranked_players.hpp"
#include "riot_api/match_v5.hpp"
#include "support/fake_server.hpp"

namespace tavrix::test::made_up {

inline const std::string kGameName = "Widenameswidenam";
inline const std::string kTagLine = "EUW";
inline const std::string kPlatform = "EUW";  // the page's name of the platform
inline const std::string kPlatformHost = "euw1.api.riotgames.com";
inline const std::string kRegionalHost = "europe.api.riotgames.com";
inline const std::vector<std::string> kMatchIds = {"EUW1_7101", "EUW1_7102", "EUW1_7103"};

// The ten players with the given one (puuid and game name) in the first place; two more names as long as a Riot
// ID allows.
inline std::vector<Player> players_with(const std::string& puuid, const std::string& name) {
    std::vector<Player> players = ten_players();
    players[0].puuid = puuid;
    players[0].name = name;
    players[3].name = "Longestnameever1";
    players[7].name = "Longestnameever2";
    return players;
}

inline json::Document match_document(const std::vector<Player>& players, std::int64_t game_id, bool won, std::int64_t created) {
    riot::MatchDto m = match_of(players, game_id, 420);
    m.info.gameCreation = created;
    m.info.gameStartTimestamp = created + 60000;
    m.info.gameEndTimestamp = created + 60000 + m.info.gameDuration * 1000;
    m.info.gameMode = "CLASSIC";
    m.info.gameType = "MATCHED_GAME";
    m.info.gameVersion = "14.10.585.9999";
    static const char* const kPositions[] = {"TOP", "JUNGLE", "MIDDLE", "BOTTOM", "UTILITY"};
    for (std::size_t i = 0; i < m.info.participants.size(); ++i) {
        riot::ParticipantDto& d = m.info.participants[i];
        const int n = static_cast<int>(i);
        d.riotIdTagline = kTagLine;
        d.teamPosition = kPositions[i % 5];
        d.win = (d.teamId == 100) == won;
        d.champLevel = 13 + n % 6;
        d.summoner1Id = static_cast<std::int32_t>(players[i].spell1);
        d.summoner2Id = static_cast<std::int32_t>(players[i].spell2);
        d.item0 = 6655;
        d.item1 = 3020;
        d.item2 = n % 2 ? 4645 : 3157;
        d.item3 = 3089;
        d.item4 = n % 3 ? 3135 : 0;
        d.item5 = 3165;
        d.item6 = 3363;
        d.neutralMinionsKilled = i % 5 == 1 ? 160 : 8;
        d.totalMinionsKilled = i % 5 == 1 ? 30 : 180 + 5 * n;
        d.physicalDamageDealtToChampions = 4000 + 300 * n;
        d.magicDamageDealtToChampions = d.totalDamageDealtToChampions - *d.physicalDamageDealtToChampions - 900;
        d.trueDamageDealtToChampions = 900;
        d.totalDamageTaken = 21000 - 700 * n;
        d.physicalDamageTaken = 12000 - 400 * n;
        d.magicDamageTaken = 8000 - 300 * n;
        d.trueDamageTaken = 1000;
        d.wardsPlaced = 6 + 2 * n;
        d.wardsKilled = n % 4;
        d.visionWardsBoughtInGame = 1 + n % 3;
        d.spell1Casts = 120 + 5 * n;
        d.spell2Casts = 60 + 3 * n;
        d.spell3Casts = 80 - 2 * n;
        d.spell4Casts = 12;
        d.firstBloodKill = i == 5;
        d.firstBloodAssist = false;
        riot::ParticipantPerks perks;
        perks.statPerks = riot::StatPerks{5002, 5008, 5005};
        perks.styles = {riot::PerkStyle{"primaryStyle", 8100, {{8112, 0, 0, 0}, {8143, 0, 0, 0}, {8138, 0, 0, 0}, {8135, 0, 0, 0}}},
                        riot::PerkStyle{"subStyle", 8200, {{8237, 0, 0, 0}, {8226, 0, 0, 0}}}};
        d.perks = perks;
    }
    for (std::int32_t team : {100, 200}) {
        riot::TeamDto t;
        t.teamId = team;
        t.win = (team == 100) == won;
        t.bans = {{team == 100 ? 157 : 64, 1}, {team == 100 ? 55 : 266, 2}};
        riot::ObjectivesDto o;
        o.baron = riot::ObjectiveDto{t.win, t.win ? 1 : 0};
        o.champion = riot::ObjectiveDto{team == 200, t.win ? 31 : 19};
        o.dragon = riot::ObjectiveDto{t.win, t.win ? 3 : 1};
        o.inhibitor = riot::ObjectiveDto{t.win, t.win ? 2 : 0};
        o.riftHerald = riot::ObjectiveDto{!t.win, t.win ? 0 : 1};
        o.tower = riot::ObjectiveDto{t.win, t.win ? 9 : 3};
        t.objectives = o;
        m.info.teams.push_back(std::move(t));
    }
    auto doc = json::parse(match_text(m));
    return doc ? std::move(*doc) : json::Document();
}

// The match's timeline: a frame a minute, each player's gold, creeps and experience growing at a pace of their own.
inline std::string timeline_text(const std::vector<Player>& players, const std::string& match_id) {
    json::Document frames = json::Document::array();
    for (int minute = 0; minute <= 30; ++minute) {
        json::Document of = json::Document::object();
        for (int i = 0; i < static_cast<int>(players.size()); ++i) {
            const int jungler = i % 5 == 1;
            of[std::to_string(i + 1)] = json::Document::object({
                {"participantId", i + 1},
                {"totalGold", 500 + minute * (330 + 12 * (i % 5)) + (i < 5 ? 40 * minute : 0)},
                {"currentGold", 100 + 25 * (minute % 7)},
                {"minionsKilled", minute * (jungler ? 1 : 6 + i % 3)},
                {"jungleMinionsKilled", minute * (jungler ? 5 : 0)},
                {"xp", minute * (380 + 9 * i)},
                {"level", minute / 2 + 1 > 18 ? 18 : minute / 2 + 1},
            });
        }
        frames.push_back(json::Document::object({{"timestamp", minute * 60000 + (minute ? 31 : 0)},
                                                 {"participantFrames", of},
                                                 {"events", json::Document::array()}}));
    }
    json::Document ids = json::Document::array();
    for (const Player& p : players) ids.push_back(p.puuid);
    return json::to_compact_text(json::Document::object({
        {"metadata", json::Document::object({{"dataVersion", "2"}, {"matchId", match_id}, {"participants", ids}})},
        {"info", json::Document::object({{"frameInterval", 60000}, {"frames", frames}})},
    }));
}

// The made-up player's account, summoner, entries and matches on the fake Riot side.
inline void route_player(FakeServer& server, const std::vector<Player>& players) {
    const Player& me = players[0];
    const std::string account = R"({"puuid":")" + me.puuid + R"(","gameName":")" + me.name + R"(","tagLine":")" + kTagLine + R"("})";
    server.route(kRegionalHost, "/riot/account/v1/accounts/by-riot-id/" + me.name + "/" + kTagLine, {Reply::json(account)});
    server.route(kPlatformHost, "/lol/summoner/v4/summoners/by-puuid/" + me.puuid,
                 {Reply::json(R"({"puuid":")" + me.puuid + R"(","profileIconId":6,"revisionDate":1760000000000,"summonerLevel":512})")});
    server.route(kPlatformHost, "/lol/league/v4/entries/by-puuid/" + me.puuid, {Reply::json(R"([
      {"leagueId":"l-1","queueType":"RANKED_SOLO_5x5","tier":"DIAMOND","rank":"II","puuid":")" + me.puuid + R"(","leaguePoints":75,
       "wins":131,"losses":117,"veteran":false,"inactive":false,"freshBlood":false,"hotStreak":true},
      {"leagueId":"l-2","queueType":"RANKED_FLEX_SR","tier":"PLATINUM","rank":"IV","puuid":")" + me.puuid + R"(","leaguePoints":12,
       "wins":20,"losses":23,"veteran":false,"inactive":false,"freshBlood":true,"hotStreak":false}])")});
    std::string ids = "[";
    const std::int64_t day = 86400000;
    for (std::size_t i = 0; i < kMatchIds.size(); ++i) {
        const std::string& id = kMatchIds[i];
        const json::Document match = match_document(players, std::stoll(id.substr(5)), i != 1, 1760000000000 - static_cast<std::int64_t>(i) * day);
        server.route(kRegionalHost, "/lol/match/v5/matches/" + id, {Reply::json(json::to_compact_text(match))});
        server.route(kRegionalHost, "/lol/match/v5/matches/" + id + "/timeline", {Reply::json(timeline_text(players, id))});
        ids += (i ? ",\"" : "\"") + id + "\"";
    }
    server.route(kRegionalHost, "/lol/match/v5/matches/by-puuid/" + me.puuid + "/ids", {Reply::json(ids + "]")});
}

// The static data of the made-up player's games: one version, the ten players' champions and the spells.
inline void route_static_data(FakeServer& server, const std::string& ddragon_host, const std::vector<Player>& players) {
    server.route(ddragon_host, "/api/versions.json", {Reply::json(R"(["14.10.1","14.9.1"])")});
    server.route(ddragon_host, "/cdn/14.10.1/data/en_US/champion.json", {Reply::json(champion_table(players))});
}

// The running game of the first player (of that tag line) among the nine others as the spectator service gives it,
// begun 12:34 ago (`running` tells whether it runs), the others' accounts and ranked entries, and the spell table of
// that version.
inline void route_live_game(FakeServer& server, const std::vector<Player>& players, const std::string& first_tag,
                            const std::string& platform_host, const std::string& platform_id,
                            const std::string& ddragon_host, const std::string& version, std::function<bool()> running) {
    auto doc = json::parse(spectator_document(players, 4242));
    json::Document game = doc ? std::move(*doc) : json::Document::object();
    game["platformId"] = platform_id;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    game["gameStartTime"] = static_cast<std::int64_t>(now.count()) - 754000;
    game["gameLength"] = 754;
    game["bannedChampions"] = json::Document::array({json::Document::object({{"championId", 157}, {"teamId", 100}, {"pickTurn", 1}}),
                                                     json::Document::object({{"championId", 64}, {"teamId", 200}, {"pickTurn", 2}})});
    for (std::size_t i = 0; i < players.size(); ++i) game["participants"][i]["riotId"] = players[i].name + "#" + (i ? kTagLine : first_tag);
    const std::string text = json::to_compact_text(game);
    server.route(platform_host, "/lol/spectator/v5/active-games/by-summoner/" + players[0].puuid,
                 [text, running](const RecordedRequest&) { return running() ? Reply::json(text) : Reply::status(404); });
    for (std::size_t i = 1; i < players.size(); ++i) {
        const Player& p = players[i];
        server.route(kRegionalHost, "/riot/account/v1/accounts/by-puuid/" + p.puuid,
                     {Reply::json(R"({"puuid":")" + p.puuid + R"(","gameName":")" + p.name + R"(","tagLine":")" + kTagLine + R"("})")});
        server.route(platform_host, "/lol/league/v4/entries/by-puuid/" + p.puuid, {Reply::json(ranked_entries(p.name))});
    }
    server.route(ddragon_host, "/cdn/" + version + "/data/en_US/summoner.json", {Reply::json(kSpellTable)});
}

// The League client's champ select of the same ten players, in its pick phase: the first player (cell 2, mid) has
// locked their champion, two bans on each side.
inline std::string champ_select_session(const std::vector<Player>& players) {
    static const char* const kPositions[] = {"top", "jungle", "middle", "bottom", "utility"};
    // The allies by cell: the first player's in the middle.
    static const std::size_t kByCell[] = {1, 2, 0, 3, 4, 5, 6, 7, 8, 9};
    json::Document mine = json::Document::array(), theirs = json::Document::array();
    for (int cell = 0; cell < static_cast<int>(players.size()); ++cell) {
        const std::size_t i = kByCell[cell];
        const Player& p = players[i];
        const bool ally = cell < 5;
        (ally ? mine : theirs).push_back(json::Document::object({
            {"cellId", cell},
            {"championId", i == 9 ? 0 : p.championId},
            {"championPickIntent", i == 9 ? 51 : 0},
            {"puuid", ally ? p.puuid : ""},
            {"assignedPosition", ally ? kPositions[cell] : ""},
            {"summonerId", ally ? 4000 + cell : 0},
            {"spell1Id", p.spell1},
            {"spell2Id", p.spell2},
            {"team", ally ? 1 : 2},
        }));
    }
    return json::to_compact_text(json::Document::object({
        {"gameId", 4241},
        {"timer", json::Document::object({{"adjustedTimeLeftInPhase", 23000}, {"internalNowInEpoch", 1760000000000}, {"phase", "BAN_PICK"}})},
        {"myTeam", mine},
        {"theirTeam", theirs},
        {"actions", json::Document::array()},
        {"localPlayerCellId", 2},
        {"bans", json::Document::object({{"myTeamBans", json::Document::array({157, 55})}, {"theirTeamBans", json::Document::array({64, 266})},
                                         {"numBans", 4}})},
        {"benchChampions", json::Document::array()},
    }));
}

}  // namespace tavrix::test::made_up
