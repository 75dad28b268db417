#pragma once
// The asynchronous runtime: Boost.Asio with C++20 coroutines on a pool of worker threads, a separate pool for
// blocking work, a clock that tests can drive, and fair async locks (a waiting task gives its worker back).
//
// This header is the contract other modules code against; keep its names stable.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

namespace tavrix {

template <class T = void>
using Task = boost::asio::awaitable<T>;

namespace rt {

namespace detail {
// A suspended task waiting for a wake-up; fire() resumes it on its own executor, from any thread. Once the
// task's runtime has stopped, the task is dropped with it: fire() and destroying the waiter then do nothing, so a
// waiter may outlive its runtime (an HTTP transfer that ends later, a lock released later).
struct Waiter {
    virtual ~Waiter() = default;
    virtual void fire() = 0;
    // False once fired or dropped: no task waits on it any more.
    virtual bool pending() const = 0;
};
using WaiterPtr = std::unique_ptr<Waiter>;
// Suspends the calling task; `park` receives the waiter (on the calling thread) and must arrange for it to fire.
// `on_cancel`, when given, is called when the awaiting operation is cancelled (on the thread that cancels it), and
// must then make the waiter fire soon.
Task<void> suspend(std::function<void(WaiterPtr)> park, std::function<void()> on_cancel = {});
}  // namespace detail

// The workers a runtime starts by default: the hardware threads, but at least two and at most four. Tasks never
// block a worker, so a desktop client needs no more, and each idle thread is a thread to schedule.
std::size_t default_worker_count(unsigned hardware_threads);

class Runtime {
public:
    // workers == 0: default_worker_count() of the machine's hardware threads.
    explicit Runtime(std::size_t workers = 0, std::size_t blocking_threads = 4);
    // stop(), then frees the pools: the tasks still suspended are dropped (their frames destroyed here, while the
    // pools still exist), whoever holds their waiters.
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    boost::asio::any_io_executor executor();
    std::size_t worker_count() const;

    // Starts a task without waiting for it; an exception escaping it is logged. Once stopping, the task is
    // dropped unstarted.
    void spawn(Task<void> task);
    // The same for a task that lives as long as the program or waits out a pause first (a polling loop, a deferred
    // save): stop() drops it instead of waiting for it.
    void spawn_background(Task<void> task);
    // Starts a task; the future gets its value or exception.
    template <class T>
    std::future<T> spawn_future(Task<T> task);
    // Runs a task to completion from a thread that is not a worker (main, tests).
    template <class T>
    T block_on(Task<T> task) { return spawn_future(std::move(task)).get(); }

    // Runs a blocking function on the blocking pool; the awaiting task resumes on a worker.
    template <class F>
    Task<std::invoke_result_t<F>> run_blocking(F f);

    // Takes no new task, lets the running ones (not the background ones) end for up to `grace` (waiting on the
    // calling thread, which must not be a worker), then stops both pools and joins their threads. The pools stay
    // allocated until the destructor, which drops what is left. Idempotent.
    void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(0));
    // True from the start of stop().
    bool stopping() const;
    // Tasks started and not yet ended or dropped.
    std::size_t live_tasks() const;

    struct Impl;

private:
    template <class T>
    static Task<void> complete_into(Task<T> task, std::shared_ptr<std::promise<T>> promise);
    void start(Task<void> task, bool background);
    Task<void> run_blocking_erased(std::function<void()> fn);

    std::unique_ptr<Impl> impl_;
};

// Time for rate windows, caches, pauses and polls, and the wall-clock time. Tests drive a ManualClock.
class Clock {
public:
    using duration = std::chrono::steady_clock::duration;
    using time_point = std::chrono::steady_clock::time_point;
    using system_time = std::chrono::system_clock::time_point;
    virtual ~Clock() = default;
    virtual time_point now() const = 0;
    // The wall-clock time (may be before 1970).
    virtual system_time system_now() const = 0;
    // Suspends the calling task for d without holding a worker.
    virtual Task<void> sleep(duration d) = 0;
};

// The steady clock with Asio timers; the system clock for the wall-clock time.
std::shared_ptr<Clock> system_clock();

// A clock that only moves when told to. Sleepers wake when the time passes their deadline; a sleep of zero or
// less returns without suspending. With auto-advance on, every sleep moves the time to its own deadline at once,
// so code that pauses runs straight through while the clock still shows the pauses. The wall-clock time moves
// with it, from kDefaultSystemStart unless set.
class ManualClock final : public Clock {
public:
    // 2024-06-01T00:00:00Z.
    static constexpr std::chrono::seconds kDefaultSystemStart{1717200000};

    explicit ManualClock(time_point start = time_point{} + std::chrono::hours(1));
    ~ManualClock() override;

    time_point now() const override;
    system_time system_now() const override;
    // Makes the wall-clock time read `t` now; it moves on with advance().
    void set_system_time(system_time t);
    Task<void> sleep(duration d) override;

    // Moves the time forward by d and wakes every sleeper whose deadline has come, earliest first.
    void advance(duration d);
    // Moves the time to the earliest sleeper's deadline and wakes it; false when nobody sleeps.
    bool advance_to_next();
    void set_auto_advance(bool on);
    // Abandons every sleeper: their tasks never resume and their frames are destroyed on their executors. (A task
    // still sleeping when its runtime goes is dropped with it, and lets go of the clock then.)
    void drop_sleepers();

    std::size_t sleeper_count() const;
    // Blocks the calling (non-worker) thread until at least n tasks sleep; false on timeout.
    bool wait_for_sleepers(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // Every duration passed to sleep() so far, in call order.
    std::vector<duration> sleeps() const;

private:
    struct Sleeper {
        time_point deadline;
        std::uint64_t seq;
        detail::WaiterPtr waiter;
    };
    void wake_due(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    time_point now_;
    system_time system_at_start_;
    time_point start_;
    bool auto_advance_ = false;
    std::uint64_t next_seq_ = 0;
    std::vector<Sleeper> sleepers_;
    std::vector<duration> history_;
};

// A fair (first come, first served) asynchronous mutex. lock() suspends the task while another holds it.
class AsyncMutex {
public:
    class Guard {
    public:
        Guard() = default;
        explicit Guard(AsyncMutex* m) : m_(m) {}
        Guard(Guard&& o) noexcept : m_(std::exchange(o.m_, nullptr)) {}
        Guard& operator=(Guard&& o) noexcept {
            if (this != &o) {
                unlock();
                m_ = std::exchange(o.m_, nullptr);
            }
            return *this;
        }
        ~Guard() { unlock(); }
        void unlock() {
            if (m_) std::exchange(m_, nullptr)->release();
        }
        bool owns_lock() const { return m_ != nullptr; }

    private:
        friend class AsyncMutex;
        AsyncMutex* m_ = nullptr;
    };

    AsyncMutex() = default;
    AsyncMutex(const AsyncMutex&) = delete;
    AsyncMutex& operator=(const AsyncMutex&) = delete;

    Task<Guard> lock();
    // Takes the lock only when it is free and nobody waits.
    std::optional<Guard> try_lock();

private:
    // A waiting task: the lock is handed to its guard before it is woken, so a task whose wake-up never runs
    // (its runtime ended) still passes the lock on when its frame goes.
    struct Pending {
        detail::WaiterPtr waiter;
        Guard* granted;
    };
    void release();

    std::mutex m_;
    bool locked_ = false;
    std::deque<Pending> waiters_;
};

// A fair asynchronous read-write lock: requests are served in arrival order; consecutive readers share.
class AsyncRwLock {
public:
    template <bool Write>
    class BasicGuard {
    public:
        BasicGuard() = default;
        explicit BasicGuard(AsyncRwLock* l) : l_(l) {}
        BasicGuard(BasicGuard&& o) noexcept : l_(std::exchange(o.l_, nullptr)) {}
        BasicGuard& operator=(BasicGuard&& o) noexcept {
            if (this != &o) {
                unlock();
                l_ = std::exchange(o.l_, nullptr);
            }
            return *this;
        }
        ~BasicGuard() { unlock(); }
        void unlock() {
            if (l_) std::exchange(l_, nullptr)->release(Write);
        }
        bool owns_lock() const { return l_ != nullptr; }

    private:
        friend class AsyncRwLock;
        AsyncRwLock* l_ = nullptr;
    };
    using ReadGuard = BasicGuard<false>;
    using WriteGuard = BasicGuard<true>;

    AsyncRwLock() = default;
    AsyncRwLock(const AsyncRwLock&) = delete;
    AsyncRwLock& operator=(const AsyncRwLock&) = delete;

    Task<ReadGuard> read();
    Task<WriteGuard> write();
    // Shares the lock only when no writer holds it and nobody waits, so it never overtakes a waiting writer;
    // never blocks the calling thread (also not on the lock's own bookkeeping).
    std::optional<ReadGuard> try_read();

private:
    // A waiting task: the lock is handed to its guard (the one of its kind) before it is woken, so a task whose
    // wake-up never runs (its runtime ended) still releases the lock when its frame goes.
    struct Pending {
        bool write;
        detail::WaiterPtr waiter;
        AsyncRwLock** granted;
    };
    void release(bool write);
    void grant_locked(std::vector<detail::WaiterPtr>& wake);

    std::mutex m_;
    std::size_t readers_ = 0;
    bool writer_ = false;
    std::deque<Pending> queue_;
};

// A value behind an AsyncRwLock.
template <class T>
class RwLocked {
public:
    template <class G, class V>
    class Ref {
    public:
        Ref(G g, V* v) : guard_(std::move(g)), v_(v) {}
        V& operator*() const { return *v_; }
        V* operator->() const { return v_; }
        V& get() const { return *v_; }

    private:
        G guard_;
        V* v_;
    };
    using ReadRef = Ref<AsyncRwLock::ReadGuard, const T>;
    using WriteRef = Ref<AsyncRwLock::WriteGuard, T>;

    RwLocked() = default;
    explicit RwLocked(T value) : value_(std::move(value)) {}

    Task<ReadRef> read() {
        auto g = co_await lock_.read();
        co_return ReadRef(std::move(g), &value_);
    }
    Task<WriteRef> write() {
        auto g = co_await lock_.write();
        co_return WriteRef(std::move(g), &value_);
    }
    // Read access at once, or none when that would wait (see AsyncRwLock::try_read).
    std::optional<ReadRef> try_read() {
        auto g = lock_.try_read();
        if (!g) return std::nullopt;
        return ReadRef(std::move(*g), &value_);
    }

private:
    AsyncRwLock lock_;
    T value_{};
};

// ---- templates of Runtime ----

template <class T>
Task<void> Runtime::complete_into(Task<T> task, std::shared_ptr<std::promise<T>> promise) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            promise->set_value();
        } else {
            promise->set_value(co_await std::move(task));
        }
    } catch (...) {
        promise->set_exception(std::current_exception());
    }
}

template <class T>
std::future<T> Runtime::spawn_future(Task<T> task) {
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    spawn(complete_into<T>(std::move(task), std::move(promise)));
    return future;
}

template <class F>
Task<std::invoke_result_t<F>> Runtime::run_blocking(F f) {
    using R = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<R>) {
        co_await run_blocking_erased([&f] { f(); });
    } else {
        std::optional<R> out;
        co_await run_blocking_erased([&f, &out] { out.emplace(f()); });
        co_return std::move(*out);
    }
}

}  // namespace rt
}  // namespace tavrix
