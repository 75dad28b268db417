#include "runtime/runtime.hpp"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "logging/log.hpp"

namespace asio = boost::asio;

namespace tavrix::rt {

namespace detail {
namespace {

// The waiters of one execution context. Until it closes, a waiter posts its handler there under the gate's lock;
// when the context shuts down the gate closes and every handler still waiting is destroyed at that moment, while
// the context can still take what their destruction posts. After that no handler of this context exists.
struct Gate {
    std::mutex m;
    bool closed = false;
    struct Link* waiting = nullptr;
};

struct Link {
    Link* prev = nullptr;
    Link* next = nullptr;
    // Destroys the handler (the gate's lock held).
    virtual void drop() = 0;
    virtual ~Link() = default;
};

void link(Gate& g, Link& l) {
    l.prev = nullptr;
    l.next = g.waiting;
    if (g.waiting) g.waiting->prev = &l;
    g.waiting = &l;
}

void unlink(Gate& g, Link& l) {
    if (l.prev) l.prev->next = l.next;
    else if (g.waiting == &l) g.waiting = l.next;
    if (l.next) l.next->prev = l.prev;
    l.prev = l.next = nullptr;
}

class GateService final : public asio::execution_context::service {
public:
    using key_type = GateService;
    static inline asio::execution_context::id id;
    explicit GateService(asio::execution_context& ctx) : service(ctx), gate(std::make_shared<Gate>()) {}

    // Runs before the context destroys what is queued in it (services shut down in reverse order of creation,
    // and this one comes after the scheduler), or earlier, once the context's threads have ended.
    void shutdown() override { close(); }
    void close() {
        std::lock_guard lk(gate->m);
        gate->closed = true;
        while (Link* l = gate->waiting) {
            unlink(*gate, *l);
            l->drop();
        }
    }

    const std::shared_ptr<Gate> gate;
};

template <class H>
struct HandlerWaiter final : Waiter, Link {
    HandlerWaiter(std::shared_ptr<Gate> g, H h) : gate(std::move(g)), handler(std::move(h)) {
        std::lock_guard lk(gate->m);
        if (gate->closed) handler.reset();
        else link(*gate, *this);
    }
    ~HandlerWaiter() override {
        std::lock_guard lk(gate->m);
        if (!handler) return;
        unlink(*gate, *this);
        handler.reset();
    }
    void fire() override {
        std::lock_guard lk(gate->m);
        if (!handler) return;
        unlink(*gate, *this);
        auto ex = asio::get_associated_executor(*handler);
        asio::post(ex, std::move(*handler));
        handler.reset();
    }
    bool pending() const override {
        std::lock_guard lk(gate->m);
        return handler.has_value();
    }
    void drop() override { handler.reset(); }

    const std::shared_ptr<Gate> gate;
    std::optional<H> handler;
};

}  // namespace

// Closes the gate of a context whose threads have ended: its waiting tasks are dropped now.
void close_gate(asio::execution_context& ctx) { asio::use_service<GateService>(ctx).close(); }

Task<void> suspend(std::function<void(WaiterPtr)> park, std::function<void()> on_cancel) {
    auto ex = co_await asio::this_coro::executor;
    std::shared_ptr<Gate> gate = asio::use_service<GateService>(asio::query(ex, asio::execution::context)).gate;
    co_await asio::async_initiate<const asio::use_awaitable_t<>&, void()>(
        [&park, &on_cancel, &gate](auto handler) {
            using H = decltype(handler);
            if (on_cancel) {
                auto slot = asio::get_associated_cancellation_slot(handler);
                if (slot.is_connected())
                    slot.assign([cancel = std::move(on_cancel)](asio::cancellation_type type) {
                        if (type != asio::cancellation_type::none) cancel();
                    });
            }
            park(std::make_unique<HandlerWaiter<H>>(std::move(gate), std::move(handler)));
        },
        asio::use_awaitable);
}
}  // namespace detail

// ---- Runtime ----

struct Runtime::Impl {
    Impl(std::size_t w, std::size_t b) : worker_count(w), workers(w), blocking(b) {}

    // Counted by the tasks' completion tokens, which go with the task's frame: declared before the pools, so
    // still here while the pools destroy what is left.
    mutable std::mutex live_m;
    std::condition_variable live_changed;
    std::size_t live = 0;        // every task started and not yet ended or dropped
    std::size_t live_work = 0;   // of those, the ones stop() waits for
    std::atomic<bool> stopping{false};
    std::mutex stop_m;
    bool stopped = false;  // the pools' threads are joined
    std::size_t worker_count;

    asio::thread_pool workers;
    asio::thread_pool blocking;
};

namespace {
// Held by a task's completion handler: the task counts as live until the handler is run or destroyed.
class LiveToken {
public:
    LiveToken(Runtime::Impl* impl, bool background) : impl_(impl), background_(background) {
        std::lock_guard lk(impl_->live_m);
        ++impl_->live;
        if (!background_) ++impl_->live_work;
    }
    LiveToken(LiveToken&& o) noexcept : impl_(std::exchange(o.impl_, nullptr)), background_(o.background_) {}
    LiveToken(const LiveToken&) = delete;
    LiveToken& operator=(const LiveToken&) = delete;
    LiveToken& operator=(LiveToken&&) = delete;
    ~LiveToken() {
        if (!impl_) return;
        std::lock_guard lk(impl_->live_m);
        --impl_->live;
        if (!background_ && --impl_->live_work == 0) impl_->live_changed.notify_all();
    }

private:
    Runtime::Impl* impl_;
    bool background_;
};
}  // namespace

std::size_t default_worker_count(unsigned hardware_threads) {
    return std::clamp<std::size_t>(hardware_threads, 2, 4);
}

namespace {
std::size_t default_workers(std::size_t requested) {
    if (requested != 0) return requested;
    return default_worker_count(std::thread::hardware_concurrency());
}
}  // namespace

Runtime::Runtime(std::size_t workers, std::size_t blocking_threads)
    : impl_(std::make_unique<Impl>(default_workers(workers), std::max<std::size_t>(1, blocking_threads))) {}

Runtime::~Runtime() {
    stop();
    // The blocking pool goes first: destroying its queued work destroys waiters whose tasks belong to the workers,
    // which still take what that posts. Then the workers' gate drops every task still waiting, wherever its waiter
    // is, and the pool destroys what is queued.
    impl_.reset();
}

void Runtime::stop(std::chrono::milliseconds grace) {
    std::lock_guard once(impl_->stop_m);
    impl_->stopping = true;
    if (impl_->stopped) return;
    if (grace.count() > 0) {
        std::unique_lock lk(impl_->live_m);
        impl_->live_changed.wait_for(lk, grace, [&] { return impl_->live_work == 0; });
    }
    impl_->blocking.stop();
    impl_->workers.stop();
    impl_->blocking.join();
    impl_->workers.join();
    // No thread runs a task any more: every task still waiting is dropped, so that nothing is posted into the
    // stopped pools from here on, and a lock released later passes over the dropped waiters.
    detail::close_gate(impl_->workers);
    impl_->stopped = true;
}

bool Runtime::stopping() const { return impl_->stopping.load(); }

std::size_t Runtime::live_tasks() const {
    std::lock_guard lk(impl_->live_m);
    return impl_->live;
}

asio::any_io_executor Runtime::executor() { return impl_->workers.get_executor(); }

std::size_t Runtime::worker_count() const { return impl_->worker_count; }

void Runtime::spawn(Task<void> task) { start(std::move(task), false); }

void Runtime::spawn_background(Task<void> task) { start(std::move(task), true); }

void Runtime::start(Task<void> task, bool background) {
    if (impl_->stopping.load()) return;
    asio::co_spawn(impl_->workers.get_executor(), std::move(task),
                   [token = LiveToken(impl_.get(), background)](std::exception_ptr e) {
        if (!e) return;
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            log::error("tavrix::runtime", "Task failed", {{"error", ex.what()}});
        } catch (...) {
            log::error("tavrix::runtime", "Task failed", {{"error", "unknown exception"}});
        }
    });
}

Task<void> Runtime::run_blocking_erased(std::function<void()> fn) {
    std::exception_ptr error;
    auto blocking = impl_->blocking.get_executor();
    co_await detail::suspend([&](detail::WaiterPtr w) {
        asio::post(blocking, [&fn, &error, w = std::move(w)]() mutable {
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
            w->fire();
        });
    });
    if (error) std::rethrow_exception(error);
}

// ---- clocks ----

namespace {
class SystemClock final : public Clock {
public:
    time_point now() const override { return std::chrono::steady_clock::now(); }
    system_time system_now() const override { return std::chrono::system_clock::now(); }
    Task<void> sleep(duration d) override {
        if (d <= duration::zero()) co_return;
        auto ex = co_await asio::this_coro::executor;
        asio::steady_timer timer(ex, d);
        co_await timer.async_wait(asio::use_awaitable);
    }
};
}  // namespace

std::shared_ptr<Clock> system_clock() {
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

ManualClock::ManualClock(time_point start)
    : now_(start),
      system_at_start_(std::chrono::duration_cast<std::chrono::system_clock::duration>(kDefaultSystemStart)),
      start_(start) {}
ManualClock::~ManualClock() = default;

Clock::time_point ManualClock::now() const {
    std::lock_guard lk(mutex_);
    return now_;
}

Clock::system_time ManualClock::system_now() const {
    std::lock_guard lk(mutex_);
    return system_at_start_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(now_ - start_);
}

void ManualClock::set_system_time(system_time t) {
    std::lock_guard lk(mutex_);
    system_at_start_ = t - std::chrono::duration_cast<std::chrono::system_clock::duration>(now_ - start_);
}

Task<void> ManualClock::sleep(duration d) {
    {
        std::unique_lock lk(mutex_);
        history_.push_back(d);
        if (d <= duration::zero()) co_return;
        if (auto_advance_) {
            now_ += d;
            wake_due(lk);
            co_return;
        }
    }
    co_await detail::suspend([this, d](detail::WaiterPtr w) {
        std::unique_lock lk(mutex_);
        sleepers_.push_back(Sleeper{now_ + d, next_seq_++, std::move(w)});
        changed_.notify_all();
    });
}

void ManualClock::wake_due(std::unique_lock<std::mutex>& lock) {
    std::vector<Sleeper> due;
    auto it = std::stable_partition(sleepers_.begin(), sleepers_.end(),
                                    [&](const Sleeper& s) { return s.deadline > now_; });
    std::move(it, sleepers_.end(), std::back_inserter(due));
    sleepers_.erase(it, sleepers_.end());
    changed_.notify_all();
    lock.unlock();
    std::sort(due.begin(), due.end(), [](const Sleeper& a, const Sleeper& b) {
        return a.deadline != b.deadline ? a.deadline < b.deadline : a.seq < b.seq;
    });
    for (auto& s : due) s.waiter->fire();
}

void ManualClock::advance(duration d) {
    std::unique_lock lk(mutex_);
    now_ += d;
    wake_due(lk);
}

bool ManualClock::advance_to_next() {
    std::unique_lock lk(mutex_);
    if (sleepers_.empty()) return false;
    auto earliest = std::min_element(sleepers_.begin(), sleepers_.end(), [](const Sleeper& a, const Sleeper& b) {
        return a.deadline < b.deadline;
    });
    now_ = std::max(now_, earliest->deadline);
    wake_due(lk);
    return true;
}

void ManualClock::set_auto_advance(bool on) {
    std::lock_guard lk(mutex_);
    auto_advance_ = on;
}

void ManualClock::drop_sleepers() {
    std::vector<Sleeper> dropped;
    {
        std::lock_guard lk(mutex_);
        dropped.swap(sleepers_);
        changed_.notify_all();
    }
    // Destroyed outside the lock: destroying a waiter may run code that uses this clock.
}

std::size_t ManualClock::sleeper_count() const {
    std::lock_guard lk(mutex_);
    return sleepers_.size();
}

bool ManualClock::wait_for_sleepers(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lk(mutex_);
    return changed_.wait_for(lk, timeout, [&] { return sleepers_.size() >= n; });
}

std::vector<Clock::duration> ManualClock::sleeps() const {
    std::lock_guard lk(mutex_);
    return history_;
}

// ---- AsyncMutex ----

std::optional<AsyncMutex::Guard> AsyncMutex::try_lock() {
    std::lock_guard lk(m_);
    if (locked_) return std::nullopt;
    locked_ = true;
    return Guard(this);
}

Task<AsyncMutex::Guard> AsyncMutex::lock() {
    {
        std::lock_guard lk(m_);
        if (!locked_) {
            locked_ = true;
            co_return Guard(this);
        }
    }
    // Ownership is handed over to `granted` by release() before the waiter fires.
    Guard granted;
    co_await detail::suspend([this, &granted](detail::WaiterPtr w) {
        std::unique_lock lk(m_);
        if (!locked_) {
            locked_ = true;
            granted.m_ = this;
            lk.unlock();
            w->fire();
            return;
        }
        waiters_.push_back(Pending{std::move(w), &granted});
    });
    co_return std::move(granted);
}

void AsyncMutex::release() {
    detail::WaiterPtr next;
    {
        std::lock_guard lk(m_);
        // A waiter dropped with its stopped runtime takes nothing: its frame is gone or going.
        while (!waiters_.empty() && !waiters_.front().waiter->pending()) waiters_.pop_front();
        if (waiters_.empty()) {
            locked_ = false;
            return;
        }
        next = std::move(waiters_.front().waiter);
        waiters_.front().granted->m_ = this;
        waiters_.pop_front();
    }
    next->fire();
}

// ---- AsyncRwLock ----

void AsyncRwLock::grant_locked(std::vector<detail::WaiterPtr>& wake) {
    while (!queue_.empty() && !writer_) {
        auto& head = queue_.front();
        // A waiter dropped with its stopped runtime takes nothing: its frame is gone or going.
        if (!head.waiter->pending()) {
            queue_.pop_front();
            continue;
        }
        if (head.write) {
            if (readers_ != 0) break;
            writer_ = true;
        } else {
            ++readers_;
        }
        *head.granted = this;
        wake.push_back(std::move(head.waiter));
        queue_.pop_front();
    }
}

Task<AsyncRwLock::ReadGuard> AsyncRwLock::read() {
    {
        std::lock_guard lk(m_);
        if (!writer_ && queue_.empty()) {
            ++readers_;
            co_return ReadGuard(this);
        }
    }
    // Ownership is handed over to `granted` by grant_locked() before the waiter fires.
    ReadGuard granted;
    co_await detail::suspend([this, &granted](detail::WaiterPtr w) {
        std::vector<detail::WaiterPtr> wake;
        {
            std::lock_guard lk(m_);
            queue_.push_back(Pending{false, std::move(w), &granted.l_});
            grant_locked(wake);
        }
        for (auto& x : wake) x->fire();
    });
    co_return std::move(granted);
}

std::optional<AsyncRwLock::ReadGuard> AsyncRwLock::try_read() {
    std::unique_lock lk(m_, std::try_to_lock);
    if (!lk.owns_lock() || writer_ || !queue_.empty()) return std::nullopt;
    ++readers_;
    return ReadGuard(this);
}

Task<AsyncRwLock::WriteGuard> AsyncRwLock::write() {
    {
        std::lock_guard lk(m_);
        if (!writer_ && readers_ == 0 && queue_.empty()) {
            writer_ = true;
            co_return WriteGuard(this);
        }
    }
    // Ownership is handed over to `granted` by grant_locked() before the waiter fires.
    WriteGuard granted;
    co_await detail::suspend([this, &granted](detail::WaiterPtr w) {
        std::vector<detail::WaiterPtr> wake;
        {
            std::lock_guard lk(m_);
            queue_.push_back(Pending{true, std::move(w), &granted.l_});
            grant_locked(wake);
        }
        for (auto& x : wake) x->fire();
    });
    co_return std::move(granted);
}

void AsyncRwLock::release(bool write) {
    std::vector<detail::WaiterPtr> wake;
    {
        std::lock_guard lk(m_);
        if (write) {
            writer_ = false;
        } else {
            --readers_;
        }
        grant_locked(wake);
    }
    for (auto& x : wake) x->fire();
}

}  // namespace tavrix::rt
