// The timeline records, read from a fetched body (parsed, null members removed) and written back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "json/document.hpp"
#include "riot_api/match_v5.hpp"
#include "support.hpp"

namespace tavrix::riot {
namespace {

using test::message;

// The text goes in raw as the value of `frames`, so a case can pass an array, an object or a
// broken entry while the match id NA1_1 and the interval 60000 stay fixed.
std::string with_frames(const std::string& frames) {
    return R"({"metadata":{"matchId":"NA1_1"},"info":{"frameInterval":60000,"frames":)" + frames + "}}";
}
// Builds one frame at time 0 whose single participant has the id 1. The text is placed unquoted,
// so 5 or [1,2,3] reaches the reader as a number or an array and not as a string.
std::string with_participant_frame(const std::string& pf) {
    return with_frames(R"([{"timestamp":0,"participantFrames":{"1":)" + pf + "}}]");
}

// Looks into the first frame by position, then for the participant by the id as text. The
// reference points into `t`, so the timeline must outlive it.
const ParticipantFrameDto& frame_of(const MatchTimelineDto& t, const char* id) {
    return t.info.frames.at(0).participantFrames.at(id);
}

// An empty `error` means that the body must be read; a filled one is the exact message expected.
// `check` is left empty where the read fails and there is no record to look at.
struct Case {
    const char* name;
    std::string text;
    std::string error;
    std::function<void(const MatchTimelineDto&)> check = {};
};

// Sends one table of bodies down two roads, the record reader and the direct compact text, and
// asks both for the same outcome. Absent data is not treated alike: a missing `frameInterval`
// gives 0 and null `frames` gives an empty list, but a frame whose `timestamp` is missing or null
// is refused.
TEST(TimelineRead, Cases) {
    const std::vector<Case> cases = {
        {"undeclared data skipped", with_frames(R"([{"timestamp":60012,"events":[{"type":"ITEM_PURCHASED","itemId":1055}],)"
                                                R"("participantFrames":{"1":{"position":{"x":1,"y":2},"damageStats":{},)"
                                                R"("championStats":{"armor":30},"level":2,"xp":280,"participantId":1}}}])"),
         "", [](const MatchTimelineDto& t) {
             EXPECT_EQ(t.info.frameInterval, 60000);
             EXPECT_EQ(t.info.frames.at(0).timestamp, 60012);
             // The positions follow the declared order: participantId 1, four counters left at 0,
             // xp 280, level 2. The body gives level first and participantId last, so members are
             // matched by key and not by place.
             EXPECT_EQ(frame_of(t, "1"), (ParticipantFrameDto{1, 0, 0, 0, 0, 280, 2}));
         }},
        {"participantFrames null", with_frames(R"([{"timestamp":0,"participantFrames":null}])"), "",
         [](const MatchTimelineDto& t) { EXPECT_TRUE(t.info.frames.at(0).participantFrames.empty()); }},
        {"participantFrames missing", with_frames(R"([{"timestamp":0}])"), "",
         [](const MatchTimelineDto& t) { EXPECT_TRUE(t.info.frames.at(0).participantFrames.empty()); }},
        {"level null", with_participant_frame(R"({"level":null,"totalGold":500})"), "",
         [](const MatchTimelineDto& t) {
             // A null counts as absent and leaves the default 0, without disturbing the member
             // after it.
             EXPECT_EQ(frame_of(t, "1").level, 0);
             EXPECT_EQ(frame_of(t, "1").totalGold, 500);
         }},
        {"frame without timestamp", with_frames(R"([{"timestamp":0},{"participantFrames":{}}])"),
         "missing field `timestamp`"},
        {"frame timestamp null", with_frames(R"([{"timestamp":null}])"), "missing field `timestamp`"},
        {"no info", R"({"metadata":{}})", "missing field `info`"},
        {"no metadata", R"({"info":{}})", "missing field `metadata`"},
        {"info without frameInterval", R"({"metadata":{},"info":{"frames":[]}})", "",
         [](const MatchTimelineDto& t) {
             EXPECT_EQ(t.info.frameInterval, 0);
             EXPECT_TRUE(t.info.frames.empty());
         }},
        {"xp 12.5", with_participant_frame(R"({"xp":12.5})"), "invalid type: floating point `12.5`, expected i32"},
        {"xp above i32", with_participant_frame(R"({"xp":2147483648})"),
         "invalid value: integer `2147483648`, expected i32"},
        {"participant frame number", with_participant_frame("5"),
         "invalid type: integer `5`, expected struct ParticipantFrameDto"},
        {"participant frame array form", with_participant_frame("[1,2,3]"), "",
         [](const MatchTimelineDto& t) { EXPECT_EQ(frame_of(t, "1"), (ParticipantFrameDto{1, 2, 3, 0, 0, 0, 0})); }},
        {"participant frame array too long", with_participant_frame("[1,2,3,4,5,6,7,8]"),
         "invalid length 8, expected fewer elements in array"},
        {"participantFrames as a list", with_frames(R"([{"timestamp":0,"participantFrames":[]}])"),
         "invalid type: sequence, expected a map"},
        {"frames null", R"({"metadata":{},"info":{"frames":null}})", "",
         [](const MatchTimelineDto& t) { EXPECT_TRUE(t.info.frames.empty()); }},
        {"frames as a map", R"({"metadata":{},"info":{"frames":{}}})", "invalid type: map, expected a sequence"},
        {"frame null element", with_frames("[null]"), "invalid type: null, expected struct TimelineFrameDto"},
        {"frame array form", with_frames(R"([[120000,{"2":{"level":3}}]])"), "",
         [](const MatchTimelineDto& t) {
             // In the array form the place decides: the first element is the timestamp, the second
             // the participant map.
             EXPECT_EQ(t.info.frames.at(0).timestamp, 120000);
             EXPECT_EQ(frame_of(t, "2").level, 3);
         }},
        {"frame empty array", with_frames("[[]]"), "invalid length 0, expected struct TimelineFrameDto with 2 elements"},
        {"info array form", R"({"metadata":{},"info":[30000]})", "",
         [](const MatchTimelineDto& t) { EXPECT_EQ(t.info.frameInterval, 30000); }},
        {"info text", R"({"metadata":{},"info":"i"})", "invalid type: string \"i\", expected struct TimelineInfoDto"},
        {"timeline array form", R"([{"matchId":"A"},{}])", "",
         [](const MatchTimelineDto& t) { EXPECT_EQ(t.metadata.matchId, "A"); }},
        {"timeline array of one", "[{}]", "invalid length 1, expected struct MatchTimelineDto with 2 elements"},
        {"timeline array of three", "[{},{},{}]", "invalid length 3, expected fewer elements in array"},
        {"info is read before metadata", R"({"metadata":5,"info":"i"})",
         "invalid type: string \"i\", expected struct TimelineInfoDto"},
        {"timeline number", "7", "invalid type: integer `7`, expected struct MatchTimelineDto"},
        {"repeated key keeps the later value", with_participant_frame(R"({"level":1,"level":4})"), "",
         [](const MatchTimelineDto& t) { EXPECT_EQ(frame_of(t, "1").level, 4); }},
        {"repeated participant keeps the later frame", with_frames(R"([{"timestamp":0,"participantFrames":{"1":{"xp":1},"1":{"level":2}}}])"),
         "", [](const MatchTimelineDto& t) { EXPECT_EQ(frame_of(t, "1"), (ParticipantFrameDto{0, 0, 0, 0, 0, 0, 2})); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = read_match_timeline_body(c.text);
        EXPECT_EQ(message(r), c.error) << c.text;
        // A body that should fail but reads is caught by the message above; `check` runs only when
        // there is a record to dereference.
        if (r && c.check) c.check(*r);
        // the timeline command's road: the record's compact text read straight from the body
        auto text = json::compact_from_text_as_document<MatchTimelineDto>(c.text, json::Nulls::Remove);
        // Both roads must word a failure identically, since either may be the one whose message is
        // shown.
        EXPECT_EQ(message(text), c.error) << c.text;
        if (r && text) {
            // Compared as exact text, so the direct road has to drop undeclared keys, fill in
            // defaults and keep the key order just as the record's writer does.
            EXPECT_EQ(*text, write_match_timeline(*r));
        }
    }
}

// The timeline read whole, with only the frames of `minutes`.
MatchTimelineDto only_minutes(MatchTimelineDto t, const std::vector<std::int64_t>& minutes) {
    // `t` is a copy, so erasing here leaves the caller's whole timeline intact for the next set of
    // minutes.
    std::erase_if(t.info.frames, [&](const TimelineFrameDto& f) {
        // Integer division rounds toward zero: 599999 belongs to minute 9, 600000 and 659999 to
        // minute 10, and -600000 to minute -10.
        return std::find(minutes.begin(), minutes.end(), f.timestamp / 60000) == minutes.end();
    });
    return t;
}

// Compares the reader that picks minutes with the plain way of reading the whole timeline and
// erasing frames afterwards.
TEST(TimelineRead, OnlyTheFramesOfSomeMinutes) {
    // The times sit on both sides of the edges of minute 10, with one negative time and one frame
    // that has no participants at all.
    const std::string frames =
        R"([{"timestamp":0,"participantFrames":{"1":{"level":1}}},)"
        R"({"timestamp":599999,"participantFrames":{"1":{"level":9}}},)"
        R"({"timestamp":600000,"participantFrames":{"1":{"level":10},"2":{"xp":5}}},)"
        R"({"timestamp":659999,"participantFrames":{"1":{"level":11}}},)"
        R"({"timestamp":900001,"participantFrames":{}},)"
        R"({"timestamp":-600000,"participantFrames":{"3":{"totalGold":7}}},)"
        R"({"timestamp":960000}])";
    auto whole = read_match_timeline_body(with_frames(frames));
    ASSERT_TRUE(whole) << message(whole);
    // The minutes are picked from the written compact form and not from the fetched body, so the
    // reader meets defaults already filled in.
    const std::string compact = write_match_timeline(*whole);
    // Beside plain hits there are an empty set and a minute without frames, which must both give
    // no frames, and {15, 10, 10}, where neither order nor repetition may change the result.
    const std::vector<std::vector<std::int64_t>> minute_sets = {{10, 15}, {0}, {-10}, {16}, {}, {3}, {15, 10, 10}};
    for (const auto& minutes : minute_sets) {
        SCOPED_TRACE(::testing::PrintToString(minutes));
        auto picked = read_timeline_minutes(compact, minutes);
        ASSERT_TRUE(picked) << message(picked);
        EXPECT_EQ(*picked, only_minutes(*whole, minutes));
    }
    auto ten_fifteen = read_timeline_minutes(compact, std::vector<std::int64_t>{10, 15});
    ASSERT_TRUE(ten_fifteen);
    // Skipping frames must not lose what surrounds them: the metadata and the interval are still
    // read.
    EXPECT_EQ(ten_fifteen->metadata.matchId, "NA1_1");
    EXPECT_EQ(ten_fifteen->info.frameInterval, 60000);
    // Minute 10 gives 600000 and 659999, minute 15 gives 900001. The frames keep the order of the
    // text.
    ASSERT_EQ(ten_fifteen->info.frames.size(), 3u);
    EXPECT_EQ(ten_fifteen->info.frames[1].timestamp, 659999);
}

TEST(TimelineRead, LookupOfAMissingParticipantFindsNothing) {
    auto t = read_match_timeline_body(with_frames(R"([{"timestamp":0,"participantFrames":null}])"));
    ASSERT_TRUE(t) << message(t);
    // A null map is read as an empty one, so a lookup by id simply counts 0.
    EXPECT_EQ(t->info.frames.at(0).participantFrames.count("3"), 0u);
}

// The input has undeclared keys and its members out of order; the output depends on the record
// alone.
TEST(TimelineWrite, OnlyDeclaredKeysInOrder) {
    auto t = read_match_timeline_body(with_frames(
        R"([{"events":[{"type":"x"}],"timestamp":5,"participantFrames":{"1":{"position":{"x":1},"xp":9,"participantId":1}}},{"timestamp":6}])"));
    ASSERT_TRUE(t) << message(t);
    // Members absent from the body are written with their defaults, such as the empty
    // `dataVersion` and the empty map of the second frame, while `events` and `position` are gone.
    EXPECT_EQ(write_match_timeline(*t),
              R"({"metadata":{"dataVersion":"","matchId":"NA1_1","participants":[]},"info":{"frameInterval":60000,)"
              R"("frames":[{"timestamp":5,"participantFrames":{"1":{"participantId":1,"totalGold":0,"currentGold":0,)"
              R"("minionsKilled":0,"jungleMinionsKilled":0,"xp":9,"level":0}}},{"timestamp":6,"participantFrames":{}}]}})");
}

}  // namespace
}  // namespace tavrix::riot
