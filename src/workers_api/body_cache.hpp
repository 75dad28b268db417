#pragma once
// The response cache of the statistics backend client: response bodies by full URL, at most `capacity` entries,
// bodies of at most `max_body_bytes` and `max_bytes` in all, each valid for `ttl` from its insertion or last
// replacement. Safe for concurrent use;
// bodies are shared and immutable, so a hit costs no copy.
#include <chrono>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/runtime.hpp"

namespace tavrix::workers_api {

using Body = std::shared_ptr<const std::string>;

class BodyCache {
public:
    BodyCache(std::size_t capacity, rt::Clock::duration ttl, std::shared_ptr<rt::Clock> clock,
              std::size_t max_body_bytes = kMaxBodyBytes, std::size_t max_bytes = kMaxBytes);

    // Far above what the backend's answers take, so that only answers of an outsize go uncached.
    static constexpr std::size_t kMaxBodyBytes = std::size_t{16} << 20;
    // Above what a full cache of the backend's answers takes, so that the capacity is what makes room, short of
    // answers of an outsize.
    static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

    // The body under key, or null when there is none or it has expired.
    Body get(std::string_view key) const;
    // Inserts or replaces; when full, expired entries go first, then the oldest insertions, until the body fits. A
    // body larger than max_body_bytes is not kept (and the key's older entry goes).
    void insert(std::string key, Body body);
    // Entries held, expired ones included until they are pushed out, and the bytes of their bodies.
    std::size_t size() const;
    std::size_t bytes() const;

private:
    struct Entry {
        Body body;
        rt::Clock::time_point stored;
        std::list<std::string>::iterator order;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    using Entries = std::unordered_map<std::string, Entry, Hash, std::equal_to<>>;
    void evict_locked(rt::Clock::time_point now, std::size_t incoming);
    void erase_locked(Entries::iterator it);

    const std::size_t capacity_;
    const std::size_t max_body_bytes_;
    const std::size_t max_bytes_;
    const rt::Clock::duration ttl_;
    std::shared_ptr<rt::Clock> clock_;
    mutable std::mutex m_;
    std::list<std::string> order_;  // keys, oldest insertion first
    Entries entries_;
    std::size_t bytes_ = 0;
};

}  // namespace tavrix::workers_api
