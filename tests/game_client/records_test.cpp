// The strict reading of the game client's document.
#include <gtest/gtest.h>

#include <string>

#include "game_client/all_game_data.hpp"
#include "support/read_bound.hpp"

namespace tavrix::game_client {
namespace {

// A player with every member the reading knows; `extra` goes in front of the other members.
std::string player(const std::string& extra = "") {
    // Members in `extra` are read before the built-in ones, so when it repeats a known member, the
    // built-in copy is the repeat. With `"team":"CHAOS",` the error lands on the later `"team"`,
    // at column 129. `extra` must be empty or end in a comma to keep the JSON well formed.
    return "{" + extra +
           R"("championName":"Annie","isBot":false,"summonerName":"A","team":"ORDER",)"
           R"("summonerSpells":{"summonerSpellOne":{"displayName":"Flash"},"summonerSpellTwo":{"displayName":"Heal"}}})";
}

// `game_data` is the text of a whole object, while `head` is a run of members that is empty or
// ends in a comma. Dropping the active player means passing `head` as "", which in turn means
// spelling out `game_data`, as default arguments can only be left off from the end.
std::string document(const std::string& players, const std::string& game_data = R"({"gameMode":"CLASSIC","gameTime":1.5,"mapNumber":11})",
                     const std::string& head = R"("activePlayer":{"summonerName":"A"},)") {
    // `players` is pasted in as it stands: "" gives an empty array, and several players need their
    // own commas between them. With the default head this opening is 51 columns long, so the first
    // player's brace sits at column 52. Changing the fixed text here or in player() shifts the
    // columns expected in Cases.
    return "{" + head + R"("allPlayers":[)" + players + R"(],"gameData":)" + game_data + "}";
}

struct Case {
    const char* name;
    std::string text;
    const char* error;  // nullptr: readable
};

// Each error is compared as a whole, position included, so a case pins where reading stops as well
// as why. For "trailing text" the complete document is 293 characters, then comes a space, and the
// `x` is reported at column 295.
TEST(AllGameDataReading, Cases) {
    const Case cases[] = {
        {"complete", document(player()), nullptr},
        {"active player absent", document(player(), R"({"gameMode":"M","gameTime":0,"mapNumber":1})", ""), nullptr},
        {"active player null", document(player(), R"({"gameMode":"M","gameTime":0,"mapNumber":1})",
                                        R"("activePlayer":null,)"),
         nullptr},
        {"active player without name (spectating)",
         document(player(), R"({"gameMode":"M","gameTime":0,"mapNumber":1})",
                  R"("activePlayer":{"error":"Spectator mode doesn't currently support this feature"},)"),
         nullptr},
        {"no players", document(""), nullptr},
        {"unlisted members ignored however shaped",
         document(player(R"("scores":{"kills":[1,{"a":null}]},"items":[],"level":1.5,"riotId":7,"events":null,)")),
         nullptr},
        {"gameTime as an integer", document(player(), R"({"gameMode":"M","gameTime":0,"mapNumber":11})"), nullptr},
        {"mapNumber as 11.0", document(player(), R"({"gameMode":"M","gameTime":0,"mapNumber":11.0})"),
         "invalid type: floating point `11.0`, expected i64 at line 1 column 285"},
        {"mapNumber with an exponent", document(player(), R"({"gameMode":"M","gameTime":0,"mapNumber":1e1})"),
         "invalid type: floating point `10.0`, expected i64 at line 1 column 284"},
        {"isBot as the text false", document(player(R"("isBot":"false",)")),
         "invalid type: string \"false\", expected a boolean at line 1 column 67"},
        {"team twice", document(player(R"("team":"CHAOS",)")), "duplicate field `team` at line 1 column 129"},
        {"allPlayers missing", R"({"gameData":{"gameMode":"M","gameTime":0,"mapNumber":1}})",
         "missing field `allPlayers` at line 1 column 56"},
        {"gameData missing", R"({"allPlayers":[]})", "missing field `gameData` at line 1 column 17"},
        {"allPlayers null", R"({"allPlayers":null,"gameData":{"gameMode":"M","gameTime":0,"mapNumber":1}})",
         "invalid type: null, expected a sequence at line 1 column 18"},
        {"summonerName null", document(player(R"("summonerName":null,)")),
         "invalid type: null, expected a string at line 1 column 71"},
        {"rawChampionName null is none", document(player(R"("rawChampionName":null,)")), nullptr},
        {"runes null is none", document(player(R"("runes":null,)")), nullptr},
        {"generalRunes null", document(player(R"("runes":{"generalRunes":null},)")),
         "invalid type: null, expected a sequence at line 1 column 80"},
        {"rune id as a float", document(player(R"("runes":{"keystone":{"id":8010.0}},)")),
         "invalid type: floating point `8010.0`, expected i64 at line 1 column 84"},
        {"a record given as an array", document(player(R"("runes":{"keystone":[8010,"Conqueror"]},)")),
         "invalid type: sequence, expected struct GameClientRune at line 1 column 72"},
        {"summoner spell missing",
         R"({"allPlayers":[{"championName":"A","isBot":false,"team":"ORDER","summonerSpells":{"summonerSpellOne":{}}}],)"
         R"("gameData":{"gameMode":"M","gameTime":0,"mapNumber":1}})",
         "missing field `summonerSpellTwo` at line 1 column 104"},
        {"trailing text", document(player()) + " x", "trailing characters at line 1 column 295"},
        {"trailing whitespace", document(player()) + " \r\n\t", nullptr},
        {"not JSON", "<html>", "expected value at line 1 column 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = read_all_game_data(c.text);
        if (c.error) {
            // Must hold before error() is used below. A failed ASSERT leaves the test function, so
            // the remaining cases do not run.
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().to_string(), c.error);
        } else {
            // The streamed part is evaluated only when the expectation fails, so error() is not
            // called on a successful result.
            EXPECT_TRUE(r) << r.error().to_string();
        }
    }
}

// The largest accepted count is searched for with the parser and an explicit limit, then
// read_all_game_data, which is given no limit, must change its answer at that same count.
TEST(AllGameDataReading, WhatTheRecordHoldsIsBounded) {
    // one player's general runes, each an empty object: the most the read takes is read, one more is not
    const auto text = [](std::size_t n) {
        // The suffix closes the array and the `runes` object and ends in the comma player() needs,
        // so two items give `"runes":{"generalRunes":[{},{}]},`.
        return document(player(test::repeated_items(R"("runes":{"generalRunes":[)", n, "{}", "]},")));
    };
    const std::size_t most = test::most_items(kMaxReadBytes, [&](std::size_t n, std::size_t limit) {
        return json::from_text<AllGameData>(text(n), limit).ok();
    });
    // Guards against a search that ends at a trivially small count, which would make the checks
    // below say little.
    ASSERT_GT(most, 1000u);
    // Each `{},` takes three bytes of text, so with a 4 MiB document bound the count must stay
    // below 1398101. This keeps the memory limit, not the document's length, as the one being
    // tested.
    ASSERT_LT(most, kMaxDocumentBytes / 3);
    ASSERT_TRUE(json::from_text<AllGameData>(text(most), kMaxReadBytes).ok());
    ASSERT_FALSE(json::from_text<AllGameData>(text(most + 1), kMaxReadBytes).ok());
    auto at = read_all_game_data(text(most));
    ASSERT_TRUE(at) << at.error().to_string();
    // Reading at the limit keeps every rune; the list is not shortened to fit.
    EXPECT_EQ(at->allPlayers.at(0).runes->generalRunes.size(), most);
    auto over = read_all_game_data(text(most + 1));
    ASSERT_FALSE(over);
    // Only the message is compared here, not to_string() as in Cases.
    EXPECT_EQ(over.error().message, "record larger than " + std::to_string(kMaxReadBytes) + " bytes in memory");
}

// The first player leaves out the optional members and the second fills most of them, so both the
// values read and what stands in for missing ones are checked.
TEST(AllGameDataReading, Values) {
    const std::string text = document(
        player() + "," +
            R"({"championName":"Miss Fortune","isBot":true,"team":"CHAOS","rawChampionName":"game_character_displayname_MissFortune",)"
            R"("riotId":"Name#EUW","summonerSpells":{"summonerSpellOne":{"rawDisplayName":"R"},"summonerSpellTwo":{}},)"
            R"("runes":{"keystone":{"displayName":"Conqueror"},"primaryRuneTree":{"id":8000},"generalRunes":[{"id":1},{}],)"
            R"("statRunes":[{"id":5008}]}})",
        R"({"gameMode":"ARAM","gameTime":0,"mapNumber":12,"mapName":"Map12"})", R"("activePlayer":{},)");
    auto r = read_all_game_data(text);
    ASSERT_TRUE(r) << r.error().to_string();
    ASSERT_TRUE(r->activePlayer);
    // An empty `activePlayer` object still yields a record, with an empty name; it is not treated
    // as absent.
    EXPECT_EQ(r->activePlayer->summonerName, "");
    ASSERT_EQ(r->allPlayers.size(), 2u);
    const auto& a = r->allPlayers[0];
    EXPECT_EQ(a.summonerSpells.summonerSpellOne.displayName, "Flash");
    // Absence shows in two ways: a missing `rawDisplayName` is nullopt, while a missing
    // `displayName` is an empty string, as the second player's second spell shows below.
    EXPECT_EQ(a.summonerSpells.summonerSpellOne.rawDisplayName, std::nullopt);
    EXPECT_EQ(a.runes.has_value(), false);
    EXPECT_EQ(a.riotId, std::nullopt);
    const auto& b = r->allPlayers[1];
    EXPECT_EQ(b.championName, "Miss Fortune");
    EXPECT_TRUE(b.isBot);
    EXPECT_EQ(b.summonerName, "");
    EXPECT_EQ(b.team, "CHAOS");
    EXPECT_EQ(b.rawChampionName, "game_character_displayname_MissFortune");
    EXPECT_EQ(b.riotId, "Name#EUW");
    EXPECT_EQ(b.summonerSpells.summonerSpellOne.rawDisplayName, "R");
    EXPECT_EQ(b.summonerSpells.summonerSpellTwo.displayName, "");
    ASSERT_TRUE(b.runes);
    ASSERT_TRUE(b.runes->keystone);
    EXPECT_EQ(b.runes->keystone->id, 0);  // a rune without an id
    EXPECT_EQ(b.runes->keystone->displayName, "Conqueror");
    EXPECT_EQ(b.runes->primaryRuneTree->id, 8000);
    EXPECT_FALSE(b.runes->secondaryRuneTree);
    ASSERT_EQ(b.runes->generalRunes.size(), 2u);
    EXPECT_EQ(b.runes->generalRunes[1].id, 0);
    ASSERT_EQ(b.runes->statRunes.size(), 1u);
    EXPECT_EQ(b.runes->statRunes[0].id, 5008);
    EXPECT_EQ(r->gameData.gameMode, "ARAM");
    // The text holds the integer 0, which is accepted for this floating-point member; `mapNumber`
    // is not as lenient the other way round.
    EXPECT_EQ(r->gameData.gameTime, 0.0);
    EXPECT_EQ(r->gameData.mapNumber, 12);
}

// riotId is read only when it is a text; any other value, or the key given twice, leaves the document readable.
TEST(AllGameDataReading, RiotIdOnlyAsText) {
    // In the last case the later `riotId` wins, giving "c#d", whereas a repeated `team` makes the
    // whole read fail.
    const struct {
        const char* extra;
        std::optional<std::string> riot_id;
    } cases[] = {
        {R"("riotId":"a#b",)", "a#b"},
        {R"("riotId":null,)", std::nullopt},
        {R"("riotId":{"gameName":"a"},)", std::nullopt},
        {R"("riotId":"a#b","riotId":"c#d",)", "c#d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        auto r = read_all_game_data(document(player(c.extra)));
        ASSERT_TRUE(r) << r.error().to_string();
        // Compares optionals, so an empty string would not pass where nullopt is expected.
        EXPECT_EQ(r->allPlayers.at(0).riotId, c.riot_id);
    }
}

}  // namespace
}  // namespace tavrix::game_client
