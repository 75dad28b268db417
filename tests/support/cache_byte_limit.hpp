#pragma once
// The byte limit of a response cache, as one table for every cache that has one: texts of given sizes stored one
// after another on a moving clock, with the keys held and the bytes counted after each. Header only.
//
//   check_cache_byte_limit({.advance = ..., .put = ..., .held = ..., .bytes = ..., .size = ...});
//   // for a cache of 5 entries, 10 bytes and a 10-second lifetime
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace tavrix::test {

struct CacheUnderTest {
    std::function<void(std::chrono::milliseconds)> advance;    // moves the cache's clock
    std::function<void(const std::string&, std::size_t)> put;  // stores a text of that many bytes
    std::function<bool(const std::string&)> held;
    std::function<std::size_t()> bytes;
    std::function<std::size_t()> size;
};

inline void check_cache_byte_limit(const CacheUnderTest& cache) {
    using std::chrono::milliseconds;
    const struct Step {
        const char* what;
        std::string key;
        std::size_t size;
        milliseconds advance;
        std::string held;  // the keys held after the step
        std::size_t bytes;
    } steps[] = {
        {"two fit", "a", 4, milliseconds(0), "a", 4},
        {"two fit", "b", 4, milliseconds(0), "ab", 8},
        {"the oldest makes room", "c", 4, milliseconds(0), "bc", 8},
        {"larger than the limit: not stored", "d", 11, milliseconds(0), "bc", 8},
        {"a replacement larger than the limit: the older entry goes too", "b", 11, milliseconds(0), "c", 4},
        {"exactly the limit", "e", 10, milliseconds(0), "e", 10},
        {"a replacement of another size", "e", 3, milliseconds(5000), "e", 3},
        {"room without pushing out", "f", 3, milliseconds(0), "ef", 6},
        {"the expired entry goes, the younger stays", "g", 7, milliseconds(6000), "fg", 10},
        {"an empty text", "h", 0, milliseconds(0), "fgh", 10},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.what) + ": " + step.key);
        cache.advance(step.advance);
        cache.put(step.key, step.size);
        std::string held;
        for (const char* k : {"a", "b", "c", "d", "e", "f", "g", "h"})
            if (cache.held(k)) held += k;
        EXPECT_EQ(held, step.held);
        EXPECT_EQ(cache.bytes(), step.bytes);
        EXPECT_EQ(cache.size(), step.held.size());
    }
}

}  // namespace tavrix::test
