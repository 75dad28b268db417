#include <atomic>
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
