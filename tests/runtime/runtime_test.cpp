#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <filesystem>
#include <iterator>
#include <vector>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "logging/log.hpp"
#include "runtime/runtime.hpp"

using namespace tavrix;

namespace {
Task<int> answer() { co_return 42; }
Task<int> fails() {
    throw std::runtime_error("boom");
    co_return 0;
}
}  // namespace

TEST(Runtime, BlockOnGivesValueAndException) {
    rt::Runtime runtime(2);
    EXPECT_EQ(runtime.block_on(answer()), 42);
    EXPECT_THROW(runtime.block_on(fails()), std::runtime_error);
    EXPECT_GE(runtime.worker_count(), 2u);
    rt::Runtime defaults;
    EXPECT_GE(defaults.worker_count(), 2u);
}

TEST(Runtime, ADesktopClientStartsTwoToFourWorkers) {
    struct Case {
        unsigned hardware;
        std::size_t workers;
    };
    // 0: the count is unknown
    const std::vector<Case> cases = {{0, 2}, {1, 2}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {16, 4}, {32, 4}, {256, 4}};
    for (const auto& c : cases) EXPECT_EQ(rt::default_worker_count(c.hardware), c.workers) << c.hardware;

    // the threads the default runtime starts on this machine: its workers and the blocking pool
    const auto threads = [] {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                                      std::filesystem::directory_iterator()));
    };
    // a sanitizer's own thread starts beside the process's first other thread: it is running before the count
    std::thread([] {}).join();
    const std::size_t before = threads();
    {
        rt::Runtime defaults;
        EXPECT_EQ(defaults.worker_count(), rt::default_worker_count(std::thread::hardware_concurrency()));
        EXPECT_LE(defaults.worker_count(), 4u);
        // every worker answers
        std::atomic<int> ran{0};
        for (int i = 0; i < 16; ++i) defaults.block_on([](std::atomic<int>& n) -> Task<void> { ++n; co_return; }(ran));
        EXPECT_EQ(ran.load(), 16);
        EXPECT_LE(threads() - before, 4u + 4u);
    }
}

TEST(Runtime, SpawnedTaskFailureIsLoggedAndDoesNotStopTheRuntime) {
    log::Capture capture;
    {
        rt::Runtime runtime(1);  // one worker: the failing task ends before the next one starts
        runtime.spawn([]() -> Task<void> {
            throw std::runtime_error("escaped");
            co_return;
        }());
        EXPECT_EQ(runtime.block_on(answer()), 42);
        // The failure's handler may still be queued behind the task above.
        for (int i = 0; i < 1000 && capture.text().find("Task failed") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto text = capture.text();
    EXPECT_NE(text.find("tavrix::runtime"), std::string::npos) << text;
    EXPECT_NE(text.find("Task failed"), std::string::npos) << text;
    EXPECT_NE(text.find("error=escaped"), std::string::npos) << text;
}

TEST(Runtime, RunBlockingUsesAnotherThreadAndResumesOnAWorker) {
    rt::Runtime runtime(2, 1);
    struct Seen {
        std::thread::id before, inside, after;
        int value = 0;
    };
    auto seen = runtime.block_on([&]() -> Task<Seen> {
        Seen s;
        s.before = std::this_thread::get_id();
        s.value = co_await runtime.run_blocking([&] {
            s.inside = std::this_thread::get_id();
            return 7;
        });
        s.after = std::this_thread::get_id();
        co_return s;
    }());
    EXPECT_EQ(seen.value, 7);
    EXPECT_NE(seen.inside, seen.before);
    EXPECT_NE(seen.inside, seen.after);
    EXPECT_NE(seen.after, std::this_thread::get_id());

    // void functions and exceptions cross back into the task.
    std::atomic<int> calls{0};
    runtime.block_on(runtime.run_blocking([&] { ++calls; }));
    EXPECT_EQ(calls.load(), 1);
    EXPECT_THROW(runtime.block_on(runtime.run_blocking([]() -> int { throw std::logic_error("x"); })),
                 std::logic_error);
}

TEST(Runtime, BlockingWorkDoesNotHoldAWorker) {
    // One worker: while a blocking function waits, other tasks still run on it.
    rt::Runtime runtime(1, 2);
    std::promise<void> release;
    auto gate = release.get_future().share();
    auto slow = runtime.spawn_future(runtime.run_blocking([gate] { gate.wait(); }));
    EXPECT_EQ(runtime.block_on(answer()), 42);
    release.set_value();
    slow.get();
}

namespace {
using namespace std::chrono_literals;

// Parks the calling task until its waiter is taken from `slot` (once `parked` is set) and fired.
Task<void> park_in(std::shared_ptr<rt::detail::WaiterPtr> slot, std::atomic<bool>& parked, std::shared_ptr<int> held,
                   std::atomic<bool>& resumed) {
    std::function<void(rt::detail::WaiterPtr)> park = [slot, &parked](rt::detail::WaiterPtr w) {
        *slot = std::move(w);
        parked = true;
    };
    co_await rt::detail::suspend(std::move(park));
    resumed = true;
    (void)held;
}
}  // namespace

// A task whose waiter is held outside the runtime (as an HTTP transfer holds it) is dropped with the runtime: its
// frame goes while the pools exist, and the waiter fired or destroyed later does nothing.
TEST(Runtime, AWaiterHeldOutsideOutlivesItsRuntimeAndItsTaskIsDropped) {
    for (const bool fire_after : {true, false}) {
        SCOPED_TRACE(fire_after ? "fired after the runtime ended" : "destroyed after the runtime ended");
        auto slot = std::make_shared<rt::detail::WaiterPtr>();
        std::atomic<bool> parked{false};
        std::atomic<bool> resumed{false};
        std::weak_ptr<int> frame;
        {
            rt::Runtime runtime(2);
            auto held = std::make_shared<int>(0);
            frame = held;
            runtime.spawn(park_in(slot, parked, std::move(held), resumed));
            for (int i = 0; i < 500 && !parked; ++i) std::this_thread::sleep_for(2ms);
            ASSERT_TRUE(parked.load());
            ASSERT_TRUE(*slot);
            EXPECT_TRUE((*slot)->pending());
            EXPECT_EQ(runtime.live_tasks(), 1u);
        }
        EXPECT_TRUE(frame.expired());
        ASSERT_TRUE(*slot);
        EXPECT_FALSE((*slot)->pending());
        if (fire_after) (*slot)->fire();
        slot->reset();
        EXPECT_FALSE(resumed.load());
    }
}

TEST(Runtime, StopLetsTasksEndWithinTheGraceThenTakesNoneAndDropsTheRest) {
    rt::Runtime runtime(2);
    std::atomic<bool> finished{false};
    runtime.spawn([](std::atomic<bool>& done) -> Task<void> {
        co_await rt::system_clock()->sleep(30ms);
        done = true;
    }(finished));
    // Waits on a lock that the test holds past the stop.
    auto lock = std::make_shared<rt::AsyncMutex>();
    auto held = lock->try_lock();
    ASSERT_TRUE(held);
    std::weak_ptr<int> waiting_frame;
    {
        auto token = std::make_shared<int>(0);
        waiting_frame = token;
        runtime.spawn([](std::shared_ptr<rt::AsyncMutex> m, std::shared_ptr<int>) -> Task<void> {
            auto g = co_await m->lock();
        }(lock, std::move(token)));
    }
    for (int i = 0; i < 500 && runtime.live_tasks() < 2; ++i) std::this_thread::sleep_for(2ms);
    EXPECT_FALSE(runtime.stopping());

    runtime.stop(300ms);
    EXPECT_TRUE(runtime.stopping());
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(runtime.live_tasks(), 1u);  // the waiter, dropped when the pools go

    std::weak_ptr<int> unstarted;
    {
        auto token = std::make_shared<int>(0);
        unstarted = token;
        runtime.spawn([](std::shared_ptr<int>, std::atomic<bool>& done) -> Task<void> {
            done = false;
            co_return;
        }(std::move(token), finished));
    }
    EXPECT_TRUE(unstarted.expired());
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(runtime.live_tasks(), 1u);
    EXPECT_FALSE(waiting_frame.expired());
    runtime.stop();  // again: nothing more happens
    // Released after the stop: the dropped waiter takes nothing.
    held->unlock();
    EXPECT_TRUE(lock->try_lock().has_value());
}
