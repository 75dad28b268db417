#pragma once
// Bounds on waits for other processes, stretched by TAVRIX_TEST_TIME_SCALE (a whole number, 1 when unset): the
// sanitizer preset's test environment sets it, as its programs run several times slower. A bound only ends a wait
// that would otherwise hang; what a test checks never depends on it.
#include <chrono>
#include <cstdlib>

namespace tavrix::test {

inline int time_scale() {
    static const int scale = [] {
        const char* text = std::getenv("TAVRIX_TEST_TIME_SCALE");
        const long n = text ? std::strtol(text, nullptr, 10) : 1;
        return n >= 1 && n <= 100 ? static_cast<int>(n) : 1;
    }();
    return scale;
}

template <class Rep, class Period>
std::chrono::duration<Rep, Period> scaled(std::chrono::duration<Rep, Period> bound) {
    return bound * time_scale();
}

}  // namespace tavrix::test
