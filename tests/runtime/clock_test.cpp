/*
 * Tests a manual clock, whose time the test moves, and the system clock, by letting coroutines
 * sleep on a runtime and checking the time, the sleepers left and the order of waking. A test that
 * spawns sleepers first waits until the clock counts them, and only then moves the time or drops
 * them. Without that wait the time could move before a task sleeps, and its deadline would be
 * counted from the later time.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/runtime.hpp"

using namespace tavrix;
using namespace std::chrono_literals;

TEST(ManualClock, SleepersWakeWhenTheirDeadlineComesEarliestFirst) {
    rt::Runtime runtime(1);
    rt::ManualClock clock;
    const auto start = clock.now();
    std::mutex m;
    std::vector<int> woke;
    std::vector<std::future<void>> done;
    const std::vector<std::pair<int, std::chrono::milliseconds>> sleepers = {{0, 300ms}, {1, 100ms}, {2, 200ms}};
    for (auto [id, d] : sleepers) {
        // The coroutine gets all it needs as parameters, which live in its frame. Captures would
        // live in the lambda object, a temporary that is gone when this statement ends.
        done.push_back(runtime.spawn_future([](rt::ManualClock& c, std::mutex& mm, std::vector<int>& w, int i,
                                               std::chrono::milliseconds dd) -> Task<void> {
            co_await c.sleep(dd);
            std::lock_guard lk(mm);
            w.push_back(i);
        }(clock, m, woke, id, d)));
    }
    ASSERT_TRUE(clock.wait_for_sleepers(3));
    // At 150 ms only the 100 ms sleeper is due, so two remain. One more second brings the time to
    // 1150 ms, past both, and they wake by deadline: 2 (200 ms), then 0 (300 ms).
    clock.advance(150ms);
    done[1].get();
    EXPECT_EQ(clock.sleeper_count(), 2u);
    clock.advance(1s);
    done[0].get();
    done[2].get();
    EXPECT_EQ(woke, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(clock.now() - start, 1150ms);
    EXPECT_EQ(clock.sleeps(), (std::vector<rt::Clock::duration>{300ms, 100ms, 200ms}));
}

TEST(ManualClock, ZeroSleepAutoAdvanceAndAdvanceToNext) {
    rt::Runtime runtime(2);
    rt::ManualClock clock;
    const auto start = clock.now();
    runtime.block_on(clock.sleep(0s));
    EXPECT_EQ(clock.now(), start);
    EXPECT_FALSE(clock.advance_to_next());

    auto f = runtime.spawn_future(clock.sleep(5s));
    ASSERT_TRUE(clock.wait_for_sleepers(1));
    EXPECT_TRUE(clock.advance_to_next());
    f.get();
    EXPECT_EQ(clock.now() - start, 5s);

    // Nothing calls advance from here on, yet both sleeps end: 5 s + 2 s + 0.5 s gives 7500 ms.
    clock.set_auto_advance(true);
    runtime.block_on([](rt::Clock& c) -> Task<void> {
        co_await c.sleep(2s);
        co_await c.sleep(500ms);
    }(clock));
    EXPECT_EQ(clock.now() - start, 7500ms);
}

TEST(ManualClock, DroppedSleepersNeverResumeAndReleaseWhatTheirTasksHold) {
    // An endless loop that owns the clock it sleeps on: only dropping its sleep breaks the cycle.
    std::weak_ptr<rt::ManualClock> watched;
    std::atomic<int> rounds{0};
    {
        rt::Runtime runtime(2);
        auto clock = std::make_shared<rt::ManualClock>();
        watched = clock;
        auto loop = runtime.spawn_future([](std::shared_ptr<rt::ManualClock> c, std::atomic<int>& n) -> Task<void> {
            for (;;) {
                co_await c->sleep(5s);
                ++n;
            }
        }(clock, rounds));
        ASSERT_TRUE(clock->wait_for_sleepers(1));
        clock->advance(5s);
        // Once the loop sleeps again it has passed the increment, so rounds can be read without a
        // race.
        ASSERT_TRUE(clock->wait_for_sleepers(1));
        EXPECT_EQ(rounds.load(), 1);

        clock->drop_sleepers();
        EXPECT_EQ(clock->sleeper_count(), 0u);
        // The task's frame is destroyed without resuming: its promise is broken.
        ASSERT_EQ(loop.wait_for(10s), std::future_status::ready);
        try {
            loop.get();
            ADD_FAILURE() << "the loop ended";
        } catch (const std::future_error& e) {
            EXPECT_EQ(e.code(), std::future_errc::broken_promise);
        }
        clock->advance(1h);
        EXPECT_EQ(rounds.load(), 1);
    }
    EXPECT_TRUE(watched.expired());
}

TEST(SystemClock, SleepWaitsAtLeastTheDuration) {
    rt::Runtime runtime(2);
    auto clock = rt::system_clock();
    const auto before = clock->now();
    runtime.block_on(clock->sleep(20ms));
    EXPECT_GE(clock->now() - before, 20ms);
}
