#pragma once
// The two hotkey threads: "keyboard-hook" listens to every key press of the desktop (without taking any away
// from the focused window) and sends hotkeys over the channel; "hotkey-dispatch" toggles the Flash-timer overlay
// itself and hands the timer hotkeys to `on_timer` (which starts a task for each).
//
//   auto threads = HotkeyThreads::start(app, [&](HotkeyEvent e) { runtime.spawn(...); });
//   if (!threads) return Err{threads.error()};   // "Failed to start hotkey dispatch thread: {}"
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "host/app_handle.hpp"
#include "json/result.hpp"
#include "keyboard_hook/hotkey.hpp"

namespace tavrix::keyboard_hook {

inline constexpr const char* kPlatformTarget = "tavrix::keyboard_hook::platform";

// Listens to the desktop's key presses until stop(). The X11 source: a passive RECORD context on the X
// display (the key still reaches its window). When it cannot listen (no display, no RECORD extension) it logs
// the ERROR "Failed to install low-level keyboard hook" and run() returns at once.
class KeySource {
public:
    KeySource();
    ~KeySource();
    KeySource(const KeySource&) = delete;
    KeySource& operator=(const KeySource&) = delete;

    // Runs on the calling thread until stop() (or until it cannot listen).
    void run();
    // From any thread, also before run(); run() then returns at once.
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Once told to stop, the dispatch thread gives up its wait for a host's answer at once (a host that has ended its
// main loop answers nothing).
class DispatchStop {
public:
    void stop();
    bool stopped() const;

    // Waits for `answered` until the limit passes or stop() is called; whether it holds. `answered` is read under
    // the lock that note() takes.
    bool wait(std::chrono::milliseconds limit, const std::function<bool()>& answered);
    // Runs `set` under the lock and wakes the waits (the host's answer arriving).
    void note(const std::function<void()>& set);

private:
    mutable std::mutex m_;
    std::condition_variable changed_;
    bool stopped_ = false;
};

// What the dispatch thread does with each event: the overlay toggle itself, timer events through `on_timer`.
// Ends when every sender is gone.
void run_hotkey_dispatch(HotkeyReceiver receiver, std::shared_ptr<host::AppHandle> app,
                         std::function<void(HotkeyEvent)> on_timer,
                         std::shared_ptr<DispatchStop> stop = std::make_shared<DispatchStop>());

// Shows "overlay" when it is hidden (or its visibility cannot be told), hides it when it is visible, does nothing
// without it. Waits for the host's answers (at most a few seconds each, and not once `stop` is stopped).
void toggle_overlay(host::AppHandle& app, const std::shared_ptr<DispatchStop>& stop);

// Starts a named thread: the thread, or the system's error text.
using ThreadStarter = std::function<Result<std::thread, std::string>(const char* name, std::function<void()> body)>;
Result<std::thread, std::string> start_named_thread(const char* name, std::function<void()> body);

class HotkeyThreads {
public:
    // Creates the channel and fills the sender slot, starts "keyboard-hook" (a thread that cannot start is
    // dropped, and then so is the dispatch thread) and "hotkey-dispatch". Fails with
    // "Failed to start hotkey dispatch thread: {}".
    static Result<std::unique_ptr<HotkeyThreads>, std::string> start(std::shared_ptr<host::AppHandle> app,
                                                                     std::function<void(HotkeyEvent)> on_timer,
                                                                     const ThreadStarter& starter = start_named_thread);
    // Stops the key source and the dispatch thread's waits, empties the sender slot and joins both threads.
    ~HotkeyThreads();
    HotkeyThreads(const HotkeyThreads&) = delete;
    HotkeyThreads& operator=(const HotkeyThreads&) = delete;

    bool listening() const { return hook_.joinable(); }
    bool dispatching() const { return dispatch_.joinable(); }

private:
    HotkeyThreads() = default;
    std::unique_ptr<KeySource> source_ = std::make_unique<KeySource>();
    std::shared_ptr<DispatchStop> stop_ = std::make_shared<DispatchStop>();
    std::thread hook_;
    std::thread dispatch_;
};

}  // namespace tavrix::keyboard_hook
