/*
 * Moves a manual clock by hand to check how long cached texts live and which of them leave when a
 * limit is reached. The first tests drive a single cache through its lifetime, entry limit and
 * byte limit; the next one follows a shared text out of and beside the cache; the last one checks
 * the pair of caches that holds API answers and matches. The cache and the test share one clock
 * object, so an entry ages only when the test advances it. That makes the order of storing,
 * advancing and reading part of what is checked.
 */
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "cache/response_cache.hpp"
#include "cache/ttl_cache.hpp"
#include "support/cache_byte_limit.hpp"

using namespace tavrix;
using namespace std::chrono_literals;

TEST(TtlCache, LifetimeRunsFromInsertionAndReadsDoNotExtendIt) {
    auto clock = std::make_shared<rt::ManualClock>();
    cache::TtlCache c(10, 300s, clock);
    EXPECT_FALSE(c.get("k").has_value());
    c.put("k", "v1");
    clock->advance(299s);
    // This read comes one second before the end. If reads renewed an entry, the next one at 300 s
    // would still find it.
    EXPECT_EQ(c.get("k"), "v1");
    clock->advance(1s);
    EXPECT_FALSE(c.get("k").has_value());  // 300 s after storing: gone
    c.put("k", "v2");
    clock->advance(200s);
    c.put("k", "v3");  // replacing restarts the lifetime
    clock->advance(200s);
    // The text v3 is 200 s old here, while v2 would have reached 400 s and passed the 300 s limit.
    EXPECT_EQ(c.get("k"), "v3");
    // Neither the expired text nor the replaced one may leave a second entry behind under the same
    // key.
    EXPECT_EQ(c.size(), 1u);
}

TEST(TtlCache, EntryLimitHoldsExpiredGoFirstThenTheOldest) {
    auto clock = std::make_shared<rt::ManualClock>();
    cache::TtlCache c(3, 10s, clock);
    c.put("a", "1");
    clock->advance(1s);
    c.put("b", "2");
    c.put("c", "3");
    c.put("d", "4");  // full: the oldest (a) leaves
    EXPECT_EQ(c.size(), 3u);
    EXPECT_FALSE(c.get("a").has_value());
    EXPECT_EQ(c.get("b"), "2");
    c.put("b", "2b");  // replacing does not grow the cache
    EXPECT_EQ(c.size(), 3u);
    clock->advance(9500ms);  // c and d expired, b (replaced) still alive
    c.put("e", "5");
    EXPECT_EQ(c.get("b"), "2b");
    EXPECT_EQ(c.get("e"), "5");
    EXPECT_LE(c.size(), 3u);

    // A limit of zero entries is allowed and turns storing off: the put is accepted silently and
    // the read finds nothing.
    cache::TtlCache none(0, 10s, clock);
    none.put("x", "y");
    EXPECT_FALSE(none.get("x").has_value());
}

TEST(TtlCache, ExpiredEntriesGiveWayFirstThenTheOldestInsertion) {
    auto clock = std::make_shared<rt::ManualClock>();
    cache::TtlCache c(3, 600s, clock);
    c.put("a", "1");
    c.put("b", "2");
    c.put("c", "3");
    clock->advance(100s);
    c.put("a", "4");       // a replacement starts a new lifetime and is the newest insertion
    clock->advance(500s);  // b and c have expired, a has not
    c.put("d", "5");
    // One free place would have been enough for d, but b and c, stored at 0 s and now 600 s old,
    // both leave. The entries left are a, renewed at 100 s, and d.
    EXPECT_EQ(c.size(), 2u);
    EXPECT_EQ(c.get("a"), "4");
    EXPECT_FALSE(c.share("b"));
    EXPECT_FALSE(c.share("c"));
    c.put("e", "6");
    c.put("f", "7");  // full with nothing expired: the oldest insertion goes
    EXPECT_EQ(c.size(), 3u);
    // Storing e filled the cache with a, d and e. The replacement at 100 s is still the oldest
    // insertion, so f pushes a out.
    EXPECT_FALSE(c.share("a"));
    for (const char* k : {"d", "e", "f"}) EXPECT_TRUE(c.share(k)) << k;
}

TEST(TtlCache, ByteLimitHoldsExpiredGoFirstThenTheOldest) {
    auto clock = std::make_shared<rt::ManualClock>();
    // The arguments are 5 entries, 10 s of life, 10 bytes for one text and 24 bytes in all.
    cache::TtlCache c(5, 10s, clock, 10, 24);
    EXPECT_EQ(c.max_text_bytes(), 10u);
    EXPECT_EQ(c.max_bytes(), 24u);
    // The shared check reaches the cache through these callbacks alone. `held` uses `share`, which
    // gives a null pointer for an absent key.
    test::check_cache_byte_limit({
        .advance = [&](std::chrono::milliseconds d) { clock->advance(d); },
        .put = [&](const std::string& key, std::size_t size) { c.put(key, std::string(size, 'x')); },
        .held = [&](const std::string& key) { return c.share(key) != nullptr; },
        .bytes = [&] { return c.bytes(); },
        .size = [&] { return c.size(); },
    });
    // Clearing must also reset the byte count, or later texts would find part of the limit already
    // used.
    c.clear();
    EXPECT_EQ(c.bytes(), 0u);
}

TEST(SharedText, TheLastHolderTakesTheTextOthersACopy) {
    // Text of this length lives on the heap, so its address shows whether it was moved. A short
    // string kept inside the object would change address even when moved.
    const std::string long_text(1000, 'x');  // beyond the string's own room
    {
        cache::SharedText only = cache::share_text(long_text);
        // The address has to be noted before the holder is moved away.
        const char* block = only->data();
        const std::string taken = cache::release_text(std::move(only));
        EXPECT_EQ(taken, long_text);
        EXPECT_EQ(taken.data(), block) << "moved, not copied";
    }
    {
        cache::TtlCache c(10, 300s, std::make_shared<rt::ManualClock>());
        c.put("k", cache::share_text(long_text));
        // The cache and `held` now share the text, so releasing `held` has to copy; taking the
        // block would empty the cached entry.
        cache::SharedText held = c.share("k");
        const std::string copy = cache::release_text(std::move(held));
        EXPECT_EQ(copy, long_text);
        EXPECT_NE(copy.data(), c.share("k")->data());
        EXPECT_EQ(*c.share("k"), long_text) << "the cache's text stays whole";
    }
}

TEST(ResponseCache, TwoIndependentCachesWithTheirLimits) {
    auto clock = std::make_shared<rt::ManualClock>();
    riot::ResponseCache rc(clock);
    EXPECT_EQ(rc.api().max_entries(), 500u);
    EXPECT_EQ(rc.api().time_to_live(), 300s);
    EXPECT_EQ(rc.matches().max_entries(), 200u);
    EXPECT_EQ(rc.matches().time_to_live(), 86400s);
    for (const cache::TtlCache* c : {&rc.api(), &rc.matches()}) {
        EXPECT_EQ(c->max_text_bytes(), cache::TtlCache::kMaxTextBytes);
        EXPECT_EQ(c->max_bytes(), cache::TtlCache::kMaxBytes);
    }
    // the capacity counts entries: a full cache of answers of a real size (one text, shared) keeps every one
    const cache::SharedText answer = cache::share_text(std::string(90 * 1000, 'x'));
    // Together the entries refer to 500 * 90,000 = 45,000,000 bytes of text, yet one block is in
    // memory. The entry full/0 is the oldest, so it would be the first to go if a byte limit were
    // reached early.
    for (int i = 0; i < 500; ++i) rc.api().put("full/" + std::to_string(i), answer);
    EXPECT_EQ(rc.api().size(), 500u);
    EXPECT_TRUE(rc.api().share("full/0"));
    for (int i = 0; i < 200; ++i) rc.matches().put("full/" + std::to_string(i), answer);
    EXPECT_EQ(rc.matches().size(), 200u);
    EXPECT_TRUE(rc.matches().share("full/0"));
    rc.api().clear();
    rc.matches().clear();
    // The same key goes into both caches with different bodies, so a mix-up between them would
    // show.
    rc.cache_put_api("host/path", "api body");
    rc.cache_put_match("host/path", "match body");
    EXPECT_EQ(rc.cache_get_api("host/path"), "api body");
    EXPECT_EQ(rc.cache_get_match("host/path"), "match body");
    // Past the 300 s of the API cache but far within the 86400 s of the matches cache.
    clock->advance(301s);
    EXPECT_FALSE(rc.cache_get_api("host/path").has_value());
    EXPECT_EQ(rc.cache_get_match("host/path"), "match body");
    clock->advance(86400s);
    EXPECT_FALSE(rc.cache_get_match("host/path").has_value());
    // Storing 600 and then 300 new keys overfills each cache by 100, and the sizes must stop at
    // the limits.
    for (int i = 0; i < 600; ++i) rc.cache_put_api(std::to_string(i), "v");
    EXPECT_EQ(rc.api().size(), 500u);
    for (int i = 0; i < 300; ++i) rc.cache_put_match(std::to_string(i), "v");
    EXPECT_EQ(rc.matches().size(), 200u);
}
