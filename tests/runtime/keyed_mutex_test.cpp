/*
 * Checks a lock chosen by a string key: tasks on the same key take turns, tasks on different keys
 * do not wait for each other, and the lock's size is 0 again once the last guard is gone.
 */
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/keyed_mutex.hpp"
#include "runtime/runtime.hpp"

using namespace tavrix;

TEST(KeyedMutex, OneKeyExcludesOtherKeysDoNot) {
    rt::Runtime runtime(4);
    rt::KeyedMutex locks;
    auto a = runtime.block_on(locks.lock("a"));
    EXPECT_TRUE(a.owns_lock());
    // another key is free at once
    auto b = runtime.block_on(locks.lock("b"));
    EXPECT_EQ(locks.size(), 2u);

    std::promise<void> entered;
    auto waiter = runtime.spawn_future([](rt::KeyedMutex& l, std::promise<void>& p) -> Task<void> {
        auto g = co_await l.lock("a");
        p.set_value();
    }(locks, entered));
    auto entered_f = entered.get_future();
    EXPECT_EQ(entered_f.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    a.unlock();
    waiter.get();
    // The task has ended by now, so its promise is already set and a wait of zero is enough.
    EXPECT_EQ(entered_f.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    b.unlock();
    EXPECT_EQ(locks.size(), 0u);  // entries go with their last user
}

TEST(KeyedMutex, ExcludesUnderContentionPerKey) {
    rt::Runtime runtime(4);
    rt::KeyedMutex locks;
    int counters[2] = {0, 0};  // each guarded by its key only
    std::vector<std::future<void>> done;
    for (int t = 0; t < 8; ++t) {
        // t % 2 puts four of the eight tasks on each key, so each counter ends at 4 × 500 = 2000.
        done.push_back(runtime.spawn_future([](rt::KeyedMutex& l, int* c, int key) -> Task<void> {
            for (int i = 0; i < 500; ++i) {
                auto g = co_await l.lock(key ? "one" : "zero");
                const int v = c[key];
                // The write comes after the move, so a lock lost in moving could lose increments.
                // `moved` unlocks at the end of each round.
                rt::KeyedMutex::Guard moved = std::move(g);  // a moved guard keeps the lock
                c[key] = v + 1;
            }
        }(locks, counters, t % 2)));
    }
    for (auto& f : done) f.get();
    EXPECT_EQ(counters[0], 2000);
    EXPECT_EQ(counters[1], 2000);
    EXPECT_EQ(locks.size(), 0u);
}
