#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/runtime.hpp"

using namespace tavrix;

namespace {
struct Log {
    std::mutex m;
    std::vector<std::string> events;
    void add(std::string e) {
        std::lock_guard lk(m);
        events.push_back(std::move(e));
    }
    std::vector<std::string> get() {
        std::lock_guard lk(m);
        return events;
    }
};
}  // namespace

TEST(AsyncMutex, WaitersAreServedInArrivalOrderWithoutHoldingTheWorker) {
    rt::Runtime runtime(1);
    rt::AsyncMutex mutex;
    Log log;
    auto held = mutex.try_lock();
    ASSERT_TRUE(held.has_value());
    EXPECT_FALSE(mutex.try_lock().has_value());

    std::vector<std::future<void>> done;
    for (int i = 0; i < 5; ++i) {
        done.push_back(runtime.spawn_future([](rt::AsyncMutex& m, Log& l, int n) -> Task<void> {
            auto g = co_await m.lock();
            l.add(std::string("task").append(std::to_string(n)));
        }(mutex, log, i)));
    }
    // The single worker is free while five tasks wait for the lock.
    runtime.block_on([&]() -> Task<void> {
        log.add("other");
        co_return;
    }());
    held->unlock();
    for (auto& f : done) f.get();
    EXPECT_EQ(log.get(), (std::vector<std::string>{"other", "task0", "task1", "task2", "task3", "task4"}));
    EXPECT_TRUE(mutex.try_lock().has_value());
}

TEST(AsyncMutex, ExcludesUnderContention) {
    rt::Runtime runtime(4);
    rt::AsyncMutex mutex;
    int counter = 0;  // guarded by mutex only
    std::vector<std::future<void>> done;
    for (int t = 0; t < 8; ++t) {
        done.push_back(runtime.spawn_future([](rt::AsyncMutex& m, int& c) -> Task<void> {
            for (int i = 0; i < 1000; ++i) {
                auto g = co_await m.lock();
                int v = c;
                c = v + 1;
            }
        }(mutex, counter)));
    }
    for (auto& f : done) f.get();
    EXPECT_EQ(counter, 8000);
}

TEST(AsyncRwLock, ReadersShareWritersExcludeAndOrderIsFair) {
    // Every holder sleeps on a manual clock while it holds the lock; the number of sleepers at each step is the
    // number of tasks holding the lock together.
    struct Case {
        const char* name;
        std::string ops;              // r = reader, w = writer, all queued behind an initial writer
        std::vector<std::size_t> together;  // holders at each step
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"readers share", "rrr", {3}, {"r0+", "r1+", "r2+", "r0-", "r1-", "r2-"}},
        {"writer waits for readers before it, later readers wait for it",
         "rwr",
         {1, 1, 1},
         {"r0+", "r0-", "w1+", "w1-", "r2+", "r2-"}},
        {"readers after a writer share", "wrr", {1, 2}, {"w0+", "w0-", "r1+", "r2+", "r1-", "r2-"}},
        {"writers one at a time", "ww", {1, 1}, {"w0+", "w0-", "w1+", "w1-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rt::Runtime runtime(1);
        rt::ManualClock clock;
        rt::AsyncRwLock lock;
        Log log;
        auto gate = runtime.block_on(lock.write());
        std::vector<std::future<void>> done;
        for (std::size_t i = 0; i < c.ops.size(); ++i) {
            const bool write = c.ops[i] == 'w';
            std::string name(1, c.ops[i]);
            name.append(std::to_string(i));
            done.push_back(runtime.spawn_future([](rt::AsyncRwLock& l, rt::ManualClock& ck, Log& lg, bool w,
                                                   std::string n) -> Task<void> {
                if (w) {
                    auto g = co_await l.write();
                    lg.add(n + "+");
                    co_await ck.sleep(std::chrono::seconds(1));
                    lg.add(n + "-");
                } else {
                    auto g = co_await l.read();
                    lg.add(n + "+");
                    co_await ck.sleep(std::chrono::seconds(1));
                    lg.add(n + "-");
                }
            }(lock, clock, log, write, name)));
        }
        runtime.block_on([]() -> Task<void> { co_return; }());  // all tasks are queued now
        EXPECT_TRUE(log.get().empty());
        gate.unlock();
        for (std::size_t n : c.together) {
            ASSERT_TRUE(clock.wait_for_sleepers(n));
            // Let any task that could wrongly enter do so before counting.
            runtime.block_on([]() -> Task<void> { co_return; }());
            EXPECT_EQ(clock.sleeper_count(), n);
            clock.advance(std::chrono::seconds(1));
        }
        for (auto& f : done) f.get();
        EXPECT_EQ(log.get(), c.expected);
    }
}

// try_read shares the lock at once where read() would not wait, and gives nothing where it would: never past a
// writer that holds the lock or waits for it.
TEST(AsyncRwLock, TryReadSharesAtOnceOrGivesNothing) {
    rt::Runtime runtime(1);
    rt::AsyncRwLock lock;
    {
        auto a = lock.try_read();
        ASSERT_TRUE(a);
        auto b = lock.try_read();
        EXPECT_TRUE(b) << "readers share";
        auto r = runtime.block_on(lock.read());
        EXPECT_TRUE(r.owns_lock());
    }
    {
        auto w = runtime.block_on(lock.write());
        EXPECT_FALSE(lock.try_read()) << "a writer holds the lock";
    }
    // A reader holds the lock and a writer waits behind it: a new reader would overtake the writer.
    auto held = lock.try_read();
    ASSERT_TRUE(held);
    auto writer = runtime.spawn_future([](rt::AsyncRwLock& l) -> Task<bool> {
        auto g = co_await l.write();
        co_return g.owns_lock();
    }(lock));
    runtime.block_on([]() -> Task<void> { co_return; }());  // the writer is queued now
    EXPECT_FALSE(lock.try_read()) << "a writer waits";
    held.reset();
    EXPECT_TRUE(writer.get());
    EXPECT_TRUE(lock.try_read()) << "free again";

    rt::RwLocked<int> value(7);
    auto ref = value.try_read();
    ASSERT_TRUE(ref);
    EXPECT_EQ(**ref, 7);
}

TEST(RwLocked, GivesAccessUnderTheLock) {
    rt::Runtime runtime(2);
    rt::RwLocked<std::vector<int>> values(std::vector<int>{1});
    runtime.block_on([&]() -> Task<void> {
        {
            auto w = co_await values.write();
            w->push_back(2);
        }
        auto r = co_await values.read();
        EXPECT_EQ(*r, (std::vector<int>{1, 2}));
    }());
}

// Each case: a task holds the lock while it sleeps, a second waits for it, a third waits behind the second and owns
// the object the lock is in (as a command owns the state whose lock it waits on). When the runtime ends, the second
// is handed the lock but never runs; the lock must still pass on, or the third's wait and what it owns are left
// behind for ever.
struct LockOwner {
    rt::AsyncMutex mutex;
    rt::RwLocked<int> value{0};
};

enum class Take { Lock, Read, Write };

Task<void> take_and_sleep(std::shared_ptr<LockOwner> o, Take how, std::chrono::hours nap) {
    switch (how) {
        case Take::Lock: {
            auto g = co_await o->mutex.lock();
            co_await rt::system_clock()->sleep(nap);
            break;
        }
        case Take::Read: {
            auto g = co_await o->value.read();
            co_await rt::system_clock()->sleep(nap);
            break;
        }
        case Take::Write: {
            auto g = co_await o->value.write();
            co_await rt::system_clock()->sleep(nap);
            break;
        }
    }
}

TEST(Locks, ALockHandedToATaskThatNeverRunsStillPassesOnWhenTheRuntimeEnds) {
    struct Case {
        const char* name;
        Take holder, second, third;
    };
    const Case cases[] = {
        {"mutex", Take::Lock, Take::Lock, Take::Lock},
        {"read, write, read", Take::Read, Take::Write, Take::Read},
        {"write, write, read", Take::Write, Take::Write, Take::Read},
        {"write, read, write", Take::Write, Take::Read, Take::Write},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::weak_ptr<LockOwner> watched;
        {
            // One worker: the tasks start in the order they are spawned, each waits before the next starts.
            rt::Runtime runtime(1);
            auto owner = std::make_shared<LockOwner>();
            watched = owner;
            runtime.spawn(take_and_sleep(owner, c.holder, std::chrono::hours(1)));
            runtime.spawn(take_and_sleep(owner, c.second, std::chrono::hours(0)));
            runtime.spawn(take_and_sleep(owner, c.third, std::chrono::hours(0)));
            // Everything spawned so far has run up to its wait once this has run.
            runtime.block_on([]() -> Task<void> { co_return; }());
            owner.reset();
        }
        EXPECT_TRUE(watched.expired());
    }
}
