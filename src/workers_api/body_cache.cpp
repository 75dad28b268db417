#include "workers_api/body_cache.hpp"

namespace tavrix::workers_api {

BodyCache::BodyCache(std::size_t capacity, rt::Clock::duration ttl, std::shared_ptr<rt::Clock> clock)
    : capacity_(capacity), ttl_(ttl), clock_(std::move(clock)) {}

Body BodyCache::get(std::string_view key) const {
    const auto now = clock_->now();
    std::lock_guard lk(m_);
    auto it = entries_.find(key);
    if (it == entries_.end() || now - it->second.stored >= ttl_) return nullptr;
    return it->second.body;
}

void BodyCache::insert(std::string key, Body body) {
    if (capacity_ == 0) return;
    const auto now = clock_->now();
    std::lock_guard lk(m_);
    if (auto it = entries_.find(key); it != entries_.end()) {
        it->second.body = std::move(body);
        it->second.stored = now;
        order_.splice(order_.end(), order_, it->second.order);
        return;
    }
    if (entries_.size() >= capacity_) evict_locked(now);
    order_.push_back(key);
    entries_.emplace(std::move(key), Entry{std::move(body), now, std::prev(order_.end())});
}

void BodyCache::evict_locked(rt::Clock::time_point now) {
    // The list runs oldest first, so the expired entries lead it.
    while (!order_.empty()) {
        auto it = entries_.find(order_.front());
        if (now - it->second.stored < ttl_) break;
        entries_.erase(it);
        order_.pop_front();
    }
    if (entries_.size() >= capacity_) {
        entries_.erase(entries_.find(order_.front()));
        order_.pop_front();
    }
}

std::size_t BodyCache::size() const {
    std::lock_guard lk(m_);
    return entries_.size();
}

}  // namespace tavrix::workers_api
