// The single-match views and both export forms on the real matches and timelines, against a computation written
// here from the raw documents.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "analytics/players.hpp"
#include "analytics/recent_matches.hpp"
#include "analytics/single_match.hpp"
#include "json/document.hpp"
#include "riot_api/match_v5.hpp"
#include "support/files.hpp"

namespace tavrix::test {
namespace {

namespace fs = std::filesystem;
using json::Document;

// Holds the raw document and the typed record of the same text, so that expected values can be
// worked out without the record reader. The two timeline members are set together or not at all,
// so testing one of them is enough.
struct RealMatch {
    std::string name;
    Document match_doc;
    riot::MatchDto match;
    std::optional<Document> timeline_doc;
    std::optional<riot::MatchTimelineDto> timeline;
};

std::vector<RealMatch> real_matches() {
    std::vector<RealMatch> out;
    const fs::path dir(TAVRIX_FIXTURES_DIR);
    // Iterating over a missing folder would throw. The empty list returned here makes the tests
    // skip instead.
    if (!fs::is_directory(dir)) return out;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        // Timeline files carry another prefix, so they are not taken for matches; each is looked
        // up from its match below.
        if (n.starts_with("match-v5.match.")) files.push_back(e.path());
    }
    // The iteration order of a directory is unspecified. Sorting by path makes the order in which
    // matches reach the windows the same on each run.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        RealMatch m;
        m.name = f.filename().string();
        const std::string text = read_file(f);
        auto doc = json::parse(text);
        auto rec = riot::read_match_body(text);
        // ASSERT_TRUE cannot be used here, since it needs a function returning void. The failure
        // is recorded and the file is then left out of the list.
        EXPECT_TRUE(doc && rec) << m.name;
        if (!doc || !rec) continue;
        m.match_doc = std::move(*doc);
        m.match = std::move(*rec);
        // Swaps the prefix and keeps the rest of the name, so "match-v5.match.X" leads to
        // "match-v5.timeline.X". A match without such a file stays in the list with no timeline.
        const fs::path tl = dir / ("match-v5.timeline." + m.name.substr(std::string("match-v5.match.").size()));
        if (fs::exists(tl)) {
            const std::string ttext = read_file(tl);
            auto tdoc = json::parse(ttext);
            auto trec = riot::read_match_timeline_body(ttext);
            EXPECT_TRUE(tdoc && trec) << tl;
            // A timeline that fails in either reader is reported and dropped, while its match is
            // still used.
            if (tdoc && trec) {
                m.timeline_doc = std::move(*tdoc);
                m.timeline = std::move(*trec);
            }
        }
        out.push_back(std::move(m));
    }
    return out;
}

const std::vector<RealMatch>& matches() {
    // Loaded once, on the first call, and kept until the program ends. Pointers and references
    // into the list therefore stay valid across tests. Load failures are reported in whichever
    // test asks first.
    static const std::vector<RealMatch> all = real_matches();
    return all;
}

// Members of the raw documents: absent and null read as the given default.
std::int64_t num(const Document& obj, const char* key, std::int64_t absent = 0) {
    // A value that is not an object counts as having no members, so the caller gets the default
    // back.
    if (!obj.is_object()) return absent;
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return absent;
    return it->get<std::int64_t>();
}
std::string text(const Document& obj, const char* key) {
    const auto it = obj.find(key);
    // Absent, null and non-string values all read as "", which the lane search further down takes
    // to mean no position.
    if (it == obj.end() || !it->is_string()) return "";
    return it->get<std::string>();
}
const Document::array_t& participants(const Document& match) {
    // Returns a reference into the document, which must outlive it. Both keys have to exist,
    // because a const lookup with [] cannot insert a missing one.
    return match["info"]["participants"].get_ref<const Document::array_t&>();
}

// This is a macro because GTEST_SKIP returns from the function it stands in. Inside a helper
// function it would end only the helper, and the test body would carry on.
#define SKIP_WITHOUT_FIXTURES() \
    if (matches().empty()) GTEST_SKIP() << "no real documents folder"

TEST(RealMatches, DamageBreakdown) {
    SKIP_WITHOUT_FIXTURES();
    for (const auto& m : matches()) {
        SCOPED_TRACE(m.name);
        const auto rows = analytics::damage_breakdown(m.match);
        const auto& ps = participants(m.match_doc);
        // The loop indexes both lists with one counter, so a difference in length has to stop the
        // test here. Rows are expected in participant order.
        ASSERT_EQ(rows.size(), ps.size());
        for (std::size_t i = 0; i < ps.size(); ++i) {
            const auto& p = ps[i];
            EXPECT_EQ(rows[i].puuid, text(p, "puuid"));
            EXPECT_EQ(rows[i].championName, text(p, "championName"));
            const std::int64_t dealt[] = {num(p, "physicalDamageDealtToChampions"), num(p, "magicDamageDealtToChampions"),
                                          num(p, "trueDamageDealtToChampions")};
            const std::int64_t taken[] = {num(p, "physicalDamageTaken"), num(p, "magicDamageTaken"), num(p, "trueDamageTaken")};
            EXPECT_EQ(rows[i].physicalDamage, dealt[0]);
            EXPECT_EQ(rows[i].magicDamage, dealt[1]);
            EXPECT_EQ(rows[i].trueDamage, dealt[2]);
            // The total is the sum of the three parts, not a total read from the match. The
            // expectation adds in 64 bits.
            EXPECT_EQ(rows[i].totalDamage, dealt[0] + dealt[1] + dealt[2]);
            EXPECT_EQ(rows[i].physicalTaken, taken[0]);
            EXPECT_EQ(rows[i].magicTaken, taken[1]);
            EXPECT_EQ(rows[i].trueTaken, taken[2]);
            EXPECT_EQ(rows[i].totalTaken, taken[0] + taken[1] + taken[2]);
        }
    }
}

TEST(RealMatches, VisionAndSkillOrder) {
    SKIP_WITHOUT_FIXTURES();
    for (const auto& m : matches()) {
        SCOPED_TRACE(m.name);
        const auto vision = analytics::vision_analysis(m.match);
        const auto skills = analytics::skill_order_analysis(m.match);
        const auto& ps = participants(m.match_doc);
        ASSERT_EQ(vision.size(), ps.size());
        ASSERT_EQ(skills.size(), ps.size());
        double minutes = static_cast<double>(num(m.match_doc["info"], "gameDuration")) / 60.0;
        // Games shorter than a minute count as one minute, which also keeps a zero duration from
        // dividing. A score of 7 in 30 seconds gives 7.0, not 14.0.
        if (minutes < 1.0) minutes = 1.0;
        for (std::size_t i = 0; i < ps.size(); ++i) {
            const auto& p = ps[i];
            const double rate = static_cast<double>(num(p, "visionScore")) / minutes;
            EXPECT_TRUE(std::isfinite(vision[i].visionScorePerMinute));
            // Exact equality holds only while both sides do the same steps: seconds over 60.0,
            // then score over minutes. An algebraically equal formula, such as score times 60 over
            // seconds, can differ in the last bit.
            EXPECT_EQ(vision[i].visionScorePerMinute, rate);
            // The lower bounds are inclusive: 45 points in 30 minutes is exactly 1.5 and reads
            // "Good".
            const char* word = rate >= 2.0 ? "Excellent" : rate >= 1.5 ? "Good" : rate >= 1.0 ? "Average" : "Below Average";
            EXPECT_EQ(vision[i].visionRating, word);
            EXPECT_EQ(vision[i].controlWardsPurchased, num(p, "visionWardsBoughtInGame"));
            EXPECT_EQ(vision[i].wardsPlaced, num(p, "wardsPlaced"));
            EXPECT_EQ(vision[i].wardsKilled, num(p, "wardsKilled"));
            // the letter of the most casts first; on a tie the earlier letter
            const std::int64_t q = num(p, "spell1Casts"), w = num(p, "spell2Casts"), e = num(p, "spell3Casts");
            std::vector<std::string> order;
            // Repeatedly takes the largest remaining count. With Q 50, W 80 and E 50 the order
            // becomes W, Q, E: the strict comparison keeps Q ahead of E, and erasing leaves the
            // rest in letter order.
            std::vector<std::pair<std::string, std::int64_t>> left = {{"Q", q}, {"W", w}, {"E", e}};
            while (!left.empty()) {
                std::size_t best = 0;
                for (std::size_t k = 1; k < left.size(); ++k) {
                    if (left[k].second > left[best].second) best = k;
                }
                order.push_back(left[best].first);
                left.erase(left.begin() + static_cast<std::ptrdiff_t>(best));
            }
            EXPECT_EQ(skills[i].skillOrder, order);
            EXPECT_EQ(skills[i].spell4Casts, num(p, "spell4Casts"));
        }
    }
}

// The participant's entry of one raw frame, or null.
const Document* frame_entry(const Document& frame, std::int64_t id) {
    // Frame entries are keyed by the participant id written as a decimal string. The returned
    // pointer points into the frame, so it is valid only as long as the document.
    const auto it = frame.find("participantFrames");
    if (it == frame.end() || !it->is_object()) return nullptr;
    const auto e = it->find(std::to_string(id));
    return e == it->end() ? nullptr : &*e;
}

// The two analyses choose their frames differently. The build path uses the last frame of minute
// 10 or 15 that has the participant, the early game the first frame of the window. They differ
// when a window holds two frames, so the expectations are computed separately.
TEST(RealMatches, BuildPathAndEarlyGame) {
    SKIP_WITHOUT_FIXTURES();
    // These counters show at the end that real values were compared. Without them the test could
    // pass on zeros alone, or with no timeline at all.
    int with_timeline = 0, marks_read = 0, opponents_found = 0;
    for (const auto& m : matches()) {
        if (!m.timeline) continue;
        ++with_timeline;
        SCOPED_TRACE(m.name);
        const auto build = analytics::build_path_analysis(m.match, *m.timeline);
        const auto early = analytics::early_game_analysis(m.match, *m.timeline);
        const auto& ps = participants(m.match_doc);
        const auto& frames = (*m.timeline_doc)["info"]["frames"].get_ref<const Document::array_t&>();
        ASSERT_EQ(build.size(), ps.size());
        ASSERT_EQ(early.size(), ps.size());
        // the early game reads the first frame of each window
        const Document* f10 = nullptr;
        const Document* f15 = nullptr;
        for (const auto& f : frames) {
            const std::int64_t ts = num(f, "timestamp");
            // The window runs from 600000 up to but not including 660000 milliseconds. The null
            // check keeps the first match, so a second frame at 659000 would not replace one at
            // 600100.
            if (!f10 && ts >= 600000 && ts < 660000) f10 = &f;
            if (!f15 && ts >= 900000 && ts < 960000) f15 = &f;
        }
        struct Mark {
            std::int64_t gold = 0, cs = 0, xp = 0, level = 0;
        };
        // A null entry gives a mark of zeros, so callers can pass a failed lookup straight in.
        auto mark_of = [](const Document* e) {
            Mark k;
            if (!e) return k;
            k.gold = num(*e, "totalGold");
            // Creep score is lane plus jungle minions; leaving out the second would give junglers
            // almost nothing.
            k.cs = num(*e, "minionsKilled") + num(*e, "jungleMinionsKilled");
            k.xp = num(*e, "xp");
            k.level = num(*e, "level");
            return k;
        };
        for (std::size_t i = 0; i < ps.size(); ++i) {
            const auto& p = ps[i];
            const std::int64_t id = num(p, "participantId");
            SCOPED_TRACE(id);
            Mark at10, at15;
            for (const auto& f : frames) {
                const Document* e = frame_entry(f, id);
                // Skipping a frame that lacks the participant keeps a mark already found from
                // being overwritten with zeros.
                if (!e) continue;
                // Integer division drops the seconds: 659999 gives minute 10 and 660000 gives
                // minute 11.
                const std::int64_t minute = num(f, "timestamp") / 60000;
                if (minute == 10) at10 = mark_of(e);
                if (minute == 15) at15 = mark_of(e);
            }
            // Counts a participant only when both marks hold gold, as proof that the frames were
            // really read.
            if (at10.gold != 0 && at15.gold != 0) ++marks_read;
            EXPECT_EQ(build[i].participantId, id);
            EXPECT_EQ(build[i].goldAt10, at10.gold);
            EXPECT_EQ(build[i].goldAt15, at15.gold);
            EXPECT_EQ(build[i].csAt10, at10.cs);
            EXPECT_EQ(build[i].csAt15, at15.cs);
            EXPECT_EQ(build[i].levelAt10, at10.level);
            EXPECT_EQ(build[i].levelAt15, at15.level);
            std::vector<std::int32_t> items;
            // Slots are read in order and empty ones, stored as 0, are left out. An item held in
            // two slots appears twice.
            for (const char* slot : {"item0", "item1", "item2", "item3", "item4", "item5", "item6"}) {
                if (num(p, slot) != 0) items.push_back(static_cast<std::int32_t>(num(p, slot)));
            }
            EXPECT_EQ(build[i].finalItems, items);

            const std::string position = text(p, "teamPosition");
            const Document* opponent = nullptr;
            // Without this check, two participants with empty positions on different teams would
            // be taken for lane opponents.
            if (!position.empty()) {
                for (const auto& o : ps) {
                    // The first participant of another team with the same position is the
                    // opponent, and the search stops there.
                    if (num(o, "teamId") != num(p, "teamId") && text(o, "teamPosition") == position) {
                        opponent = &o;
                        break;
                    }
                }
            }
            // The frame was chosen by its time alone. If it has no entry for this participant the
            // mark is zero; no later frame of the window is tried.
            const Mark own10 = mark_of(f10 ? frame_entry(*f10, id) : nullptr);
            const Mark own15 = mark_of(f15 ? frame_entry(*f15, id) : nullptr);
            // These stay zero when there is no opponent, so the expected difference is then the
            // player's own value: 3500 gold at ten minutes gives a difference of 3500.
            Mark opp10, opp15;
            if (opponent && f10) ++opponents_found;
            if (opponent) {
                const std::int64_t oid = num(*opponent, "participantId");
                opp10 = mark_of(f10 ? frame_entry(*f10, oid) : nullptr);
                opp15 = mark_of(f15 ? frame_entry(*f15, oid) : nullptr);
            }
            EXPECT_EQ(early[i].goldDiffAt10, own10.gold - opp10.gold);
            EXPECT_EQ(early[i].goldDiffAt15, own15.gold - opp15.gold);
            EXPECT_EQ(early[i].csDiffAt10, own10.cs - opp10.cs);
            EXPECT_EQ(early[i].csDiffAt15, own15.cs - opp15.cs);
            EXPECT_EQ(early[i].xpDiffAt10, own10.xp - opp10.xp);
            EXPECT_EQ(early[i].xpDiffAt15, own15.xp - opp15.xp);
        }
    }
    EXPECT_GT(with_timeline, 0);
    // the real games reach both marks and have lane opponents
    EXPECT_GT(marks_read, 40);
    // Like the check before it, this guards against a silent pass: opponents must have been found
    // in numbers for the differences to mean anything.
    EXPECT_GT(opponents_found, 40);
}

TEST(RealMatches, FramesWithoutParticipants) {
    SKIP_WITHOUT_FIXTURES();
    // the aborted match's timeline: one frame whose participantFrames is null
    for (const auto& m : matches()) {
        if (!m.timeline || m.name.find("EUW1_6834713231") == std::string::npos) continue;
        ASSERT_EQ(m.timeline->info.frames.size(), 1u);
        EXPECT_TRUE(m.timeline->info.frames[0].participantFrames.empty());
        // A frame without entries must give the default stats for a lookup, just as a missing
        // participant would.
        EXPECT_EQ(analytics::participant_frame_stats(&m.timeline->info.frames[0], "1"), analytics::FrameStats{});
        // The build path has one row per participant, so the empty array also shows that this
        // match has no participants.
        EXPECT_EQ(json::to_compact(analytics::build_path_analysis(m.match, *m.timeline)), "[]");
        // the other matches against this frameless timeline: every value 0, nothing undefined
        for (const auto& other : matches()) {
            // Pairs participants of other matches with this timeline, so each lookup finds neither
            // a ten-minute frame nor an entry.
            for (const auto& e : analytics::early_game_analysis(other.match, *m.timeline)) {
                EXPECT_EQ(e.goldDiffAt10, 0);
                EXPECT_EQ(e.xpDiffAt15, 0);
            }
        }
        // Leaving here marks success. If the loop runs out, the expected match was not found and
        // the test fails instead of passing with nothing checked.
        return;
    }
    ADD_FAILURE() << "the aborted match is missing";
}

// Every float of a JSON text is finite: the writer turns a NaN or an infinity into null, and no member of these
// answers is ever null.
bool has_null(const Document& v) {
    // Walks arrays and objects to any depth; iterating over an object visits its values, so nested
    // members are covered too.
    if (v.is_null()) return true;
    if (v.is_structured())
        for (const auto& e : v) if (has_null(e)) return true;
    return false;
}
void expect_no_null(const std::string& text) {
    auto doc = json::parse(text);
    // ASSERT_TRUE ends only this helper. The calling test goes on with its next check, but is
    // marked as failed.
    ASSERT_TRUE(doc) << text;
    EXPECT_FALSE(has_null(*doc)) << text;
}

TEST(RealMatches, RecentWindowsOfEveryPlayerStayFinite) {
    SKIP_WITHOUT_FIXTURES();
    // every player of every real match, over all the real matches (the Arena, ARAM and the aborted one among them)
    std::vector<std::string> puuids;
    // A player who took part in several matches is listed several times, which only repeats the
    // same checks.
    for (const auto& m : matches())
        for (const auto& p : m.match.info.participants) puuids.push_back(p.puuid);
    ASSERT_FALSE(puuids.empty());
    for (const auto& puuid : puuids) {
        SCOPED_TRACE(puuid);
        const riot::ParticipantDto* first = nullptr;
        std::int32_t found = 0, wins = 0, with_role = 0;
        // Counts by hand what the windows should arrive at. The break limits the count to one
        // participant per match, as the pregame window also looks only at the first with the
        // puuid.
        for (const auto& m : matches()) {
            for (const auto& p : m.match.info.participants) {
                if (p.puuid != puuid) continue;
                if (!first) first = &p;
                ++found;
                if (p.win) ++wins;
                // An absent position counts, because the role window files it under UNKNOWN; an
                // empty one does not.
                if (!p.teamPosition || !p.teamPosition->empty()) ++with_role;
                break;
            }
        }
        ASSERT_NE(first, nullptr);
        // Asking for the champion of the player's first match ensures that the window holds at
        // least one game on it.
        analytics::PregameWindow pregame(puuid, first->championId);
        analytics::RoleWindow roles(puuid);
        analytics::ChampionPoolWindow pool(puuid);
        // An absent position turns into the empty one, which lets games of every position count.
        analytics::RecommendationWindow recommend(puuid, first->teamPosition.value_or(""));
        analytics::TagWindow tags(puuid);
        for (const auto& m : matches()) {
            pregame.add(m.match);
            roles.add(m.match);
            pool.add(m.match);
            recommend.add(m.match);
            tags.add(m.match);
        }
        const auto a = pregame.result({});
        EXPECT_EQ(a.gamesPlayed, found);
        // At least one match was found, so the division is defined. The equality is exact because
        // both sides divide the same two integers as doubles.
        EXPECT_EQ(a.overallWinRate, static_cast<double>(wins) / found);
        expect_no_null(json::to_compact(a));
        const auto r = roles.result();
        std::int32_t role_games = 0;
        for (const auto& s : r) role_games += s.games;
        EXPECT_EQ(role_games, with_role);  // an Arena or ARAM game has an empty position: no role
        expect_no_null(json::to_compact(r));
        const auto c = pool.result({});
        std::int32_t pool_games = 0;
        for (const auto& e : c) pool_games += e.games;
        // The pool is not cut to a top few, so its game counts must add up to the games found.
        EXPECT_EQ(pool_games, found);
        expect_no_null(json::to_compact(c));
        expect_no_null(json::to_compact(recommend.result({})));
        expect_no_null(json::to_compact(tags.result()));
    }
}

// Quoted as RFC 4180 when it holds a separator, a quote or a line break.
std::string csv_text(const std::string& s) {
    // Mirrors the quoting rule independently of the exporter. A plain value passes unchanged,
    // while a,"b" becomes "a,""b""": quotes around the whole, inner quotes doubled.
    bool quote = false;
    for (const char c : s) quote = quote || c == ',' || c == '"' || c == '\r' || c == '\n';
    if (!quote) return s;
    std::string out = "\"";
    for (const char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The CSV is built from the raw document and compared as a whole, so column order, row order and
// the line feed after the last row all count. The pretty JSON is checked by reading it back into a
// record.
TEST(RealMatches, BothExportForms) {
    SKIP_WITHOUT_FIXTURES();
    for (const auto& m : matches()) {
        SCOPED_TRACE(m.name);
        std::string expected = "puuid,champion,kills,deaths,assists,damage,cs,vision,gold,win\n";
        for (const auto& p : participants(m.match_doc)) {
            expected += csv_text(text(p, "puuid")) + "," + csv_text(text(p, "championName")) + ",";
            for (const char* k : {"kills", "deaths", "assists", "totalDamageDealtToChampions"})
                expected += std::to_string(num(p, k)) + ",";
            // The cs column is lane minions plus neutral monsters, added in 64 bits.
            expected += std::to_string(num(p, "totalMinionsKilled") + num(p, "neutralMinionsKilled")) + ",";
            expected += std::to_string(num(p, "visionScore")) + "," + std::to_string(num(p, "goldEarned")) + ",";
            const auto win = p.find("win");
            // A win member that is absent or not a boolean is written as false.
            expected += (win != p.end() && win->is_boolean() && win->get<bool>()) ? "true\n" : "false\n";
        }
        EXPECT_EQ(analytics::export_csv(m.match), expected);

        const std::string pretty = riot::write_match_pretty(m.match);
        // The opening text fixes the two-space indent and puts metadata, starting with
        // dataVersion, before info.
        EXPECT_TRUE(pretty.starts_with("{\n  \"metadata\": {\n    \"dataVersion\": ")) << pretty.substr(0, 60);
        EXPECT_EQ(pretty.back(), '}');
        auto doc = json::parse(pretty);
        ASSERT_TRUE(doc) << doc.error().to_string();
        auto back = riot::read_match(*doc);
        ASSERT_TRUE(back) << back.error().to_string();
        // Equality of the records proves that writing loses nothing the record holds. It cannot
        // show what the reader dropped from the source, so the next checks go back to the raw
        // document.
        EXPECT_EQ(*back, m.match);
        // the same values as the source wherever the record declares them
        EXPECT_EQ((*doc)["metadata"]["matchId"], m.match_doc["metadata"]["matchId"]);
        EXPECT_EQ((*doc)["info"]["participants"].size(), participants(m.match_doc).size());
    }
}

}  // namespace
}  // namespace tavrix::test
