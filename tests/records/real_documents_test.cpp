// Every real document of a kind these records read reads without error, and a written match reads back equal.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "json/document.hpp"
#include "riot_api/challenges.hpp"
#include "riot_api/champion_mastery.hpp"
#include "riot_api/league.hpp"
#include "riot_api/match_v5.hpp"
#include "riot_api/spectator.hpp"
#include "support.hpp"

namespace tavrix::riot {
namespace {

using test::message;
using test::read_file;
using test::real_files;


// Declares var in the calling test and leaves that test early when it has to. It is a macro
// because GTEST_SKIP and ASSERT_FALSE return from the function they stand in; inside a helper
// function they would end the helper alone. The folder check comes before the emptiness check,
// since real_files also gives an empty list for a missing folder: no folder skips the test, while
// a folder without a matching file fails it.
#define REAL_FILES_OR_SKIP(var, prefix)                                        \
    const auto var = real_files(prefix);                                       \
    if (!test::real_dir()) GTEST_SKIP() << "no real documents folder";         \
    ASSERT_FALSE(var.empty()) << "no " << (prefix) << " documents"

// Takes each match through three written forms, compact text, indented text and a json value, and
// compares what each reads back as with the record from the body. A failed ASSERT ends the whole
// test, so files later in the sort order are then not tried.
TEST(RealDocuments, MatchesReadAndWriteBackEqual) {
    REAL_FILES_OR_SKIP(files, "match-v5.match.");
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        const std::string text = read_file(f);
        auto m = read_match_body(text);
        ASSERT_TRUE(m) << message(m);
        EXPECT_FALSE(m->metadata.matchId.empty());

        // compact text, parsed and read again
        std::string compact;
        // The compact text goes back through json::parse and read_match, not read_match_body, so
        // this step also ties the two readers together.
        write_match(*m, compact);
        auto doc = json::parse(compact);
        ASSERT_TRUE(doc) << doc.error().to_string();
        auto back = read_match(*doc);
        ASSERT_TRUE(back) << message(back);
        EXPECT_EQ(*back, *m);

        // the indented export form
        auto pretty = json::parse(write_match_pretty(*m));
        ASSERT_TRUE(pretty);
        auto back_pretty = read_match(*pretty);
        ASSERT_TRUE(back_pretty) << message(back_pretty);
        EXPECT_EQ(*back_pretty, *m);

        // the document form
        auto back_value = read_match(match_to_value(*m));
        ASSERT_TRUE(back_value) << message(back_value);
        EXPECT_EQ(*back_value, *m);
    }
}

TEST(RealDocuments, MatchesAgreeWithTheDocumentRoad) {
    // The body read through a parsed document with its nulls removed gives the same record as the direct read.
    REAL_FILES_OR_SKIP(files, "match-v5.match.");
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        auto doc = json::parse(read_file(f));
        ASSERT_TRUE(doc);
        // Has to run between the parse and read_match. The comparison below then requires the
        // direct reader to treat a null member in the body as if it were absent.
        json::remove_null_members(*doc);
        auto via_doc = read_match(*doc);
        auto direct = read_match_body(read_file(f));
        ASSERT_TRUE(via_doc) << message(via_doc);
        ASSERT_TRUE(direct);
        EXPECT_EQ(*via_doc, *direct);
    }
}

TEST(RealDocuments, TimelinesRead) {
    REAL_FILES_OR_SKIP(files, "match-v5.timeline.");
    // Set once minutes 10 and 15 have picked a frame from some file. Without it the comparisons in
    // the loop could pass on empty selections alone.
    bool some_picked = false;
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        auto t = read_match_timeline_body(read_file(f));
        ASSERT_TRUE(t) << message(t);
        EXPECT_FALSE(t->metadata.matchId.empty());
        // A timeline without frames would make the minute selections below empty whatever the
        // reader does.
        ASSERT_FALSE(t->info.frames.empty());
        auto doc = json::parse(write_match_timeline(*t));
        ASSERT_TRUE(doc);
        auto back = read_match_timeline(*doc);
        ASSERT_TRUE(back) << message(back);
        EXPECT_EQ(*back, *t);
        // the frames of some minutes, read from the written text
        for (const std::vector<std::int64_t>& minutes :
             {std::vector<std::int64_t>{10, 15}, std::vector<std::int64_t>{0}, std::vector<std::int64_t>{}}) {
            // Picks from the text this program wrote, so the result is compared with a filtered
            // copy of the record that produced that text.
            auto picked = read_timeline_minutes(write_match_timeline(*t), minutes);
            ASSERT_TRUE(picked) << message(picked);
            // Starts from a full copy and drops frames alone, so the metadata and the other info
            // members must come through the selection unchanged.
            MatchTimelineDto expected = *t;
            std::erase_if(expected.info.frames, [&](const TimelineFrameDto& frame) {
                // Integer division turns milliseconds into the minute a frame falls in: 600123 /
                // 60000 is 10 and 659999 / 60000 is still 10, while 660000 gives 11. With an empty
                // minutes list find returns end() for each frame, so all are erased and the
                // expected record has no frames.
                return std::find(minutes.begin(), minutes.end(), frame.timestamp / 60000) == minutes.end();
            });
            EXPECT_EQ(*picked, expected);
            // Size 2 singles out the {10, 15} list; the {0} list does not count here.
            if (minutes.size() == 2 && !picked->info.frames.empty()) some_picked = true;
        }
    }
    // Checked after the loop because a single long enough game among all the files is enough.
    EXPECT_TRUE(some_picked) << "a game of 15 minutes among the real timelines";
}

TEST(RealDocuments, ActiveGameReads) {
    REAL_FILES_OR_SKIP(files, "spectator-v5.active-game.");
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        auto g = read_current_game(read_file(f));
        ASSERT_TRUE(g) << message(g);
        EXPECT_NE(g->gameId, 0);
        EXPECT_FALSE(g->participants.empty());
        // the service names every player, also those without a puuid
        for (const auto& p : g->participants) EXPECT_TRUE(p.riotId && !p.riotId->empty()) << p.puuid;
        auto back = read_current_game(write_current_game(*g));
        ASSERT_TRUE(back) << message(back);
        EXPECT_EQ(*back, *g);
    }
}

// The answers read straight into their compact text give what the records give written compact.
TEST(RealDocuments, CompactTextsWithoutTheRecords) {
    // The macro is not used here because this test covers several prefixes; the emptiness check is
    // made for each prefix in the loop below.
    if (!test::real_dir()) GTEST_SKIP() << "no real documents folder";
    // Pairs two ways to the same compact text for files of one prefix: record reads into a DTO and
    // then writes it, compact goes from text to text in one call.
    struct Kind {
        const char* prefix;
        std::function<std::string(const std::string&)> record;
        std::function<std::string(const std::string&)> compact;
    };
    // Turns a failure into text with the same "error: " start that written uses, so a document one
    // side rejects and the other accepts shows up as a plain string difference, and two failures
    // have to agree in their message.
    const auto text_or_error = [](const Result<std::string, json::Error>& r) {
        return r ? *r : "error: " + r.error().to_string();
    };
    // Generic because the readers return different record types. The lambdas in kinds hold this
    // and text_or_error by reference, so both must be declared before kinds and live as long as
    // it.
    const auto written = [](const auto& r) { return r ? json::to_compact(*r) : "error: " + r.error().to_string(); };
    const std::vector<Kind> kinds = {
        {"match-v5.match.", [&](const std::string& t) { return written(read_match_body(t)); },
         [&](const std::string& t) {
             // Matches and timelines take the document road with nulls removed; the remaining
             // kinds use compact_from_text, which is given no null option.
             return text_or_error(json::compact_from_text_as_document<MatchDto>(t, json::Nulls::Remove));
         }},
        {"match-v5.timeline.", [&](const std::string& t) { return written(read_match_timeline_body(t)); },
         [&](const std::string& t) {
             return text_or_error(json::compact_from_text_as_document<MatchTimelineDto>(t, json::Nulls::Remove));
         }},
        {"challenges-v1.player-data.", [&](const std::string& t) { return written(read_player_challenges(t)); },
         [&](const std::string& t) { return text_or_error(json::compact_from_text<PlayerChallengesDto>(t)); }},
        {"league-v4.challengerleague.", [&](const std::string& t) { return written(read_league_list(t)); },
         [&](const std::string& t) { return text_or_error(json::compact_from_text<LeagueListDto>(t)); }},
        {"champion-mastery-v4.", [&](const std::string& t) { return written(read_champion_masteries(t)); },
         [&](const std::string& t) {
             return text_or_error(json::compact_from_text<std::vector<ChampionMasteryDto>>(t));
         }},
    };
    for (const auto& k : kinds) {
        const auto files = real_files(k.prefix);
        // EXPECT rather than ASSERT, so a prefix without files is reported and the other kinds are
        // still compared.
        EXPECT_FALSE(files.empty()) << k.prefix;
        for (const auto& f : files) {
            SCOPED_TRACE(f.filename().string());
            const std::string text = read_file(f);
            EXPECT_EQ(k.compact(text), k.record(text));
        }
    }
}

TEST(RealDocuments, PlayerChallengesRead) {
    REAL_FILES_OR_SKIP(files, "challenges-v1.player-data.");
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        auto c = read_player_challenges(read_file(f));
        ASSERT_TRUE(c) << message(c);
        // totalPoints is optional, so a read that missed it would still succeed; this check makes
        // the loss visible.
        EXPECT_TRUE(c->totalPoints.has_value());
        auto back = read_player_challenges(write_player_challenges(*c));
        ASSERT_TRUE(back) << message(back);
        EXPECT_EQ(*back, *c);
    }
}

}  // namespace
}  // namespace tavrix::riot
