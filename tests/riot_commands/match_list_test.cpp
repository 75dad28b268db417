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

const std::string kHost = "europe.api.riotgames.com";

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
    const std::size_t first_two = 2 + texts[0].size() + 1 + texts[2].size();
    const std::size_t first_and_last = 2 + texts[0].size() + 1 + texts[3].size();
    const std::size_t short_of_one = 2 + texts[0].size() - 1;
    const struct {
        const char* name;
        std::size_t room;
        std::string list;
        std::vector<std::string> failed;
    } cases[] = {
        {"room for all", json::kMaxCompactBytes, "[" + texts[0] + "," + texts[2] + "," + texts[3] + "]", {missing}},
        {"room for two", first_two, "[" + texts[0] + "," + texts[2] + "]",
         {missing, "EUW1_4: " + too_large(first_two)}},
        {"a smaller match after one left out", first_and_last, "[" + texts[0] + "," + texts[3] + "]",
         {missing, "EUW1_3: " + too_large(first_and_last)}},
        {"room for none", short_of_one, "[]",
         {"EUW1_1: " + too_large(short_of_one), missing, "EUW1_3: " + too_large(short_of_one),
          "EUW1_4: " + too_large(short_of_one)}},
    };
    ASSERT_LT(texts[3].size(), texts[2].size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> failed;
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
