/*
 * Starts and ends the two hotkey threads and runs the dispatch loop. HotkeyThreads::start puts the
 * channel's sender into the slot, runs the key source on one thread and run_hotkey_dispatch on the
 * other, which takes events until the senders are gone. toggle_overlay asks the host through
 * callbacks and waits on DispatchStop, whose one mutex guards both the stop flag and the arriving
 * answers, so either can end a wait.
 */
#include "keyboard_hook/threads.hpp"

#include <pthread.h>

#include <chrono>
#include <optional>
#include <system_error>

namespace tavrix::keyboard_hook {

namespace {

constexpr std::string_view kOverlayLabel = "overlay";
constexpr auto kAnswerLimit = std::chrono::seconds(3);

// Asks the host and waits for its answer; none when it does not come in time or the wait is stopped. The answer
// may still come later: it then lands in a value nobody reads.
template <class T, class Ask>
std::optional<T> wait_for_answer(const std::shared_ptr<DispatchStop>& stop, Ask ask) {
    // Shared with the callback, which may run after this function has given up and returned.
    auto answer = std::make_shared<std::optional<T>>();
    ask([stop, answer](T value) { stop->note([&] { *answer = std::move(value); }); });
    if (!stop->wait(kAnswerLimit, [&] { return answer->has_value(); })) return std::nullopt;
    return std::move(**answer);
}

}  // namespace

void DispatchStop::stop() {
    std::lock_guard l(m_);
    stopped_ = true;
    changed_.notify_all();
}

bool DispatchStop::stopped() const {
    std::lock_guard l(m_);
    return stopped_;
}

bool DispatchStop::wait(std::chrono::milliseconds limit, const std::function<bool()>& answered) {
    std::unique_lock l(m_);
    changed_.wait_for(l, limit, [&] { return stopped_ || answered(); });
    // An answer that arrived together with the stop still counts.
    return answered();
}

// `set` must not call back into this object: the mutex is already held and is not recursive.
void DispatchStop::note(const std::function<void()>& set) {
    std::lock_guard l(m_);
    set();
    changed_.notify_all();
}

void toggle_overlay(host::AppHandle& app, const std::shared_ptr<DispatchStop>& stop) {
    const std::optional<bool> exists =
        wait_for_answer<bool>(stop, [&](auto done) { app.window_exists(kOverlayLabel, std::move(done)); });
    if (!exists || !*exists || stop->stopped()) return;
    const std::optional<std::optional<bool>> visible = wait_for_answer<std::optional<bool>>(
        stop, [&](auto done) { app.window_visible(kOverlayLabel, std::move(done)); });
    // A wait cut short by stop() looks like an unknown visibility, which would show the window.
    if (stop->stopped()) return;
    if (visible && *visible && **visible) app.hide_window(kOverlayLabel);
    else app.show_window(kOverlayLabel);
}

void run_hotkey_dispatch(HotkeyReceiver receiver, std::shared_ptr<host::AppHandle> app,
                         std::function<void(HotkeyEvent)> on_timer, std::shared_ptr<DispatchStop> stop) {
    while (std::optional<HotkeyEvent> e = receiver.recv()) {
        if (stop->stopped()) continue;  // drained until the senders are gone
        if (e->kind == HotkeyEvent::Kind::ToggleOverlay) toggle_overlay(*app, stop);
        else if (on_timer) on_timer(*e);
    }
}

Result<std::thread, std::string> start_named_thread(const char* name, std::function<void()> body) {
    try {
        // `name` is captured as a pointer, so it must stay valid until the new thread has used it,
        // as a string literal does. Linux takes at most 15 characters, the length of
        // "hotkey-dispatch".
        std::thread t([name, body = std::move(body)] {
            pthread_setname_np(pthread_self(), name);
            body();
        });
        return t;
    } catch (const std::system_error& e) {
        return Err{std::string(e.what())};
    }
}

Result<std::unique_ptr<HotkeyThreads>, std::string> HotkeyThreads::start(std::shared_ptr<host::AppHandle> app,
                                                                        std::function<void(HotkeyEvent)> on_timer,
                                                                        const ThreadStarter& starter) {
    std::unique_ptr<HotkeyThreads> threads(new HotkeyThreads());
    HotkeyChannel channel = hotkey_channel();
    set_hotkey_sender(std::move(channel.sender));

    // Stays valid for the hook thread: the destructor joins that thread before source_ is
    // destroyed.
    KeySource* source = threads->source_.get();
    auto hook = starter("keyboard-hook", [source] { source->run(); });
    if (!hook) return threads;  // the receiver goes with the channel; no dispatch thread
    threads->hook_ = std::move(*hook);

    // std::function needs a copyable callable and the receiver can only be moved, hence the shared
    // pointer.
    auto receiver = std::make_shared<HotkeyReceiver>(std::move(channel.receiver));
    auto dispatch = starter("hotkey-dispatch", [receiver, app = std::move(app), on_timer = std::move(on_timer),
                                                stop = threads->stop_] {
        run_hotkey_dispatch(std::move(*receiver), app, on_timer, stop);
    });
    // Returning here destroys `threads`, whose destructor stops and joins the running hook thread.
    if (!dispatch) return Err{"Failed to start hotkey dispatch thread: " + dispatch.error()};
    threads->dispatch_ = std::move(*dispatch);
    return threads;
}

// The order matters: the slot is emptied before dispatch_ is joined, since recv() returns none
// only when no sender is left; joining first would wait forever.
HotkeyThreads::~HotkeyThreads() {
    stop_->stop();
    source_->stop();
    if (hook_.joinable()) hook_.join();
    set_hotkey_sender(std::nullopt);
    if (dispatch_.joinable()) dispatch_.join();
}

}  // namespace tavrix::keyboard_hook
