/*
 * Keeps response bodies in a hash map, with a list of the keys in insertion order beside it. Each
 * entry holds its list position, so removal needs no search of the list. One mutex guards map,
 * list and byte count, which must change together; the _locked helpers expect it to be held.
 */
#include "workers_api/body_cache.hpp"

#include <algorithm>

namespace tavrix::workers_api {

namespace {
std::size_t size_of(const Body& body) { return body ? body->size() : 0; }
}  // namespace

BodyCache::BodyCache(std::size_t capacity, rt::Clock::duration ttl, std::shared_ptr<rt::Clock> clock,
                     std::size_t max_body_bytes, std::size_t max_bytes)
    : capacity_(capacity),
      max_body_bytes_(std::min(max_body_bytes, max_bytes)),
      max_bytes_(max_bytes),
      ttl_(ttl),
      clock_(std::move(clock)) {}

Body BodyCache::get(std::string_view key) const {
    const auto now = clock_->now();
    std::lock_guard lk(m_);
    auto it = entries_.find(key);
    // An entry exactly ttl old already counts as expired. It stays in place, since reads remove
    // nothing.
    if (it == entries_.end() || now - it->second.stored >= ttl_) return nullptr;
    return it->second.body;
}

void BodyCache::insert(std::string key, Body body) {
    if (capacity_ == 0) return;
    const auto now = clock_->now();
    const std::size_t size = size_of(body);
    std::lock_guard lk(m_);
    if (auto it = entries_.find(key); it != entries_.end()) erase_locked(it);
    if (size > max_body_bytes_) return;
    evict_locked(now, size);
    order_.push_back(key);
    entries_.emplace(std::move(key), Entry{std::move(body), now, std::prev(order_.end())});
    bytes_ += size;
}

void BodyCache::erase_locked(Entries::iterator it) {
    // The map entry goes last because the size and the list position are read from it.
    bytes_ -= size_of(it->second.body);
    order_.erase(it->second.order);
    entries_.erase(it);
}

void BodyCache::evict_locked(rt::Clock::time_point now, std::size_t incoming) {
    // Ends at the latest with an empty cache: the constructor caps a single body at max_bytes_, so
    // an accepted one then fits.
    const auto full = [&] { return entries_.size() >= capacity_ || bytes_ + incoming > max_bytes_; };
    if (!full()) return;
    // The list runs oldest first, so the expired entries lead it.
    while (!order_.empty()) {
        auto it = entries_.find(order_.front());
        if (now - it->second.stored < ttl_) break;
        erase_locked(it);
    }
    while (!order_.empty() && full()) erase_locked(entries_.find(order_.front()));
}

std::size_t BodyCache::size() const {
    std::lock_guard lk(m_);
    return entries_.size();
}

std::size_t BodyCache::bytes() const {
    std::lock_guard lk(m_);
    return bytes_;
}

}  // namespace tavrix::workers_api
