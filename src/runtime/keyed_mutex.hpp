#pragma once
// One fair async mutex per key, made on first use and dropped when its last holder or waiter leaves.
//
//   auto guard = co_await locks.lock(puuid);   // tasks with the same key run one at a time
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "runtime/runtime.hpp"

namespace tavrix::rt {

class KeyedMutex {
    struct Entry {
        AsyncMutex mutex;
        std::size_t users = 0;  // holders and waiters
    };

public:
    class Guard {
    public:
        Guard() = default;
        Guard(Guard&& o) noexcept
            : owner_(std::exchange(o.owner_, nullptr)),
              key_(std::move(o.key_)),
              entry_(std::move(o.entry_)),
              held_(std::move(o.held_)) {}
        Guard& operator=(Guard&& o) noexcept;
        ~Guard() { unlock(); }
        void unlock();
        bool owns_lock() const { return owner_ != nullptr; }

    private:
        friend class KeyedMutex;
        Guard(KeyedMutex* owner, std::string key, std::shared_ptr<Entry> entry, AsyncMutex::Guard held)
            : owner_(owner), key_(std::move(key)), entry_(std::move(entry)), held_(std::move(held)) {}
        KeyedMutex* owner_ = nullptr;
        std::string key_;
        std::shared_ptr<Entry> entry_;
        AsyncMutex::Guard held_;
    };

    KeyedMutex() = default;
    KeyedMutex(const KeyedMutex&) = delete;
    KeyedMutex& operator=(const KeyedMutex&) = delete;

    Task<Guard> lock(std::string key);
    // Keys with a holder or a waiter.
    std::size_t size() const;

private:
    void leave(const std::string& key, const std::shared_ptr<Entry>& entry);

    mutable std::mutex m_;
    std::unordered_map<std::string, std::shared_ptr<Entry>> entries_;
};

}  // namespace tavrix::rt
