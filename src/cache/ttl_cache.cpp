#include "cache/ttl_cache.hpp"

namespace tavrix::cache {

TtlCache::TtlCache(std::size_t max_entries, rt::Clock::duration time_to_live, std::shared_ptr<rt::Clock> clock)
    : max_entries_(max_entries), ttl_(time_to_live), clock_(std::move(clock)) {}

std::optional<std::string> TtlCache::get(std::string_view key) {
    if (SharedText value = share(key)) return *value;
    return std::nullopt;
}

SharedText TtlCache::share(std::string_view key) {
    const auto now = clock_->now();
    std::lock_guard lk(m_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    if (now - it->second.stored >= ttl_) {
        order_.erase(it->second.order);
        entries_.erase(it);
        return nullptr;
    }
    return it->second.value;
}

void TtlCache::evict_one(rt::Clock::time_point now) {
    // Expired entries first (all of them), else the oldest stored entry.
    bool removed = false;
    for (auto it = order_.begin(); it != order_.end();) {
        auto e = entries_.find(*it);
        if (now - e->second.stored >= ttl_) {
            entries_.erase(e);
            it = order_.erase(it);
            removed = true;
        } else {
            // Stored in order: nothing later is older.
            break;
        }
    }
    if (!removed && !order_.empty()) {
        entries_.erase(order_.front());
        order_.pop_front();
    }
}

void TtlCache::put(std::string key, std::string value) {
    put(std::move(key), std::make_shared<const std::string>(std::move(value)));
}

void TtlCache::put(std::string key, SharedText value) {
    if (max_entries_ == 0) return;
    const auto now = clock_->now();
    std::lock_guard lk(m_);
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        order_.erase(it->second.order);
        order_.push_back(key);
        it->second.value = std::move(value);
        it->second.stored = now;
        it->second.order = std::prev(order_.end());
        return;
    }
    if (entries_.size() >= max_entries_) evict_one(now);
    order_.push_back(key);
    auto order = std::prev(order_.end());
    entries_.emplace(std::move(key), Entry{std::move(value), now, order});
}

void TtlCache::clear() {
    std::lock_guard lk(m_);
    entries_.clear();
    order_.clear();
}

std::size_t TtlCache::size() const {
    std::lock_guard lk(m_);
    return entries_.size();
}

}  // namespace tavrix::cache
