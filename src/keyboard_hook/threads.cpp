#include "keyboard_hook/threads.hpp"

#include <pthread.h>

#include <chrono>
#include <future>
#include <optional>
#include <system_error>

namespace tavrix::keyboard_hook {

namespace {

constexpr std::string_view kOverlayLabel = "overlay";
constexpr auto kAnswerLimit = std::chrono::seconds(3);

// Asks the host and waits for its answer; none when it does not come in time.
template <class T, class Ask>
std::optional<T> wait_for_answer(Ask ask) {
    auto promise = std::make_shared<std::promise<T>>();
    std::future<T> future = promise->get_future();
    ask([promise](T value) { promise->set_value(std::move(value)); });
    if (future.wait_for(kAnswerLimit) != std::future_status::ready) return std::nullopt;
    return future.get();
}

}  // namespace

void toggle_overlay(host::AppHandle& app) {
    const std::optional<bool> exists =
        wait_for_answer<bool>([&](auto done) { app.window_exists(kOverlayLabel, std::move(done)); });
    if (!exists || !*exists) return;
    const std::optional<std::optional<bool>> visible =
        wait_for_answer<std::optional<bool>>([&](auto done) { app.window_visible(kOverlayLabel, std::move(done)); });
    if (visible && *visible && **visible) app.hide_window(kOverlayLabel);
    else app.show_window(kOverlayLabel);
}

void run_hotkey_dispatch(HotkeyReceiver receiver, std::shared_ptr<host::AppHandle> app,
                         std::function<void(HotkeyEvent)> on_timer) {
    while (std::optional<HotkeyEvent> e = receiver.recv()) {
        if (e->kind == HotkeyEvent::Kind::ToggleOverlay) toggle_overlay(*app);
        else if (on_timer) on_timer(*e);
    }
}

Result<std::thread, std::string> start_named_thread(const char* name, std::function<void()> body) {
    try {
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

    KeySource* source = threads->source_.get();
    auto hook = starter("keyboard-hook", [source] { source->run(); });
    if (!hook) return threads;  // the receiver goes with the channel; no dispatch thread
    threads->hook_ = std::move(*hook);

    auto receiver = std::make_shared<HotkeyReceiver>(std::move(channel.receiver));
    auto dispatch = starter("hotkey-dispatch", [receiver, app = std::move(app), on_timer = std::move(on_timer)] {
        run_hotkey_dispatch(std::move(*receiver), app, on_timer);
    });
    if (!dispatch) return Err{"Failed to start hotkey dispatch thread: " + dispatch.error()};
    threads->dispatch_ = std::move(*dispatch);
    return threads;
}

HotkeyThreads::~HotkeyThreads() {
    source_->stop();
    if (hook_.joinable()) hook_.join();
    set_hotkey_sender(std::nullopt);
    if (dispatch_.joinable()) dispatch_.join();
}

}  // namespace tavrix::keyboard_hook
