#pragma once
// A concurrent in-memory text cache with an entry limit and a lifetime counted from insertion. Reading an entry
// does not extend it; when the cache is full, expired entries go first, then the oldest stored one. Stored texts
// are immutable and may be shared with their readers, so a large one is held once.
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/runtime.hpp"

namespace tavrix::cache {

using SharedText = std::shared_ptr<const std::string>;

class TtlCache {
public:
    TtlCache(std::size_t max_entries, rt::Clock::duration time_to_live,
             std::shared_ptr<rt::Clock> clock = rt::system_clock());

    // A copy of the stored value, or nothing when absent or expired.
    std::optional<std::string> get(std::string_view key);
    // The stored value itself, shared (no copy); null when absent or expired.
    SharedText share(std::string_view key);
    // Stores or replaces the entry; its lifetime starts again.
    void put(std::string key, std::string value);
    void put(std::string key, SharedText value);
    void clear();

    std::size_t size() const;
    std::size_t max_entries() const { return max_entries_; }
    rt::Clock::duration time_to_live() const { return ttl_; }

private:
    struct Entry {
        SharedText value;
        rt::Clock::time_point stored;
        std::list<std::string>::iterator order;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    void evict_one(rt::Clock::time_point now);

    const std::size_t max_entries_;
    const rt::Clock::duration ttl_;
    std::shared_ptr<rt::Clock> clock_;
    mutable std::mutex m_;
    std::unordered_map<std::string, Entry, Hash, std::equal_to<>> entries_;
    std::list<std::string> order_;  // insertion order, oldest first
};

}  // namespace tavrix::cache
