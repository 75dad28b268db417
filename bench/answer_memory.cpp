// Peak resident memory of the program on large answers of every peer: tavrix-cli as a child process whose hosts
// all reach the project's loopback fakes (the Riot and backend server, the game client's address, the fake League
// client found by discovery). Each case starts a fresh program, waits until it is idle (the League client found and
// its relay subscribed where the case needs them) and reads its peak resident set (VmHWM of /proc/PID/status): that
// is the floor. Then one large answer is served (a League-client match history, a Live Client document, a relay
// event, a Riot match or timeline, a backend answer) and the peak is read again once the program has answered.
// Printed per case: the body's size, the floor, the peak, peak / floor, the growth per body byte, and how the
// program answered. Goal: every answer is refused with a clear error or read with a peak under 250 MB.
//
//   build/ci/bench/bench_answer_memory [--benchmark_filter=Lcu]
//   TAVRIX_CLI=other/build/tools/cli/tavrix-cli measures another build of the program.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli_program.hpp"
#include "support/fake_league_client.hpp"
#include "support/fake_server.hpp"
#include "support/files.hpp"
#include "support/league_process.hpp"
#include "support/test_ca.hpp"
#include "game_client/all_game_data.hpp"
#include "json/document.hpp"
#include "lcu/champ_select.hpp"
#include "lcu/conversion.hpp"
#include "lcu/match_history.hpp"
#include "lcu/perks.hpp"
#include "lcu/request.hpp"
#include "lcu_websocket/relay.hpp"
#include "tavrix/build_config.hpp"

namespace {

using namespace tavrix::test;
using tavrix::bench::Program;
using namespace std::chrono_literals;

// Megabytes. report() holds the peak against it only when the answer was read; a refusal passes
// whatever the peak.
constexpr double kGoalMb = 250.0;
// Both units are in use: body sizes near a limit are written in MiB, the oversized ones and the
// printed figures in units of 1,000,000 bytes. 8 MiB less 64 kB is 8,323,072 bytes, while 20 MB is
// exactly 20,000,000.
constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kMB = 1000 * 1000;

// ---- large documents ----

std::string n(long long v) { return std::to_string(v); }

// Appends items produced by `item(i)` with `sep` until `out` holds at least `size` bytes less `tail` bytes.
void fill(std::string& out, std::size_t size, std::size_t tail, const std::function<std::string(int)>& item) {
    // The size is tested before each append, so the text may pass the target by up to one item and
    // its comma. With 10 bytes in the text, a target of 20, a tail of 2 and items of 5 bytes, it
    // grows to 15 and then 21, and the finished text has 23. The caller appends the tail itself
    // and states its length only for this sum.
    for (int i = 0; out.size() + tail < size; ++i) {
        // No comma goes before the first item, so the text passed in has to end right after an
        // opening bracket, or with its own comma if it already holds a member.
        if (i > 0) out += ',';
        out += item(i);
    }
}

// The same index gives the same 78 characters each time, which is what lets a served path, a
// command's arguments and a participant in a body name the same player. Index 1 is "puuid-1-"
// followed by 70 times x.
std::string puuid(int i) {
    std::string p = "puuid-" + n(i) + "-";
    p.resize(78, 'x');
    return p;
}

// One game of the League client's match history, as /lol-match-history answers it.
std::string lcu_game(int g) {
    std::string s = R"({"gameCreation":17160000)" + n(g) + R"(,"gameCreationDate":"2024-05-18T12:00:00.000Z",)"
                    R"("gameDuration":1800,"gameId":)" + n(7000000000LL + g) +
                    R"(,"gameMode":"CLASSIC","gameType":"MATCHED_GAME","gameVersion":"14.10.580.4243","mapId":11,)"
                    R"("participantIdentities":[)";
    // The participant ids 1 to 10 written here come back in the second list below, which is how an
    // identity and its statistics are tied together.
    for (int p = 1; p <= 10; ++p) {
        if (p > 1) s += ',';
        s += R"({"participantId":)" + n(p) + R"(,"player":{"accountId":)" + n(2000000 + p) +
             R"(,"currentAccountId":)" + n(2000000 + p) +
             R"(,"currentPlatformId":"EUW1","gameName":"Player )" + n(p) + R"(","matchHistoryUri":"",)"
             R"("platformId":"EUW1","profileIcon":4568,"puuid":")" + puuid(p) +
             R"(","summonerId":)" + n(3000000 + p) + R"(,"summonerName":"","tagLine":"EUW"}})";
    }
    s += R"(],"participants":[)";
    for (int p = 1; p <= 10; ++p) {
        if (p > 1) s += ',';
        s += R"({"championId":)" + n(100 + p) + R"(,"highestAchievedSeasonTier":"","participantId":)" + n(p) +
             R"(,"spell1Id":4,"spell2Id":14,"stats":{"assists":7,"champLevel":16,"deaths":3,"goldEarned":12000,)"
             R"("item0":3020,"item1":3157,"item2":4645,"item3":3089,"item4":0,"item5":0,"item6":3340,"kills":9,)"
             R"("magicDamageDealtToChampions":25000,"neutralMinionsKilled":12,"physicalDamageDealtToChampions":3000,)"
             R"("totalDamageDealtToChampions":29000,"totalDamageTaken":18000,"totalMinionsKilled":180,)"
             R"("trueDamageDealtToChampions":1000,"visionScore":22,"wardsKilled":3,"wardsPlaced":9,"win":true)";
        // Eighty more statistics for each participant give the game its bulk. The values stay
        // under 1000: for k = 79 it is 2923 % 1000 = 923.
        for (int k = 0; k < 80; ++k) s += R"(,"statistic)" + n(k) + R"(":)" + n(k * 37 % 1000);
        s += R"(},"teamId":)" + n(p <= 5 ? 100 : 200) +
             R"(,"timeline":{"lane":"MIDDLE","participantId":)" + n(p) + R"(,"role":"SOLO"}})";
    }
    s += R"(],"platformId":"EUW1","queueId":420,"seasonId":14,"teams":[)"
         R"({"bans":[{"championId":1,"pickTurn":1}],"teamId":100,"win":"Win"},)"
         R"({"bans":[{"championId":2,"pickTurn":2}],"teamId":200,"win":"Fail"}]})";
    return s;
}

// A game of many small members no conversion reads (the document of such an answer costs the most per byte).
std::string lcu_dense_game(int g) {
    // Two thousand members with one-digit values, so that names and structure outweigh the data.
    // The keys k0 to k1999 are all different, so a parser cannot fold them together.
    std::string s = R"({"gameId":)" + n(7000000000LL + g) + R"(,"platformId":"EUW1","queueId":420)";
    for (int k = 0; k < 2000; ++k) s += ",\"k" + n(k) + "\":" + n(k % 10);
    return s + "}";
}

// The game count written in the head stays 20 however many games the size calls for.
std::string lcu_history(std::size_t size, bool dense) {
    std::string s = R"({"accountId":2000001,"games":{"gameBeginDate":"","gameCount":20,"games":[)";
    fill(s, size, 4, dense ? lcu_dense_game : lcu_game);
    return s + "]}}";
}

// `head`, then empty objects `{}` separated by commas up to `size` bytes, then `tail`: the shape whose document
// costs the most per byte.
std::string empty_objects(std::string head, std::size_t size, const std::string& tail) {
    // The head is taken by value and grown in place. Each further object costs three bytes with
    // its comma, so the result ends at most two bytes over the requested size.
    fill(head, size, tail.size(), [](int) { return std::string("{}"); });
    return head + tail;
}

// A League-client history whose games are all empty objects.
std::string lcu_empty_games(std::size_t size) {
    return empty_objects(R"({"accountId":2000001,"games":{"gameCount":20,"games":[)", size, "]}}");
}

std::string live_player(int p) {
    return R"({"championName":"Champion )" + n(p) + R"(","isBot":false,"isDead":false,"items":[)"
           R"({"canUse":false,"consumable":false,"count":1,"displayName":"Item","itemID":3020,"price":500,)"
           R"("rawDescription":"GeneratedTip_Item_3020_Description","rawDisplayName":"Item_3020_Name","slot":0}],)"
           R"("level":12,"position":"MIDDLE","rawChampionName":"game_character_displayname_Ahri","respawnTimer":0.0,)"
           R"("riotId":"Player )" + n(p) + R"(#EUW","riotIdGameName":"Player )" + n(p) +
           R"(","riotIdTagLine":"EUW","runes":{"keystone":{"displayName":"Electrocute","id":8112,)"
           R"("rawDescription":"perk_tooltip_Electrocute","rawDisplayName":"perk_displayname_Electrocute"},)"
           R"("primaryRuneTree":{"displayName":"Domination","id":8100},"secondaryRuneTree":{"displayName":"Sorcery",)"
           R"("id":8200}},"scores":{"assists":3,"creepScore":120,"deaths":2,"kills":4,"wardScore":10.5},)"
           R"("skinID":0,"summonerName":"Player )" + n(p) + R"(#EUW","summonerSpells":{"summonerSpellOne":)"
           R"({"displayName":"Flash","rawDescription":"GeneratedTip_SummonerSpell_SummonerFlash_Description",)"
           R"("rawDisplayName":"GeneratedTip_SummonerSpell_SummonerFlash_DisplayName"},"summonerSpellTwo":)"
           R"({"displayName":"Ignite","rawDescription":"GeneratedTip_SummonerSpell_SummonerDot_Description",)"
           R"("rawDisplayName":"GeneratedTip_SummonerSpell_SummonerDot_DisplayName"}},"team":")" +
           (p <= 5 ? "ORDER" : "CHAOS") + "\"}";
}

// A Live Client allgamedata document whose events list grows it to `size`.
std::string live_document(std::size_t size) {
    std::string s = R"({"activePlayer":{"abilities":{},"championStats":{"abilityPower":120.0,"armor":60.5},)"
                    R"("currentGold":1200.5,"level":12,"riotId":"Player 1#EUW","summonerName":"Player 1#EUW"},)"
                    R"("allPlayers":[)";
    // The player list is fixed at ten, so a larger document differs from a small one only in its
    // number of events.
    for (int p = 1; p <= 10; ++p) s += std::string(p > 1 ? "," : "") + live_player(p);
    s += R"(],"events":{"Events":[)";
    // Held in a variable because its length has to be counted while the events are filled in.
    const std::string tail = R"(]},"gameData":{"gameMode":"CLASSIC","gameTime":1234.5,"mapName":"Map11",)"
                             R"("mapNumber":11,"mapTerrain":"Default"}})";
    // Ids and times rise with the index, from event 0 at 60.25, so no two events are alike.
    fill(s, size, tail.size(), [](int i) {
        return R"({"Assisters":["Player 2","Player 3"],"EventID":)" + n(i) +
               R"(,"EventName":"ChampionKill","EventTime":)" + n(60 + i) + R"(.25,"KillerName":"Player 1",)"
               R"("VictimName":"Player 7"})";
    });
    return s + tail;
}

// One end-of-game relay message whose stats block grows it to `size`.
std::string eog_event(std::size_t size) {
    // The message is an array whose third element carries the data. The tail closes the player
    // list, the team, the team list and the data before it adds the event type and the path.
    std::string s = R"([8,"OnJsonApiEvent_lol-end-of-game_v1_eog-stats-block",{"data":{"gameId":7000000001,)"
                    R"("gameLength":1800,"teams":[{"players":[)";
    const std::string tail = R"(]}]},"eventType":"Update","uri":"/lol-end-of-game/v1/eog-stats-block"}])";
    // Champion ids run from 100 to 249 and start again, while the player ids keep growing, so each
    // player's entry stays distinct.
    fill(s, size, tail.size(), [](int i) {
        std::string p = R"({"championId":)" + n(100 + i % 150) + R"(,"puuid":")" + puuid(i) + R"(","stats":{)";
        for (int k = 0; k < 40; ++k) p += std::string(k ? "," : "") + "\"STAT_" + n(k) + "\":" + n(k * 13 + i % 7);
        return p + "}}";
    });
    return s + tail;
}

// One participant of a Riot match with every member the program's record keeps.
std::string riot_participant(int i) {
    // The index is not limited to ten: a match filled to a size has as many participants as fit,
    // with ids counted from 1 and teams 100 and 200 in turn.
    return R"({"assists":7,"champLevel":16,"championId":)" + n(100 + i % 150) +
           R"(,"championName":"Ahri","deaths":3,"firstBloodAssist":false,"firstBloodKill":false,"goldEarned":12000,)"
           R"("item0":3020,"item1":3157,"item2":4645,"item3":3089,"item4":0,"item5":0,"item6":3340,"kills":9,)"
           R"("magicDamageDealtToChampions":25000,"magicDamageTaken":9000,"neutralMinionsKilled":12,)"
           R"("participantId":)" + n(i + 1) +
           R"(,"perks":{"statPerks":{"defense":5001,"flex":5008,"offense":5005},"styles":[{"description":"primaryStyle",)"
           R"("selections":[{"perk":8112,"var1":1200,"var2":0,"var3":0},{"perk":8139,"var1":400,"var2":0,"var3":0}],)"
           R"("style":8100}]},"physicalDamageDealtToChampions":3000,"physicalDamageTaken":8000,"puuid":")" + puuid(i) +
           R"(","riotIdGameName":"Player )" + n(i) + R"(","riotIdTagline":"EUW","sightWardsBoughtInGame":0,)"
           R"("spell1Casts":100,"spell2Casts":50,"spell3Casts":40,"spell4Casts":10,"summoner1Id":4,"summoner2Id":14,)"
           R"("summonerName":"","teamId":)" + n(i % 2 ? 200 : 100) +
           R"(,"teamPosition":"MIDDLE","totalDamageDealtToChampions":29000,"totalDamageTaken":18000,)"
           R"("totalMinionsKilled":180,"trueDamageDealtToChampions":1000,"trueDamageTaken":1000,)"
           R"("visionScore":22,"visionWardsBoughtInGame":3,"wardsKilled":3,"wardsPlaced":9,"win":true})";
}

// The same with the members a real participant carries besides (its challenges and missions), which no record
// keeps: about 6 kB a participant, as in the real matches.
std::string real_participant(int i) {
    std::string p = riot_participant(i);
    // Drops the closing brace of the finished object so that more members can follow. The last two
    // braces written below close the missions and then the participant, so the base text must end
    // with exactly one brace of its own.
    p.pop_back();
    p += R"(,"challenges":{)";
    for (int k = 0; k < 120; ++k) p += std::string(k ? "," : "") + "\"challenge" + n(k) + "\":" + n(k * 7 % 100) + ".5";
    p += R"(},"missions":{)";
    for (int k = 0; k < 12; ++k) p += std::string(k ? "," : "") + "\"playerScore" + n(k) + "\":" + n(k);
    return p + "}}";
}

// A Riot match of `size` bytes made of participants (`all_kept`: only the members the record keeps); `repeat`
// gives "gameMode" twice (the document road's later value), which the straight read cannot take.
std::string riot_match(std::size_t size, bool repeat, bool all_kept) {
    // The head holds everything but the participants and leaves their list open. The three bytes
    // passed to fill() are the closing bracket and the two braces after it.
    std::string s = R"({"metadata":{"dataVersion":"2","matchId":"EUW1_7000000001","participants":[]},)"
                    R"("info":{"gameCreation":1716000000000,"gameDuration":1800,"gameId":7000000001,)";
    if (repeat) s += R"("gameMode":"ARAM",)";
    s += R"("gameMode":"CLASSIC","gameStartTimestamp":1716000000000,"mapId":11,"platformId":"EUW1","queueId":420,)"
         R"("teams":[{"bans":[],"teamId":100,"win":true},{"bans":[],"teamId":200,"win":false}],"participants":[)";
    fill(s, size, 3, all_kept ? riot_participant : real_participant);
    return s + "]}}";
}

// A Riot match of ten participants of real shape, the first with a riotIdGameName of `name` bytes.
std::string riot_match_long_name(std::size_t name) {
    // Here the size comes from one string instead of many objects: whatever name length is asked
    // for, the match still has ten participants.
    std::string s = R"({"metadata":{"dataVersion":"2","matchId":"EUW1_7000000001","participants":[]},)"
                    R"("info":{"gameCreation":1716000000000,"gameDuration":1800,"gameId":7000000001,)"
                    R"("gameMode":"CLASSIC","gameStartTimestamp":1716000000000,"mapId":11,"platformId":"EUW1",)"
                    R"("queueId":420,"teams":[{"bans":[],"teamId":100,"win":true},{"bans":[],"teamId":200,"win":false}],)"
                    R"("participants":[)";
    for (int i = 0; i < 10; ++i) {
        std::string p = real_participant(i);
        if (i == 0) {
            // This must be the exact text that riot_participant(0) writes. If that text changes,
            // find() returns npos and replace() throws std::out_of_range.
            const std::string from = R"("riotIdGameName":"Player 0")";
            p.replace(p.find(from), from.size(), R"("riotIdGameName":")" + std::string(name, 'x') + "\"");
        }
        s += std::string(i ? "," : "") + p;
    }
    return s + "]}}";
}

// A Riot timeline of `size` bytes: frames of ten participant frames and a few events.
std::string riot_timeline(std::size_t size) {
    std::string s = R"({"metadata":{"dataVersion":"2","matchId":"EUW1_7000000001","participants":[]},)"
                    R"("info":{"frameInterval":60000,"frames":[)";
    // One frame holds 31 events and ten participant frames, so each unit adds members at several
    // levels of nesting.
    fill(s, size, 3, [](int f) {
        std::string fr = R"({"events":[{"timestamp":)" + n(f * 60000) + R"(,"type":"ITEM_PURCHASED","itemId":1055,)"
                         R"("participantId":1})";
        // The events of one frame lie one millisecond apart from the start of its minute: frame 2
        // has them at 120000 to 120029.
        for (int e = 0; e < 30; ++e)
            fr += R"(,{"timestamp":)" + n(f * 60000 + e) + R"(,"type":"CHAMPION_KILL","killerId":3,"victimId":7,)"
                  R"("assistingParticipantIds":[1,2],"bounty":300,"position":{"x":1000,"y":2000}})";
        fr += R"(],"participantFrames":{)";
        // The participant frames are members of an object keyed "1" to "10", not elements of a
        // list, and the key repeats the id inside.
        for (int p = 1; p <= 10; ++p) {
            fr += std::string(p > 1 ? "," : "") + "\"" + n(p) + R"(":{"championStats":{)";
            for (int k = 0; k < 25; ++k) fr += std::string(k ? "," : "") + "\"stat" + n(k) + "\":" + n(k * 11);
            fr += R"(},"currentGold":500,"damageStats":{)";
            for (int k = 0; k < 12; ++k) fr += std::string(k ? "," : "") + "\"damage" + n(k) + "\":" + n(k * 97);
            fr += R"(},"jungleMinionsKilled":0,"level":6,"minionsKilled":40,"participantId":)" + n(p) +
                  R"(,"position":{"x":1000,"y":2000},"totalGold":3000,"xp":2000})";
        }
        return fr + "},\"timestamp\":" + n(f * 60000) + "}";
    });
    return s + "]}}";
}

// The backend's stored matches: a list of Riot matches of participants made by `participant`.
std::string stored_matches(std::size_t size, std::string (*participant)(int) = real_participant) {
    // The maker of participants is a plain function pointer, so a caller can swap the real shape
    // for the one with kept members alone. The lambda holds a copy of it.
    std::string s = "[";
    fill(s, size, 1, [participant](int m) {
        std::string one = R"({"metadata":{"dataVersion":"2","matchId":"EUW1_)" + n(7000000000LL + m) +
                          R"(","participants":[]},"info":{"gameCreation":1716000000000,"gameDuration":1800,)"
                          R"("gameId":)" + n(7000000000LL + m) + R"(,"gameMode":"CLASSIC",)"
                          R"("gameStartTimestamp":1716000000000,"mapId":11,"queueId":420,"teams":[],"participants":[)";
        // Participants 0 to 9 recur in each match, so the player with puuid(1), whom the command
        // asks for, takes part in all of them.
        for (int p = 0; p < 10; ++p) one += std::string(p ? "," : "") + participant(p);
        return one + "]}}";
    });
    return s + "]";
}

// Each entry carries one nested counter, so a list element costs the reader a second list as well.
std::string tier_list(std::size_t size) {
    std::string s = "[";
    fill(s, size, 1, [](int i) {
        return R"({"championId":)" + n(i) + R"(,"championKey":"Ahri","name":"Ahri","imageUrl":"https://x/Ahri.png",)"
               R"("role":"MIDDLE","tier":"S","winRate":0.52,"pickRate":0.1,"banRate":0.05,"avgKda":3.1,)"
               R"("matches":12000,"winRateChange":0.01,"counters":[{"championId":1,"championKey":"Annie",)"
               R"("name":"Annie","imageUrl":"https://x/Annie.png","winRate":0.48}]})";
    });
    return s + "]";
}


// ---- documents whose bytes are all members the program keeps (the largest records and answers per byte) ----

// A timeline of frames that hold only the kept participant frames.
std::string kept_timeline(std::size_t size) {
    std::string s = R"({"metadata":{"dataVersion":"2","matchId":"EUW1_7000000001","participants":[]},)"
                    R"("info":{"frameInterval":60000,"frames":[)";
    // Without events and statistics a frame takes only about 1,270 bytes, so a body of 64 MiB
    // holds more than 50,000 of them.
    fill(s, size, 3, [](int f) {
        std::string fr = R"({"participantFrames":{)";
        for (int p = 1; p <= 10; ++p)
            fr += (p > 1 ? ",\"" : "\"") + n(p) + R"(":{"currentGold":500,"jungleMinionsKilled":0,"level":6,)"
                  R"("minionsKilled":40,"participantId":)" + n(p) + R"(,"totalGold":3000,"xp":2000})";
        // The product is computed in long long because it outgrows a 32-bit int here: from frame
        // 35,792 on, the frame number times 60000 is above 2,147,483,647.
        return fr + "},\"timestamp\":" + n(f * 60000LL) + "}";
    });
    return s + "]}}";
}

std::string apex_league(std::size_t size) {
    std::string s = R"({"leagueId":"league-1","tier":"CHALLENGER","name":"League","queue":"RANKED_SOLO_5x5",)"
                    R"("entries":[)";
    // The multiplier scatters the points over 0 to 2999, so the entries do not arrive sorted:
    // entry 0 has 0 points, entry 1 has 1919 and entry 2 has 838.
    fill(s, size, 3, [](int i) {
        return R"({"leagueId":"league-1","summonerId":"summoner-)" + n(i) + R"(","summonerName":"","puuid":")" +
               puuid(i) + R"(","queueType":"RANKED_SOLO_5x5","tier":"CHALLENGER","rank":"I","leaguePoints":)" +
               n(i * 7919 % 3000) + R"(,"wins":120,"losses":100,"hotStreak":false,"veteran":true,)"
               R"("freshBlood":false,"inactive":false,"miniSeries":{"losses":0,"progress":"NNN","target":3,"wins":0}})";
    });
    return s + "]}";
}

// The totals, the one category and the preferences are fixed; only the challenge list grows with
// the size.
std::string player_challenges(std::size_t size) {
    std::string s = R"({"totalPoints":{"level":"GOLD","current":1200,"max":5000,"percentile":0.5},)"
                    R"("categoryPoints":{"COLLECTION":{"level":"GOLD","current":10,"max":50,"percentile":0.2}},)"
                    R"("preferences":{"bannerAccent":"1","title":"t","challengeIds":[1,2,3]},"challenges":[)";
    fill(s, size, 2, [](int i) {
        return R"({"challengeId":)" + n(i) + R"(,"percentile":0.25,"level":"GOLD","value":12.5,)"
               R"("achievedTime":1716000000000})";
    });
    return s + "]}";
}

// Challenge configurations with names in many languages; `empty`: every name an empty object, which the
// record fills with its three empty texts.
std::string challenge_configs(std::size_t size, bool empty) {
    std::string s = "[";
    // The flag decides the bytes spent on each name: an empty one costs its key and two braces, so
    // the same body size holds far more names for the record to fill.
    fill(s, size, 1, [empty](int i) {
        std::string c = R"({"id":)" + n(i) + R"(,"localizedNames":{)";
        for (int l = 0; l < 20; ++l)
            c += (l ? ",\"" : "\"") + std::string("lang_") + n(l) + "\":" +
                 (empty ? "{}" : R"({"description":"Description","name":"Name","shortDescription":"Short"})");
        return c + R"(},"state":"ENABLED","thresholds":{"GOLD":{"value":5.0},"IRON":{"value":1.0}}})";
    });
    return s + "]";
}

// One challenge configuration whose thresholds map holds many keys.
std::string challenge_thresholds(std::size_t size) {
    // The keys t0, t1 and so on are all different, so each adds an entry to the map instead of
    // replacing an earlier one.
    std::string s = R"([{"id":1,"thresholds":{)";
    fill(s, size, 3, [](int i) { return "\"t" + n(i) + R"(":{"value":1.0})"; });
    return s + "}}]";
}

// A timeline of one frame whose participant frames map holds many empty frames (`full`: frames of every member);
// `null_first`: a null frame before them, which sends the read by the document road's rules over the text.
std::string timeline_frame_keys(std::size_t size, bool null_first = false, bool full = false) {
    std::string s = R"({"metadata":{"dataVersion":"2","matchId":"EUW1_7000000001","participants":[]},)"
                    R"("info":{"frameInterval":60000,"frames":[{"timestamp":0,"participantFrames":{)";
    // Ends with its own comma because fill() writes none before its first item; the text is valid
    // JSON only when at least one frame follows.
    if (null_first) s += R"("n":null,)";
    // The five bytes of the tail close the map, the frame, the frame list, the info object and the
    // document.
    fill(s, size, 5, [full](int i) {
        if (!full) return "\"k" + n(i) + "\":{}";
        // The map keys stay unique while the participant ids inside repeat from 1 to 10, so the
        // number of map entries grows with the body and not with the ids.
        return "\"k" + n(i) + R"(":{"currentGold":500,"jungleMinionsKilled":0,"level":6,"minionsKilled":40,)"
                              R"("participantId":)" + n(i % 10 + 1) + R"(,"totalGold":3000,"xp":2000})";
    });
    return s + "}}]}}";
}

// All entries belong to one player, the one the command asks about, and differ by champion id.
std::string masteries(std::size_t size) {
    std::string s = "[";
    fill(s, size, 1, [](int i) {
        return R"({"puuid":")" + puuid(1) + R"(","championId":)" + n(i) + R"(,"championLevel":7,)"
               R"("championPoints":250000,"lastPlayTime":1716000000000,"championPointsSinceLastLevel":10000,)"
               R"("championPointsUntilNextLevel":0,"tokensEarned":2,"chestGranted":true,)"
               R"("markRequiredForNextLevel":2,"milestonesPassed":3})";
    });
    return s + "]";
}

std::string clash_team(std::size_t size) {
    std::string s = R"({"id":"team-1","tournamentId":1,"name":"Team","iconId":1,"tier":1,"captain":"c",)"
                    R"("abbreviation":"TM","players":[)";
    fill(s, size, 2, [](int i) {
        return R"({"puuid":")" + puuid(i) + R"(","position":"MIDDLE","role":"MEMBER"})";
    });
    return s + "]}";
}

// The tail closes the list of builds, which is the part that grows; the other lists are present
// but empty, so the answer still has each of them.
std::string champion_detail(std::size_t size) {
    std::string s = R"({"champion":{"id":103,"championKey":"Ahri","name":"Ahri","title":"the Nine-Tailed Fox",)"
                    R"("imageUrl":"https://x/Ahri.png","roles":["MIDDLE"]},"stats":{"role":"MIDDLE","tier":"S",)"
                    R"("winRate":0.52,"pickRate":0.1,"banRate":0.05,"avgKda":3.1,"matches":12000,)"
                    R"("winRateChange":0.01},"runes":[],"spells":[],"skillOrders":[],"counters":[],)"
                    R"("strongCounters":[],"builds":[)";
    fill(s, size, 2, [](int i) {
        return R"({"buildName":"Build )" + n(i) + R"(","startingItems":[1056,2003],)"
               R"("coreItems":[6655,3020,4645],"boots":[3020],"situationalItems":[3089,3157,3135],)"
               R"("games":1200,"winRate":0.55})";
    });
    return s + "]}";
}

std::string rune_catalogue(std::size_t size) {
    std::string s = "[";
    fill(s, size, 1, [](int t) {
        std::string tree = R"({"treeId":)" + n(8000 + t) + R"(,"slots":{)";
        // The slots form an object with the keys "0" to "3", each holding a list of three runes. A
        // tree therefore brings twelve runes, whose ids repeat from tree to tree.
        for (int k = 0; k < 4; ++k) {
            tree += (k ? ",\"" : "\"") + n(k) + "\":[";
            for (int r = 0; r < 3; ++r)
                tree += std::string(r ? "," : "") + R"({"id":)" + n(8100 + r) +
                        R"(,"runeKey":"Electrocute","name":"Electrocute","iconUrl":"https://x/e.png",)"
                        R"("description":"Hitting a champion with 3 separate attacks deals bonus damage."})";
            tree += "]";
        }
        return tree + "}}";
    });
    return s + "]";
}

// The item catalogue; `bare`: every item its id and an empty name alone, which the record fills with its
// defaults.
std::string item_catalogue(std::size_t size, bool bare) {
    std::string s = "[";
    // A bare item takes a few dozen bytes at most, so this variant reaches the same size with many
    // more records than the full one.
    fill(s, size, 1, [bare](int i) -> std::string {
        if (bare) return R"({"id":)" + n(i) + R"(,"name":""})";
        return R"({"id":)" + n(1000 + i) + R"(,"itemKey":"item)" + n(i) + R"(","name":"Item",)"
               R"("description":"An item of the catalogue.","imageUrl":"https://x/item.png","gold":3000,)"
               R"("patch":"14.10"})";
    });
    return s + "]";
}

std::string skill_recommendation(std::size_t size) {
    std::string s = R"({"championId":103,"maxOrder":"QWE","currentLevel":1,"nextSkill":"Q","skillOrder":[)";
    // An entry is four bytes with its comma, so 64 MiB makes a list of more than 16 million
    // one-letter strings, in the repeating order Q, W, E.
    fill(s, size, 2, [](int i) { return std::string(i % 3 == 0 ? "\"Q\"" : i % 3 == 1 ? "\"W\"" : "\"E\""); });
    return s + "]}";
}

// The backend's health answer whose status text is the whole body.
std::string health(std::size_t size) {
    std::string s = R"({"patch":"14.10","lastSync":"2024-05-18T12:00:00Z","status":")";
    // The two bytes taken off are the closing quote and brace, so this body has exactly the
    // requested size. The size must be at least the head plus two, since the subtraction is
    // unsigned.
    s.append(size - s.size() - 2, 'x');
    return s + "\"}";
}


// A large body one of the fakes serves (the League client's with `lcu`, else the server's at `host`): `head`, then
// `item`s separated by commas, then `tail`. As many items as the body's bound takes, or, `at_bound`, the most with
// which `reads` (the program's own reader with its memory limit) still reads it: the largest answer it accepts.
struct Body {
    // Chooses which fake serves the body. When it is true, the host is not used and stays empty in
    // the bodies below.
    bool lcu = false;
    std::string host;
    std::string path;
    std::string head, item = "{}", tail;
    // The upper limit in bytes for the finished text, with head and tail counted.
    std::size_t bound = 0;
    // Called only when the largest readable body is wanted. It has to use the same reader and
    // limit as the command, or the search finds a size that means nothing to the program.
    std::function<bool(std::string_view)> reads;

    // The two overloads differ only in the argument's type: a std::size_t is a number of items, a
    // bool asks for the size to be worked out. A plain int would be ambiguous between them.
    std::string make(std::size_t count) const {
        std::string s = head;
        // Reserved up front so that the text does not reallocate as it grows; the search below
        // builds a body of up to several megabytes at each step.
        s.reserve(head.size() + count * (item.size() + 1) + tail.size());
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) s += ',';
            s += item;
        }
        return s + tail;
    }
    std::string make(bool at_bound) const {
        // A comma is counted for each item, the first included, so the result cannot pass the
        // bound. With a bound of 100, a head of 20, a tail of 10 and items of 2 bytes, 70 / 3
        // gives 23 items and a text of 98 bytes.
        const std::size_t most = (bound - head.size() - tail.size()) / (item.size() + 1);
        // If even the fullest body reads, it is the answer and no search is needed. Without the
        // flag the reader is not called at all.
        if (!at_bound || reads(make(most))) return make(most);
        // A binary search, which rests on the reader accepting fewer items whenever it accepts
        // more. That zero items read is assumed, not tested. Each step builds and parses a whole
        // body, and a few million items take some twenty steps.
        std::size_t lo = 0, hi = most;  // reads with lo items, not with hi
        while (lo + 1 < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            (reads(make(mid)) ? lo : hi) = mid;
        }
        return make(lo);
    }
};

// ---- one case ----

struct Outcome {
    // When this is set, report() skips the case and the other figures are not used, even if some
    // of them were already filled in.
    std::string error;     // empty when measured
    double idle_mb = 0;    // the program's peak before the answer
    // Stays negative for a case without such a run; report() then takes the idle peak as the
    // floor.
    double bare_mb = -1;   // the peak of a program given the same bytes refused at their first byte
    double peak_mb = 0;    // the peak after the answer
    // report() judges by the start of this text: "refused" counts as a pass whatever the peak.
    std::string answered;  // how the program answered
};

std::string summary(const std::optional<std::string>& answer) {
    if (!answer) return "no answer";
    // Only the member right after the first comma is looked at: if it is "ok", the command
    // succeeded and the size of the answer is noted. Anything else is taken as a refusal and its
    // first 200 characters are kept.
    const std::size_t head = answer->find(',');
    if (head != std::string::npos && answer->compare(head, 6, R"(,"ok":)") == 0)
        return "read (" + n(static_cast<long long>(answer->size() / 1024)) + " kB answer)";
    return "refused: " + answer->substr(0, 200);
}

// Members are destroyed in reverse order, so the program goes first, while the servers, the fake
// client and the folder it works with still exist. Keep it declared last.
struct World {
    FakeServer server;
    FakeLeagueClient lcu{"bench-password"};
    ClientInstall install;
    std::unique_ptr<LeagueProcess> client;
    TempDir dir{"tavrix-bench-answer-memory"};
    // The League process and the program's --client-tag get the same tag, which links the two for
    // discovery.
    std::string tag = unique_client_tag();
    std::unique_ptr<Program> program;

    // Starts the program; with the League client, waits until discovery found it.
    std::string start(bool league_client) {
        // An empty string returned from here means the program is running and idle; any other text
        // is the reason it is not. Routes for the large body must already be set, since the
        // program may start asking at once.
        if (league_client) {
            lcu.route("GET", "/lol-summoner/v1/current-summoner",
                      {Reply::json(R"({"puuid":")" + puuid(1) + R"(","accountId":2000001,"gameName":"Player 1",)"
                                   R"("tagLine":"EUW"})")});
            // The lock file names the port and password of the fake, so it is written before the
            // process that points to its folder is started.
            install.write_lockfile(lcu.port(), lcu.password());
            client = std::make_unique<LeagueProcess>(LeagueProcessOptions{
                .args = {"--install-directory=" + install.posix_path(), "--region=EUW1"}, .tag = tag});
        }
        // The fake server's own certificate authority and host redirections are handed to the
        // program, so requests to the public host names arrive at the fake.
        const auto hooks = server.test_hooks();
        std::vector<std::string> args{"--riot-key", "RGAPI-00000000-0000-0000-0000-000000000000", "--ca-file",
                                      hooks.extra_ca_file, "--data-dir", (dir.path() / "data").string(),
                                      "--client-tag", tag, "--connect-to",
                                      "127.0.0.1:2999:127.0.0.1:" + n(server.port())};
        for (const auto& c : hooks.connect_to) {
            args.push_back("--connect-to");
            args.push_back(c);
        }
        program = std::make_unique<Program>(args, dir.path() / "program.log");
        if (!program->running()) return "the program did not start";
        // Without this wait a League command could be sent before the client has been found, and
        // its answer would say nothing about the large body.
        if (league_client && !program->wait_log("event lcu-summoner-detected", 60s)) return "no League client found";
        // Idle: one small command answered.
        if (!program->call("get_settings", "{}")) return "the program did not answer";
        // Leaves a moment for work still going on after the answer, so that its memory counts in
        // the floor and not in the growth.
        std::this_thread::sleep_for(300ms);
        return "";
    }
};

// A case with an error is marked as skipped and prints no figures. Otherwise the same numbers go
// to the benchmark's counters and, as one line, to stderr.
void report(benchmark::State& state, const std::string& what, std::size_t body, const Outcome& o) {
    if (!o.error.empty()) {
        state.SkipWithError(o.error.c_str());
        return;
    }
    // The floor: a bare read of the same bytes where there is one, else the idle program.
    const double floor = o.bare_mb > 0 ? o.bare_mb : o.idle_mb;
    const double body_mb = static_cast<double>(body) / 1e6;
    state.counters["body_MB"] = body_mb;
    state.counters["idle_MB"] = o.idle_mb;
    if (o.bare_mb > 0) state.counters["bare_read_MB"] = o.bare_mb;
    state.counters["peak_MB"] = o.peak_mb;
    state.counters["ratio"] = o.peak_mb / floor;
    // The verdict is only printed, as "ok" or "OVER"; a peak above the goal does not make the
    // benchmark itself fail.
    const bool pass = o.answered.starts_with("refused") || o.peak_mb < kGoalMb;
    // Has the same 19 characters as the formatted text that replaces it, so the columns of the
    // printed lines stay in place.
    char bare[40] = "bare read      -   ";
    if (o.bare_mb > 0) std::snprintf(bare, sizeof bare, "bare read %6.1f MB", o.bare_mb);
    std::fprintf(stderr, "%-46s body %5.1f MB  idle %5.1f MB  %s  peak %6.1f MB  ratio %5.2f  %s  [%s]\n",
                 what.c_str(), body_mb, o.idle_mb, bare, o.peak_mb, o.peak_mb / floor, pass ? "ok  " : "OVER",
                 o.answered.substr(0, 120).c_str());
}

// One program against `body` served by `route`; the idle peak, then the peak once `cmd` has been answered.
Outcome measure(bool league_client, const std::function<void(World&, std::string)>& route, std::string body,
                const std::string& cmd, const std::string& args) {
    // Each measurement gets its own world and so a fresh process: a peak resident size does not
    // fall again, and a second body in the same process would be hidden under the first one's
    // peak.
    World w;
    Outcome o;
    // Registered before the program starts, so that no request can come before the body is there.
    route(w, std::move(body));
    if (std::string e = w.start(league_client); !e.empty()) {
        o.error = e;
        return o;
    }
    // Read before the command is sent; the mark only rises, so a later reading could not be
    // separated from the answer's own cost.
    o.idle_mb = w.program->peak_mb();
    const auto answer = w.program->call(cmd, args);
    o.peak_mb = w.program->peak_mb();
    o.answered = summary(answer);
    // The call gives nothing when the program is gone. The peak taken just above is then not
    // reported, since the error turns the case into a skipped one.
    if (!answer) o.error = "the program ended";
    return o;
}

// One command against a large body served by the fakes, beside the same bytes refused at their first byte.
void run_command(benchmark::State& state, const std::string& what, bool league_client,
                 const std::function<std::string()>& make, const std::function<void(World&, std::string)>& route,
                 const std::string& cmd, const std::string& args) {
    // Two programs run in each iteration, one for the bare read and one for the real one. The body
    // is made once and copied, so both are sent the same number of bytes.
    for (auto _ : state) {
        std::string body = make();
        const std::size_t size = body.size();
        std::string refused = body;
        // No JSON text starts with this character, so parsing stops at once while the whole body
        // still has to be received. The peak of this run is therefore the cost of the transfer
        // without the reading.
        refused[0] = '!';
        const Outcome bare = measure(league_client, route, std::move(refused), cmd, args);
        Outcome o = measure(league_client, route, std::move(body), cmd, args);
        // An error of the bare run also voids the case, because the ratio would have no floor. An
        // error of the real run is kept in preference to it.
        if (o.error.empty() && !bare.error.empty()) o.error = "bare read: " + bare.error;
        o.bare_mb = bare.peak_mb;
        report(state, what, size, o);
    }
}

// The player in the path is the one the command names in its arguments; if the two differed, the
// request would miss this route.
const std::string kLcuHistoryPath = "/lol-match-history/v1/products/lol/" + puuid(1) + "/matches";

void BM_LcuMatchHistory(benchmark::State& state) {
    // The first benchmark argument is the body size in bytes, the second picks the shape and also
    // indexes the labels below.
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    // 0: games of real shape, 1: games of many small members, 2: games that are empty objects
    const int shape = static_cast<int>(state.range(1));
    static const char* const kShapes[] = {"", ", small members", ", empty objects"};
    const std::string what =
        std::string("LCU match history ") + (size == 20 * kMB ? "20 MB" : "8 MiB - 64 kB") + kShapes[shape];
    run_command(state, what, true,
                [=] {
                    if (shape == 2) return lcu_empty_games(size);
                    return lcu_history(size, shape == 1);
                },
                [](World& w, std::string body) { w.lcu.route("GET", kLcuHistoryPath, {Reply::json(std::move(body))}); },
                "get_lcu_match_history", R"({"puuid":")" + puuid(1) + R"(","count":20})");
}
// The iteration count is fixed at one because an iteration starts two programs; left alone, the
// library would choose the count itself.
BENCHMARK(BM_LcuMatchHistory)
    ->Args({20 * kMB, 0})->Args({8 * kMiB - 64 * 1024, 0})->Args({20 * kMB, 1})->Args({8 * kMiB - 64 * 1024, 1})
    ->Args({8 * kMiB - 64 * 1024, 2})
    ->Iterations(1)->Unit(benchmark::kSecond);

const std::string kLiveHost = "127.0.0.1";
const std::string kLivePath = "/liveclientdata/allgamedata";

// A Live Client document whose events are all empty objects.
std::string live_empty_events(std::size_t size) {
    // There is no active player and no player list here, so nearly all of the body is the event
    // list.
    return empty_objects(R"({"events":{"Events":[)", size, R"(]},"gameData":{"gameTime":1234.5}})");
}

void BM_LiveClientDocument(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    // The second argument picks the command, 0 for the whole document and 1 for the objectives;
    // the third picks empty events. Both commands read the same address, so one route serves
    // either.
    const bool whole = state.range(1) == 0;
    const bool empty = state.range(2) == 1;
    const std::string what = std::string(whole ? "game client data " : "live objectives ") +
                             (size == 20 * kMB ? "20 MB" : "4 MiB - 64 kB") + (empty ? ", empty objects" : "");
    run_command(state, what, false,
                [size, empty] { return empty ? live_empty_events(size) : live_document(size); },
                [](World& w, std::string body) { w.server.route(kLiveHost, kLivePath, {Reply::json(std::move(body))}); },
                whole ? "get_game_client_data" : "get_live_objectives", "{}");
}
BENCHMARK(BM_LiveClientDocument)
    ->Args({20 * kMB, 0, 0})->Args({4 * kMiB - 64 * 1024, 0, 0})->Args({20 * kMB, 1, 0})
    ->Args({4 * kMiB - 64 * 1024, 1, 0})->Args({4 * kMiB - 64 * 1024, 0, 1})->Args({4 * kMiB - 64 * 1024, 1, 1})
    ->Iterations(1)->Unit(benchmark::kSecond);

// One relay event: the fake League client sends it once the relay has subscribed; the peak is read when the
// program has passed it to the pages or the session ended.
void BM_RelayEvent(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    const bool empty = state.range(1) >= 1;
    for (auto _ : state) {
        // No bare run is made for an event, so the bare figure stays unset and the ratio is taken
        // against the idle peak.
        World w;
        Outcome o;
        // empty objects: as many as the message's bound takes (1), or the most whose document the relay reads (2)
        const Body empty_event{true, "", "", R"([8,"OnJsonApiEvent_lol-end-of-game_v1_eog-stats-block",{"data":[)",
                               "{}", R"(],"eventType":"Update","uri":"/lol-end-of-game/v1/eog-stats-block"}])", size,
                               [](std::string_view text) {
                                   // The limit is the relay's own bound for an event's document,
                                   // so the search for the largest event stops where the relay
                                   // would begin to refuse.
                                   return tavrix::json::parse(text, tavrix::lcu_websocket::kMaxEventDocumentBytes).ok();
                               }};
        // The comparison yields a bool, which selects the sizing overload: true searches for the
        // largest readable event, false fills the bound.
        std::string event = empty ? empty_event.make(state.range(1) == 2) : eog_event(size);
        // Noted before the text is moved into the script on the next lines, after which its length
        // is no longer there.
        const std::size_t body = event.size();
        // The event comes three seconds after the subscriptions: the floor is read in between.
        w.lcu.ws_script({WsFrame::text(std::move(event)).after(3s)});
        // The three branches keep the order: the program has to be up, then the fake must have
        // received three messages from it, and only then is the floor read and the event awaited.
        if (std::string e = w.start(true); !e.empty()) {
            o.error = e;
        } else if (!w.lcu.wait_for_ws_messages(3, 30s)) {
            o.error = "the relay did not subscribe";
        } else {
            o.idle_mb = w.program->peak_mb();
            // Passed to the pages, or refused: the session ends with a read error.
            std::string seen;
            // The wait ends at the first of four things: the event is passed on, the session ends,
            // two minutes go by, or the program stops.
            const auto deadline = std::chrono::steady_clock::now() + 120s;
            while (seen.empty() && std::chrono::steady_clock::now() < deadline && w.program->running()) {
                // Each turn waits up to a second for the log line and then only 10 ms for the end
                // of the session. The log is looked at first, so an event that was passed on
                // counts as read even if the session ends afterwards.
                if (w.program->wait_log("event lcu-end-of-game", 1s)) seen = "read (event passed to the pages)";
                else if (w.lcu.wait_for_ws_sessions_ended(1, 10ms))
                    seen = "refused: the session ended (" + w.program->log_tail(200) + ")";
            }
            o.peak_mb = w.program->peak_mb();
            o.answered = seen.empty() ? "no event" : seen;
            // Covers both a timeout and a program that stopped; report() then skips the case
            // instead of showing a peak that belongs to no outcome.
            if (seen.empty()) o.error = "the event was neither passed on nor refused";
        }
        report(state,
               std::string(size == 16 * kMB ? "relay event 16 MB" : "relay event 4 MiB - 64 kB") +
                   (empty ? ", empty objects" : "") + (state.range(1) == 2 ? ", the largest read" : ""),
               body, o);
    }
}
BENCHMARK(BM_RelayEvent)->Args({16 * kMB, 0})->Args({4 * kMiB - 64 * 1024, 0})->Args({4 * kMiB - 64 * 1024, 1})
    ->Args({4 * kMiB - 64 * 1024, 2})->Iterations(1)->Unit(benchmark::kSecond);

void BM_RiotMatch(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    // The three arguments are the size, whether a key comes twice, and whether the participants
    // hold kept members alone. The four registrations below cover each pairing of the two flags at
    // one size.
    const bool repeat = state.range(1) == 1;
    const bool all_kept = state.range(2) == 1;
    const std::string what = std::string("Riot match 64 MiB") + (all_kept ? ", all kept" : "") +
                             (repeat ? ", a key twice" : "");
    run_command(state, what, false,
                [=] { return riot_match(size, repeat, all_kept); },
                [](World& w, std::string body) {
                    w.server.route("europe.api.riotgames.com", "/lol/match/v5/matches/EUW1_7000000001",
                                   {Reply::json(std::move(body))});
                    // Reading a match also draws on the champion table, so a small version list
                    // and table are served too. The version in the list has to be the one in the
                    // table's path.
                    const std::string ddragon = host_of_url(tavrix::build::kDdragonBase);
                    w.server.route(ddragon, "/api/versions.json", {Reply::json(R"(["14.10.1"])")});
                    w.server.route(ddragon, "/cdn/14.10.1/data/en_US/champion.json",
                                   {Reply::json(R"({"type":"champion","data":{"Ahri":{"key":"103","id":"Ahri"}}})")});
                },
                "get_match_detail", R"({"matchId":"EUW1_7000000001","platform":"EUW1"})");
}
BENCHMARK(BM_RiotMatch)
    ->Args({64 * kMiB - 64 * 1024, 0, 0})->Args({64 * kMiB - 64 * 1024, 1, 0})
    ->Args({64 * kMiB - 64 * 1024, 0, 1})->Args({64 * kMiB - 64 * 1024, 1, 1})
    ->Iterations(1)->Unit(benchmark::kSecond);

void BM_RiotTimeline(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    run_command(state, "Riot timeline 64 MiB", false,
                [size] { return riot_timeline(size); },
                [](World& w, std::string body) {
                    w.server.route("europe.api.riotgames.com", "/lol/match/v5/matches/EUW1_7000000001/timeline",
                                   {Reply::json(std::move(body))});
                },
                "get_match_timeline", R"({"matchId":"EUW1_7000000001","platform":"EUW1"})");
}
BENCHMARK(BM_RiotTimeline)->Arg(64 * kMiB - 64 * 1024)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Backend(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    // One flag chooses the body, the route, the command and its arguments together, so the four
    // expressions below must agree on its meaning.
    const bool stored = state.range(1) == 0;
    const std::string backend = host_of_url(tavrix::build::kBackendBase);
    run_command(state, stored ? "backend stored matches 64 MiB" : "backend tier list 64 MiB", false,
                [&] { return stored ? stored_matches(size) : tier_list(size); },
                [&](World& w, std::string body) {
                    w.server.route(backend, stored ? "/api/v1/matches/" + puuid(1) : "/api/v1/tierlist",
                                   {Reply::json(std::move(body))});
                },
                stored ? "get_stored_match_history" : "get_tier_list",
                stored ? R"({"puuid":")" + puuid(1) + R"(","count":20})" : R"({"role":null,"patch":null})");
}
BENCHMARK(BM_Backend)->Args({64 * kMiB - 64 * 1024, 0})->Args({64 * kMiB - 64 * 1024, 1})
    ->Iterations(1)->Unit(benchmark::kSecond);


// ---- several commands answered at once ----

struct AtOnceCase {
    std::string what;
    bool league_client = false;
    // The bodies are found by their path, so their order does not have to follow that of the
    // calls. One body may also serve two calls, as in the last case of the table.
    std::vector<Body> bodies;
    // Command names with their JSON arguments, all sent to one program together.
    std::vector<std::pair<std::string, std::string>> calls;
};

// One program; the idle peak, then the peak once every call, sent together, has been answered.
Outcome measure_all(const AtOnceCase& c, const std::vector<std::string>& bodies, bool refused) {
    World w;
    Outcome o;
    for (std::size_t i = 0; i < c.bodies.size(); ++i) {
        const Body& b = c.bodies[i];
        // A copy, because the caller uses the same texts for the bare run and the real one. Text i
        // belongs to the body description i, so the two lists must have the same length.
        std::string body = bodies[i];
        if (refused) body[0] = '!';
        if (b.lcu) w.lcu.route("GET", b.path, {Reply::json(std::move(body))});
        else w.server.route(b.host, b.path, {Reply::json(std::move(body))});
    }
    // Cases without a League client get the small Data Dragon answers as well, and these stay
    // intact in the bare run.
    if (!c.league_client) {
        const std::string ddragon = host_of_url(tavrix::build::kDdragonBase);
        w.server.route(ddragon, "/api/versions.json", {Reply::json(R"(["14.10.1"])")});
        w.server.route(ddragon, "/cdn/14.10.1/data/en_US/champion.json",
                       {Reply::json(R"({"type":"champion","data":{"Ahri":{"key":"103","id":"Ahri"}}})")});
    }
    if (std::string e = w.start(c.league_client); !e.empty()) {
        o.error = e;
        return o;
    }
    o.idle_mb = w.program->peak_mb();
    // All calls go out together and the peak is read once they are all answered, so it covers
    // bodies that are held in memory at the same moment.
    const auto answers = w.program->call_all(c.calls);
    o.peak_mb = w.program->peak_mb();
    if (!answers) {
        o.error = "the program ended";
        return o;
    }
    // refused as a whole only when every call was refused
    bool all_refused = true;
    std::string read;
    for (const std::string& a : *answers) {
        std::string one = summary(a);
        all_refused = all_refused && one.starts_with("refused");
        // Cuts away what stands before the error, including the seven characters of the "err" key,
        // so that the 64 characters kept for each call show the reason.
        if (one.starts_with("refused: ")) one = "refused: " + one.substr(std::min(one.size(), one.find(",\"err\":") + 7));
        read += (read.empty() ? "" : " | ") + one.substr(0, 64);
    }
    o.answered = (all_refused && !read.starts_with("refused") ? "refused: " : "") + read;
    return o;
}

void BM_AtOnce(benchmark::State& state, const AtOnceCase& c, bool at_bound) {
    for (auto _ : state) {
        std::vector<std::string> bodies;
        std::size_t size = 0;
        for (const Body& b : c.bodies) {
            // The flag is a bool and so picks the sizing overload. The bodies are built before
            // either program starts, because the search for the largest one takes many parses.
            bodies.push_back(b.make(at_bound));
            // The reported body size is the sum over all bodies of the case: five of 8 MiB less 64
            // kB give 41,615,360 bytes.
            size += bodies.back().size();
        }
        const Outcome bare = measure_all(c, bodies, true);
        Outcome o = measure_all(c, bodies, false);
        if (o.error.empty() && !bare.error.empty()) o.error = "bare read: " + bare.error;
        o.bare_mb = bare.peak_mb;
        report(state, c.what + (at_bound ? ", the largest read" : ""), size, o);
    }
}

// 8,323,072 bytes, the most a League-client body in these cases may have with its head and tail;
// the Live Client value below is 4,128,768.
constexpr std::size_t kLcuBody = 8 * kMiB - 64 * 1024;
constexpr std::size_t kLiveBody = 4 * kMiB - 64 * 1024;

std::vector<AtOnceCase> at_once_cases() {
    using namespace tavrix;
    const std::string p1 = puuid(1);
    // Makes a reader test for commands that parse the whole document. The limit is captured by
    // value, so the test can outlive this call inside the returned cases.
    const auto document_within = [](std::size_t limit) {
        return [limit](std::string_view text) { return json::parse(text, limit).ok(); };
    };
    // The empty objects sit in the participant list of a single game, not in the list of games.
    // The tail closes that list, the game, the game list and the two objects around it. The test
    // reads with the selection for histories, so members outside it are treated as the program
    // treats them.
    const Body history{true, "", kLcuHistoryPath,
                       R"({"accountId":2000001,"games":{"gameCount":20,"games":[{"gameId":7000000001,)"
                       R"("platformId":"EUW1","queueId":420,"participants":[)",
                       "{}", "]}]}}", kLcuBody, [](std::string_view text) {
                           return json::parse_selected(text, lcu::lcu_history_selection(), lcu::kMaxReadBytes).ok();
                       }};
    const Body game{true, "", "/lol-match-history/v1/games/7000000001",
                    R"({"gameId":7000000001,"platformId":"EUW1","queueId":420,"participants":[)", "{}", "]}",
                    kLcuBody, [](std::string_view text) {
                        return json::parse_selected(text, lcu::lcu_game_selection(), lcu::kMaxReadBytes).ok();
                    }};
    const Body eog{true, "", "/lol-end-of-game/v1/eog-stats-block", R"({"gameId":7000000001,"teams":[)", "{}", "]}",
                   kLcuBody, document_within(lcu::kMaxReadBytes)};
    // This test converts to the typed record instead of stopping at a document, so the record's
    // memory takes part in where the limit falls.
    const Body session{true, "", "/lol-champ-select/v1/session", R"({"localPlayerCellId":0,"myTeam":[)", "{}", "]}",
                       kLcuBody, [](std::string_view text) {
                           return json::from_text<lcu::ChampSelectSession>(text, lcu::kMaxReadBytes).ok();
                       }};
    const Body gameflow{true, "", "/lol-gameflow/v1/session", R"({"gameData":{"queue":{"id":420},"teamOne":[)", "{}",
                        "]}}", kLcuBody, document_within(lcu::kMaxReadBytes)};
    // The repeated item is a small complete page and not an empty object. It is longer, so the
    // same bound holds fewer of them, and the test goes through the reader of the pages, which
    // takes no limit from here.
    const Body pages{true, "", "/lol-perks/v1/pages", "[",
                     R"({"id":1,"name":"","primaryStyleId":0,"subStyleId":0,"selectedPerkIds":[],"current":false})",
                     "]", kLcuBody, [](std::string_view text) { return lcu::read_perk_pages(text).ok(); }};
    const Body live{false, "127.0.0.1", "/liveclientdata/allgamedata", R"({"events":{"Events":[)", "{}",
                    R"(]},"gameData":{"gameTime":1234.5}})", kLiveBody, document_within(game_client::kMaxReadBytes)};
    // Named because the single case and the one with five commands both use it, which keeps their
    // arguments the same.
    const std::pair<std::string, std::string> history_call{"get_lcu_match_history",
                                                           R"({"puuid":")" + p1 + R"(","count":20})"};
    const std::pair<std::string, std::string> game_call{"get_lcu_match_detail",
                                                        R"({"gameId":7000000001,"puuid":")" + p1 + R"("})"};
    // Each entry gives its label, whether a League client is needed, the bodies and the calls. The
    // flag must be true wherever a body belongs to the League client, since only then is that
    // client announced to the program.
    return {
        {"LCU match history 8 MiB - 64 kB, empty participants", true, {history}, {history_call}},
        {"LCU match detail 8 MiB - 64 kB, empty participants", true, {game}, {game_call}},
        {"LCU end-of-game stats 8 MiB - 64 kB, empty objects", true, {eog}, {{"get_end_of_game_stats", "{}"}}},
        {"LCU champ select 8 MiB - 64 kB, empty objects", true, {session}, {{"get_champ_select_session", "{}"}}},
        {"LCU current queue 8 MiB - 64 kB, empty objects", true, {gameflow}, {{"get_current_queue_id", "{}"}}},
        {"LCU rune pages 8 MiB - 64 kB, bare pages", true, {pages}, {{"get_rune_pages", "{}"}}},
        {"five LCU commands at once, 8 MiB - 64 kB each", true, {history, game, eog, session, pages},
         {history_call, game_call, {"get_end_of_game_stats", "{}"}, {"get_champ_select_session", "{}"},
          {"get_rune_pages", "{}"}}},
        {"game client data and live objectives at once, 4 MiB - 64 kB, empty objects", false, {live},
         {{"get_game_client_data", "{}"}, {"get_live_objectives", "{}"}}},
    };
}

// The initialiser of this variable registers the cases before main() runs, in time for the
// benchmark library to find them. It reads string constants of this file, which are initialised
// from top to bottom, so it has to stay below them.
[[maybe_unused]] const bool kAtOnceCases = [] {
    for (AtOnceCase& c : at_once_cases()) {
        // Each case is registered twice, once filled to its bound and once cut to the largest body
        // that still reads. The lambda copies the case, because the loop's variables are gone by
        // the time the benchmark runs.
        for (const bool at_bound : {false, true})
            benchmark::RegisterBenchmark(("BM_AtOnce/" + c.what + (at_bound ? ", the largest read" : "")).c_str(),
                                         [c, at_bound](benchmark::State& s) { BM_AtOnce(s, c, at_bound); })
                ->Iterations(1)
                ->Unit(benchmark::kSecond);
    }
    return true;
}();


// ---- one command against the bodies it reads ----

const std::string kPlatformHost = "euw1.api.riotgames.com";
const std::string kRegionalHost = "europe.api.riotgames.com";
// The match id here, the one in the arguments below and the one written into the bodies are the
// same and have to be changed together.
const std::string kMatchPath = "/lol/match/v5/matches/EUW1_7000000001";
const std::string kMatchArgs = R"({"matchId":"EUW1_7000000001","platform":"EUW1"})";
// 67,043,328 bytes, the size to which the large bodies of the command cases are filled.
constexpr std::size_t kRiotBody = 64 * kMiB - 64 * 1024;

// A body the program is served, made for each run; `small`: a body the command needs on its way (an account, a
// list of ids), served as it is in the bare run too.
struct Served {
    std::string host;
    std::string path;
    // Called anew in each run, so the table of cases holds only recipes and not dozens of bodies
    // of 64 MiB. It must give the same text each time, or the bare and the real run would not be
    // comparable.
    std::function<std::string()> make;
    bool small = false;
};

struct CommandCase {
    std::string what;
    std::vector<Served> served;
    std::string cmd;
    std::string args;
};

// Answers that a command may need besides its own bodies. They are served whole in the bare run
// too, so that the command gets as far as the large body.
void routes_for_matches(World& w) {
    const std::string ddragon = host_of_url(tavrix::build::kDdragonBase);
    w.server.route(ddragon, "/api/versions.json", {Reply::json(R"(["14.10.1"])")});
    w.server.route(ddragon, "/cdn/14.10.1/data/en_US/champion.json",
                   {Reply::json(R"({"type":"champion","data":{"Ahri":{"key":"103","id":"Ahri"}}})")});
}

// The command against its bodies, beside the same bodies refused at their first byte.
void BM_Command(benchmark::State& state, const CommandCase& c) {
    for (auto _ : state) {
        std::size_t size = 0;
        // Gives the routing function for one of the two runs. The string that measure() passes on
        // is left unused, since each body is made inside the function.
        const auto route = [&](bool refused) {
            return [&, refused](World& w, std::string) {
                // Comes before the loop: one case serves its large body at the same champion table
                // path that is set here, and its route is to be set after this small one.
                routes_for_matches(w);
                for (const Served& s : c.served) {
                    std::string body = s.make();
                    // Counted in the real run only; adding in both would double the reported size.
                    // The small bodies are part of the sum.
                    if (!refused) size += body.size();
                    // A small body stays intact even here: with a broken account or id list the
                    // command would stop early and never fetch the large bodies that the bare read
                    // is about.
                    if (refused && !s.small) body[0] = '!';
                    w.server.route(s.host, s.path, {Reply::json(std::move(body))});
                }
            };
        };
        // The bare run comes first and adds nothing to the size; the real run then fills it in
        // before report() reads it.
        const Outcome bare = measure(false, route(true), {}, c.cmd, c.args);
        Outcome o = measure(false, route(false), {}, c.cmd, c.args);
        if (o.error.empty() && !bare.error.empty()) o.error = "bare read: " + bare.error;
        o.bare_mb = bare.peak_mb;
        report(state, c.what, size, o);
    }
}

std::vector<CommandCase> command_cases() {
    const std::string backend = host_of_url(tavrix::build::kBackendBase);
    const std::string p1 = puuid(1);
    const Served kept_match{kRegionalHost, kMatchPath, [] { return riot_match(kRiotBody, false, true); }};
    // The name takes 60,000,000 bytes and the ten participants little more, so the body stays
    // below 64 MiB while one string makes up almost all of it.
    const Served long_name{kRegionalHost, kMatchPath, [] { return riot_match_long_name(60 * kMB); }};
    const Served timeline{kRegionalHost, kMatchPath + "/timeline", [] { return kept_timeline(kRiotBody); }};
    // These two helpers fix the host and leave the small flag at false, so each body made through
    // them is broken in the bare run.
    const auto platform = [&](std::string path, std::function<std::string()> make) {
        return Served{kPlatformHost, std::move(path), std::move(make)};
    };
    const auto from_backend = [&](std::string path, std::function<std::string()> make) {
        return Served{backend, std::move(path), std::move(make)};
    };
    const std::string by_puuid = R"({"puuid":")" + p1 + R"(","platform":"EUW1"})";
    // `count` matches of 64 MiB whose members are all kept, and the list of their ids
    const auto matches = [&](int count) {
        // Builds the match routes and the id list side by side, so the list names exactly the
        // paths that are served. For a count of 2 the list is EUW1_7000000001 and EUW1_7000000002.
        // The bodies differ only in their path: each carries the fixed match id that riot_match()
        // writes.
        std::vector<Served> served;
        std::string ids = "[";
        for (int i = 1; i <= count; ++i) {
            const std::string id = "EUW1_" + n(7000000000LL + i);
            ids += (i > 1 ? ",\"" : "\"") + id + "\"";
            served.push_back({kRegionalHost, "/lol/match/v5/matches/" + id, [] { return riot_match(kRiotBody, false, true); }});
        }
        // The list is still open at this point and gets its closing bracket when the body is made.
        // It is captured by value because the local string ends with this call, and it is marked
        // small so that the bare run still asks for each match.
        served.push_back({kRegionalHost, "/lol/match/v5/matches/by-puuid/" + p1 + "/ids", [ids] { return ids + "]"; }, true});
        return served;
    };
    // Takes both lists by value and returns the first one extended, so the shared player list can
    // be used without being changed.
    const auto with = [](std::vector<Served> served, std::vector<Served> more) {
        served.insert(served.end(), more.begin(), more.end());
        return served;
    };
    // The lookup goes from the account to the summoner and the ranked entries; all three are small
    // and stay valid, and they agree on the same player id.
    const std::vector<Served> player = {
        {kRegionalHost, "/riot/account/v1/accounts/by-riot-id/Player/EUW",
         [p1] { return R"({"puuid":")" + p1 + R"(","gameName":"Player","tagLine":"EUW"})"; }, true},
        {kPlatformHost, "/lol/summoner/v4/summoners/by-puuid/" + p1,
         [p1] { return R"({"puuid":")" + p1 + R"(","profileIconId":1,"revisionDate":1,"summonerLevel":30})"; }, true},
        {kPlatformHost, "/lol/league/v4/entries/by-puuid/" + p1, [] { return std::string("[]"); }, true},
    };
    const std::string ahri = R"({"championId":103,"patch":null,"role":null})";
    return {
        {"Riot timeline 64 MiB, all kept", {timeline}, "get_match_timeline", kMatchArgs},
        {"Riot timeline 64 MiB, one frame of many participant frames",
         {Served{kRegionalHost, kMatchPath + "/timeline", [] { return timeline_frame_keys(kRiotBody); }}},
         "get_match_timeline", kMatchArgs},
        {"Riot timeline 64 MiB, one frame of many participant frames and a null one",
         {Served{kRegionalHost, kMatchPath + "/timeline", [] { return timeline_frame_keys(kRiotBody, true); }}},
         "get_match_timeline", kMatchArgs},
        {"Riot timeline 64 MiB, one frame of many full participant frames and a null one",
         {Served{kRegionalHost, kMatchPath + "/timeline", [] { return timeline_frame_keys(kRiotBody, true, true); }}},
         "get_match_timeline", kMatchArgs},
        {"export (json) of a match 64 MiB, all kept", {kept_match}, "export_match_data",
         R"({"matchId":"EUW1_7000000001","platform":"EUW1","format":"json"})"},
        {"export (csv) of a match 64 MiB, all kept", {kept_match}, "export_match_data",
         R"({"matchId":"EUW1_7000000001","platform":"EUW1","format":"csv"})"},
        {"damage breakdown, match 64 MiB, all kept", {kept_match}, "get_damage_breakdown", kMatchArgs},
        {"vision analysis, match 64 MiB, all kept", {kept_match}, "get_vision_analysis", kMatchArgs},
        {"early game, match and timeline 64 MiB, all kept", {kept_match, timeline}, "get_early_game_analysis",
         kMatchArgs},
        {"build path, match and timeline 64 MiB, all kept", {kept_match, timeline}, "get_build_path_analysis",
         kMatchArgs},
        {"challenger league 64 MiB, all kept",
         {platform("/lol/league/v4/challengerleagues/by-queue/RANKED_SOLO_5x5", [] { return apex_league(kRiotBody); })},
         "get_challenger_league", R"({"platform":"EUW1","queue":"RANKED_SOLO_5x5"})"},
        {"ranked entries 64 MiB, all kept",
         {platform("/lol/league/v4/entries/by-puuid/" + p1, [] {
             // The ranked answer is the bare list, so the entries are cut out of a league body.
             // The marker has 11 characters, and 13 is those plus the closing bracket and brace.
             // If X stands for the entries in {"entries":[X]}, of 15 characters, the marker is at
             // 1 and one character is taken from position 12, which is X.
             std::string s = apex_league(kRiotBody);
             return "[" + s.substr(s.find("\"entries\":[") + 11, s.size() - s.find("\"entries\":[") - 13) + "]";
         })},
         "record_lp_snapshot", by_puuid},
        {"player challenges 64 MiB, all kept",
         {platform("/lol/challenges/v1/player-data/" + p1, [] { return player_challenges(kRiotBody); })},
         "get_player_challenges", by_puuid},
        {"challenge configs 64 MiB, all kept",
         {platform("/lol/challenges/v1/challenges/config", [] { return challenge_configs(kRiotBody, false); })},
         "get_challenge_configs", R"({"platform":"EUW1"})"},
        {"challenge configs 64 MiB, empty names",
         {platform("/lol/challenges/v1/challenges/config", [] { return challenge_configs(kRiotBody, true); })},
         "get_challenge_configs", R"({"platform":"EUW1"})"},
        {"challenge configs 64 MiB, one map of many thresholds",
         {platform("/lol/challenges/v1/challenges/config", [] { return challenge_thresholds(kRiotBody); })},
         "get_challenge_configs", R"({"platform":"EUW1"})"},
        {"champion masteries 64 MiB, all kept",
         {platform("/lol/champion-mastery/v4/champion-masteries/by-puuid/" + p1, [] { return masteries(kRiotBody); })},
         "get_champion_masteries", by_puuid},
        {"Clash team 64 MiB, all kept",
         {platform("/lol/clash/v1/teams/team-1", [] { return clash_team(kRiotBody); })}, "get_clash_team",
         R"({"teamId":"team-1","platform":"EUW1"})"},
        {"backend champion detail 64 MiB, all kept",
         {from_backend("/api/v1/champion/103", [] { return champion_detail(kRiotBody); })}, "get_champion_detail",
         ahri},
        {"backend runes 64 MiB, all kept", {from_backend("/api/v1/runes", [] { return rune_catalogue(kRiotBody); })},
         "get_all_runes", "{}"},
        {"backend items 64 MiB, all kept",
         {from_backend("/api/v1/items", [] { return item_catalogue(kRiotBody, false); })}, "get_all_items", "{}"},
        {"backend items 64 MiB, ids and names alone",
         {from_backend("/api/v1/items", [] { return item_catalogue(kRiotBody, true); })}, "get_all_items", "{}"},
        {"backend skills 64 MiB, all kept",
         {from_backend("/api/v1/champion/103/skills", [] { return skill_recommendation(kRiotBody); })},
         "get_skill_recommendation", R"({"championId":103,"role":null})"},
        {"backend health 64 MiB, all kept", {from_backend("/api/v1/health", [] { return health(kRiotBody); })},
         "get_workers_health", "{}"},
        {"match history, 10 matches of 64 MiB, all kept", matches(10), "get_match_history",
         R"({"puuid":")" + p1 + R"(","platform":"EUW1","count":10})"},
        {"player lookup, 10 matches of 64 MiB, all kept", with(matches(10), player), "lookup_player",
         R"({"gameName":"Player","tagLine":"EUW","platform":"EUW1"})"},
        {"role stats, 20 matches of 64 MiB, all kept", matches(20), "get_role_stats", by_puuid},
        {"Riot match 64 MiB, one player name of 60 MB", {long_name}, "get_match_detail", kMatchArgs},
        {"export (json) of a match 64 MiB, one player name of 60 MB", {long_name}, "export_match_data",
         R"({"matchId":"EUW1_7000000001","platform":"EUW1","format":"json"})"},
        {"damage breakdown, match 64 MiB, one player name of 60 MB", {long_name}, "get_damage_breakdown", kMatchArgs},
        {"match history, a match 64 MiB, one player name of 60 MB",
         {Served{kRegionalHost, "/lol/match/v5/matches/EUW1_7000000001", [] { return riot_match_long_name(60 * kMB); }},
          Served{kRegionalHost, "/lol/match/v5/matches/by-puuid/" + p1 + "/ids",
                 [] { return std::string(R"(["EUW1_7000000001"])"); }, true}},
         "get_match_history", R"({"puuid":")" + p1 + R"(","platform":"EUW1","count":1})"},
        {"Data Dragon champion table 64 MiB, empty objects",
         {Served{host_of_url(tavrix::build::kDdragonBase), "/cdn/14.10.1/data/en_US/champion.json",
                 [] {
                     // The one real champion stays in its place, so the table is still usable; the
                     // bulk is an extra member beside it, filled with empty objects.
                     return empty_objects(R"({"type":"champion","data":{"Ahri":{"key":"103","id":"Ahri"}},"x":[)",
                                          kRiotBody, "]}");
                 }}},
         "get_champion_names_map", "{}"},
        {"backend stored matches 64 MiB, all kept",
         {from_backend("/api/v1/matches/" + p1, [] { return stored_matches(kRiotBody, riot_participant); })},
         "get_stored_match_history", R"({"puuid":")" + p1 + R"(","count":20})"},
    };
}

// Registered during static initialisation like the cases above, and for the same reason placed
// after the host and path constants that the table reads.
[[maybe_unused]] const bool kCommandCases = [] {
    // The case is copied into the lambda, since the temporary table is destroyed when this loop
    // ends and the benchmarks run later.
    for (CommandCase& c : command_cases())
        benchmark::RegisterBenchmark(("BM_Command/" + c.what).c_str(), [c](benchmark::State& s) { BM_Command(s, c); })
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    return true;
}();
}  // namespace

BENCHMARK_MAIN();
