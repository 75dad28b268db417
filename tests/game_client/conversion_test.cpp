// The game client's document as a spectator-format game: the champion, spell, perk and local-player rules, the
// clock, the merge with the League client's game, and every real document of the shared fixtures.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ddragon/service.hpp"
#include "game_client/live_game.hpp"
#include "json/document.hpp"
#include "support/files.hpp"

namespace tavrix::game_client {
namespace {

using riot::CurrentGameInfo;
using riot::CurrentGameParticipant;
using riot::Perks;

// Leaving raw out keeps rawDisplayName absent, which is a different input from an empty or unknown
// raw name.
GameClientSpell spell(std::string display, std::optional<std::string> raw = std::nullopt) {
    GameClientSpell s;
    s.displayName = std::move(display);
    s.rawDisplayName = std::move(raw);
    return s;
}

// The match is exact. Another case, a trailing space, the bare "Flash" or an empty text gives
// nullopt, so an unknown name can't be confused with an id.
TEST(SpellIdFromName, FixedTable) {
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"SummonerBoost", 1},    {"SummonerExhaust", 3},   {"SummonerFlash", 4},   {"SummonerHaste", 6},
        {"SummonerHeal", 7},     {"SummonerSmite", 11},    {"SummonerTeleport", 12}, {"SummonerMana", 13},
        {"SummonerDot", 14},     {"SummonerBarrier", 21},  {"SummonerSnowball", 32}, {"summonerflash", std::nullopt},
        {"SummonerFlash ", std::nullopt}, {"Flash", std::nullopt}, {"", std::nullopt},
        {"SummonerCherryFlash", std::nullopt},
    };
    for (const auto& [text, id] : cases) EXPECT_EQ(spell_id_from_name(text), id) << text;
}

// The raw name is first cut down to a candidate: the text after the display-name prefix, the
// middle of a tip with a known suffix, or the text after the last slash. The candidate is tried in
// the key table and then in the fixed table, next comes the whole raw text, and last the display
// name. "a/b/Custom" has entries for both forms and gives 77 for "Custom", not 78 for the whole
// text. If nothing matches, the id is 0.
TEST(ParseSpellId, CandidatesAndLookupOrder) {
    // The key table deliberately disagrees with the fixed table, so the order of the lookups shows.
    const std::unordered_map<std::string, std::int64_t> keys = {
        {"SummonerFlash", 400}, {"Custom", 77}, {"a/b/Custom", 78}, {"GeneratedTip_SummonerSpell_X_Other", 79},
        {"", 80}, {"x/Nope", 81}};
    // The ids 1004 and 1007 occur in no other table, so a result in that range proves that the
    // display name decided.
    KeyByText names;
    names.emplace("Flash", 1004);
    names.emplace("Heal", 1007);
    const struct {
        const char* name;
        GameClientSpell spell;
        std::int64_t id;
    } cases[] = {
        {"display-name prefix, key table first", spell("Heal", "game_spell_displayname_SummonerFlash"), 400},
        {"display-name prefix, then fixed table", spell("Heal", "game_spell_displayname_SummonerDot"), 14},
        {"tip with _DisplayName", spell("", "GeneratedTip_SummonerSpell_Custom_DisplayName"), 77},
        {"tip with _Description", spell("", "GeneratedTip_SummonerSpell_SummonerHeal_Description"), 7},
        {"tip with another suffix falls to the whole text", spell("", "GeneratedTip_SummonerSpell_X_Other"), 79},
        {"tip with another suffix and a slash", spell("Heal", "GeneratedTip_SummonerSpell_X_Other/SummonerHaste"), 6},
        {"prefix and suffix may not overlap", spell("Heal", "GeneratedTip_SummonerSpell_Description"), 1007},
        {"shortest tip: empty candidate is looked up", spell("Heal", "GeneratedTip_SummonerSpell__DisplayName"), 80},
        {"slash: the text after the last one", spell("", "Spells/a/SummonerBarrier"), 21},
        {"slash: the candidate before the whole text", spell("", "a/b/Custom"), 77},
        {"slash: candidate unknown, whole text known", spell("", "x/Nope"), 81},
        {"slash at the end: empty candidate", spell("Flash", "x/"), 80},
        {"no candidate: whole text in the key table", spell("Heal", "Custom"), 77},
        {"no candidate: whole text in the fixed table", spell("Heal", "SummonerSmite"), 11},
        {"nothing from the raw name: display name", spell("Flash", "unknown"), 1004},
        {"no raw name: display name", spell("Heal"), 1007},
        {"display name is case-sensitive", spell("flash"), 0},
        {"nothing at all", spell("", "unknown"), 0},
        {"empty display name is never looked up", spell(""), 0},
    };
    // One shared set of tables serves every case, including the entry for the empty text, so 80
    // shows that an empty candidate was really looked up.
    for (const auto& c : cases) EXPECT_EQ(parse_spell_id(c.spell, keys, names), c.id) << c.name;

    // An empty candidate is looked up like any text: without an entry for "", the whole text and then the display
    // name decide.
    const std::unordered_map<std::string, std::int64_t> no_empty = {{"SummonerFlash", 4}};
    // Traced: "x/" gives the candidate "", which has no entry now, then the whole "x/" has none
    // either, and the display name "Flash" gives 1004.
    EXPECT_EQ(parse_spell_id(spell("Flash", "x/"), no_empty, names), 1004);
    // Data Dragon unreachable: the tip form still resolves from the fixed table.
    EXPECT_EQ(parse_spell_id(spell("Flash", "GeneratedTip_SummonerSpell_SummonerFlash_DisplayName"), {}, {}), 4);
}

// The defaults give a player with no summoner name on team "ORDER"; tests that need a raw name, a
// Riot id or runes set them afterwards.
GameClientPlayer make_player(std::string champion, std::string summoner = "", std::string team = "ORDER") {
    GameClientPlayer p;
    p.championName = std::move(champion);
    p.summonerName = std::move(summoner);
    p.team = std::move(team);
    return p;
}

// championName is looked up first, exactly as written. Only when that fails does rawChampionName
// count, with its prefix removed if it has one. A champion found by neither gets id 0.
TEST(ChampionRule, Lookups) {
    KeyByText ids;
    ids.emplace("MonkeyKing", 62);
    ids.emplace("Annie", 1);
    // This key contains the prefix itself, which lets the doubled-prefix case below tell one
    // removal from repeated removal.
    ids.emplace("game_character_displayname_Odd", 5);
    auto with_raw = [](std::string champion, std::string raw) {
        GameClientPlayer p = make_player(std::move(champion));
        p.rawChampionName = std::move(raw);
        return p;
    };
    EXPECT_EQ(champion_id(make_player("Annie"), ids), 1);
    // The lookup is case-sensitive, and there is no raw name to fall back on.
    EXPECT_EQ(champion_id(make_player("annie"), ids), 0);
    EXPECT_EQ(champion_id(with_raw("Wukong", "game_character_displayname_MonkeyKing"), ids), 62);
    EXPECT_EQ(champion_id(with_raw("Annie", "game_character_displayname_MonkeyKing"), ids), 1);  // name first
    EXPECT_EQ(champion_id(with_raw("Wukong", "MonkeyKing"), ids), 62);  // without the prefix: unchanged
    // Removing the prefix leaves an empty text, for which the table has no entry.
    EXPECT_EQ(champion_id(with_raw("Wukong", "game_character_displayname_"), ids), 0);
    // The prefix is removed once only. What remains is "game_character_displayname_Odd" with id 5;
    // removing it again would leave "Odd", which is unknown and would give 0.
    EXPECT_EQ(champion_id(with_raw("X", "game_character_displayname_game_character_displayname_Odd"), ids), 5);
    // The displayed name "Wukong" is not the table's "MonkeyKing", so without a raw name the
    // champion stays unknown.
    EXPECT_EQ(champion_id(make_player("Wukong"), ids), 0);
}

// Sets the id alone, which is the part of a rune that the perk tests vary.
GameClientRune rune(std::int64_t id) {
    GameClientRune r;
    r.id = id;
    return r;
}

// The perk list is the keystone, then the general runes, then the stat runes, in that order. Ids
// of 0 are dropped but duplicates stay. If no id remains there are no perks at all, even when both
// trees are set, while a missing tree merely becomes 0.
TEST(PerkRule, Cases) {
    // Each part can be left out on its own: nullopt leaves the keystone or tree absent, which is
    // not the same input as a rune with id 0.
    auto runes_with = [](std::optional<std::int64_t> keystone, std::vector<std::int64_t> general,
                         std::vector<std::int64_t> stats, std::optional<std::int64_t> primary,
                         std::optional<std::int64_t> secondary) {
        GameClientPlayer p = make_player("A");
        GameClientRunes r;
        if (keystone) r.keystone = rune(*keystone);
        for (auto id : general) r.generalRunes.push_back(rune(id));
        for (auto id : stats) r.statRunes.push_back(GameClientStatRune{id});
        if (primary) r.primaryRuneTree = rune(*primary);
        if (secondary) r.secondaryRuneTree = rune(*secondary);
        // The rune page is set even if it is empty, so the "empty page" case differs from "no
        // runes", where the player has no page.
        p.runes = r;
        return p;
    };
    const struct {
        const char* name;
        GameClientPlayer player;
        std::optional<Perks> perks;
    } cases[] = {
        {"no runes", make_player("A"), std::nullopt},
        {"keystone, general, stats in order", runes_with(8010, {9111, 9104}, {5008, 5002}, 8000, 8300),
         Perks{{8010, 9111, 9104, 5008, 5002}, 8000, 8300}},
        {"zeros left out", runes_with(0, {0, 9111}, {0}, 8000, 8300), Perks{{9111}, 8000, 8300}},
        {"keystone also among the general runes", runes_with(8010, {8010}, {}, 8000, 8300),
         Perks{{8010, 8010}, 8000, 8300}},
        {"all ids 0", runes_with(0, {0}, {0}, 8000, 8300), std::nullopt},
        {"empty page", runes_with(std::nullopt, {}, {}, 8000, 8300), std::nullopt},
        {"trees absent", runes_with(8010, {}, {}, std::nullopt, std::nullopt), Perks{{8010}, 0, 0}},
        {"tree with id 0", runes_with(std::nullopt, {1}, {}, 0, 8100), Perks{{1}, 0, 8100}},
    };
    for (const auto& c : cases) EXPECT_EQ(perks_of(c.player), c.perks) << c.name;
}

// With nullopt the game has no active player at all, while an empty string gives an active player
// without a name. The rules below treat both as nobody, but they are separate inputs.
AllGameData game_of(std::optional<std::string> active, std::vector<GameClientPlayer> players) {
    AllGameData g;
    if (active) g.activePlayer = ActivePlayer{*active};
    g.allPlayers = std::move(players);
    g.gameData.gameMode = "CLASSIC";
    g.gameData.mapNumber = 11;
    return g;
}

// A player is local if the active name equals the summoner name or the riotId, or if the active
// name without its tag equals the summoner name. "c4ldas#EU10" therefore finds both "c4ldas" and
// "c4ldas#EU10". It doesn't work the other way: an active "c4ldas" does not find the player
// "c4ldas#EU10". An active name with two # signs, "a#b#EU", matches neither "a#b" nor "a".
TEST(LocalPlayerRule, Cases) {
    auto with_riot_id = [](std::string summoner, std::string riot_id) {
        GameClientPlayer p = make_player("A", std::move(summoner));
        p.riotId = std::move(riot_id);
        return p;
    };
    const struct {
        const char* name;
        std::optional<std::string> active;
        GameClientPlayer player;
        bool local;
    } cases[] = {
        {"same name", "Faker", make_player("A", "Faker"), true},
        {"names differ in case", "Faker", make_player("A", "faker"), false},
        {"no active player", std::nullopt, make_player("A", "Faker"), false},
        {"active player without name", "", make_player("A", ""), false},
        {"name#tag against the game name", "c4ldas#EU10", make_player("A", "c4ldas"), true},
        {"name#tag against the same name#tag", "c4ldas#EU10", make_player("A", "c4ldas#EU10"), true},
        {"only the last #tag is cut", "a#b#EU", make_player("A", "a#b"), false},
        {"last #tag cut, the rest must be the name", "a#b#EU", make_player("A", "a"), false},
        {"riotId equals the active name", "Name#KR1", with_riot_id("Someone", "Name#KR1"), true},
        {"riotId differs", "Name#KR1", with_riot_id("Someone", "Name#KR2"), false},
        {"riotId with the game name alone", "Name#KR1", with_riot_id("Other", "Name"), false},
        {"other tag, same game name", "c4ldas#EU10", make_player("A", "c4ldas1"), false},
        {"empty name part never matches", "#EU10", make_player("A", ""), false},
        {"name without tag against a name#tag player", "c4ldas", make_player("A", "c4ldas#EU10"), false},
    };
    for (const auto& c : cases) {
        // The player is copied into the game, and the check below gets the game's own element, not
        // the one in the table.
        const AllGameData g = game_of(c.active, {c.player});
        EXPECT_EQ(is_active_player(g, g.allPlayers[0]), c.local) << c.name;
    }
}

// The text may be the full name#tag or the name alone, in exact case. A tag that is present has to
// match completely, so "KR1x" fails against "KR1". Empty names never match, not even "#" against
// an empty name and tag, although joining those two would give the same text.
TEST(NameMatchesRiotId, Cases) {
    EXPECT_TRUE(name_matches_riot_id("Faker#KR1", "Faker", "KR1"));
    EXPECT_TRUE(name_matches_riot_id("Faker", "Faker", "KR1"));
    EXPECT_FALSE(name_matches_riot_id("Faker#KR2", "Faker", "KR1"));
    EXPECT_FALSE(name_matches_riot_id("faker", "Faker", "KR1"));
    EXPECT_FALSE(name_matches_riot_id("Fake#KR1", "Faker", "KR1"));
    EXPECT_FALSE(name_matches_riot_id("Faker#KR1x", "Faker", "KR1"));
    EXPECT_FALSE(name_matches_riot_id("", "", ""));
    EXPECT_FALSE(name_matches_riot_id("#", "", ""));
}

// "Smite" is listed by display name but has no entry in spell_keys_by_id, so a spell given only as
// "Smite" has to be resolved through its display name.
StaticTables small_tables() {
    StaticTables t;
    t.champion_ids_by_key = {{62, "MonkeyKing"}, {1, "Annie"}, {21, "MissFortune"}};
    t.spell_names_by_key = {{4, "Flash"}, {7, "Heal"}, {11, "Smite"}};
    t.spell_keys_by_id = {{"SummonerFlash", 4}, {"SummonerHeal", 7}};
    return t;
}

// Three players cover the main branches: the active player with runes and spells, a bot without a
// name, and a player whose team is written in lower case. The result is checked as a value and
// then as written JSON.
TEST(ToCurrentGame, Fields) {
    GameClientPlayer me = make_player("Wukong", "Me", "ORDER");
    // "Wukong" is not a key in the tables, so id 62 can come only from the raw name.
    me.rawChampionName = "game_character_displayname_MonkeyKing";
    me.summonerSpells.summonerSpellOne = spell("Flash", "GeneratedTip_SummonerSpell_SummonerFlash_DisplayName");
    // There is no raw name here, so 11 comes from the display name, while the first spell gets 4
    // from its tip text.
    me.summonerSpells.summonerSpellTwo = spell("Smite");
    GameClientRunes runes;
    runes.keystone = rune(8010);
    runes.primaryRuneTree = rune(8000);
    runes.secondaryRuneTree = rune(8300);
    me.runes = runes;
    // With an empty summoner name the participant gets no player-name-display object, so its
    // customization list stays empty.
    GameClientPlayer bot = make_player("Annie", "", "CHAOS");
    bot.isBot = true;
    // Only the exact text "ORDER" is seen to give team 100 here; "order" ends up in team 200 along
    // with "CHAOS".
    GameClientPlayer lower = make_player("Nobody", "Lower", "order");
    AllGameData g = game_of("Me", {me, bot, lower});
    g.gameData.gameMode = "ARAM";
    g.gameData.mapNumber = 12;
    // Shows that seconds and milliseconds are cut off separately: 61.9999 s gives a length of 61,
    // and 61999.9 ms becomes 61999. Rounding would give 62 and 62000.
    g.gameData.gameTime = 61.9999;

    const StaticTables tables = small_tables();
    const Lookups lookups(tables);
    const CurrentGameInfo got = to_current_game(g, "puuid-me", lookups, 1'700'000'000'000);

    CurrentGameInfo want;
    // The start is the given time minus the game clock in milliseconds: 1700000000000 - 61999 =
    // 1699999938001, the number in the JSON below.
    want.gameStartTime = 1'700'000'000'000 - 61'999;
    want.mapId = 12;
    want.gameLength = 61;
    want.gameMode = "ARAM";
    want.participants = {
        CurrentGameParticipant{"puuid-me", 62, 0, false, 100, 4, 11, Perks{{8010}, 8000, 8300},
                               {{"player-name-display", "Me"}}, std::nullopt},
        CurrentGameParticipant{"", 1, 0, true, 200, 0, 0, std::nullopt, {}, std::nullopt},
        CurrentGameParticipant{"", 0, 0, false, 200, 0, 0, std::nullopt, {{"player-name-display", "Lower"}}, std::nullopt},
    };
    EXPECT_EQ(got, want);
    // Pins the key order and the way absent values are written: gameType, observers, perks and
    // riotId appear as null instead of being left out, and empty lists appear as [].
    EXPECT_EQ(riot::write_current_game(got),
              R"({"gameId":0,"gameType":null,"gameStartTime":1699999938001,"mapId":12,"gameLength":61,)"
              R"("platformId":null,"gameMode":"ARAM","gameQueueConfigId":null,"bannedChampions":[],"observers":null,)"
              R"("participants":[{"puuid":"puuid-me","championId":62,"profileIconId":0,"bot":false,"teamId":100,)"
              R"("spell1Id":4,"spell2Id":11,"perks":{"perkIds":[8010],"perkStyle":8000,"perkSubStyle":8300},)"
              R"("gameCustomizationObjects":[{"category":"player-name-display","content":"Me"}],"riotId":null},)"
              R"({"puuid":"","championId":1,"profileIconId":0,"bot":true,"teamId":200,"spell1Id":0,"spell2Id":0,)"
              R"("perks":null,"gameCustomizationObjects":[],"riotId":null},)"
              R"({"puuid":"","championId":0,"profileIconId":0,"bot":false,"teamId":200,"spell1Id":0,"spell2Id":0,)"
              R"("perks":null,"gameCustomizationObjects":[{"category":"player-name-display","content":"Lower"}],)"
              R"("riotId":null}]})");

    // An empty caller puuid gives nobody a puuid; two players named like the active player both get it.
    EXPECT_EQ(to_current_game(g, "", lookups, 0).participants[0].puuid, "");
    // The puuid goes to each player who matches the active name, without stopping at the first;
    // "You" does not match and keeps an empty one.
    AllGameData twins = game_of("Me", {make_player("A", "Me"), make_player("B", "Me"), make_player("C", "You")});
    const auto t = to_current_game(twins, "p", lookups, 0);
    EXPECT_EQ(t.participants[0].puuid, "p");
    EXPECT_EQ(t.participants[1].puuid, "p");
    EXPECT_EQ(t.participants[2].puuid, "");
    // No players: a game with no participants.
    EXPECT_TRUE(to_current_game(game_of("Me", {}), "p", lookups, 0).participants.empty());
}

// Converting a double outside the range of int64 is undefined behaviour in C++, and so is overflow
// in the signed subtraction. Both steps must therefore hold at the limits instead of wrapping.
TEST(ToCurrentGame, ClockSaturates) {
    // Empty tables are enough, since these games have no players to look up.
    const StaticTables tables;
    const Lookups lookups(tables);
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    const struct {
        double game_time;
        std::int64_t now;
        std::int64_t start;
        std::int64_t length;
    } cases[] = {
        {0.0, 1000, 1000, 0},
        {1.0009, 5000, 4000, 1},           // 1000.9 ms truncates to 1000
        {-2.5, 0, 2500, -2},               // a clock before the game: toward zero
        {1e300, 1000, kMin + 1001, kMax},  // gameMs held at the top: 1000 - (2^63 - 1)
        {-1e300, 1000, kMax, kMin},        // gameMs held at the bottom, the difference at the top
        {0.5, 0, -500, 0},
    };
    for (const auto& c : cases) {
        AllGameData g = game_of(std::nullopt, {});
        g.gameData.gameTime = c.game_time;
        const auto got = to_current_game(g, "", lookups, c.now);
        // In the -1e300 case the clock is held at the minimum, and 1000 minus that minimum would
        // overflow, so the start is held at the maximum.
        EXPECT_EQ(got.gameStartTime, c.start) << c.game_time;
        EXPECT_EQ(got.gameLength, c.length) << c.game_time;
    }
    // A loose lower bound that mainly catches a wrong unit: the current time in seconds is about a
    // thousand times smaller and would fail.
    EXPECT_GT(unix_millis_now(), 1'600'000'000'000);
}

// Sets only the fields that merging matches on or fills in; the others keep their defaults and so
// must come out of the merge unchanged.
CurrentGameParticipant participant(std::string puuid, std::int64_t champion, std::int64_t team,
                                   std::optional<Perks> perks = std::nullopt) {
    CurrentGameParticipant p;
    p.puuid = std::move(puuid);
    p.championId = champion;
    p.teamId = team;
    p.perks = std::move(perks);
    return p;
}

// Participants are paired by champion and team. A pair fills only what the live side lacks: an
// empty puuid and absent perks. The first League-client entry that matches decides, and it is not
// used up by the match.
TEST(MergeLiveParticipants, Cases) {
    const Perks lcu_perks{{1, 2}, 8000, 8100};
    // These differ from lcu_perks in each value, so the result shows which side the perks came
    // from.
    const Perks live_perks{{9}, 8200, 8300};
    CurrentGameInfo live;
    live.participants = {
        participant("", 62, 100),                   // takes puuid and perks
        participant("mine", 1, 100),                // keeps its puuid, takes perks
        participant("", 21, 200, live_perks),       // takes the puuid, keeps its perks
        participant("", 62, 200),                   // same champion, other team: no match
        participant("", 0, 100),                    // champion 0: first League-client champion 0 of team 100
        participant("", 0, 100),
    };
    // Gives the unmatched participant a field of its own, to show that a failed match leaves the
    // entry as it was.
    live.participants[3].spell1Id = 4;
    CurrentGameInfo lcu;
    lcu.gameId = 42;
    lcu.gameQueueConfigId = 420;
    // "p62b" repeats champion 62 of team 100 after "p62", and "z2" repeats champion 0 after "z1".
    // Neither may appear in the result, because the earlier entry wins.
    lcu.participants = {
        participant("p62", 62, 100, lcu_perks), participant("p1", 1, 100, lcu_perks),
        participant("p21", 21, 200, lcu_perks), participant("z1", 0, 100, lcu_perks),
        participant("z2", 0, 100), participant("p62b", 62, 100),
    };
    // Changes live in place; lcu serves only as the source.
    merge_live_participants(live, lcu);
    EXPECT_EQ(live.participants[0], participant("p62", 62, 100, lcu_perks));
    EXPECT_EQ(live.participants[1], participant("mine", 1, 100, lcu_perks));
    // The two fields are filled independently: the missing puuid is taken over although the perks
    // are already there and stay.
    EXPECT_EQ(live.participants[2], participant("p21", 21, 200, live_perks));
    auto unchanged = participant("", 62, 200);
    unchanged.spell1Id = 4;
    EXPECT_EQ(live.participants[3], unchanged);
    EXPECT_EQ(live.participants[4], participant("z1", 0, 100, lcu_perks));
    // Both live entries with champion 0 get "z1", because a League-client entry can serve more
    // than one participant.
    EXPECT_EQ(live.participants[5], participant("z1", 0, 100, lcu_perks));
    // The live game had id 0 and no queue, which count as missing, so both are taken from the
    // League client.
    EXPECT_EQ(live.gameId, 42);
    EXPECT_EQ(live.gameQueueConfigId, 420);

    // The first match decides even when it has nothing to give.
    CurrentGameInfo a;
    a.participants = {participant("", 62, 100)};
    CurrentGameInfo b;
    // The second entry could supply a puuid and perks, but the search ends at the first match,
    // which has neither.
    b.participants = {participant("", 62, 100), participant("later", 62, 100, lcu_perks)};
    merge_live_participants(a, b);
    EXPECT_EQ(a.participants[0], participant("", 62, 100));
    EXPECT_EQ(a.gameId, 0);  // a League-client game id of 0 leaves it 0
    EXPECT_EQ(a.gameQueueConfigId, std::nullopt);

    // Our own game id and queue stay; nothing else changes.
    CurrentGameInfo c;
    c.gameId = 7;
    c.gameQueueConfigId = 450;
    c.gameMode = "ARAM";
    c.mapId = 12;
    CurrentGameInfo d;
    d.gameId = 8;
    d.gameQueueConfigId = 420;
    d.gameMode = "CLASSIC";
    d.mapId = 11;
    d.platformId = "EUW1";
    // Both sides differ in each field set here, so any value taken over from d would show. The
    // platform stays absent even though c has none, because it is not among the merged fields.
    merge_live_participants(c, d);
    EXPECT_EQ(c.gameId, 7);
    EXPECT_EQ(c.gameQueueConfigId, 450);
    EXPECT_EQ(c.gameMode, "ARAM");
    EXPECT_EQ(c.mapId, 12);
    EXPECT_EQ(c.platformId, std::nullopt);
}

// ---- the real documents ----

std::optional<std::string> real(const std::string& name) {
    // TAVRIX_FIXTURES_DIR has to be defined by the build as a string, because it is turned into a
    // path here.
    const std::filesystem::path p = std::filesystem::path(TAVRIX_FIXTURES_DIR) / name;
    // A missing file is reported as nullopt and not as a failure, which leaves it to the caller to
    // skip the test or to fail.
    if (!std::filesystem::is_regular_file(p)) return std::nullopt;
    return test::read_file(p);
}

// Filled by position in the tables below, so the order of the members must stay in step with the
// rows.
struct Expected {
    std::string name;  // the player-name-display content
    // A spell of 0 means that no table knows it; it is an expected result and not a gap in the
    // data.
    std::int64_t champion, team, spell1, spell2;
    std::vector<std::int64_t> perk_ids;
    std::int64_t style, sub_style;
    bool bot;
    // Decides whether the participant is expected to carry the tracked puuid or an empty one.
    bool local;
};

struct RealCase {
    const char* file;
    // The clock of the document, copied in full precision, because both the length and the start
    // time are derived from it.
    double game_time;
    std::vector<Expected> players;
};

// Runs complete client documents through reading and conversion with tables made from real Data
// Dragon files. It therefore also covers how the rules work together, such as a champion known
// only by its raw name.
TEST(RealDocuments, ConvertToTheExpectedGame) {
    const auto champions = real("ddragon.champion.en_US.14.10.1.json");
    const auto spells = real("ddragon.summoner.en_US.14.10.1.json");
    if (!champions || !spells) GTEST_SKIP() << "real documents not present";
    StaticTables tables;
    // Champions are taken by their "id" text, as in "MonkeyKing", since that is the form raw names
    // contain; displayed names such as "Wukong" would not match it.
    tables.champion_ids_by_key = ddragon::walk_by_key(json::parse(*champions).value(), "id");
    // The spell document is used twice: here for the display names, and below for the keys that
    // raw spell names refer to. Both steps of the spell lookup need their own table.
    tables.spell_names_by_key = ddragon::walk_by_key(json::parse(*spells).value(), "name");
    tables.spell_keys_by_id = ddragon::walk_by_id(json::parse(*spells).value());
    const Lookups lookups(tables);

    const RealCase cases[] = {
        {"liveclient.allgamedata.end-of-game_2025-01.json", 2064.0537109375,
         {
             // the active player is "c4ldas#EU10", the player "c4ldas"; Primal Smite is known to no table
             {"c4ldas", 62, 100, 4, 0, {8010}, 8000, 8100, false, true},
             {"Vladimir", 8, 100, 6, 7, {8229}, 8200, 8100, true, false},
             {"Renekton", 58, 100, 6, 7, {8437}, 8400, 8200, true, false},
             {"Ezreal", 81, 100, 6, 7, {8229}, 8200, 8100, true, false},
             {"Morgana", 25, 100, 6, 7, {8229}, 8200, 8100, true, false},
             {"Zilean", 26, 200, 6, 7, {8229}, 8200, 8100, true, false},
             {"Darius", 122, 200, 6, 7, {8437}, 8400, 8200, true, false},
             {"Warwick", 19, 200, 6, 7, {8005}, 8000, 8200, true, false},
             {"Lucian", 236, 200, 6, 7, {8005}, 8000, 8200, true, false},
             {"Cassiopeia", 69, 200, 6, 7, {8229}, 8200, 8100, true, false},
         }},
        {"liveclient.allgamedata.ranked_11.21.json", 1762.9317626953125,
         {
             {"RedeclawLol", 24, 100, 12, 4, {8010}, 8000, 8300, false, false},
             // "S5_SummonerSmiteDuel" and "Challenging Smite" are known to no table
             {"pee woo woo", 91, 100, 0, 4, {8010}, 8000, 8300, false, false},
             {"iAmKAMl", 38, 100, 4, 14, {8112}, 8100, 8000, false, false},
             {"nioini", 51, 100, 7, 4, {8008}, 8000, 8100, false, false},
             {"LugnutsK", 143, 100, 4, 3, {8229}, 8200, 8100, false, true},
             {"baked mankey", 58, 200, 4, 14, {8010}, 8000, 8400, false, false},
             {"hamedu", 234, 200, 0, 4, {8010}, 8000, 8300, false, false},
             {"Ryan2958p", 104, 200, 14, 4, {8021}, 8000, 8300, false, false},
             {"kelnex", 21, 200, 7, 4, {8229}, 8200, 8100, false, false},  // "Miss Fortune" by its raw name
             {"Meroqie", 99, 200, 21, 4, {8128}, 8100, 8200, false, false},
         }},
        {"liveclient.allgamedata.spectate-ranked_11.21.json", 588.1959228515625,
         {
             // spectating: the active player is an error object, nobody is local
             {"Ancestor", 75, 100, 6, 4, {8437}, 8400, 8200, false, false},
             {"PenelopeEdi1", 104, 100, 4, 0, {8128}, 8100, 8000, false, false},
             {"kris1231", 517, 100, 4, 14, {8010}, 8000, 8300, false, false},
             {"Toricio", 498, 100, 4, 7, {8008}, 8000, 8100, false, false},
             {"Rayny", 267, 100, 3, 4, {8112}, 8100, 8200, false, false},
             {"Chax Adams", 102, 200, 12, 4, {8021}, 8000, 8400, false, false},
             {"11332", 17, 200, 4, 0, {8005}, 8000, 8100, false, false},
             {"Uchansmiles", 84, 200, 4, 14, {8010}, 8000, 8100, false, false},
             {"MelliodasMango0", 21, 200, 4, 7, {8229}, 8200, 8100, false, false},
             {"Cheesecake Maker", 497, 200, 4, 14, {8465}, 8400, 8100, false, false},
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto text = real(c.file);
        // Once the Data Dragon files are present, a missing client document is a failure and not a
        // reason to skip.
        ASSERT_TRUE(text);
        auto doc = read_all_game_data(*text);
        // Stops here on a failed read, because the lines below dereference doc.
        ASSERT_TRUE(doc) << doc.error().to_string();
        // A fixed time instead of the real clock, so the expected start can be calculated exactly.
        const std::int64_t now = 1'736'900'000'000;
        const CurrentGameInfo got = to_current_game(*doc, "tracked", lookups, now);
        EXPECT_EQ(got.gameId, 0);
        EXPECT_EQ(got.mapId, 11);
        EXPECT_EQ(got.gameMode, "CLASSIC");
        EXPECT_EQ(got.gameLength, static_cast<std::int64_t>(c.game_time));
        // For the first document, 2064.0537109375 s is 2064053.71 ms, cut to 2064053, so the start
        // is 1736900000000 - 2064053 = 1736897935947.
        EXPECT_EQ(got.gameStartTime, now - static_cast<std::int64_t>(c.game_time * 1000));
        EXPECT_TRUE(got.bannedChampions.empty());
        // The client's document fills neither observers nor the queue, so both stay absent in the
        // converted game.
        EXPECT_FALSE(got.observers);
        EXPECT_FALSE(got.gameQueueConfigId);
        // Has to be an ASSERT: with fewer participants than expected, the loop below would index
        // past the end.
        ASSERT_EQ(got.participants.size(), c.players.size());
        for (std::size_t i = 0; i < c.players.size(); ++i) {
            const auto& e = c.players[i];
            CurrentGameParticipant want;
            // In the spectated game no row is local, so each participant there must have an empty
            // puuid.
            want.puuid = e.local ? "tracked" : "";
            want.championId = e.champion;
            want.bot = e.bot;
            want.teamId = e.team;
            want.spell1Id = e.spell1;
            want.spell2Id = e.spell2;
            // Set for each player without a condition, because each row in the tables lists at
            // least one perk id.
            want.perks = Perks{e.perk_ids, e.style, e.sub_style};
            want.gameCustomizationObjects = {{"player-name-display", e.name}};
            // Compares the whole participant in document order, so a swapped player or an
            // unexpected extra value fails as well; the name in the message tells which row it
            // was.
            EXPECT_EQ(got.participants[i], want) << e.name;
            EXPECT_FALSE(got.participants[i].riotId) << e.name;
        }
    }
}

}  // namespace
}  // namespace tavrix::game_client
