#pragma once
// A concurrent in-memory text cache with an entry limit, a limit on the bytes of each text and of all its texts,
// and a lifetime counted from insertion. Reading an entry does not extend it; when the cache is full, expired entries
// go first, then the oldest stored ones, until the new entry fits; a text larger than the limit of one text is not
// stored. Stored texts are immutable and may be shared with their readers, so a large one is held once.
#include <atomic>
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

// A text to share: made as a text of its own (not a const object), so that its last holder may take it.
inline SharedText share_text(std::string text) { return std::make_shared<std::string>(std::move(text)); }
// The text of `text` (made by share_text): moved out when no one else holds it, else copied.
inline std::string release_text(SharedText text) {
#if !defined(__SANITIZE_THREAD__)  // ThreadSanitizer does not see fences: there the text is copied
    if (text.use_count() == 1) {
        // the count is read relaxed: what the other holders did with the text happened before they let it go
        std::atomic_thread_fence(std::memory_order_acquire);
        return std::move(const_cast<std::string&>(*text));
    }
#endif
    return *text;
}

class TtlCache {
public:
    TtlCache(std::size_t max_entries, rt::Clock::duration time_to_live,
             std::shared_ptr<rt::Clock> clock = rt::system_clock(), std::size_t max_text_bytes = kMaxTextBytes,
             std::size_t max_bytes = kMaxBytes);

    // The bytes of one text a cache stores at most, unless told otherwise: far above what the services' answers
    // take, so that only answers of an outsize go uncached.
    static constexpr std::size_t kMaxTextBytes = std::size_t{16} << 20;
    // The bytes of all its texts, unless told otherwise: above what a full cache of the services' answers takes
    // (500 of 90 kB), so that the entry limit is what makes room, short of answers of an outsize.
    static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

    // A copy of the stored value, or nothing when absent or expired.
    std::optional<std::string> get(std::string_view key);
    // The stored value itself, shared (no copy); null when absent or expired.
    SharedText share(std::string_view key);
    // Stores or replaces the entry; its lifetime starts again. A text larger than max_text_bytes is not stored (and
    // the key's older entry goes).
    void put(std::string key, std::string value);
    void put(std::string key, SharedText value);
    void clear();

    std::size_t size() const;
    // The bytes of the texts held.
    std::size_t bytes() const;
    std::size_t max_entries() const { return max_entries_; }
    std::size_t max_text_bytes() const { return max_text_bytes_; }
    std::size_t max_bytes() const { return max_bytes_; }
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
    using Entries = std::unordered_map<std::string, Entry, Hash, std::equal_to<>>;
    void evict_one(rt::Clock::time_point now);
    void erase(Entries::iterator it);

    const std::size_t max_entries_;
    const std::size_t max_text_bytes_;
    const std::size_t max_bytes_;
    const rt::Clock::duration ttl_;
    std::shared_ptr<rt::Clock> clock_;
    mutable std::mutex m_;
    Entries entries_;
    std::list<std::string> order_;  // insertion order, oldest first
    std::size_t bytes_ = 0;
};

}  // namespace tavrix::cache
