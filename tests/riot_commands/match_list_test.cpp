// The list of matches one answer holds: the kept texts in id order, failures and matches past the answer's room
// left out and reported.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/match_history.hpp"
#include "json/record.hpp"
#include "riot_api/match_v5.hpp"
#include "support/riot_fixture.hpp"

namespace tavrix {
namespace {

using test::Reply;

// Checks which matches append_match_list writes when the room for the list runs out, and how it
// reports the rest. Bodies routed on the fake server are first turned into the compact texts the
// list should hold, and the limits are computed from the lengths of those texts. A table of cases
// then sends the same ids through a client that either holds the matches already or must fetch
// them, because the two ways report a match that does not fit in different words. The order of the
// cases matters.
const std::string kHost = "europe.api.riotgames.com";

// The participant count steers the length of the text: each one adds an object, so 2 gives
// [{"kills":0},{"kills":1}].
std::string match_body(const std::string& id, int participants) {
    std::string s = R"({"metadata":{"matchId":")" + id + R"(","participants":[]},"info":{"gameId":1,"gameMode":null,)"
                    R"("participants":[)";
    for (int i = 0; i < participants; ++i) s += (i ? "," : "") + std::string(R"({"kills":)") + std::to_string(i) + "}";
    return s + "]}}";
}

class MatchListTest : public test::RiotFixture {};

TEST_F(MatchListTest, KeptTextsInOrderWithinTheRoom) {
    const std::vector<std::string> ids = {"EUW1_1", "EUW1_2", "EUW1_3", "EUW1_4"};
    std::vector<std::string> texts;  // what the cache keeps of each, "" for the missing one
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string path = "/lol/match/v5/matches/" + ids[i];
        if (i == 1) {
            server.route(kHost, path, {Reply::status(404, "{}")});
            // Keeps the indexes of texts in step with ids, so that texts[2] and texts[3] below
            // still belong to EUW1_3 and EUW1_4.
            texts.emplace_back();
            continue;
        }
        const int participants[] = {1, 0, 5, 2};
        const std::string body = match_body(ids[i], participants[i]);
        server.route(kHost, path, {Reply::json(body)});
        auto text = json::compact_from_text_as_document<riot::MatchDto>(body, json::Nulls::Remove);
        ASSERT_TRUE(text) << text.error().to_string();
        texts.push_back(*text);
    }
    const auto too_large = [](std::size_t room) {
        return "Internal error: answer larger than " + std::to_string(room) + " bytes";
    };
    const std::string missing = "EUW1_2: Player not found";
    // Two brackets, the texts and one comma, exact to the byte. If the first, third and fourth
    // texts had 100, 140 and 110 bytes, the three limits would be 243, 213 and 101.
    const std::size_t first_two = 2 + texts[0].size() + 1 + texts[2].size();
    const std::size_t first_and_last = 2 + texts[0].size() + 1 + texts[3].size();
    const std::size_t short_of_one = 2 + texts[0].size() - 1;
    // A fetched match is held to the room still left, not to the whole: after the first match and
    // a comma, first_and_last leaves texts[3].size() bytes, first_two is used up after two matches
    // and leaves 0, and an empty list leaves the room less its two brackets.
    const auto written_larger = [](std::size_t limit) {
        return "JSON parsing failed: written record larger than " + std::to_string(limit) + " bytes";
    };
    const struct {
        const char* name;
        bool cold;  // a fresh client: nothing cached, each match fetched with the room left as its limit
        std::size_t room;
        std::string list;
        std::vector<std::string> failed;
    } cases[] = {
        {"room for all", true, json::kMaxCompactBytes, "[" + texts[0] + "," + texts[2] + "," + texts[3] + "]",
         {missing}},
        // all cached from here
        {"room for two, cached", false, first_two, "[" + texts[0] + "," + texts[2] + "]",
         {missing, "EUW1_4: " + too_large(first_two)}},
        {"a smaller match after one left out, cached", false, first_and_last, "[" + texts[0] + "," + texts[3] + "]",
         {missing, "EUW1_3: " + too_large(first_and_last)}},
        {"room for none, cached", false, short_of_one, "[]",
         {"EUW1_1: " + too_large(short_of_one), missing, "EUW1_3: " + too_large(short_of_one),
          "EUW1_4: " + too_large(short_of_one)}},
        // nothing cached before each
        {"room for two, fetched", true, first_two, "[" + texts[0] + "," + texts[2] + "]",
         {missing, "EUW1_4: " + written_larger(0)}},
        {"a smaller match after one left out, fetched", true, first_and_last, "[" + texts[0] + "," + texts[3] + "]",
         {missing, "EUW1_3: " + written_larger(texts[3].size())}},
        {"room for none, fetched", true, short_of_one, "[]",
         {"EUW1_1: " + written_larger(short_of_one - 2), missing, "EUW1_3: " + written_larger(short_of_one - 2),
          "EUW1_4: " + written_larger(short_of_one - 2)}},
    };
    // The cases that leave out the third match and still take the fourth need the fourth to be the
    // shorter one.
    ASSERT_LT(texts[3].size(), texts[2].size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case fills the cache, so the three cached cases must follow it on the same
        // client.
        if (c.cold) client = fresh_client();
        std::vector<std::string> failed;
        // The text already in out must survive, and it does not count against the room: the exact
        // limits leave no byte for it.
        std::string out = "before:";
        run(commands::append_match_list(
            *client, riot::RegionalRoute::EUROPE, ids, c.room,
            [&](const std::string& id, const riot::ApiError& error, bool after_rate_limit) {
                EXPECT_FALSE(after_rate_limit);
                failed.push_back(id + ": " + error.to_string());
            },
            out));
        EXPECT_EQ(out, "before:" + c.list);
        EXPECT_EQ(failed, c.failed);
    }
}

}  // namespace
}  // namespace tavrix
