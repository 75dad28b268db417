#pragma once
// The asynchronous runtime: Boost.Asio with C++20 coroutines on a pool of worker threads, a separate pool for
// blocking work, a clock that tests can drive, and fair async locks (a waiting task gives its worker back).
//
// This header is the contract other modules code against; keep its names stable.
#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

namespace tavrix {

template <class T = void>
using Task = boost::asio::awaitable<T>;

namespace rt {

class Runtime {
public:
    // workers == 0: max(2, hardware threads).
    explicit Runtime(std::size_t workers = 0, std::size_t blocking_threads = 4);
    ~Runtime();  // stops the pools and joins their threads
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    boost::asio::any_io_executor executor();

    // Starts a task without waiting for it; an exception escaping it is logged.
    void spawn(Task<void> task);
    // Starts a task; the future gets its value or exception.
    template <class T>
    std::future<T> spawn_future(Task<T> task);
    // Runs a task to completion from a thread that is not a worker (main, tests).
    template <class T>
    T block_on(Task<T> task) { return spawn_future(std::move(task)).get(); }

    // Runs a blocking function on the blocking pool; the awaiting task resumes on a worker.
    template <class F>
    Task<std::invoke_result_t<F>> run_blocking(F f);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Time for rate windows, caches, pauses and polls. Tests drive a ManualClock.
class Clock {
public:
    using duration = std::chrono::steady_clock::duration;
    using time_point = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;
    virtual time_point now() const = 0;
    // Suspends the calling task for d without holding a worker.
    virtual Task<void> sleep(duration d) = 0;
};

// The steady clock with Asio timers.
std::shared_ptr<Clock> system_clock();

}  // namespace rt
}  // namespace tavrix
