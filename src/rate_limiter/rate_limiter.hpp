#pragma once
// The client-side request budget of one Riot API key: two fixed counting windows (20 per second, 100 per two
// minutes). acquire() returns once both windows gave a token; a window that cannot gives the other's token back.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "runtime/runtime.hpp"

namespace tavrix::riot {

struct RateWindow {
    using duration = rt::Clock::duration;
    using time_point = rt::Clock::time_point;

    duration window{};
    time_point window_start{};
    std::uint32_t max_requests = 0;
    std::uint32_t remaining = 0;

    RateWindow(duration w, std::uint32_t max, time_point now)
        : window(w), window_start(now), max_requests(max), remaining(max) {}

    // Takes a token (nullopt) or tells how long to wait; restarts the window once it has fully elapsed.
    std::optional<duration> try_acquire(time_point now);
    void give_back() {
        if (remaining < max_requests) ++remaining;
    }
};

struct RateLimits {
    std::uint32_t per_second = 20;
    std::uint32_t per_two_minutes = 100;
};

class RateLimiter {
public:
    explicit RateLimiter(std::shared_ptr<rt::Clock> clock = rt::system_clock(), RateLimits limits = {});

    // Waits (without holding a worker or the lock) until both windows gave a token. Never fails.
    Task<void> acquire();
    // A copy of both windows (per second, per two minutes).
    Task<std::pair<RateWindow, RateWindow>> windows();

    const std::shared_ptr<rt::Clock>& clock() const { return clock_; }

private:
    std::shared_ptr<rt::Clock> clock_;
    rt::AsyncMutex mutex_;
    RateWindow per_second_;
    RateWindow per_two_minutes_;
};

}  // namespace tavrix::riot
