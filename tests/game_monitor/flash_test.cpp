// The Flash timers on the driven clock: start, reset, elapse, the view, the commands and their arguments.
#include "game_monitor/flash.hpp"

#include <chrono>
#include <functional>
#include <future>
#include <optional>

#include <gtest/gtest.h>

#include "app/command_table.hpp"
#include "dispatch/dispatcher.hpp"
#include "json/writer.hpp"
#include "support/files.hpp"
#include "support/null_app.hpp"

namespace tavrix::game_monitor {
namespace {

using namespace std::chrono_literals;
using std::chrono::system_clock;

// Makes an idle entry: riotId, rank, running and startedAt keep their defaults, which later tests
// read as empty strings, false and 0.0. The index goes into both enemyIndex and the champion name,
// so entry(1) is Champion1.
FlashTimerEntry entry(std::uint64_t index, bool flash = true, double cooldown = 300.0) {
    FlashTimerEntry e;
    e.championName = "Champion" + std::to_string(index);
    e.enemyIndex = index;
    e.cooldownSec = cooldown;
    e.hasFlash = flash;
    return e;
}

// Calls the list functions directly, with no lock, dispatcher or app state. Time moves only when a
// test moves the clock, which is why the expectations can compare doubles exactly.
class FlashTimers : public ::testing::Test {
protected:
    rt::ManualClock clock;
    // Goes through unix_now_secs, the same conversion the tests expect in startedAt, so a recorded
    // start can be compared without a tolerance.
    double t0() const { return unix_now_secs(clock); }
};

TEST_F(FlashTimers, TheClockInFractionalUnixSeconds) {
    clock.set_system_time(system_clock::time_point(1250ms));
    EXPECT_EQ(unix_now_secs(clock), 1.25);
    // 500 ns must survive the conversion as 0.0000005 s. Rounding to milli- or microseconds on the
    // way would lose it.
    clock.advance(std::chrono::nanoseconds(500));
    EXPECT_EQ(unix_now_secs(clock), 1.2500005);
    // A time before 1970 reads as 0.0, not as a negative number: -1 ms does not become -0.001.
    clock.set_system_time(system_clock::time_point(-1ms));
    EXPECT_EQ(unix_now_secs(clock), 0.0);
    clock.set_system_time(system_clock::time_point(-3600s));
    EXPECT_EQ(unix_now_secs(clock), 0.0);
    clock.set_system_time(system_clock::time_point(0s));
    EXPECT_EQ(unix_now_secs(clock), 0.0);
    clock.set_system_time(system_clock::time_point(1717200000s));
    EXPECT_EQ(unix_now_secs(clock), 1717200000.0);
}

TEST_F(FlashTimers, StartCountDownElapseAndRestart) {
    // The entries differ in what they allow: one with Flash, one without, and one with a shorter
    // cooldown of about 254.2 s. Only entry 0 is started here.
    FlashTimerList list = {entry(0), entry(1, false), entry(2, true, 300.0 * 100 / 118)};
    const double start = t0();
    start_flash_timer_entry(list, 0, clock);
    EXPECT_TRUE(list[0].running);
    EXPECT_EQ(list[0].startedAt, start);

    // 300 - 100.5 leaves 199.5. The state and the remainder come from startedAt and the clock when
    // the snapshot is taken, so nothing has to tick in between.
    clock.advance(100500ms);
    auto views = snapshot_flash_timers(list, clock);
    EXPECT_EQ(views[0].state, "running");
    EXPECT_EQ(views[0].remainingSeconds, 199.5);

    // A countdown in progress keeps its start.
    start_flash_timer_entry(list, 0, clock);
    // The second start came 100.5 s into the countdown. Had it been accepted, startedAt would now
    // be start + 100.5 and the remainder would jump back to 300.
    EXPECT_EQ(list[0].startedAt, start);

    // 100.5 + 199.7 passes the cooldown by 0.2 s. The remainder stops at 0.0 instead of going to
    // -0.2.
    clock.advance(199700ms);  // 300.2 s after the start
    views = snapshot_flash_timers(list, clock);
    EXPECT_EQ(views[0].state, "ready");
    EXPECT_EQ(views[0].remainingSeconds, 0.0);
    // Because the flag outlives the countdown, running alone does not tell whether a timer still
    // counts; the elapsed time has to be compared with the cooldown as well.
    EXPECT_TRUE(list[0].running);  // elapsed, not cleared

    // An elapsed countdown starts again from now.
    start_flash_timer_entry(list, 0, clock);
    EXPECT_EQ(list[0].startedAt, start + 300.2);
    EXPECT_EQ(snapshot_flash_timers(list, clock)[0].remainingSeconds, 300.0);

    // Exactly at the cooldown the entry is ready and may start again.
    clock.advance(300s);
    // Elapsed time equal to the cooldown already counts as ready. The restart that follows relies
    // on the same boundary and records 300.2 + 300 = 600.2.
    EXPECT_EQ(snapshot_flash_timers(list, clock)[0].state, "ready");
    start_flash_timer_entry(list, 0, clock);
    EXPECT_EQ(list[0].startedAt, start + 600.2);
}

TEST_F(FlashTimers, WithoutFlashOrBeyondTheListNothingStarts) {
    FlashTimerList list = {entry(0), entry(1, false)};
    start_flash_timer_entry(list, 1, clock);
    // Index 2 is the first one past a list of two, the place where an off-by-one bound would show.
    start_flash_timer_entry(list, 2, clock);
    // The largest index guards the bound check against wrapping: a test written as index + 1 <=
    // size would compute 0 and let it through.
    start_flash_timer_entry(list, std::numeric_limits<std::uint64_t>::max(), clock);
    EXPECT_FALSE(list[1].running);
    EXPECT_EQ(list[1].startedAt, 0.0);
    const auto views = snapshot_flash_timers(list, clock);
    ASSERT_EQ(views.size(), 2u);
    // An entry without Flash stays in the view and also reads "ready", so a reader has to look at
    // hasFlash to tell it from a timer that can be started.
    EXPECT_EQ(views[1].state, "ready");
    EXPECT_EQ(views[1].remainingSeconds, 0.0);
    EXPECT_FALSE(views[1].hasFlash);

    // With an empty list even index 0 is out of range. Each function must leave the list empty
    // rather than grow it to fit.
    FlashTimerList empty;
    start_flash_timer_entry(empty, 0, clock);
    reset_flash_timer_entry(empty, 0);
    set_flash_timer_riot_id(empty, 0, "x");
    set_flash_timer_rank(empty, 0, "GOLD", "I");
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(snapshot_flash_timers(empty, clock).empty());
}

TEST_F(FlashTimers, ResetTakesAnyStateBackToIdle) {
    FlashTimerList list = {entry(0), entry(1)};
    reset_flash_timer_entry(list, 1);  // idle stays idle
    EXPECT_FALSE(list[1].running);
    EXPECT_EQ(list[1].startedAt, 0.0);
    start_flash_timer_entry(list, 0, clock);
    clock.advance(10s);
    // Reset in mid-countdown clears both the flag and the start time, unlike elapsing, which
    // leaves them set.
    reset_flash_timer_entry(list, 0);
    EXPECT_FALSE(list[0].running);
    EXPECT_EQ(list[0].startedAt, 0.0);
    const auto views = snapshot_flash_timers(list, clock);
    EXPECT_EQ(views[0].state, "ready");
    EXPECT_EQ(views[0].remainingSeconds, 0.0);
    reset_flash_timer_entry(list, 9);
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(FlashTimers, NamesAndRanksOnlyForEntriesThatExist) {
    FlashTimerList list = {entry(0), entry(1)};
    set_flash_timer_riot_id(list, 1, "Faker");
    set_flash_timer_rank(list, 1, "CHALLENGER", "I");
    // Indexes 2 and 5 have no entry, so these calls change nothing; the size check at the end
    // shows that no entry was added for them.
    set_flash_timer_riot_id(list, 2, "Gone");
    set_flash_timer_rank(list, 5, "IRON", "IV");
    EXPECT_EQ(list[1].riotId, "Faker");
    EXPECT_EQ(list[1].rankTier, "CHALLENGER");
    EXPECT_EQ(list[1].rankDivision, "I");
    EXPECT_EQ(list[0].riotId, "");
    ASSERT_EQ(list.size(), 2u);
}

TEST_F(FlashTimers, TheViewInItsKeyOrder) {
    FlashTimerList list = {entry(0), entry(1, false)};
    list[0].riotId = "Faker";
    list[0].rankTier = "CHALLENGER";
    list[0].rankDivision = "I";
    list[0].hasCosmicInsight = true;
    start_flash_timer_entry(list, 0, clock);
    clock.advance(100500ms);
    // The whole text is compared, so key order and number format count too: 0.0 keeps its decimal,
    // and unset names and ranks appear as empty strings instead of being left out.
    EXPECT_EQ(json::to_compact(snapshot_flash_timers(list, clock)),
              R"([{"enemyIndex":0,"championName":"Champion0","riotId":"Faker","rankTier":"CHALLENGER",)"
              R"("rankDivision":"I","hasFlash":true,"hasCosmicInsight":true,"state":"running","remainingSeconds":199.5},)"
              R"({"enemyIndex":1,"championName":"Champion1","riotId":"","rankTier":"","rankDivision":"",)"
              R"("hasFlash":false,"hasCosmicInsight":false,"state":"ready","remainingSeconds":0.0}])");
}

// The commands through the dispatcher, on a state whose clock is driven.
class FlashCommands : public ::testing::Test {
protected:
    // The dispatcher is built from runtime and managed, so both must be declared before it. The
    // driven clock replaces the state's own before manage takes the state over, so the commands
    // run on the time the tests set.
    FlashCommands() : dispatcher(runtime, managed, std::make_shared<test::NullApp>(), app::command_table()) {
        auto st = state::build_app_state(dir.path(), "");
        EXPECT_TRUE(st.ok());
        (*st)->clock = clock;
        managed.manage(std::move(*st));
    }
    // Sends one command and waits up to 10 s for its answer, returned as the success flag and the
    // JSON text.
    std::pair<bool, std::string> call(std::string name, std::string payload) {
        // Shared with the callback, so the promise lives as long as the callback may still need
        // it, whichever thread answers.
        auto p = std::make_shared<std::promise<std::pair<bool, std::string>>>();
        auto f = p->get_future();
        EXPECT_TRUE(dispatcher.invoke_handler(dispatch::Invocation{
            std::move(name), std::move(payload), false, [p](bool ok, std::string json) { p->set_value({ok, json}); }}));
        EXPECT_EQ(f.wait_for(10s), std::future_status::ready);
        return f.get();
    }
    // Replaces the whole timer list under its write lock and returns once that is done, so the
    // next command sees it. State and list are passed as parameters because those live in the
    // coroutine's frame, while captures would live in the lambda object.
    void fill(FlashTimerList list) {
        runtime.block_on([](state::AppState& s, FlashTimerList l) -> Task<void> {
            *co_await s.flash_timers.write() = std::move(l);
        }(*managed.get(), std::move(list)));
    }

    // Declared first and so destroyed last: the directory outlasts the state that was built on its
    // path.
    test::TempDir dir;
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>();
    rt::Runtime runtime{2};
    state::Managed managed;
    dispatch::Dispatcher dispatcher;
};

TEST_F(FlashCommands, AnswersAndArguments) {
    using Answer = std::pair<bool, std::string>;
    EXPECT_EQ(call("get_flash_timers", "{}"), (Answer{true, "[]"}));
    // An index without an entry is not an error for the commands: with the list still empty, start
    // and reset both succeed with null.
    EXPECT_EQ(call("start_flash_timer", R"({"index":0})"), (Answer{true, "null"}));
    EXPECT_EQ(call("reset_flash_timer", R"({"index":3})"), (Answer{true, "null"}));

    fill({entry(0), entry(1)});
    EXPECT_EQ(call("start_flash_timer", R"({"index":1})"), (Answer{true, "null"}));
    EXPECT_EQ(call("start_flash_timer", R"({"index":2})"), (Answer{true, "null"}));
    // 300 - 60 gives the 240.0 expected in the listing for entry 1.
    clock->advance(60s);
    auto listed = call("get_flash_timers", "{}");
    EXPECT_TRUE(listed.first);
    EXPECT_NE(listed.second.find(R"("enemyIndex":1,"championName":"Champion1","riotId":"","rankTier":"",)"
                                 R"("rankDivision":"","hasFlash":true,"hasCosmicInsight":false,"state":"running",)"
                                 R"("remainingSeconds":240.0})"),
              std::string::npos)
        << listed.second;
    // Entry 1 was the only timer started, so after its reset "running" must not occur anywhere in
    // the listing.
    EXPECT_EQ(call("reset_flash_timer", R"({"index":1})"), (Answer{true, "null"}));
    EXPECT_EQ(call("get_flash_timers", "{}").second.find("running"), std::string::npos);

    // Arguments that are not a non-negative integer fail before the body runs.
    for (const char* bad : {R"({})", R"({"index":-1})", R"({"index":1.5})", R"({"index":"1"})", R"({"index":null})"}) {
        // The five payloads cover a missing, negative, fractional, quoted and null index. The
        // error has to name both the argument and the command that was called.
        for (const char* cmd : {"start_flash_timer", "reset_flash_timer"}) {
            auto a = call(cmd, bad);
            EXPECT_FALSE(a.first) << cmd << " " << bad;
            EXPECT_NE(a.second.find(std::string("invalid args `index` for command `") + cmd + "`"), std::string::npos)
                << a.second;
        }
    }
}

// The commands that only read state in memory answer on the calling thread before the dispatcher returns, and
// while their lock is taken they answer from their task once it is free: the same text either way.
TEST_F(FlashCommands, InMemoryReadsAnswerAtOnceAndTheSameFromTheirTask) {
    fill({entry(0), entry(1, false)});
    EXPECT_EQ(call("start_flash_timer", R"({"index":0})"), (std::pair<bool, std::string>{true, "null"}));
    // Leaves 298.5 s on entry 0. The clock then stands still, so the two answers compared below
    // can be equal even though the second comes at least 100 ms later.
    clock->advance(1500ms);
    auto st = managed.get();
    struct Case {
        const char* command;
        std::function<std::function<void()>()> take;  // takes the command's lock for writing; the result frees it
    };
    // Builds a function that takes the given lock only when called, so each case can first be
    // asked with its lock free. The guard sits in an optional to be dropped on demand, and in a
    // shared_ptr because std::function needs a copyable callable.
    auto holding = [this](auto& locked) {
        return [this, &locked]() -> std::function<void()> {
            auto w = std::make_shared<std::optional<std::decay_t<decltype(runtime.block_on(locked.write()))>>>(
                runtime.block_on(locked.write()));
            return [w] { w->reset(); };
        };
    };
    const Case cases[] = {
        {"get_flash_timers", holding(st->flash_timers)},
        {"get_settings", holding(st->config)},
        {"get_monitor_status", holding(st->monitor_state)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // A plain local is enough here, since the answer must arrive during invoke_handler. If it
        // is still empty afterwards, the command did not answer at once.
        std::optional<std::pair<bool, std::string>> now;
        ASSERT_TRUE(dispatcher.invoke_handler(dispatch::Invocation{
            c.command, "{}", false, [&now](bool ok, std::string json) { now.emplace(ok, std::move(json)); }}));
        ASSERT_TRUE(now) << "answered before invoke_handler returned";
        EXPECT_TRUE(now->first) << now->second;

        // With the write lock held, the call must be accepted but stay unanswered. The 100 ms
        // timeout shows it waiting, and release has to come before the longer wait or no answer
        // could arrive.
        auto release = c.take();
        auto p = std::make_shared<std::promise<std::pair<bool, std::string>>>();
        auto later = p->get_future();
        ASSERT_TRUE(dispatcher.invoke_handler(dispatch::Invocation{
            c.command, "{}", false, [p](bool ok, std::string json) { p->set_value({ok, std::move(json)}); }}));
        EXPECT_EQ(later.wait_for(100ms), std::future_status::timeout) << "waits for the lock";
        release();
        ASSERT_EQ(later.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(later.get(), *now);
    }
}

}  // namespace
}  // namespace tavrix::game_monitor
