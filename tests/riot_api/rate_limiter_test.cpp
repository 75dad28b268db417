/*
 * Tests the two windows of the limiter, by default 20 tokens a second and 100 in two minutes, on a
 * manual clock, so long waits cost almost no real time. An acquire needs a token from both windows
 * and otherwise sleeps on the clock. Some tests let the clock jump by itself and read the recorded
 * sleeps; others start the acquire as a task, wait until it sleeps and then advance. That order
 * matters, because moving the clock earlier would change the wait being measured.
 */
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "logging/log.hpp"
#include "rate_limiter/rate_limiter.hpp"

using namespace tavrix;
using namespace std::chrono_literals;
using riot::RateLimiter;
using riot::RateLimits;
using riot::RateWindow;

namespace {
struct Bench {
    rt::Runtime runtime{1};
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>();
    // Must stay below clock: members are initialized in the order of their declaration.
    rt::Clock::time_point start = clock->now();

    // Takes the tokens one after another. Without auto advance, an acquire that has to wait blocks
    // here for good, since nobody is left to move the clock.
    void acquire(RateLimiter& l, int n = 1) {
        for (int i = 0; i < n; ++i) runtime.block_on(l.acquire());
    }
    // The one-second window comes first, the two-minute window second.
    std::pair<RateWindow, RateWindow> windows(RateLimiter& l) { return runtime.block_on(l.windows()); }
};
}  // namespace

TEST(RateWindow, TryAcquireTable) {
    const auto t0 = rt::Clock::time_point{} + 1h;
    struct Case {
        const char* name;
        std::uint32_t remaining;
        rt::Clock::duration at;  // after window_start
        // Empty means a token was taken; otherwise the time until the window restarts, with
        // nothing taken.
        std::optional<rt::Clock::duration> wait;
        std::uint32_t remaining_after;
        rt::Clock::duration start_after;
    };
    // At 300 ms an empty window has 1000 - 300 = 700 ms left. A restart refills to 20 and takes
    // one, leaving 19, and the new window begins at the current time, 5.5 s and not 5 s. A clock
    // 200 ms early waits 1 s, not 1.2 s.
    const std::vector<Case> cases = {
        {"token available", 3, 100ms, std::nullopt, 2, 0ms},
        {"exhausted waits for the rest of the window", 0, 300ms, 700ms, 0, 0ms},
        {"exactly one window later restarts", 0, 1s, std::nullopt, 19, 1s},
        {"long after restarts at now", 0, 5500ms, std::nullopt, 19, 5500ms},
        {"clock earlier than the start counts as no time", 0, -200ms, 1s, 0, 0ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RateWindow w(1s, 20, t0);
        w.remaining = c.remaining;
        EXPECT_EQ(w.try_acquire(t0 + c.at), c.wait);
        EXPECT_EQ(w.remaining, c.remaining_after);
        EXPECT_EQ(w.window_start, t0 + c.start_after);
    }
    RateWindow full(1s, 2, t0);
    full.give_back();
    EXPECT_EQ(full.remaining, 2u);  // never above the maximum
}

TEST(RateLimiter, TwentyAtOnceThenTheTwentyFirstWaitsForTheSecond) {
    Bench b;
    b.clock->set_auto_advance(true);
    RateLimiter limiter(b.clock);
    b.acquire(limiter, 20);
    EXPECT_TRUE(b.clock->sleeps().empty());
    b.acquire(limiter);
    EXPECT_EQ(b.clock->sleeps(), (std::vector<rt::Clock::duration>{1s}));
    EXPECT_EQ(b.clock->now() - b.start, 1s);
    auto [sec, two] = b.windows(limiter);
    EXPECT_EQ(sec.remaining, 19u);
    // 21 of 100 are spent here, while the one-second window restarted and gave one.
    EXPECT_EQ(two.remaining, 79u);
}

TEST(RateLimiter, TheTwoMinuteWindowHoldsAndTheSecondTokenIsGivenBack) {
    Bench b;
    RateLimiter limiter(b.clock);
    for (int s = 0; s < 5; ++s) {
        b.acquire(limiter, 20);
        b.clock->advance(1s);
    }
    // t = 5 s: the one-second window has tokens, the two-minute window has none.
    auto pending = b.runtime.spawn_future(limiter.acquire());
    // The task runs on the runtime's thread, so its sleep can be read only once it is known to be
    // asleep.
    ASSERT_TRUE(b.clock->wait_for_sleepers(1));
    // The two-minute window began at 0 s, so at 5 s it has 120 - 5 = 115 s left.
    EXPECT_EQ(b.clock->sleeps().back(), 115s);
    // This returns while the task sleeps, so a waiting acquire must not lock others out.
    auto [sec, two] = b.windows(limiter);
    EXPECT_EQ(sec.remaining, 20u);  // restarted at 5 s and its token given back
    EXPECT_EQ(sec.window_start, b.start + 5s);
    EXPECT_EQ(two.remaining, 0u);
    b.clock->advance(115s);
    pending.get();
    auto [sec2, two2] = b.windows(limiter);
    EXPECT_EQ(sec2.remaining, 19u);
    EXPECT_EQ(two2.remaining, 99u);
    EXPECT_EQ(two2.window_start, b.start + 120s);
}

TEST(RateLimiter, BothExhaustedWaitsTheLongerRemainderNotTheSum) {
    Bench b;
    b.clock->set_auto_advance(true);
    RateLimiter limiter(b.clock, RateLimits{1, 2});
    b.acquire(limiter);
    b.clock->advance(300ms);
    b.acquire(limiter);  // waits 700 ms for the one-second window
    b.clock->advance(300ms);
    b.acquire(limiter);  // both exhausted now: waits 120 s - 1.3 s, not that plus 0.7 s
    // At 1.3 s the windows have 0.7 s and 118.7 s left; the longer sleep covers both, where the
    // sum would be 119.4 s.
    EXPECT_EQ(b.clock->sleeps(), (std::vector<rt::Clock::duration>{700ms, 118700ms}));
    EXPECT_EQ(b.clock->now() - b.start, 120s);
}

TEST(RateLimiter, AcquireExactlyAWindowLaterDoesNotWait) {
    Bench b;
    RateLimiter limiter(b.clock);
    b.acquire(limiter, 20);
    b.clock->advance(1s);
    // The boundary belongs to the new window, so all 20 tokens are there at exactly 1 s.
    b.acquire(limiter, 20);
    EXPECT_TRUE(b.clock->sleeps().empty());
}

TEST(RateLimiter, WaitIsLoggedInWholeMillisecondsTruncated) {
    Bench b;
    b.clock->set_auto_advance(true);
    auto filter = log::Filter::parse("tavrix=debug");
    ASSERT_TRUE(filter.has_value());
    log::Capture capture(*filter);
    RateLimiter limiter(b.clock);
    b.acquire(limiter, 20);
    b.clock->advance(100us);
    b.acquire(limiter);
    // Acquires with tokens log nothing; the one wait of 999.9 ms is logged as 999.
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u) << capture.text();
    // The first 28 characters of the line are left out of the comparison.
    EXPECT_EQ(lines[0].substr(28), "DEBUG tavrix::rate_limiter: Rate limiter: waiting for token wait_ms=999");
    // Truncation affects the log only; the sleep keeps its full 999.9 ms.
    EXPECT_EQ(b.clock->sleeps(), (std::vector<rt::Clock::duration>{1s - 100us}));
}

TEST(RateLimiter, ConcurrentTasksCountEveryToken) {
    rt::Runtime runtime(4);
    auto clock = std::make_shared<rt::ManualClock>();
    const auto start = clock->now();
    RateLimiter limiter(clock);
    std::mutex m;
    std::map<rt::Clock::duration, int> granted;  // tokens by the time they were given
    std::vector<std::future<void>> done;
    // What the task uses comes as parameters, which live in its frame: a capturing lambda would be gone before
    // the task runs.
    auto take_tokens = [](RateLimiter& limiter, std::mutex& m, std::map<rt::Clock::duration, int>& granted,
                          rt::ManualClock& clock, rt::Clock::time_point start) -> Task<void> {
        for (int i = 0; i < 25; ++i) {
            co_await limiter.acquire();
            // Locked after the co_await, so the mutex is never held while the task is suspended.
            std::lock_guard lk(m);
            // The time is exact because the clock moves only when every unfinished task sleeps.
            ++granted[clock.now() - start];
        }
    };
    for (int t = 0; t < 6; ++t) done.push_back(runtime.spawn_future(take_tokens(limiter, m, granted, *clock, start)));
    // Drive the clock like time, once every unfinished task sleeps: to the earliest sleeper's deadline.
    for (;;) {
        std::size_t unfinished = 0;
        for (auto& f : done) unfinished += f.wait_for(0s) != std::future_status::ready;
        if (unfinished == 0) break;
        // A task may finish after it was counted, and then that many sleepers never come; the 5 ms
        // limit leads back to a new count.
        if (clock->wait_for_sleepers(unfinished, 5ms)) clock->advance_to_next();
    }
    // Rethrows a task's exception. All tasks have ended, so granted can be read without the lock.
    for (auto& f : done) f.get();
    // 20 a second until the two-minute window's 100 are spent, then nothing until it restarts at 120 s.
    const std::map<rt::Clock::duration, int> expected = {{0s, 20},   {1s, 20},   {2s, 20},  {3s, 20},
                                                         {4s, 20},   {120s, 20}, {121s, 20}, {122s, 10}};
    EXPECT_EQ(granted, expected);
    auto [sec, two] = runtime.block_on(limiter.windows());
    // Six tasks take 150 tokens: 100 from the first window and 50 from this one.
    EXPECT_EQ(two.remaining, 50u);
    EXPECT_EQ(two.window_start, start + 120s);
    EXPECT_EQ(sec.remaining, 10u);
}
