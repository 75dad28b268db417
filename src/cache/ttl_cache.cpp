/*
 * Keeps a hash map from key to text beside a list of the keys in the order they were stored. Each
 * map entry holds its place in the list, so erase can take it out of both without a search. A read
 * drops the entry it finds expired, and a store makes room through evict_one. Map, list and byte
 * count change together under one mutex, which callers of erase and evict_one must already hold.
 */
#include "cache/ttl_cache.hpp"

#include <algorithm>

namespace tavrix::cache {

namespace {
std::size_t size_of(const SharedText& text) { return text ? text->size() : 0; }
}  // namespace

TtlCache::TtlCache(std::size_t max_entries, rt::Clock::duration time_to_live, std::shared_ptr<rt::Clock> clock,
                   std::size_t max_text_bytes, std::size_t max_bytes)
    : max_entries_(max_entries),
      max_text_bytes_(std::min(max_text_bytes, max_bytes)),
      max_bytes_(max_bytes),
      ttl_(time_to_live),
      clock_(std::move(clock)) {}

std::optional<std::string> TtlCache::get(std::string_view key) {
    if (SharedText value = share(key)) return *value;
    return std::nullopt;
}

SharedText TtlCache::share(std::string_view key) {
    const auto now = clock_->now();
    std::lock_guard lk(m_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    // An entry exactly ttl_ old already counts as expired.
    if (now - it->second.stored >= ttl_) {
        erase(it);
        return nullptr;
    }
    return it->second.value;
}

void TtlCache::erase(Entries::iterator it) {
    bytes_ -= size_of(it->second.value);
    order_.erase(it->second.order);
    entries_.erase(it);
}

void TtlCache::evict_one(rt::Clock::time_point now) {
    // Expired entries first (all of them), else the oldest stored entry.
    bool removed = false;
    while (!order_.empty()) {
        auto e = entries_.find(order_.front());
        // Stored in order: nothing later is older.
        if (now - e->second.stored < ttl_) break;
        erase(e);
        removed = true;
    }
    if (!removed && !order_.empty()) erase(entries_.find(order_.front()));
}

void TtlCache::put(std::string key, std::string value) {
    put(std::move(key), share_text(std::move(value)));
}

void TtlCache::put(std::string key, SharedText value) {
    if (max_entries_ == 0) return;
    const auto now = clock_->now();
    const std::size_t size = size_of(value);
    std::lock_guard lk(m_);
    // The older entry goes before the size test, so a text too large to store still ends it, and
    // its bytes do not count against the new text.
    if (auto it = entries_.find(key); it != entries_.end()) erase(it);
    // From here size fits max_bytes_, since max_text_bytes_ never exceeds it: even a cache emptied
    // by the loop below has room.
    if (size > max_text_bytes_) return;
    while (!entries_.empty() && (entries_.size() >= max_entries_ || bytes_ + size > max_bytes_)) evict_one(now);
    // The list takes a copy, as the map takes the key itself by move.
    order_.push_back(key);
    auto order = std::prev(order_.end());
    entries_.emplace(std::move(key), Entry{std::move(value), now, order});
    bytes_ += size;
}

void TtlCache::clear() {
    std::lock_guard lk(m_);
    entries_.clear();
    order_.clear();
    bytes_ = 0;
}

std::size_t TtlCache::size() const {
    std::lock_guard lk(m_);
    return entries_.size();
}

std::size_t TtlCache::bytes() const {
    std::lock_guard lk(m_);
    return bytes_;
}

}  // namespace tavrix::cache
