#pragma once
// One item of a loop over matches or players: a rate-limit answer is waited out and the item asked once more.
//
//   auto got = co_await fetch_item(client.clock(), [&] { return riot::fetch_match(client, route, id); });
//   if (!got.result && !got.after_rate_limit) log::warn(...);   // a first failure that was no rate limit
//
// The wait follows the request road's rules: whole Retry-After seconds, at most kMaxRetryAfterSeconds; a longer
// ask drops the item without waiting.
#include <chrono>
#include <cstdint>
#include <utility>

#include "riot_api/client.hpp"
#include "riot_api/errors.hpp"
#include "runtime/runtime.hpp"

namespace tavrix::commands {

template <class T>
struct ItemOutcome {
    riot::ApiResult<T> result;
    // The first ask was answered with a rate limit (the result is the second ask's, or that rate limit).
    bool after_rate_limit = false;
};

template <class T, class Fetch>
Task<ItemOutcome<T>> fetch_item(rt::Clock& clock, Fetch fetch) {
    riot::ApiResult<T> first = co_await fetch();
    const auto* limited = first ? nullptr : first.error().template get_if<riot::ApiError::RateLimited>();
    if (!limited) co_return ItemOutcome<T>{std::move(first), false};
    const std::uint64_t seconds = limited->seconds;
    if (seconds > riot::kMaxRetryAfterSeconds) co_return ItemOutcome<T>{std::move(first), true};
    co_await clock.sleep(std::chrono::seconds(static_cast<std::int64_t>(seconds)));
    riot::ApiResult<T> second = co_await fetch();
    co_return ItemOutcome<T>{std::move(second), true};
}

}  // namespace tavrix::commands
