#include "rate_limiter/rate_limiter.hpp"

#include <algorithm>

#include "logging/log.hpp"

namespace tavrix::riot {

namespace {
constexpr std::string_view kTarget = "tavrix::rate_limiter";
}

std::optional<RateWindow::duration> RateWindow::try_acquire(time_point now) {
    const duration elapsed = now > window_start ? now - window_start : duration::zero();
    if (elapsed >= window) {
        remaining = max_requests;
        window_start = now;
        if (remaining > 0) {
            --remaining;
            return std::nullopt;
        }
        return window;
    }
    if (remaining > 0) {
        --remaining;
        return std::nullopt;
    }
    return std::max(window - elapsed, duration::zero());
}

RateLimiter::RateLimiter(std::shared_ptr<rt::Clock> clock, RateLimits limits)
    : clock_(std::move(clock)),
      per_second_(std::chrono::seconds(1), limits.per_second, clock_->now()),
      per_two_minutes_(std::chrono::seconds(120), limits.per_two_minutes, clock_->now()) {}

Task<void> RateLimiter::acquire() {
    for (;;) {
        RateWindow::duration wait{};
        {
            auto guard = co_await mutex_.lock();
            const auto a = per_second_.try_acquire(clock_->now());
            const auto b = per_two_minutes_.try_acquire(clock_->now());
            if (!a && !b) co_return;
            if (!a) {
                per_second_.give_back();
                wait = *b;
            } else if (!b) {
                per_two_minutes_.give_back();
                wait = *a;
            } else {
                wait = std::max(*a, *b);
            }
        }
        const auto wait_ms = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(wait).count());
        log::debug(kTarget, "Rate limiter: waiting for token", {{"wait_ms", wait_ms}});
        co_await clock_->sleep(wait);
    }
}

Task<std::pair<RateWindow, RateWindow>> RateLimiter::windows() {
    auto guard = co_await mutex_.lock();
    co_return std::pair{per_second_, per_two_minutes_};
}

}  // namespace tavrix::riot
