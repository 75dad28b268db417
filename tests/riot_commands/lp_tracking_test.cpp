// record_lp_snapshot and get_lp_history through tavrix-cli: the file format, the cut to 100, unreadable and
// unparsable files, refused puuids, concurrent and killed writers.
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/atomic_file.hpp"
#include "commands_fixture.hpp"
#include "json/document.hpp"
#include "support/files.hpp"
#include "support/riot_hosts.hpp"
#include "support/time_scale.hpp"

namespace tavrix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Exercises the per-player history file from both sides: recording fetches the ranked entries from
// the fake server, appends one reading per entry and answers with the whole history, while reading
// only returns what is stored. Expected results are built from Reading lists, rendered by
// file_text() as the bytes on disk and by compact() as the command's answer. The time of a
// recording cannot be known beforehand, so tests take it from the answer with last_timestamp() and
// feed it to entries_at(). Later tests put several processes, and processes killed in mid-work, on
// one file.
constexpr std::size_t kLpLimit = 100;

// The members are filled by position in brace lists throughout, so their order matters: timestamp
// in milliseconds, tier, rank, points, wins, losses, queue.
struct Reading {
    long long timestamp;
    std::string tier, rank;
    int lp, wins, losses;
    std::string queue;
};

// The file form, written out by hand: two-space indent, ": " after keys, [] when empty, no final newline.
std::string file_text(const std::string& puuid, const std::vector<Reading>& readings) {
    // Texts are inserted without JSON escaping, here and in compact(), so the values must not need
    // any.
    std::string s = "{\n  \"puuid\": \"" + puuid + "\",\n  \"snapshots\": ";
    if (readings.empty()) return s + "[]\n}";
    s += "[\n";
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const Reading& r = readings[i];
        s += "    {\n";
        s += "      \"timestamp\": " + std::to_string(r.timestamp) + ",\n";
        s += "      \"tier\": \"" + r.tier + "\",\n";
        s += "      \"rank\": \"" + r.rank + "\",\n";
        s += "      \"leaguePoints\": " + std::to_string(r.lp) + ",\n";
        s += "      \"wins\": " + std::to_string(r.wins) + ",\n";
        s += "      \"losses\": " + std::to_string(r.losses) + ",\n";
        s += "      \"queueType\": \"" + r.queue + "\"\n";
        // Only the last reading goes without a comma; with two readings the first ends in "}," and
        // the second in "}".
        s += i + 1 < readings.size() ? "    },\n" : "    }\n";
    }
    return s + "  ]\n}";
}

// The same keys in the same order as file_text(), but on one line and without spaces, which is how
// both commands answer.
std::string compact(const std::string& puuid, const std::vector<Reading>& readings) {
    std::string s = R"({"puuid":")" + puuid + R"(","snapshots":[)";
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const Reading& r = readings[i];
        s += (i ? "," : "") + std::string(R"({"timestamp":)") + std::to_string(r.timestamp) + R"(,"tier":")" + r.tier +
             R"(","rank":")" + r.rank + R"(","leaguePoints":)" + std::to_string(r.lp) + R"(,"wins":)" +
             std::to_string(r.wins) + R"(,"losses":)" + std::to_string(r.losses) + R"(,"queueType":")" + r.queue + "\"}";
    }
    return s + "]}";
}

// The default reply of route_entries(). entries_at() holds the same two entries as readings, so
// the two must be changed together.
const std::string kEntries =
    R"([{"queueType":"RANKED_SOLO_5x5","tier":"GOLD","rank":"II","leaguePoints":42,"wins":10,"losses":8},)"
    R"({"queueType":"RANKED_FLEX_SR","tier":"SILVER","rank":"I","leaguePoints":7,"wins":3,"losses":4}])";
// Both readings carry the same timestamp, because one recording stamps all its entries with a
// single time.
std::vector<Reading> entries_at(long long ts) {
    return {{ts, "GOLD", "II", 42, 10, 8, "RANKED_SOLO_5x5"}, {ts, "SILVER", "I", 7, 3, 4, "RANKED_FLEX_SR"}};
}

// Uses the system clock, so that the value can be compared with the timestamps the commands store.
long long now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The timestamp of the last reading in a compact answer.
long long last_timestamp(const std::string& answer) {
    // Gives -1 when the answer is not JSON. The history must hold at least one reading, since
    // back() is taken without a check.
    auto doc = json::parse(answer);
    return doc ? (*doc)["snapshots"].back()["timestamp"].get<long long>() : -1;
}

class LpTrackingTest : public RiotCommandsTest {
protected:
    fs::path file(const std::string& puuid) const { return data_dir() / ("lp_history_" + puuid + ".json"); }
    // Routes on the EUW host only, so a recording has to name euw or EUW1 to get this reply.
    void route_entries(const std::string& puuid, const std::string& body = kEntries) {
        server.route(kEuw, "/lol/league/v4/entries/by-puuid/" + puuid, {Reply::json(body)});
    }
    std::vector<fs::path> corrupt_copies(const std::string& puuid) const {
        std::vector<fs::path> out;
        // Iterating over a directory that does not exist would throw, and before the first
        // recording it may be absent.
        if (!fs::exists(data_dir())) return out;
        for (const auto& e : fs::directory_iterator(data_dir()))
            if (e.path().filename().string().rfind("lp_history_" + puuid + ".json.corrupt-", 0) == 0)
                out.push_back(e.path());
        return out;
    }
};

TEST_F(LpTrackingTest, FirstReadingsCreateTheFile) {
    route_entries("P1");
    // The two clock readings enclose the call, so the stored time must lie between them. That
    // shows it is the current time in milliseconds without knowing its exact value.
    const long long before = now_ms();
    auto a = call("record_lp_snapshot", R"({"puuid":"P1","platform":"euw"})");
    const long long after = now_ms();
    ASSERT_TRUE(a.ok) << a.error;
    const long long ts = last_timestamp(a.value);
    EXPECT_GE(ts, before);
    EXPECT_LE(ts, after);
    EXPECT_EQ(a.value, compact("P1", entries_at(ts)));
    EXPECT_EQ(read_file(file("P1")), file_text("P1", entries_at(ts)));
    // Reading back gives the same text as the recording did, so both commands share one answer
    // form.
    EXPECT_EQ(call("get_lp_history", R"({"puuid":"P1"})").value, a.value);

    // the next reading is appended, the older ones kept
    server.clear_routes();
    route_entries("P1", R"([{"queueType":"RANKED_SOLO_5x5","tier":"GOLD","rank":"I","leaguePoints":0,"wins":11,"losses":8}])");
    // Without the restart, the second recording could be answered from the cached entries of the
    // first and would not see the new route.
    restart();  // a fresh api cache
    auto b = call("record_lp_snapshot", R"({"puuid":"P1","platform":"EUW1"})");
    ASSERT_TRUE(b.ok) << b.error;
    // Starts from the first two readings with their old time, so the comparison also proves that
    // appending does not restamp them.
    auto readings = entries_at(ts);
    readings.push_back({last_timestamp(b.value), "GOLD", "I", 0, 11, 8, "RANKED_SOLO_5x5"});
    EXPECT_EQ(b.value, compact("P1", readings));
    EXPECT_EQ(read_file(file("P1")), file_text("P1", readings));
}

TEST_F(LpTrackingTest, UnrankedAndNeverRecorded) {
    route_entries("U1", "[]");
    auto a = call("record_lp_snapshot", R"({"puuid":"U1","platform":"euw"})");
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value, R"({"puuid":"U1","snapshots":[]})");
    // A player without ranked entries still gets a file, with an empty list. Asking for a history
    // that was never recorded gives the same empty answer but must not create one.
    EXPECT_EQ(read_file(file("U1")), "{\n  \"puuid\": \"U1\",\n  \"snapshots\": []\n}");

    auto b = call("get_lp_history", R"({"puuid":"Never-Seen_9"})");
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_EQ(b.value, R"({"puuid":"Never-Seen_9","snapshots":[]})");
    EXPECT_FALSE(fs::exists(file("Never-Seen_9")));
}

TEST_F(LpTrackingTest, KeepsTheNewestHundred) {
    std::vector<Reading> old;
    // The numbers 1 to 99 serve as timestamps, points and wins, so each old reading can be
    // recognised.
    for (int i = 1; i <= 99; ++i) old.push_back({i, "IRON", "IV", i, i, 0, "RANKED_SOLO_5x5"});
    write_file(file("H1"), file_text("H1", old));
    route_entries("H1");
    auto a = call("record_lp_snapshot", R"({"puuid":"H1","platform":"euw"})");
    ASSERT_TRUE(a.ok) << a.error;
    // 99 old readings and 2 new ones make 101, one over the limit. Only the oldest, with timestamp
    // 1, goes, which leaves 98 old and 2 new.
    std::vector<Reading> expected(old.begin() + 1, old.end());
    for (const auto& r : entries_at(last_timestamp(a.value))) expected.push_back(r);
    ASSERT_EQ(expected.size(), 100u);
    EXPECT_EQ(a.value, compact("H1", expected));
    EXPECT_EQ(read_file(file("H1")), file_text("H1", expected));
}

TEST_F(LpTrackingTest, ExtraKeysAreReadAndNotWrittenBack) {
    write_file(file("X1"), R"({"puuid":"X1","note":"hi","snapshots":[{"timestamp":5,"tier":"GOLD","rank":"I",)"
                           R"("leaguePoints":1,"wins":2,"losses":3,"queueType":"RANKED_SOLO_5x5","extra":[1]}]})");
    const std::vector<Reading> kept = {{5, "GOLD", "I", 1, 2, 3, "RANKED_SOLO_5x5"}};
    EXPECT_EQ(call("get_lp_history", R"({"puuid":"X1"})").value, compact("X1", kept));
    // An empty reply adds no reading but still rewrites the file, so any difference in the text
    // comes from dropping "note" and "extra".
    route_entries("X1", "[]");
    auto a = call("record_lp_snapshot", R"({"puuid":"X1","platform":"euw"})");
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(read_file(file("X1")), file_text("X1", kept));
}

TEST_F(LpTrackingTest, UnparsableFilesAreMovedAsideBeforeTheWrite) {
    // Valid JSON can be unusable too: a bare number, a reading without most of its fields, a
    // missing snapshots list, and 3000000000 points, which is more than a signed 32-bit integer
    // holds (2147483647).
    const std::vector<std::string> contents = {"5", "{not json", R"({"puuid":"C1","snapshots":[{"timestamp":1}]})",
                                               R"({"puuid":"C1"})", R"({"puuid":"C1","snapshots":[{"timestamp":1,)"
                                               R"("tier":"G","rank":"I","leaguePoints":3000000000,"wins":1,"losses":1,"queueType":"Q"}]})"};
    route_entries("C1");
    int round = 0;
    for (const auto& content : contents) {
        SCOPED_TRACE(content);
        // Removes the copy of the previous round, so that the count of one below refers to this
        // round alone.
        for (const auto& p : corrupt_copies("C1")) fs::remove(p);
        write_file(file("C1"), content);
        // reading keeps its answer and leaves the file alone
        EXPECT_EQ(call("get_lp_history", R"({"puuid":"C1"})").value, R"({"puuid":"C1","snapshots":[]})");
        EXPECT_EQ(read_file(file("C1")), content);
        EXPECT_TRUE(corrupt_copies("C1").empty());

        auto a = call("record_lp_snapshot", R"({"puuid":"C1","platform":"euw"})");
        ASSERT_TRUE(a.ok) << a.error;
        const long long ts = last_timestamp(a.value);
        // The history starts afresh with the new readings; nothing is salvaged from the old
        // content, which survives only in the copy.
        EXPECT_EQ(a.value, compact("C1", entries_at(ts)));
        EXPECT_EQ(read_file(file("C1")), file_text("C1", entries_at(ts)));
        const auto copies = corrupt_copies("C1");
        ASSERT_EQ(copies.size(), 1u);
        // The copy's suffix is the very timestamp given to the new readings, so one time is taken
        // for both.
        EXPECT_EQ(copies[0].filename().string(), "lp_history_C1.json.corrupt-" + std::to_string(ts));
        EXPECT_EQ(read_file(copies[0]), content);
        ++round;
    }
    const std::string log = cli->log();
    std::size_t warns = 0;
    // Searching on from at + 1 steps past the match just found; starting at the same position
    // would loop for ever.
    for (auto at = log.find("WARN tavrix::commands::lp_tracking: "); at != std::string::npos;
         at = log.find("WARN tavrix::commands::lp_tracking: ", at + 1))
        ++warns;
    // Each round sends two commands over the bad file but may log only one warning, so five
    // contents make five warnings.
    EXPECT_EQ(warns, static_cast<std::size_t>(round)) << log;
}

TEST_F(LpTrackingTest, UnreadableFilesAndFailedRequestsChangeNothing) {
    // not UTF-8: an error for both commands, the file left as it is
    const std::string bad_utf8 = "{\"puuid\":\"B1\xff\",\"snapshots\":[]}";
    write_file(file("B1"), bad_utf8);
    route_entries("B1");
    EXPECT_EQ(call("get_lp_history", R"({"puuid":"B1"})").error, "Internal error: stream did not contain valid UTF-8");
    EXPECT_EQ(call("record_lp_snapshot", R"({"puuid":"B1","platform":"euw"})").error,
              "Internal error: stream did not contain valid UTF-8");
    EXPECT_EQ(read_file(file("B1")), bad_utf8);
    EXPECT_TRUE(corrupt_copies("B1").empty());

    // a directory where the file belongs
    fs::create_directories(file("D1"));
    route_entries("D1");
    EXPECT_EQ(call("get_lp_history", R"({"puuid":"D1"})").error, "Internal error: Is a directory");
    EXPECT_EQ(call("record_lp_snapshot", R"({"puuid":"D1","platform":"euw"})").error, "Internal error: Is a directory");

    // the Riot request fails: the file is not touched
    const std::string kept = file_text("R1", {{9, "GOLD", "I", 1, 1, 1, "RANKED_SOLO_5x5"}});
    write_file(file("R1"), kept);
    server.route(kEuw, "/lol/league/v4/entries/by-puuid/R1", {Reply::status(503, "busy")});
    EXPECT_EQ(call("record_lp_snapshot", R"({"puuid":"R1","platform":"euw"})").error,
              "Riot API returned 503: busy");
    EXPECT_EQ(call("record_lp_snapshot", R"({"puuid":"R1","platform":"venus"})").error,
              "Internal error: Unknown platform: venus");
    EXPECT_EQ(read_file(file("R1")), kept);

    // the data directory is a file: the file's metadata cannot be read, which is no "not found"
    fs::remove_all(data_dir());
    // With a plain file in the directory's place, looking up a path below it fails with "Not a
    // directory". Taking that for a missing file would give an empty history instead of an error.
    write_file(data_dir(), "not a directory");
    route_entries("N1");
    EXPECT_EQ(call("get_lp_history", R"({"puuid":"N1"})").error, "Internal error: Not a directory");
    EXPECT_EQ(call("record_lp_snapshot", R"({"puuid":"N1","platform":"euw"})").error, "Internal error: Not a directory");
    EXPECT_EQ(read_file(data_dir()), "not a directory");
}

TEST_F(LpTrackingTest, PipesDevicesAndHugeFilesAreReadErrorsAtOnce) {
    route_entries("O1");
    // Starting the program takes time of its own, which must not count against the short limits
    // below.
    ASSERT_TRUE(call("get_lp_history", R"({"puuid":"O1"})").ok);  // the runner is up
    fs::create_directories(data_dir());
    for (const auto& kind : kUnreadableKinds) {
        SCOPED_TRACE(kind.name);
        fs::remove(file("O1"));
        ASSERT_TRUE(kind.make(file("O1")));
        // The listing and the file's identity are taken before the commands run, so a copy, a
        // temporary file or a replacement shows up as a difference afterwards.
        const auto listed = names_in(data_dir());
        const std::string before = file_identity(file("O1"));
        const std::string error = std::string("Internal error: ") + kind.read_error;
        // The short limit is part of the check: opening a pipe that has no writer normally blocks,
        // so a plain read would hang here instead of reporting an error.
        EXPECT_EQ(call("get_lp_history", R"({"puuid":"O1"})", scaled(1s)).error, error);
        EXPECT_EQ(call("record_lp_snapshot", R"({"puuid":"O1","platform":"euw"})", scaled(1s)).error, error);
        EXPECT_EQ(file_identity(file("O1")), before) << "nothing read into it, nothing written";
        EXPECT_EQ(names_in(data_dir()), listed) << "nothing moved aside or written beside it";
        ASSERT_TRUE(cli->running());
    }
}

TEST_F(LpTrackingTest, PuuidsThatAreNoFileNamesAreRefused) {
    // These are pasted into JSON text, so "a\\\\b" reaches the command as a, one backslash, b, and
    // the last one holds a NUL character. Even a single dot or space is refused, while the dash
    // and underscore of Never-Seen_9 were accepted earlier.
    const std::vector<std::string> puuids = {"../x", "..", ".", "a/b", "a\\\\b", "a:b", "", "a.b", "a b",
                                             "\u00e9t\u00e9", "p?count=1000&", "x\\u0000y"};
    for (const auto& p : puuids) {
        SCOPED_TRACE(p);
        EXPECT_EQ(call("get_lp_history", R"({"puuid":")" + p + "\"}").error, "Internal error: Invalid puuid");
        EXPECT_EQ(call("record_lp_snapshot", R"({"puuid":")" + p + R"(","platform":"euw"})").error,
                  "Internal error: Invalid puuid");
    }
    // The puuid is checked before anything is fetched, so it cannot end up in a request path
    // either.
    EXPECT_EQ(server.request_count(), 0u);
    EXPECT_FALSE(fs::exists(data_dir()) && !fs::is_empty(data_dir()) &&
                 std::any_of(fs::directory_iterator(data_dir()), fs::directory_iterator(),
                             [](const auto& e) { return e.path().filename().string().rfind("lp_history", 0) == 0; }));
    EXPECT_FALSE(fs::exists(data_dir().parent_path() / "x.json"));
}

TEST_F(LpTrackingTest, ConcurrentRecordingsOfOnePlayerAllLand) {
    route_entries("S1");
    std::vector<std::pair<std::string, std::string>> calls(12, {"record_lp_snapshot", R"({"puuid":"S1","platform":"euw"})"});
    const auto answers = call_all(calls);
    for (const auto& a : answers) EXPECT_TRUE(a.ok) << a.error;
    auto doc = json::parse(read_file(file("S1")));
    ASSERT_TRUE(doc);
    // 12 calls with 2 entries each give 24 readings. That is well below 100, so the cut cannot
    // hide a lost one.
    EXPECT_EQ((*doc)["snapshots"].size(), 24u);  // no call's readings lost to another's write
}

TEST_F(LpTrackingTest, RecordingsOfFourProcessesOnOnePlayerAllLand) {
    // 30 older readings and 80 new ones: the newest 100 are the last 20 old ones and every new one
    std::vector<Reading> old;
    // Timestamps 1 to 30 lie far before any real clock value, which lets the loop below tell old
    // readings from new ones by comparing with start.
    for (int i = 1; i <= 30; ++i) old.push_back({i, "IRON", "IV", i, i, 0, "RANKED_SOLO_5x5"});
    write_file(file("F1"), file_text("F1", old));
    route_entries("F1", R"([{"queueType":"RANKED_SOLO_5x5","tier":"GOLD","rank":"II","leaguePoints":42,"wins":10,"losses":8}])");
    // 4 runners with 20 recordings of one entry each give 80 new readings. With the 30 old ones
    // that is 110, so exactly 10 must be dropped.
    constexpr int kRunners = 4, kRecordings = 20;
    const std::vector<std::vector<std::pair<std::string, std::string>>> calls(
        kRunners, std::vector<std::pair<std::string, std::string>>(
                      kRecordings, {"record_lp_snapshot", R"({"puuid":"F1","platform":"euw"})"}));
    const long long start = now_ms();
    const auto answers = call_in_runners(calls);
    for (const auto& runner : answers)
        for (const auto& a : runner) EXPECT_TRUE(a.ok) << a.error;
    auto got = call("get_lp_history", R"({"puuid":"F1"})");
    ASSERT_TRUE(got.ok) << got.error;
    auto doc = json::parse(got.value);
    ASSERT_TRUE(doc);
    const auto& snapshots = (*doc)["snapshots"];
    ASSERT_EQ(snapshots.size(), 100u);
    std::size_t old_kept = 0, new_kept = 0;
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
        const long long ts = snapshots[i]["timestamp"].get<long long>();
        if (ts >= start) {
            ++new_kept;
            EXPECT_EQ(snapshots[i]["leaguePoints"].get<int>(), 42);
        } else {
            // The first old reading left has timestamp 11 and the twentieth has 30, so the
            // expected value grows by one with each old reading seen.
            EXPECT_EQ(ts, static_cast<long long>(11 + old_kept)) << "the oldest ten dropped, in order";
            EXPECT_EQ(new_kept, 0u) << "old readings stay before the new ones";
            ++old_kept;
        }
    }
    EXPECT_EQ(old_kept, 20u);
    EXPECT_EQ(new_kept, static_cast<std::size_t>(kRunners * kRecordings));
    // The history must be the only file left, with no temporary or other helper file beside it.
    EXPECT_EQ(names_in(data_dir()), std::set<std::string>{"lp_history_F1.json"});
}

// A process that took its time before waiting for its turn at the file could append an older
// reading after a newer one. The rounds give such a swap many chances to appear.
TEST_F(LpTrackingTest, FourProcessesRecordingOnePlayerKeepTheReadingsOldestFirst) {
    route_entries("O2", R"([{"queueType":"RANKED_SOLO_5x5","tier":"GOLD","rank":"II","leaguePoints":42,"wins":10,"losses":8}])");
    constexpr int kRunners = 4, kRecordings = 12, kRounds = 4;
    const std::vector<std::vector<std::pair<std::string, std::string>>> calls(
        kRunners, std::vector<std::pair<std::string, std::string>>(
                      kRecordings, {"record_lp_snapshot", R"({"puuid":"O2","platform":"euw"})"}));
    std::size_t expected = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        for (const auto& runner : call_in_runners(calls))
            for (const auto& a : runner) ASSERT_TRUE(a.ok) << a.error;
        // Each round adds 4 * 12 = 48 readings, so the expected size goes 48, 96, 100, 100, and
        // the last two rounds also check the order after a cut.
        expected = std::min<std::size_t>(expected + kRunners * kRecordings, kLpLimit);
        auto doc = json::parse(read_file(file("O2")));
        ASSERT_TRUE(doc);
        const auto& snapshots = (*doc)["snapshots"];
        ASSERT_EQ(snapshots.size(), expected);
        // Equal timestamps are allowed, as two recordings can fall in the same millisecond.
        for (std::size_t i = 1; i < snapshots.size(); ++i)
            ASSERT_LE(snapshots[i - 1]["timestamp"].get<long long>(), snapshots[i]["timestamp"].get<long long>())
                << "reading " << i << " is older than the one before it";
    }
}

TEST_F(LpTrackingTest, AKilledWriterLeavesTheOldOrTheNewHistory) {
    // Long tier texts make each write a few megabytes, so kills land while a file is being written.
    const std::string tier(20000, 'T');
    route_entries("K1", R"([{"queueType":"RANKED_SOLO_5x5","tier":")" + tier +
                            R"(","rank":"I","leaguePoints":1,"wins":1,"losses":1},{"queueType":"RANKED_FLEX_SR",)"
                            R"("tier":")" + tier + R"(","rank":"II","leaguePoints":2,"wins":2,"losses":2}])");
    std::vector<Reading> seed;
    // 90 readings with a 20000-character tier already make about 1.8 MB, and they leave room for
    // growth up to the limit of 100.
    for (int i = 0; i < 90; ++i) seed.push_back({i, tier, "III", i, i, i, "RANKED_SOLO_5x5"});
    write_file(file("K1"), file_text("K1", seed));
    // A fixed seed repeats the same delays on each run, though where a kill lands still depends on
    // the machine.
    std::mt19937 rng(12345);
    std::size_t previous = seed.size();
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        // The previous round ended by killing the program, so each round needs a new one.
        restart();
        const std::string before = read_file(file("K1"));
        // All 30 commands are sent without waiting for answers, so that more writes are still to
        // come when the kill arrives.
        for (int i = 0; i < 30; ++i)
            ASSERT_TRUE(cli->send(R"({"id":)" + std::to_string(i) +
                                  R"(,"cmd":"record_lp_snapshot","args":{"puuid":"K1","platform":"euw"}})"));
        // after the first answer (a write is done), at some moment of the later writes
        ASSERT_TRUE(cli->read_line(std::chrono::seconds(30))) << cli->log();
        std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 60));
        cli->kill();
        // whatever moment the kill came, the file is a whole history in its own written form
        const std::string text = read_file(file("K1"));
        // One recording has been answered by now, so the file must differ from its state before
        // the round. A history that still equals it would mean an answer was given before the
        // write took effect.
        EXPECT_NE(text, before);
        auto doc = json::parse(text);
        ASSERT_TRUE(doc) << "a torn file of " << text.size() << " bytes";
        const auto& snaps = (*doc)["snapshots"];
        EXPECT_LE(snaps.size(), 100u);
        // The history grows up to 100 and then stays there; a smaller count would mean that
        // readings were lost.
        EXPECT_GE(snaps.size(), previous);
        std::vector<Reading> readings;
        for (const auto& s : snaps)
            readings.push_back({s["timestamp"].get<long long>(), s["tier"], s["rank"], s["leaguePoints"], s["wins"],
                                s["losses"], s["queueType"]});
        // Parsing alone would accept other spacing or extra keys. Writing the parsed readings out
        // again and comparing the bytes proves that the file is in the exact written form.
        EXPECT_EQ(text, file_text("K1", readings));
        previous = snaps.size();
        // A copy here would mean that a later writer had found the file unparsable and started the
        // history again.
        EXPECT_TRUE(corrupt_copies("K1").empty());
    }
    // Once old enough, what the kills left is cleared by the next write; a newer one may be another program's
    // write under way, and stays.
    const auto temp_files = [&] {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(data_dir()))
            if (e.path().filename().string().starts_with("lp_history_K1.json.tmp-")) out.push_back(e.path());
        return out;
    };
    // Makes sure there is at least one leftover to clear, as the kills may have left none.
    write_file(data_dir() / "lp_history_K1.json.tmp-Killed", "{");
    for (const auto& p : temp_files()) ASSERT_TRUE(make_older(p, base::kStaleTempFileAge));
    // Written only after the ageing loop, so it keeps its fresh time and is the one file the next
    // write must spare.
    const auto other = data_dir() / "lp_history_K1.json.tmp-Other1";
    write_file(other, "{");
    restart();
    auto last = call("record_lp_snapshot", R"({"puuid":"K1","platform":"euw"})");
    ASSERT_TRUE(last.ok) << last.error;
    EXPECT_EQ(temp_files(), std::vector<fs::path>{other});
}

}  // namespace
}  // namespace tavrix::test
