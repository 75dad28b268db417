#pragma once
// The byte limits of a response cache, as one table for every cache that has them: texts of given sizes stored one
// after another on a moving clock, with the keys held and the bytes counted after each. Header only.
//
//   check_cache_byte_limit({.advance = ..., .put = ..., .held = ..., .bytes = ..., .size = ...});
//   // for a cache of 5 entries, texts of at most 10 bytes, 24 bytes in all and a 10-second lifetime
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
        {"below both limits", "a", 4, milliseconds(0), "a", 4},
        {"below both limits", "b", 4, milliseconds(0), "ab", 8},
        {"below both limits", "c", 4, milliseconds(0), "abc", 12},
        {"below both limits", "d", 4, milliseconds(0), "abcd", 16},
        {"every entry below the total is kept", "e", 4, milliseconds(0), "abcde", 20},
        {"past the entry count: the oldest makes room", "f", 4, milliseconds(0), "bcdef", 20},
        {"a text larger than one may be: not stored", "g", 11, milliseconds(0), "bcdef", 20},
        {"a replacement larger than one may be: the older entry goes too", "b", 11, milliseconds(0), "cdef", 16},
        {"past the total: the oldest makes room", "g", 10, milliseconds(0), "defg", 22},
        {"exactly the total, two of the oldest making room", "h", 10, milliseconds(0), "fgh", 24},
        {"a replacement of another size", "h", 3, milliseconds(5000), "fgh", 17},
        {"the expired entries go, the younger stays", "a", 10, milliseconds(6000), "ah", 13},
        {"an empty text", "b", 0, milliseconds(0), "abh", 13},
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
