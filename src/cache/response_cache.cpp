/*
 * Sets both caches' entry limits and lifetimes and gives them one shared clock.
 */
#include "cache/response_cache.hpp"

#include <chrono>

namespace tavrix::riot {

ResponseCache::ResponseCache(std::shared_ptr<rt::Clock> clock)
    : api_(500, std::chrono::seconds(300), clock), matches_(200, std::chrono::seconds(86'400), clock) {}

}  // namespace tavrix::riot
