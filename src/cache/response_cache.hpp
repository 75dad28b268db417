#pragma once
// The two response caches of the Riot client: api (platform-host bodies, 500 entries, 300 s) and matches
// (regional-host match and timeline bodies, 200 entries, 86,400 s). Keys are host + path (query included).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cache/ttl_cache.hpp"

namespace tavrix::riot {

class ResponseCache {
public:
    explicit ResponseCache(std::shared_ptr<rt::Clock> clock = rt::system_clock());

    std::optional<std::string> cache_get_api(std::string_view key) { return api_.get(key); }
    void cache_put_api(std::string key, std::string body) { api_.put(std::move(key), std::move(body)); }
    std::optional<std::string> cache_get_match(std::string_view key) { return matches_.get(key); }
    void cache_put_match(std::string key, std::string body) { matches_.put(std::move(key), std::move(body)); }

    cache::TtlCache& api() { return api_; }
    cache::TtlCache& matches() { return matches_; }

private:
    cache::TtlCache api_;
    cache::TtlCache matches_;
};

}  // namespace tavrix::riot
