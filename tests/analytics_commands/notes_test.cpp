// The game-notes commands: the file in the data directory, its failures, overlapping saves and killed writers.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "analytics/notes.hpp"
#include "base/atomic_file.hpp"
#include "commands/analytics.hpp"
#include "fixture.hpp"
#include "json/document.hpp"
#include "support/time_scale.hpp"

namespace tavrix::test {
namespace {

namespace fs = std::filesystem;
using analytics::GameNote;
using Notes = std::vector<GameNote>;

// The commands called in this process on a state of their own.
class NotesTest : public ::testing::Test {
protected:
    // Two levels below root and not made by the fixture, so a test can see what a save creates or
    // put something else in its place.
    fs::path dir() const { return root.path() / "data" / "app"; }
    fs::path file() const { return dir() / "game_notes.json"; }
    // Success and failure both become text, "null" or the error's message, so one comparison
    // checks either.
    std::string save(const std::string& id, const std::string& note) {
        auto r = runtime.block_on(commands::save_game_note(state, runtime, id, note));
        return r ? std::string("null") : r.error().to_string();
    }
    riot::ApiResult<Notes> notes() { return runtime.block_on(commands::get_game_notes(state, runtime)); }
    Notes notes_ok() {
        auto r = notes();
        EXPECT_TRUE(r) << r.error().to_string();
        return r ? *r : Notes{};
    }
    // Sorted because directory order is unspecified. Thanks to the error code, a directory that
    // does not exist gives an empty list and no exception.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir(), ec)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // Declared first because state takes its path from it. Members are destroyed in reverse order,
    // so the directory goes last.
    TempDir root{"tavrix-notes"};
    rt::Runtime runtime{4};
    state::AppState state{root.path() / "data" / "app", state::AppConfig{}};
};

TEST_F(NotesTest, FirstSaveCreatesTheDirectoryAndTheFile) {
    EXPECT_EQ(notes_ok(), Notes{});
    EXPECT_FALSE(fs::exists(root.path() / "data")) << "reading creates nothing";
    // The clock is read on both sides of the save. Both readings are cut to whole milliseconds for
    // the comparison, so a save within a single millisecond still fits the range.
    const auto before = std::chrono::system_clock::now();
    EXPECT_EQ(save("NA1_1", "farm better"), "null");
    const auto after = std::chrono::system_clock::now();
    const auto list = notes_ok();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].matchId, "NA1_1");
    EXPECT_EQ(list[0].note, "farm better");
    const auto ms = [](auto t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    };
    EXPECT_GE(list[0].createdAt, ms(before));
    EXPECT_LE(list[0].createdAt, ms(after));
    EXPECT_EQ(read_file(file()), analytics::write_notes(list));
    EXPECT_EQ(files(), (std::vector<std::string>{"game_notes.json"}));
}

// The list order, step by step: A B C, then B C A once A is saved again, then C A after the empty
// note removes B, then C A a.
TEST_F(NotesTest, ReplaceMoveAndDelete) {
    EXPECT_EQ(save("A", "a"), "null");
    EXPECT_EQ(save("B", "b"), "null");
    EXPECT_EQ(save("C", "c"), "null");
    const auto first_a = notes_ok()[0].createdAt;
    // createdAt counts milliseconds. Without a pause the second save of A could carry the same
    // value, and the strict comparison below would fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_EQ(save("A", "a again"), "null");
    auto list = notes_ok();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].matchId, "B");
    EXPECT_EQ(list[1].matchId, "C");
    EXPECT_EQ(list[2].matchId, "A");
    EXPECT_EQ(list[2].note, "a again");
    EXPECT_GT(list[2].createdAt, first_a);
    EXPECT_EQ(save("B", ""), "null");
    EXPECT_EQ(save("a", "lower case is another match"), "null");
    list = notes_ok();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].matchId, "C");
    EXPECT_EQ(list[2].matchId, "a");
    // an empty note for an id without a note rewrites the same content
    const std::string text = read_file(file());
    EXPECT_EQ(save("none", ""), "null");
    EXPECT_EQ(read_file(file()), text);
}

TEST_F(NotesTest, EmptyNoteWithoutAFileWritesAnEmptyList) {
    // Deleting from nothing still goes through the write, which creates the directory and a file
    // holding [].
    EXPECT_EQ(save("X", ""), "null");
    EXPECT_EQ(read_file(file()), "[]");
}

TEST_F(NotesTest, ContentThatDoesNotParseIsMovedAside) {
    const std::string bad = R"([{"matchId":"old","note":"kept somewhere"}])";  // no createdAt
    write_file(file(), bad);
    // A read treats such content as no notes and leaves it where it is. The move happens only in
    // the save that follows.
    EXPECT_EQ(notes_ok(), Notes{});
    EXPECT_EQ(read_file(file()), bad) << "reading changes nothing";
    EXPECT_EQ(save("new", "n"), "null");
    const auto names = files();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "game_notes.json");
    ASSERT_TRUE(names[1].starts_with("game_notes.json.corrupt-")) << names[1];
    const std::string stamp = names[1].substr(std::string("game_notes.json.corrupt-").size());
    EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(read_file(dir() / names[1]), bad);
    const auto list = notes_ok();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].matchId, "new");
    // One clock value gives both the name of the moved file and createdAt of the new note. Two
    // separate readings could differ by a millisecond.
    EXPECT_EQ(std::to_string(list[0].createdAt), stamp);
}

// Content that reads but does not parse is moved aside, while a file that cannot be read as text
// is left alone. Bytes that are not UTF-8 belong to the second kind. Reading and saving have to
// report the same error.
TEST_F(NotesTest, FilesThatCannotBeReadAreErrorsAndStayUntouched) {
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"a directory of that name", [&] { fs::create_directories(file() / "inner"); }, "Internal error: Is a directory"},
        {"not UTF-8", [&] { write_file(file(), "[\xff]"); }, "Internal error: stream did not contain valid UTF-8"},
        {"a link to itself", [&] { fs::create_directories(dir()); fs::create_symlink("game_notes.json", file()); },
         "Internal error: Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root.path() / "data");
        c.make();
        const auto listed = files();
        auto got = notes();
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().to_string(), c.error);
        EXPECT_EQ(save("A", "a"), c.error);
        EXPECT_EQ(files(), listed) << "nothing written, nothing moved";
    }
    // only a missing file counts as none: a data directory that is a file is an error, and nothing is written
    fs::remove_all(root.path() / "data");
    write_file(dir(), "not a directory");
    // This is a different failure from a file that does not exist, so it must not pass as an empty
    // list.
    EXPECT_EQ(notes().error().to_string(), "Internal error: Not a directory");
    EXPECT_EQ(save("A", "a"), "Internal error: Not a directory");
    EXPECT_EQ(read_file(dir()), "not a directory");
    // Root can read a file whatever its permission bits say, so this part would fail when run as
    // root.
    if (::geteuid() != 0) {
        fs::remove_all(root.path() / "data");
        write_file(file(), "[]");
        fs::permissions(file(), fs::perms::none);
        EXPECT_EQ(notes().error().to_string(), "Internal error: Permission denied");
        EXPECT_EQ(save("A", "a"), "Internal error: Permission denied");
        // Access comes back first, since the test itself has to read the file to see that the
        // refused save left it alone.
        fs::permissions(file(), fs::perms::owner_all);
        EXPECT_EQ(read_file(file()), "[]");
    }
}

TEST_F(NotesTest, DirectoryThatCannotBeCreated) {
    write_file(root.path() / "data", "a file where the parent should be");
    EXPECT_EQ(save("A", "a"), "Internal error: Not a directory");
    EXPECT_EQ(read_file(root.path() / "data"), "a file where the parent should be");
}

TEST_F(NotesTest, TextThatIsNotUtf8NeverReachesTheFile) {
    // The byte c3 opens a two-byte sequence that is never finished. The bytes ed a0 80 would
    // decode to U+D800, which UTF-8 does not allow. The message tells which argument was at fault.
    EXPECT_EQ(save("A\xc3", "a"), "Internal error: Match id is not valid UTF-8");
    EXPECT_EQ(save("A", "\xed\xa0\x80"), "Internal error: Note is not valid UTF-8");  // a surrogate
    EXPECT_FALSE(fs::exists(file()));
}

// Reading the list, changing it and writing it back has to act as one step. If two saves could
// start from the same list, the later write would drop the other's note.
TEST_F(NotesTest, OverlappingSavesAreAllKept) {
    constexpr int kSaves = 64;
    std::vector<std::future<riot::ApiResult<Unit>>> running;
    for (int i = 0; i < kSaves; ++i)
        running.push_back(runtime.spawn_future(commands::save_game_note(state, runtime, "M" + std::to_string(i), "n")));
    for (auto& f : running) EXPECT_TRUE(f.get());
    const auto list = notes_ok();
    EXPECT_EQ(list.size(), static_cast<std::size_t>(kSaves));
    // The size alone would miss one id kept twice and another lost, so distinct ids are counted
    // too.
    std::set<std::string> ids;
    for (const auto& n : list) ids.insert(n.matchId);
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kSaves));
    EXPECT_EQ(files(), (std::vector<std::string>{"game_notes.json"}));
}

// ---- through the runner ----

using NotesCommands = AnalyticsCommandsTest;

TEST_F(NotesCommands, ManyConcurrentSavesThroughTheRunner) {
    constexpr int kSaves = 40;
    // all lines in flight at once; answers come back as the saves finish
    std::string lines;
    for (int i = 0; i < kSaves; ++i)
        lines += R"({"id":)" + std::to_string(1000 + i) + R"(,"cmd":"save_game_note","args":{"matchId":"EUW1_)" +
                 std::to_string(i) + R"(","note":"note )" + std::to_string(i) + "\"}}" + (i + 1 < kSaves ? "\n" : "");
    // call() gives back one answer line, so the other 39 are read from the runner below.
    auto first = cli->call(lines);
    ASSERT_TRUE(first);
    int answered = 1;
    EXPECT_NE(first->find(R"("ok":null)"), std::string::npos) << *first;
    while (answered < kSaves) {
        auto line = cli->read_line();
        ASSERT_TRUE(line) << cli->log();
        EXPECT_NE(line->find(R"("ok":null)"), std::string::npos) << *line;
        ++answered;
    }
    auto all = call("get_game_notes", "{}");
    ASSERT_TRUE(all.ok) << all.error;
    auto doc = json::parse(all.value);
    ASSERT_TRUE(doc && doc->is_array());
    EXPECT_EQ(doc->size(), static_cast<std::size_t>(kSaves));
    EXPECT_EQ(call("get_game_notes", R"({"extra":1})").value, all.value);
    EXPECT_EQ(call("save_game_note", R"({"matchId":"x"})").error,
              "invalid args `note` for command `save_game_note`: command save_game_note missing required key note");
    // a file that does not parse: moved aside with a warning in the log
    write_file(data.path() / "game_notes.json", "{");
    EXPECT_EQ(call("get_game_notes", "{}").value, "[]");
    EXPECT_EQ(call("save_game_note", R"({"matchId":"y","note":"z"})").value, "null");
    EXPECT_NE(cli->log().find("Game notes file does not parse; moved aside"), std::string::npos) << cli->log();
}

// Opening a pipe that has no writer can block for good. The short limits make a command that waits
// on such a file fail the test, where it would otherwise hang.
TEST_F(NotesCommands, PipesDevicesAndHugeFilesAreReadErrorsAtOnce) {
    // Start-up is over after this call, so it does not count against the one-second limits below.
    ASSERT_TRUE(call("get_game_notes", "{}").ok);  // the runner is up
    const fs::path path = data.path() / "game_notes.json";
    for (const auto& kind : kUnreadableKinds) {
        SCOPED_TRACE(kind.name);
        fs::remove(path);
        ASSERT_TRUE(kind.make(path));
        const auto listed = names_in(data.path());
        // The names alone would not show a save that put a new file under the old name, so the
        // file's identity is compared as well.
        const std::string before = file_identity(path);
        const std::string error = std::string("Internal error: ") + kind.read_error;
        EXPECT_EQ(call("get_game_notes", "{}", scaled(std::chrono::seconds(1))).error, error);
        EXPECT_EQ(call("save_game_note", R"({"matchId":"A","note":"a"})", scaled(std::chrono::seconds(1))).error,
                  error);
        EXPECT_EQ(file_identity(path), before) << "nothing read into it, nothing written";
        EXPECT_EQ(names_in(data.path()), listed) << "nothing moved aside or written beside it";
        ASSERT_TRUE(cli->running());
    }
}

// A lock held inside one process would be enough for OverlappingSavesAreAllKept but not here,
// where 4 processes save 20 notes each, 80 in all, to the same file.
TEST_F(NotesCommands, SavesOfFourProcessesOnOneDirectoryAreAllKept) {
    constexpr int kRunners = 4, kSaves = 20;
    std::vector<std::vector<std::pair<std::string, std::string>>> calls(kRunners);
    std::set<std::string> expected;
    for (int r = 0; r < kRunners; ++r)
        for (int i = 0; i < kSaves; ++i) {
            // Runner and number are both in the id, as in EUW1_2_7, so no save replaces another
            // and a shortfall can only be a lost note.
            const std::string id = "EUW1_" + std::to_string(r) + "_" + std::to_string(i);
            expected.insert(id);
            calls[r].push_back({"save_game_note", R"({"matchId":")" + id + R"(","note":"from )" + std::to_string(r) + "\"}"});
        }
    const auto answers = call_in_runners(calls);
    for (const auto& runner : answers)
        for (const auto& a : runner) EXPECT_TRUE(a.ok && a.value == "null") << a.error;
    auto all = call("get_game_notes", "{}");
    ASSERT_TRUE(all.ok) << all.error;
    auto doc = json::parse(all.value);
    ASSERT_TRUE(doc && doc->is_array());
    std::set<std::string> kept;
    for (const auto& n : *doc) kept.insert(n["matchId"].get<std::string>());
    EXPECT_EQ(kept, expected) << kept.size() << " of " << expected.size() << " kept";
    EXPECT_EQ(names_in(data.path()), std::set<std::string>{"game_notes.json"});
}

// The kill comes 20 ms after sending in the first round and 15 ms later in each further one, up to
// 125 ms, so it meets the writes at different points. Whatever point it hits, the notes file must
// be absent or parse as a whole.
TEST_F(NotesCommands, AKilledWriterNeverLeavesATornFile) {
    const std::string big(50000, 'x');  // large notes make every write take a while
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        std::string lines;
        // Twenty notes of about 50 kB make a file of about 1 MB. The ids repeat in every round, so
        // later rounds replace notes and the file stays near that size.
        for (int i = 0; i < 20; ++i)
            lines += R"({"id":)" + std::to_string(i) + R"(,"cmd":"save_game_note","args":{"matchId":"R_)" +
                     std::to_string(i) + R"(","note":")" + big + std::to_string(round) + "\"}}" + (i < 19 ? "\n" : "");
        ASSERT_TRUE(cli->send(lines));
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 15 * round));
        cli->kill();
        const auto path = data.path() / "game_notes.json";
        // An early kill in the first round can come before any save has finished, and then there
        // is no file yet.
        if (fs::exists(path)) {
            auto notes = analytics::read_notes(read_file(path));
            ASSERT_TRUE(notes) << "torn file after a kill";
        }
        restart();
        auto all = call("get_game_notes", "{}");
        ASSERT_TRUE(all.ok) << all.error;
        // once old enough, the next save clears what the killed one left behind; a newer one may be the save of
        // another program on the same directory, and stays
        for (const auto& e : fs::directory_iterator(data.path())) {
            if (!e.path().filename().string().starts_with("game_notes.json.tmp")) continue;
            ASSERT_TRUE(make_older(e.path(), base::kStaleTempFileAge));
        }
        // A fresh temporary file that this runner did not make. It looks like another program's
        // write in progress and has to survive the cleanup, while the aged ones go.
        const auto other = data.path() / "game_notes.json.tmp-Other1";
        write_file(other, "[");
        ASSERT_EQ(call("save_game_note", R"({"matchId":"after","note":"n"})").value, "null");
        for (const auto& e : fs::directory_iterator(data.path())) {
            const std::string name = e.path().filename().string();
            if (e.path() == other) continue;
            EXPECT_FALSE(name.starts_with("game_notes.json.tmp")) << name;
        }
        EXPECT_TRUE(fs::exists(other));
        // Removed so that the next round's loop meets only what its own kill left.
        fs::remove(other);
    }
}

}  // namespace
}  // namespace tavrix::test
