// The monitor's pure rules: the Flash cooldown, the enemies, the game-start fill, the tracked game, the payloads.
#include "game_monitor/monitor.hpp"

#include <gtest/gtest.h>

namespace tavrix::game_monitor {
namespace {

// Builds one player with just the fields these tests read. The default spells 4 and 14 put Flash
// (id 4) in the first slot, so a player has Flash unless a test passes other spells.
riot::CurrentGameParticipant participant(std::string puuid, std::int64_t team, std::int64_t champion,
                                         std::int64_t spell1 = 4, std::int64_t spell2 = 14,
                                         std::optional<std::vector<std::int64_t>> perks = std::nullopt) {
    riot::CurrentGameParticipant p;
    p.puuid = std::move(puuid);
    p.teamId = team;
    p.championId = champion;
    p.spell1Id = spell1;
    p.spell2Id = spell2;
    // An empty vector still yields a Perks object with no ids in it, which is a different input
    // from no perks at all. The cooldown cases use both.
    if (perks) p.perks = riot::Perks{*perks, 8100, 8200};
    return p;
}

// The game id is fixed at 42, and the payload test expects that number. The mode is optional so
// that a game without one can be built.
riot::CurrentGameInfo game(std::vector<riot::CurrentGameParticipant> players, std::int64_t map = 11,
                           std::optional<std::string> mode = "CLASSIC") {
    riot::CurrentGameInfo g;
    g.gameId = 42;
    g.mapId = map;
    g.gameMode = std::move(mode);
    g.participants = std::move(players);
    return g;
}

TEST(FlashCooldown, BaseByMapAndModeAndCosmicInsight) {
    struct Case {
        std::int64_t map;
        std::optional<std::string> mode;
        std::optional<std::vector<std::int64_t>> perks;
        double cooldown;
    };
    // The base is 180 s when the map is 12 or the mode is exactly "ARAM", otherwise 300 s. Perk
    // 8347 then divides it by 1.18, so 300 becomes 300 * 100 / 118, about 254.24. The neighbouring
    // id 8348 changes nothing.
    const Case cases[] = {
        {11, "CLASSIC", std::nullopt, 300.0},
        {12, "ARAM", std::nullopt, 180.0},
        {12, "CLASSIC", std::nullopt, 180.0},            // map 12 whatever the mode
        {11, "ARAM", std::nullopt, 180.0},               // the mode ARAM on any map
        {11, "aram", std::nullopt, 300.0},               // exact letter case only
        {11, std::nullopt, std::nullopt, 300.0},
        {11, "CLASSIC", std::vector<std::int64_t>{8112, 8347}, 300.0 * 100 / 118},
        {12, "ARAM", std::vector<std::int64_t>{8347}, 180.0 * 100 / 118},
        {11, "CLASSIC", std::vector<std::int64_t>{8112, 8348}, 300.0},
        {11, "CLASSIC", std::vector<std::int64_t>{}, 300.0},
    };
    for (const Case& c : cases) {
        // One player on each side, so the list must hold exactly the enemy whose perks the case
        // sets.
        auto g = game({participant("me", 100, 1), participant("e", 200, 2, 4, 14, c.perks)}, c.map, c.mode);
        FlashTimerList list = enemy_timers(g, "me", {});
        ASSERT_EQ(list.size(), 1u);
        EXPECT_DOUBLE_EQ(list[0].cooldownSec, c.cooldown) << c.map << " " << c.mode.value_or("none");
        // The test on c.perks comes first, so a case without perks expects false and the empty
        // optional is not dereferenced.
        EXPECT_EQ(list[0].hasCosmicInsight, c.perks && std::find(c.perks->begin(), c.perks->end(), 8347) != c.perks->end());
    }
    // These two lines check the expected values themselves against decimals worked out by hand:
    // 30000 / 118 and 18000 / 118.
    EXPECT_NEAR(300.0 * 100 / 118, 254.237, 0.001);
    EXPECT_NEAR(180.0 * 100 / 118, 152.542, 0.001);
}

// The player's own team is looked up by puuid, and whoever is on a different team counts as an
// enemy. With "me" on 200, a1 drops out as a teammate, e1 to e5 fill the five places in list
// order, and e6 is cut.
TEST(Enemies, ByTeamInListOrderAtMostFive) {
    // Me on team 200 here, listed after enemies; an eleventh player beyond five enemies is left out.
    std::vector<riot::CurrentGameParticipant> players = {
        participant("e1", 100, 1), participant("a1", 200, 2), participant("e2", 100, 3), participant("me", 200, 4),
        participant("e3", 100, 5), participant("e4", 100, 6), participant("e5", 100, 7), participant("e6", 100, 8),
    };
    auto g = game(players);
    std::vector<std::string> seen;
    for (auto* p : listed_enemies(g, "me")) seen.push_back(p->puuid);
    EXPECT_EQ(seen, (std::vector<std::string>{"e1", "e2", "e3", "e4", "e5"}));

    // Not among the players: team 0, everyone an enemy, the first five of the list.
    seen.clear();
    for (auto* p : listed_enemies(g, "stranger")) seen.push_back(p->puuid);
    EXPECT_EQ(seen, (std::vector<std::string>{"e1", "a1", "e2", "me", "e3"}));

    // The puuid is compared exactly.
    seen.clear();
    for (auto* p : listed_enemies(g, "ME")) seen.push_back(p->puuid);
    EXPECT_EQ(seen.size(), 5u);
    // The teammate a1 in second place shows that "ME" matched nobody: with the player found, a1
    // would have been skipped and e2 would stand here.
    EXPECT_EQ(seen[1], "a1");

    // A game without enemies lists none.
    EXPECT_TRUE(listed_enemies(game({participant("me", 100, 1), participant("a", 100, 2)}), "me").empty());
}

TEST(GameStartFill, EntriesFromTheEnemies) {
    // The three enemies cover Flash in the first slot, in the second slot, and in neither.
    auto g = game({participant("me", 100, 1), participant("e1", 200, 266, 4, 14),
                   participant("e2", 200, 103, 14, 4, std::vector<std::int64_t>{8347}),
                   participant("e3", 200, 99, 6, 12)});
    // Champion 266 is left out of the map on purpose, so the first entry must fall back to a name
    // made from its id.
    const ddragon::ChampionMap champions = {{103, "Ahri"}, {99, "Lux"}};
    FlashTimerList list = enemy_timers(g, "me", champions);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].championName, "Champion(266)");
    EXPECT_EQ(list[1].championName, "Ahri");
    EXPECT_EQ(list[2].championName, "Lux");
    // The index equals the position in the list. Riot id and rank start as empty strings, and no
    // timer runs yet.
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].enemyIndex, i);
        EXPECT_EQ(list[i].riotId, "");
        EXPECT_EQ(list[i].rankTier, "");
        EXPECT_EQ(list[i].rankDivision, "");
        EXPECT_EQ(list[i].startedAt, 0.0);
        EXPECT_FALSE(list[i].running);
    }
    EXPECT_TRUE(list[0].hasFlash);   // first slot
    EXPECT_TRUE(list[1].hasFlash);   // second slot
    EXPECT_FALSE(list[2].hasFlash);  // neither: still listed
    // The cooldown is filled in even for an enemy without Flash, so hasFlash has to be read to
    // tell the two apart.
    EXPECT_EQ(list[2].cooldownSec, 300.0);
}

TEST(TrackedGame, SameIdOrAnIdThatIsNotKnown) {
    struct Case {
        bool in_game;
        std::optional<std::int64_t> current;
        std::int64_t found;
        bool tracked;
    };
    // A match needs the player in a game, a current id that is set, and either equal ids or a 0 on
    // at least one side. An unset id is not the same as 0: nullopt against 42 is not tracked,
    // while 0 against 42 is.
    const Case cases[] = {
        {true, 42, 42, true},   {true, 42, 43, false}, {false, 42, 42, false}, {true, std::nullopt, 42, false},
        {true, 0, 42, true},    // seen first without its id
        {true, 42, 0, true},    // a poll in which the League client did not tell the id
        {true, 0, 0, true},     {false, 0, 0, false},
    };
    // A missing id is printed as -1 in a failure message, which keeps it distinct from the id 0.
    for (const Case& c : cases)
        EXPECT_EQ(is_tracked_game(c.in_game, c.current, c.found), c.tracked)
            << c.in_game << " " << c.current.value_or(-1) << " " << c.found;
}

// The payloads are compared as text, so key order and spacing count too. A missing mode must
// appear as a JSON null; the key is not dropped.
TEST(MonitorEvents, Payloads) {
    EXPECT_EQ(game_started_payload(game({}, 11, "CLASSIC")), R"({"gameId":42,"gameMode":"CLASSIC"})");
    EXPECT_EQ(game_started_payload(game({}, 11, std::nullopt)), R"({"gameId":42,"gameMode":null})");
    EXPECT_EQ(kGameEndedPayload, R"({"immediate":true})");
}

}  // namespace
}  // namespace tavrix::game_monitor
