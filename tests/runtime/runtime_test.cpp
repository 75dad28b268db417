#include <atomic>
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
