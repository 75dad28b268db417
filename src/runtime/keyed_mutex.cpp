/*
 * Runs tasks with equal keys one at a time by giving each key a shared, counted AsyncMutex.
 */
#include "runtime/keyed_mutex.hpp"

namespace tavrix::rt {

KeyedMutex::Guard& KeyedMutex::Guard::operator=(Guard&& o) noexcept {
    if (this != &o) {
        unlock();
        owner_ = std::exchange(o.owner_, nullptr);
        key_ = std::move(o.key_);
        entry_ = std::move(o.entry_);
        held_ = std::move(o.held_);
    }
    return *this;
}

void KeyedMutex::Guard::unlock() {
    if (!owner_) return;
    // Released before leave() and the reset, while entry_ still keeps the mutex alive.
    held_.unlock();
    std::exchange(owner_, nullptr)->leave(key_, entry_);
    entry_.reset();
}

Task<KeyedMutex::Guard> KeyedMutex::lock(std::string key) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard l(m_);
        auto& slot = entries_[key];
        if (!slot) slot = std::make_shared<Entry>();
        // Counted under m_ before waiting, so a leaving holder cannot erase the entry: with a
        // holder and a waiter, users drops from 2 to 1.
        ++slot->users;
        entry = slot;
    }
    AsyncMutex::Guard held = co_await entry->mutex.lock();
    co_return Guard(this, std::move(key), std::move(entry), std::move(held));
}

std::size_t KeyedMutex::size() const {
    std::lock_guard l(m_);
    return entries_.size();
}

void KeyedMutex::leave(const std::string& key, const std::shared_ptr<Entry>& entry) {
    std::lock_guard l(m_);
    if (--entry->users == 0) entries_.erase(key);
}

}  // namespace tavrix::rt
