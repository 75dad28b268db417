// The data directory's files as the saves leave them (modes, set-aside copies) and the directory's lock held by
// another process: saves wait for it a bounded time, reads and League client discovery never.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analytics/notes.hpp"
#include "commands/analytics.hpp"
#include "commands/lp_tracking.hpp"
#include "commands/settings.hpp"
#include "json/record.hpp"
#include "lcu/discovery.hpp"
#include "lcu/summoner.hpp"
#include "riot_api/client.hpp"
#include "state/dir_pass.hpp"
#include "support/fake_server.hpp"
#include "support/files.hpp"
#include "support/lcu_fixture.hpp"
#include "support/league_process.hpp"
#include "support/null_app.hpp"
#include "support/riot_hosts.hpp"
#include "support/time_scale.hpp"

namespace tavrix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Another process of the program holding the data directory's lock: a child that takes the flock, says so, and
// keeps it until told to let go, for 20 s at most. Killed when it goes.
class LockHolder {
public:
    // The constructor returns only after the child has reported. The child writes its byte after
    // flock succeeds, so reading one byte proves the lock is held. If the child fails instead, its
    // exit closes the last write end, the read gives 0 and holding() stays false.
    explicit LockHolder(const fs::path& dir) {
        fs::create_directories(dir);
        // Made before the fork, so that the child allocates nothing: in a process with several
        // threads, another thread could have held the allocator's lock at the moment of the fork.
        const std::string path = dir.string();
        // The child reports on "ready" and is let go through "go". Close-on-exec keeps the ends
        // out of programs started later; an inherited write end of "go" would hide the hangup the
        // child waits for.
        int ready[2], go[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        if (::pipe2(go, O_CLOEXEC) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            // The child opens the directory itself because a flock belongs to the open file
            // description. No other process shares this one, so the lock ends with the child.
            const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
            const char byte = 1;
            if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
            // No byte is ever sent on this pipe: the poll ends by the hangup when the parent
            // closes its end, or by the timeout.
            pollfd p{go[0], POLLIN, 0};
            (void)::poll(&p, 1, 20'000);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(go[0]);
        go_ = go[1];
        char byte = 0;
        holding_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    // Covers a test that stops early at a failed assertion. After release() both members are -1
    // and nothing is left to do here.
    ~LockHolder() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (go_ >= 0) ::close(go_);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool holding() const { return holding_; }
    // Lets the lock go (the child ends) and waits for it.
    void release() {
        // Closing comes before waiting, since the close is what ends the child's poll; the other
        // way round the wait would last until the child's timeout. Once waitpid returns, the
        // child's descriptors are closed and the lock is free.
        if (go_ >= 0) ::close(go_);
        go_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int go_ = -1;
    bool holding_ = false;
};

// A save's answer: "ok" or the error's display text, and when it came.
struct Outcome {
    std::string text;
    Clock::time_point at;
};

// The time is taken inside the coroutine as soon as the task ends, so it does not depend on when
// the test thread collects the future. The result's value is dropped; only success or the error
// text is kept.
template <class T>
Task<Outcome> outcome(Task<riot::ApiResult<T>> task) {
    auto r = co_await std::move(task);
    co_return Outcome{r ? std::string("ok") : r.error().to_string(), Clock::now()};
}

const std::string kEntries =
    R"([{"queueType":"RANKED_SOLO_5x5","tier":"GOLD","rank":"II","leaguePoints":42,"wins":10,"losses":8}])";

// The state of the League client fixture, its Riot client on a fake server, and the commands that keep the three
// data files.
class DataFilesTest : public LcuFixture {
protected:
    // The client's connections are led to the fake server, whose certificate is accepted through
    // the extra CA file. A failure throws because gtest's fatal assertions cannot be used in a
    // constructor. The route gives player P1 one GOLD entry, which is what record_lp() stores.
    DataFilesTest() {
        riot::RiotClientOptions o;
        const auto http = server.client_options();
        o.connect_to = http.connect_to;
        o.extra_ca_file = http.extra_ca_file;
        o.timeout = std::chrono::seconds(5);
        auto client = riot::RiotClient::create("RGAPI-00000000-0000-0000-0000-000000000000", o);
        if (!client) throw std::runtime_error(client.error().to_string());
        state->riot_client = std::move(*client);
        server.route(kEuw, "/lol/league/v4/entries/by-puuid/P1", [](const RecordedRequest&) {
            return Reply::json(kEntries);
        });
    }

    fs::path data() const { return state->app_data_dir; }
    fs::path config_file() const { return data() / "config.json"; }
    fs::path notes_file() const { return data() / "game_notes.json"; }
    fs::path lp_file() const { return data() / "lp_history_P1.json"; }

    Task<Outcome> save_settings(std::string theme) {
        state::AppConfig c;
        c.theme = std::move(theme);
        return outcome(commands::save_settings(*state, runtime, std::move(c)));
    }
    Task<Outcome> save_note(std::string id, std::string note) {
        return outcome(commands::save_game_note(*state, runtime, std::move(id), std::move(note)));
    }
    Task<Outcome> record_lp() { return outcome(commands::record_lp_snapshot(*state, runtime, "P1", "euw")); }

    // One file of each kind, each in its own form.
    void seed() {
        // The files are written directly and not through the saves. The live record is left alone:
        // config.json says "seeded" while state->config keeps its own theme, so a check can tell
        // which of the two it read.
        fs::create_directories(data());
        state::AppConfig c;
        c.theme = "seeded";
        write_file(config_file(), json::to_pretty(c));
        write_file(notes_file(), analytics::write_notes({{"NA1_1", "seeded", 5}}));
        commands::LpHistory h{"P1", {{7, "IRON", "IV", 1, 1, 1, "RANKED_SOLO_5x5"}}};
        write_file(lp_file(), json::to_pretty(h));
    }
    std::vector<std::string> contents() const {
        return {read_file(config_file()), read_file(notes_file()), read_file(lp_file())};
    }

    // Built before the constructor's body runs, which takes its options and adds a route to it.
    FakeServer server;
};

// The save's text when the lock stayed busy, in each file's error form.
const std::string kConfigBusy =
    "Internal error: Failed to write config file: " + std::string(state::kDirLockBusyText);
// The notes and LP saves give this shorter form; the config saves put their own prefix before the
// same lock text.
const std::string kBusy = "Internal error: " + std::string(state::kDirLockBusyText);

TEST_F(DataFilesTest, APeerHoldingTheLockDelaysNoReadNorDiscoveryAndSavesFailInTheirBound) {
    seed();
    const auto files_before = contents();
    // Names are compared as well as contents, since a leftover temporary file would not show in
    // the three files' text.
    const auto names_before = names_in(data());
    LockHolder peer(data());
    ASSERT_TRUE(peer.holding());

    // Four saves at once, each of a kind the program makes, all waiting on the peer.
    const auto start = Clock::now();
    // Each future is kept with the text it must fail with, so the loop near the end can check all
    // four alike.
    std::vector<std::pair<std::string, std::future<Outcome>>> saves;
    saves.emplace_back(kConfigBusy, runtime.spawn_future(save_settings("light")));
    // This update starts from a default record of its own, not from state->config.
    const state::AppConfig live;
    const fs::path dir = data();
    saves.emplace_back(kConfigBusy, runtime.spawn_future(outcome(state::update_config(
                                        runtime, *state->clock, live, dir,
                                        [](state::AppConfig& c) { c.lastGameName = "other"; }))));
    saves.emplace_back(kBusy, runtime.spawn_future(save_note("NA1_2", "new")));
    saves.emplace_back(kBusy, runtime.spawn_future(record_lp()));
    std::this_thread::sleep_for(300ms);  // each has reached the lock by now

    // Meanwhile every read and a discovery pass that finds a client answer at once.
    ClientInstall install;
    install.write_lockfile(lcu.port(), lcu.password());
    lcu.route("GET", std::string(lcu::kCurrentSummonerPath),
              {Reply::json(R"({"gameName":"Faker","tagLine":"KR1","puuid":"p"})")});
    // The process and the probe get the same tag, which ties the discovery pass to the client
    // started by this test.
    const std::string tag = unique_client_tag();
    LeagueProcess client({.args = {"--install-directory=" + install.posix_path(), "--region=EUW1"}, .tag = tag});
    // Each pass must start without a connection. Otherwise the port checked at the end of a round
    // could be left from an earlier one.
    disconnect();
    auto manual = std::make_shared<rt::ManualClock>();
    manual->set_auto_advance(true);  // the pass's own pause
    lcu::DetectionOptions options;
    options.clock = manual;
    options.probe.client_tag = tag;
    NullApp app;
    // Several rounds with a pause between them spread the reads over the saves' wait instead of
    // testing one moment of it.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const auto asked = Clock::now();
        // All four are started before the first is waited for, and they share one deadline counted
        // from "asked", so a slow one cannot lend its time to the next.
        auto notes = runtime.spawn_future(commands::get_game_notes(*state, runtime));
        auto lp = runtime.spawn_future(commands::get_lp_history(*state, runtime, "P1"));
        auto config = runtime.spawn_future(runtime.run_blocking([this] { return state::load_config(data()); }));
        auto pass = runtime.spawn_future(lcu::run_detection_pass(runtime, *state, app, options));
        const auto bound = asked + scaled(2s);
        ASSERT_EQ(notes.wait_until(bound), std::future_status::ready) << "notes read waited";
        ASSERT_EQ(lp.wait_until(bound), std::future_status::ready) << "LP history read waited";
        ASSERT_EQ(config.wait_until(bound), std::future_status::ready) << "config.json read waited";
        ASSERT_EQ(pass.wait_until(bound), std::future_status::ready) << "discovery waited";
        const auto n = notes.get();
        ASSERT_TRUE(n) << n.error().to_string();
        // Still the seeded note alone: the waiting save of NA1_2 must not show before it has the
        // lock.
        ASSERT_EQ(n->size(), 1u);
        EXPECT_EQ((*n)[0].note, "seeded");
        const auto h = lp.get();
        ASSERT_TRUE(h) << h.error().to_string();
        EXPECT_EQ(h->snapshots.size(), 1u);
        EXPECT_EQ(config.get().theme, "seeded");
        pass.get();
        EXPECT_EQ(connection().port, std::optional<std::uint16_t>(lcu.port())) << "the client was found";
        disconnect();
        std::this_thread::sleep_for(200ms);
    }

    // The saves give up once their bound has passed, with the reason, and leave every file as it was.
    for (auto& [expected, save] : saves) {
        SCOPED_TRACE(expected);
        // The deadline counts from the common start for all four saves, with some slack for the
        // scheduler. The lower limit below uses the same start, taken before any save was spawned,
        // so even a save that began late has to reach it.
        ASSERT_EQ(save.wait_until(start + state::kDirLockWait + scaled(5s)), std::future_status::ready);
        const Outcome o = save.get();
        EXPECT_EQ(o.text, expected);
        EXPECT_GE(o.at - start, state::kDirLockWait) << "it waited its bound";
    }
    EXPECT_EQ(contents(), files_before);
    EXPECT_EQ(names_in(data()), names_before) << "no temporary file or copy left";
    // The live record must still have its default theme, neither the "light" of the failed save
    // nor the "seeded" of the file.
    EXPECT_EQ(runtime.block_on(state->config.read())->theme, "dark-cyber") << "the failed save changed nothing";

    // Once the peer is gone, a save goes through at once.
    peer.release();
    const auto again = Clock::now();
    EXPECT_EQ(runtime.block_on(save_note("NA1_2", "new")).text, "ok");
    EXPECT_LT(Clock::now() - again, scaled(2s));
    EXPECT_NE(read_file(notes_file()).find("\"NA1_2\""), std::string::npos);
}

// The counterpart of the busy case: the lock is let go while the saves still wait, so they must
// succeed instead of running into their bound.
TEST_F(DataFilesTest, ALockLetGoWithinTheBoundIsTakenByTheWaitingSaves) {
    seed();
    LockHolder peer(data());
    ASSERT_TRUE(peer.holding());
    const auto start = Clock::now();
    auto settings = runtime.spawn_future(save_settings("light"));
    auto note = runtime.spawn_future(save_note("NA1_2", "new"));
    auto lp = runtime.spawn_future(record_lp());
    // Has to stay below kDirLockWait, or the saves would give up before the peer lets go.
    std::this_thread::sleep_for(800ms);
    // A zero wait only asks whether the future is ready and does not block.
    EXPECT_EQ(settings.wait_for(0s), std::future_status::timeout) << "a save went on while the peer held the lock";
    peer.release();
    const auto released = Clock::now();
    for (auto* f : {&settings, &note, &lp}) {
        // Beyond this point a save still waiting for the lock would have given up, so the answers
        // are due within the bound itself.
        ASSERT_EQ(f->wait_until(start + state::kDirLockWait), std::future_status::ready);
        const Outcome o = f->get();
        EXPECT_EQ(o.text, "ok");
        EXPECT_GE(o.at, released);
    }
    // A successful config save has to show in both places, in the file and in the live record.
    EXPECT_EQ(state::load_config(data()).theme, "light");
    EXPECT_EQ(runtime.block_on(state->config.read())->theme, "light");
    EXPECT_NE(read_file(notes_file()).find("\"NA1_2\""), std::string::npos);
    // The seeded history holds only an IRON snapshot, so GOLD can only come from the fake server's
    // entry.
    EXPECT_NE(read_file(lp_file()).find("\"GOLD\""), std::string::npos);
}

TEST_F(DataFilesTest, ASaveKeepsTheModeOfTheFileItReplacesANewFileTakesTheUmask) {
    struct File {
        const char* name;
        fs::path path;
        std::function<Task<Outcome>()> save;
    };
    // Makes each config and note text new ("t1", "t2" and so on). With a repeated text the check
    // that the file changed could fail although the save wrote it.
    int n = 0;
    const std::vector<File> files = {
        {"config.json", config_file(), [&] { return save_settings("t" + std::to_string(++n)); }},
        {"game_notes.json", notes_file(), [&] { return save_note("NA1_1", "n" + std::to_string(++n)); }},
        {"LP history", lp_file(), [&] { return record_lp(); }},
    };
    struct Case {
        const char* name;
        mode_t umask;
        int before;  // the file's mode before the save; -1: no file
        mode_t after;
    };
    // A new file gets 0666 without the umask's bits: 0644 under 022 and 0600 under 077. The first
    // two cases pick modes a fresh file would not get: 0600 where 022 would give 0644, and 0640
    // where 077 would give 0600.
    const std::vector<Case> cases = {
        {"private file", 022, 0600, 0600},
        {"group-readable file under 077", 077, 0640, 0640},
        {"new file under 022", 022, -1, 0644},
        {"new file under 077", 077, -1, 0600},
    };
    seed();
    for (const auto& f : files) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(f.name) + ", " + c.name);
            if (c.before < 0)
                fs::remove(f.path);
            else
                ASSERT_EQ(::chmod(f.path.c_str(), static_cast<mode_t>(c.before)), 0);
            // A missing file counts as empty text, so whatever the save writes differs from it.
            const std::string before = fs::exists(f.path) ? read_file(f.path) : "";
            {
                // The umask belongs to the whole process, so it also holds for the runtime's
                // threads. The block keeps it to this one save, which block_on finishes before the
                // mask goes.
                const Umask mask(c.umask);
                EXPECT_EQ(runtime.block_on(f.save()).text, "ok");
            }
            EXPECT_NE(read_file(f.path), before) << "the save wrote the file";
            EXPECT_EQ(mode_of(f.path), c.after);
        }
    }
}

// The time is passed in as 0 for each save, so the copies all want the same name. The file
// functions are called directly because they take that time as an argument.
TEST_F(DataFilesTest, UnreadableFilesSetAsideAtOneClockKeepEveryCopy) {
    struct File {
        const char* name;
        fs::path path;
        std::function<std::string()> save;  // at the clock's 0; "ok" or the error
    };
    const riot::LeagueEntryDto entry{};
    const std::vector<File> files = {
        {"game_notes.json", notes_file(),
         [&] {
             auto r = commands::save_game_note_file(data(), "NA1_1", "n", 0);
             return r ? std::string("ok") : r.error().to_string();
         }},
        {"lp_history_P1.json", lp_file(),
         [&] {
             auto r = commands::append_lp_snapshots(data(), "P1", {entry}, 0);
             return r ? std::string("ok") : r.error();
         }},
    };
    fs::create_directories(data());
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::vector<std::string> unreadable = {"{first", "[second", "third"};
        // Each round puts broken text over the good file the last save left, so each save has one
        // file to set aside: "{first" goes to .corrupt-0, "[second" to .corrupt-0-1 and "third" to
        // .corrupt-0-2.
        for (const auto& text : unreadable) {
            write_file(f.path, text);
            EXPECT_EQ(f.save(), "ok");
        }
        const std::string aside = f.path.filename().string() + ".corrupt-0";
        const std::vector<std::string> copies = {aside, aside + "-1", aside + "-2"};
        // Checks the order too: a later copy must take a new suffix and not replace or shift an
        // earlier one.
        for (std::size_t i = 0; i < copies.size(); ++i)
            EXPECT_EQ(read_file(data() / copies[i]), unreadable[i]) << copies[i];
    }
    // The exact contents of the directory: two files with three copies each, eight names. A
    // leftover temporary file would fail the comparison.
    std::set<std::string> expected;
    for (const auto& f : files) {
        expected.insert(f.path.filename().string());
        for (const char* suffix : {".corrupt-0", ".corrupt-0-1", ".corrupt-0-2"})
            expected.insert(f.path.filename().string() + suffix);
    }
    EXPECT_EQ(names_in(data()), expected);
}

}  // namespace
}  // namespace tavrix::test
