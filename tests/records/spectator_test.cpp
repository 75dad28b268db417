// The spectator records, read straight from text (repeated keys fail, messages carry positions) and written back.
#include <gtest/gtest.h>

#include <functional>

#include "riot_api/spectator.hpp"
#include "support.hpp"

namespace tavrix::riot {
namespace {

using test::message;

// Leaves out perks, gameCustomizationObjects and riotId, which a participant may lack. It must
// start with the brace and contain no spaces, because the helpers below cut off the first
// character and search for a key directly followed by its colon.
const std::string kPlayer =
    R"({"puuid":"p","championId":266,"profileIconId":29,"bot":false,"teamId":100,"spell1Id":4,"spell2Id":14})";

// A game with the required members, the given members first.
std::string game(const std::string& members = "", const std::string& participants = "[]") {
    // The members text must be empty or end with a comma. With no members the participants value
    // starts at column 72, which is where the expected columns for participants in the case table
    // are counted from.
    return "{" + members + R"("gameId":1,"gameStartTime":2,"mapId":11,"gameLength":3,"participants":)" +
           participants + "}";
}
// A game with one participant: the standard player with extra members put first.
std::string with_player(const std::string& members) {
    // Dropping the opening brace of kPlayer lets the extra members stand in front, so they too
    // must end with a comma. The first of them starts at column 74, after the list bracket at 72
    // and the brace at 73.
    return game("", "[{" + members + kPlayer.substr(1) + "]");
}
// The same player with one of its members left out.
std::string player_without(const std::string& key) {
    // The key must be a member of kPlayer, and its value must hold no comma or closing brace,
    // since the first of these ends the cut.
    std::string p = kPlayer;
    const auto at = p.find("\"" + key + "\":");
    const auto end = p.find_first_of(",}", at);
    // Takes the comma after the value along when there is one: without "bot" the text runs on from
    // "profileIconId":29, to "teamId":100.
    p.erase(at, end - at + (p[end] == ',' ? 1 : 0));
    // Leaving out the last member, spell2Id, keeps the comma before it, which would make the text
    // invalid JSON; it is removed here.
    if (p[p.size() - 2] == ',') p.erase(p.size() - 2, 1);
    return game("", "[" + p + "]");
}
// Lines and columns count from 1. A wrong value is reported at its last character: in
// {"bannedChampions":null the null fills columns 20 to 23 and the error says 23. A missing field
// is reported at the closing brace of its object.
std::string at(std::size_t line, std::size_t column) {
    return " at line " + std::to_string(line) + " column " + std::to_string(column);
}
// Valid for text on a single line, where the last column equals the size.
std::string at_end(const std::string& text) { return at(1, text.size()); }

// One row of the table. An empty error means the read must succeed, and check then looks at the
// record.
struct SpectatorCase {
    const char* name;
    std::string text;
    std::string error;
    // Rows that expect an error leave this out, and the empty function is tested before it is
    // called.
    std::function<void(const CurrentGameInfo&)> check = {};
};

TEST(SpectatorRead, Cases) {
    // Built ahead of the table because the expected column comes from its size: the text ends with
    // the participant's brace, the list bracket and the outer brace, so the participant closes at
    // size() - 2.
    const std::string no_bot = player_without("bot");
    // In the array forms members go by position, and the length in an error is the index of the
    // first required element not found, not the count given. [1] reports 2 because gameType at
    // index 1 may be absent but gameStartTime at index 2 may not; [1,null,2,11,3] reports 10, the
    // index of participants.
    const std::vector<SpectatorCase> cases = {
        {"empty object", "{}", "missing field `gameId`" + at(1, 2)},
        {"only required members", game(), "",
         [](const CurrentGameInfo& g) {
             EXPECT_EQ(g.gameId, 1);
             EXPECT_EQ(g.mapId, 11);
             // A missing bannedChampions gives an empty list, while an explicit null is an error
             // in a later row.
             EXPECT_TRUE(g.bannedChampions.empty());
             EXPECT_FALSE(g.observers);
             EXPECT_FALSE(g.gameType);
             EXPECT_FALSE(g.platformId);
             EXPECT_FALSE(g.gameMode);
             EXPECT_FALSE(g.gameQueueConfigId);
         }},
        {"observers and queue null", game(R"("observers":null,"gameQueueConfigId":null,)"), "",
         [](const CurrentGameInfo& g) {
             // For these optional members null and a missing key give the same empty value.
             EXPECT_FALSE(g.observers);
             EXPECT_FALSE(g.gameQueueConfigId);
         }},
        {"observers and queue present", game(R"("observers":{"encryptionKey":"k/+"},"gameQueueConfigId":420,)"), "",
         [](const CurrentGameInfo& g) {
             EXPECT_EQ(g.observers, Observer{"k/+"});
             EXPECT_EQ(g.gameQueueConfigId, 420);
         }},
        {"bannedChampions null", game(R"("bannedChampions":null,)"),
         "invalid type: null, expected a sequence" + at(1, 23)},
        {"participants null", R"({"gameId":1,"gameStartTime":2,"mapId":11,"gameLength":3,"participants":null})",
         "invalid type: null, expected a sequence" + at(1, 75)},
        {"participants missing", R"({"gameId":1,"gameStartTime":2,"mapId":11,"gameLength":3})",
         "missing field `participants`" + at(1, 56)},
        {"participant without perks", game("", "[" + kPlayer + "]"), "",
         [](const CurrentGameInfo& g) {
             // ASSERT_EQ guards the unchecked [0] accesses below and returns from this lambda
             // alone; the rows that use at(0) rely on its exception instead.
             ASSERT_EQ(g.participants.size(), 1u);
             EXPECT_EQ(g.participants[0].puuid, "p");
             EXPECT_EQ(g.participants[0].spell2Id, 14);
             EXPECT_FALSE(g.participants[0].perks);
             EXPECT_TRUE(g.participants[0].gameCustomizationObjects.empty());
         }},
        {"participant perks null", with_player(R"("perks":null,)"), "",
         [](const CurrentGameInfo& g) { EXPECT_FALSE(g.participants.at(0).perks); }},
        {"participant perks", with_player(R"("perks":{"perkIds":[8010,9111],"perkStyle":8000,"perkSubStyle":8300},)"),
         "", [](const CurrentGameInfo& g) {
             // The outer parentheses keep the commas inside the braces from being split into extra
             // macro arguments.
             EXPECT_EQ(g.participants.at(0).perks, (Perks{{8010, 9111}, 8000, 8300}));
         }},
        {"perks without perkIds", with_player(R"("perks":{"perkStyle":8000,"perkSubStyle":8300},)"), "",
         [](const CurrentGameInfo& g) { EXPECT_TRUE(g.participants.at(0).perks->perkIds.empty()); }},
        {"perks without perkSubStyle", with_player(R"("perks":{"perkStyle":8000},)"),
         "missing field `perkSubStyle`" + at(1, 99)},
        {"participant without bot", no_bot, "missing field `bot`" + at(1, no_bot.size() - 2)},
        {"customization objects", with_player(R"("gameCustomizationObjects":[{"category":"c","content":"x"}],)"), "",
         [](const CurrentGameInfo& g) {
             EXPECT_EQ(g.participants.at(0).gameCustomizationObjects,
                       (std::vector<GameCustomizationObject>{{"c", "x"}}));
         }},
        {"customization object without content", with_player(R"("gameCustomizationObjects":[{"category":"c"}],)"),
         "missing field `content`" + at(1, 117)},
        {"riotId kept", with_player(R"("riotId":"Witt#123",)"), "",
         [](const CurrentGameInfo& g) { EXPECT_EQ(g.participants.at(0).riotId, "Witt#123"); }},
        {"riotId missing", game("", "[" + kPlayer + "]"), "",
         [](const CurrentGameInfo& g) { EXPECT_FALSE(g.participants.at(0).riotId); }},
        {"riotId null", with_player(R"("riotId":null,)"), "",
         [](const CurrentGameInfo& g) { EXPECT_FALSE(g.participants.at(0).riotId); }},
        {"riotId empty", with_player(R"("riotId":"",)"), "",
         [](const CurrentGameInfo& g) { EXPECT_EQ(g.participants.at(0).riotId, ""); }},
        {"riotId number", with_player(R"("riotId":5,)"), "invalid type: integer `5`, expected a string" + at(1, 83)},
        {"riotId as the participant's last element", game("", R"([["p",1,2,false,100,4,14,null,[],"A#B"]])"), "",
         [](const CurrentGameInfo& g) { EXPECT_EQ(g.participants.at(0).riotId, "A#B"); }},
        {"participant array too long", game("", R"([["p",1,2,false,100,4,14,null,[],null,0]])"),
         "trailing characters" + at(1, 110)},
        {"participant array too short", game("", R"([["p",1,2]])"),
         "invalid length 3, expected struct CurrentGameParticipant with 10 elements" + at(1, 81)},
        {"gameId 1.0", R"({"gameId":1.0})", "invalid type: floating point `1.0`, expected i64" + at(1, 13)},
        {"gameId above i64", R"({"gameId":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64" + at(1, 29)},
        {"pickTurn above i32", game(R"("bannedChampions":[{"championId":1,"teamId":100,"pickTurn":4294967296}],)"),
         "invalid value: integer `4294967296`, expected i32" + at(1, 70)},
        {"banned champion without pickTurn", game(R"("bannedChampions":[{"championId":-1,"teamId":200}],)"),
         "missing field `pickTurn`" + at(1, 50)},
        {"banned champions", game(R"("bannedChampions":[{"championId":-1,"teamId":200,"pickTurn":6}],)"), "",
         [](const CurrentGameInfo& g) { EXPECT_EQ(g.bannedChampions, (std::vector<BannedChampion>{{-1, 200, 6}})); }},
        {"undeclared keys at every level, also prefixes of declared ones",
         game(R"("gameIdX":"a","gameId2":[1,{}],"clientRefreshInterval":null,)",
              R"([{"puuidX":null,"riotId":"A#B","lastSelectedSkinIndex":3,)" + kPlayer.substr(1) + "]"),
         "", [](const CurrentGameInfo& g) {
             // gameIdX and gameId2 begin with a declared name and stand before the real gameId. A
             // reader matching by prefix would take "a" for the number and fail, so keys have to
             // match in full.
             EXPECT_EQ(g.gameId, 1);
             EXPECT_EQ(g.participants.at(0).puuid, "p");
         }},
        {"empty participants", game(), "", [](const CurrentGameInfo& g) { EXPECT_TRUE(g.participants.empty()); }},
        {"repeated key", R"({"gameId":1,"gameId":2})", "duplicate field `gameId`" + at(1, 20)},
        {"trailing characters", game() + " {}", "trailing characters" + at(1, 76)},
        {"position on a later line", "{\n  \"gameId\": \"1\"\n}", "invalid type: string \"1\", expected i64" + at(2, 15)},
        {"top-level list", "[1]", "invalid length 2, expected struct CurrentGameInfo with 11 elements" + at(1, 3)},
        {"array form without participants", R"([1,null,2,11,3])",
         "invalid length 10, expected struct CurrentGameInfo with 11 elements" + at(1, 15)},
        {"array form", R"([1,"MATCHED",2,11,3,"KR","CLASSIC",420,[],["key"],[]])", "",
         [](const CurrentGameInfo& g) {
             // The second element fills gameType by its position, and the nested ["key"] shows
             // that inner records accept the array form as well.
             EXPECT_EQ(g.gameType, "MATCHED");
             EXPECT_EQ(g.observers, Observer{"key"});
         }},
        {"array form too long", R"([1,null,2,11,3,null,null,null,[],null,[],0])", "trailing characters" + at(1, 42)},
        {"observer empty array", game(R"("observers":[],)"),
         "invalid length 0, expected struct Observer with 1 element" + at(1, 15)},
        {"perks short array", with_player(R"("perks":[[1],2],)"),
         "invalid length 2, expected struct Perks with 3 elements" + at(1, 88)},
        {"participants text", game("", R"("x")"), "invalid type: string \"x\", expected a sequence" + at(1, 74)},
        {"participant number", game("", "[5]"),
         "invalid type: integer `5`, expected struct CurrentGameParticipant" + at(1, 73)},
        {"observers number", game(R"("observers":5,)"), "invalid type: integer `5`, expected struct Observer" + at(1, 14)},
        {"bot as text", with_player(R"("bot":"yes",)"), "invalid type: string \"yes\", expected a boolean" + at(1, 84)},
        {"top-level number", "3", "invalid type: integer `3`, expected struct CurrentGameInfo" + at(1, 1)},
        {"not JSON", "<html>", "expected value" + at(1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = read_current_game(c.text);
        // One comparison covers both outcomes, since message gives an empty string for a
        // successful read.
        EXPECT_EQ(message(r), c.error) << c.text;
        // Skipped when the read failed, as there is no record to look at; the comparison above has
        // then already reported any unexpected failure.
        if (r && c.check) c.check(*r);
    }
}

// Tests both sides of the limit inside an undeclared member, so skipped values count towards the
// depth too.
TEST(SpectatorRead, NestingBeyondTheLimitFails) {
    // the outer object is the first level
    const std::string deep = R"({"x":)" + std::string(126, '[') + std::string(126, ']') + "}";
    // One object and 126 lists make 127 levels, which is still accepted. The read goes on to the
    // end and fails there for the missing gameId instead.
    EXPECT_EQ(message(read_current_game(deep)), "missing field `gameId`" + at_end(deep));
    const std::string deeper = R"({"x":)" + std::string(127, '[') + std::string(127, ']') + "}";
    // With 127 lists the innermost one is level 128. The text before the first bracket is 5
    // characters long, so the bracket that goes too deep stands at column 5 + 127 = 132.
    EXPECT_EQ(message(read_current_game(deeper)), "recursion limit exceeded" + at(1, 5 + 127));
}

TEST(SpectatorRead, AnonymousPlayerWithNullPuuidReadsAsEmpty) {
    // The service sends "puuid": null for players who hide their identity.
    const std::string anonymous = game("", R"([{"puuid":null,"championId":1,"profileIconId":2,"bot":false,)"
                                           R"("teamId":100,"spell1Id":4,"spell2Id":14,"riotId":"Ambessa"}])");
    auto g = read_current_game(anonymous);
    ASSERT_TRUE(g) << message(g);
    // puuid is a plain string, so null and an empty text cannot be told apart afterwards. riotId
    // is optional and keeps that difference.
    EXPECT_EQ(g->participants.at(0).puuid, "");
    EXPECT_EQ(g->participants.at(0).championId, 1);
    EXPECT_EQ(g->participants.at(0).riotId, "Ambessa");
    // a missing puuid still fails, and so does a puuid of another kind
    const std::string no_puuid = player_without("puuid");
    EXPECT_EQ(message(read_current_game(no_puuid)), "missing field `puuid`" + at(1, no_puuid.size() - 2));
    EXPECT_EQ(message(read_current_game(game("", R"([{"puuid":5}])"))),
              "invalid type: integer `5`, expected a string" + at(1, 82));
    // the array form takes a null puuid the same way
    auto arr = read_current_game(game("", R"([[null,1,2,false,100,4,14]])"));
    // Seven elements are enough here: perks, gameCustomizationObjects and riotId, the last three
    // of ten, may be absent from the end.
    ASSERT_TRUE(arr) << message(arr);
    EXPECT_EQ(arr->participants.at(0).puuid, "");

    // the same on the document road, object and array forms
    for (const std::string& text : {anonymous, game("", R"([[null,1,2,false,100,4,14]])")}) {
        // Parses into a document first and then builds the record, a separate path that has to
        // accept the null puuid as well.
        auto doc = json::from_text_as_document<CurrentGameInfo>(text);
        ASSERT_TRUE(doc) << message(doc);
        EXPECT_EQ(doc->participants.at(0).puuid, "");
        EXPECT_EQ(doc->participants.at(0).spell2Id, 14);
    }
    // Errors on the document road carry no line and column, so the message stops after the field
    // name.
    EXPECT_EQ(message(json::from_text_as_document<CurrentGameInfo>(no_puuid)), "missing field `puuid`");
}

TEST(SpectatorWrite, EveryKeyInOrder) {
    auto g = read_current_game(game());
    ASSERT_TRUE(g);
    // Absent optional members are written as null and empty lists as [], so no key is left out.
    // The exact text comparison also fixes the key order.
    EXPECT_EQ(write_current_game(*g),
              R"({"gameId":1,"gameType":null,"gameStartTime":2,"mapId":11,"gameLength":3,"platformId":null,)"
              R"("gameMode":null,"gameQueueConfigId":null,"bannedChampions":[],"observers":null,"participants":[]})");

    // Members not set here, such as gameStartTime and mapId, must appear in the output with their
    // default of 0.
    CurrentGameInfo full;
    // Larger than 4294967295, so it would not survive a 32-bit integer on the way out or back.
    full.gameId = 7942801892;
    full.gameQueueConfigId = 420;
    full.bannedChampions = {{68, 100, 1}};
    full.observers = Observer{"abc"};
    CurrentGameParticipant p;
    p.puuid = "p";
    p.championId = 893;
    p.bot = true;
    p.perks = Perks{{8112}, 8100, 8200};
    p.gameCustomizationObjects = {{"player-name-display", "Witt#123"}};
    p.riotId = "Witt#123";
    // The second participant is left at its defaults to show an empty puuid, null perks and a null
    // riotId beside a filled one.
    full.participants = {p, CurrentGameParticipant{}};
    EXPECT_EQ(write_current_game(full),
              R"({"gameId":7942801892,"gameType":null,"gameStartTime":0,"mapId":0,"gameLength":0,"platformId":null,)"
              R"("gameMode":null,"gameQueueConfigId":420,"bannedChampions":[{"championId":68,"teamId":100,)"
              R"("pickTurn":1}],"observers":{"encryptionKey":"abc"},"participants":[{"puuid":"p","championId":893,)"
              R"("profileIconId":0,"bot":true,"teamId":0,"spell1Id":0,"spell2Id":0,"perks":{"perkIds":[8112],)"
              R"("perkStyle":8100,"perkSubStyle":8200},"gameCustomizationObjects":[{"category":"player-name-display",)"
              R"("content":"Witt#123"}],"riotId":"Witt#123"},{"puuid":"","championId":0,"profileIconId":0,"bot":false,)"
              R"("teamId":0,"spell1Id":0,"spell2Id":0,"perks":null,"gameCustomizationObjects":[],"riotId":null}]})");
    // Reading the written text must restore the defaults too: each null becomes an empty optional
    // again and the empty puuid stays empty.
    auto back = read_current_game(write_current_game(full));
    ASSERT_TRUE(back) << message(back);
    EXPECT_EQ(*back, full);
}

}  // namespace
}  // namespace tavrix::riot
