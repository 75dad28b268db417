// The Riot records against real answers of the service, when the shared fixtures are present.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "json/record.hpp"
#include "riot_api/champion_mastery.hpp"
#include "riot_api/league.hpp"
#include "riot_api/summoner.hpp"
#include "support/files.hpp"

using namespace tavrix;
using namespace tavrix::riot;

namespace {
// Gives no value when the path is not a regular file, so an absent fixture, or an absent folder,
// is told apart from a fixture whose JSON cannot be read.
std::optional<std::string> fixture(const std::string& name) {
    const std::filesystem::path p = std::filesystem::path(TAVRIX_FIXTURES_DIR) / name;
    if (!std::filesystem::is_regular_file(p)) return std::nullopt;
    return tavrix::test::read_file(p);
}
}  // namespace

// Expands to several statements, so it belongs directly in a test body and not as the lone branch
// of an if. GTEST_SKIP returns from the enclosing test. The name var is only a reference into
// var_opt, which owns the text until the scope ends, and two uses in one test need different
// names.
#define LOAD_OR_SKIP(var, name)                                   \
    const auto var##_opt = fixture(name);                         \
    if (!var##_opt) GTEST_SKIP() << "fixture not present: " << name; \
    const std::string& var = *var##_opt

TEST(RiotRealDocuments, ChallengerLeagueOf300Entries) {
    LOAD_OR_SKIP(body, "league-v4.challengerleague.KR_RANKED_SOLO_5x5_2022-05.json");
    auto list = read_league_list(body);
    ASSERT_TRUE(list.ok()) << list.error().to_string();
    EXPECT_EQ(list->tier, "CHALLENGER");
    EXPECT_EQ(list->queue, "RANKED_SOLO_5x5");
    ASSERT_EQ(list->entries.size(), 300u);
    EXPECT_EQ(list->entries[0].rank, "I");
    EXPECT_EQ(list->entries[0].leaguePoints, 842);
    EXPECT_EQ(list->entries[0].losses, 242);
    EXPECT_TRUE(list->entries[0].hotStreak);
    // An entry may lack its puuid: the reader keeps that as no value and does not fail.
    EXPECT_FALSE(list->entries[0].puuid.has_value());
    // Written back and read again, nothing changes.
    auto again = read_league_list(write_league_list(*list));
    ASSERT_TRUE(again.ok());
    // Comparing whole records also covers the entries and fields that are not checked one by one
    // above.
    EXPECT_EQ(*again, *list);
}

TEST(RiotRealDocuments, EmptyChallengerLeagueWithoutQueueFailsAsTheRecordRequires) {
    LOAD_OR_SKIP(body, "league-v4.challengerleague.JP1_RANKED_SOLO_5x5_2023-07-19_empty.json");
    auto list = read_league_list(body);
    ASSERT_FALSE(list.ok());
    // The message field holds the text without a position, which to_string appends when the reader
    // has one.
    EXPECT_TRUE(list.error().message == "missing field `queue`") << list.error().to_string();
}

TEST(RiotRealDocuments, MasteryListsWithAndWithoutPuuid) {
    LOAD_OR_SKIP(with_puuid, "champion-mastery-v4.by-summoner.NA1_ma5tery_2023-05-15.json");
    auto list = read_champion_masteries(with_puuid);
    ASSERT_TRUE(list.ok()) << list.error().to_string();
    ASSERT_EQ(list->size(), 53u);
    EXPECT_EQ((*list)[0].championId, 106);
    EXPECT_EQ((*list)[0].championPoints, 13397);
    // Far above 2147483647, so this passes only while the field keeps 64 bits.
    EXPECT_EQ((*list)[0].lastPlayTime, 1519942375000);

    // If only this second fixture is absent, the test is reported as skipped although the checks
    // above have already run.
    LOAD_OR_SKIP(without, "champion-mastery-v4.by-summoner.NA1_LugnutsK_2023-05-15.json");
    auto old = read_champion_masteries(without);
    ASSERT_FALSE(old.ok());
    EXPECT_EQ(old.error().message, "missing field `puuid`");
}

TEST(RiotRealDocuments, SummonerOfTheOlderShapeReads) {
    LOAD_OR_SKIP(body, "summoner-v4.summoner.NA1_Gachuka_2022-10.json");
    auto s = read_summoner(body);
    ASSERT_TRUE(s.ok()) << s.error().to_string();
    EXPECT_FALSE(s->puuid.empty());
    // Only the sign is checked here; the exact number handling is covered by hand-written bodies
    // in the record tests.
    EXPECT_GT(s->revisionDate, 0);
    EXPECT_GT(s->summonerLevel, 0);
    EXPECT_EQ(write_summoner(*s).find("accountId"), std::string::npos);  // undeclared keys are not written
}

TEST(RiotRealDocuments, MatchIdsList) {
    LOAD_OR_SKIP(body, "match-v5.ids-by-puuid.NA1_2022-10.json");
    auto ids = json::from_text<std::vector<std::string>>(body);
    ASSERT_TRUE(ids.ok()) << ids.error().to_string();
    ASSERT_EQ(ids->size(), 20u);
    for (const auto& id : *ids) EXPECT_TRUE(id.starts_with("NA1_")) << id;
}
