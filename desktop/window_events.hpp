#pragma once
// What the program does on window events: the main window's close request and the overlay's debounced
// geometry save. Free of any toolkit; the host feeds it events and carries out its answers.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace tavrix::desktop {

enum class WindowEventKind { CloseRequested, Moved, Resized, Focused, ScaleChanged, Destroyed };

inline constexpr std::chrono::milliseconds kOverlaySaveDelay{1000};

struct WindowEventHooks {
    // Read without a lock on every close of "main".
    std::function<bool()> minimize_to_tray;
    // The counter of overlay moves and resizes, held by the save it starts (nullptr while there is none).
    std::function<std::shared_ptr<std::atomic<std::uint64_t>>()> overlay_save_generation;
    // Runs `work` off the UI thread after `delay` (zero: at once), without blocking the caller. The hooks own what
    // they use: `work` may run after the host has gone.
    std::function<void(std::chrono::milliseconds delay, std::function<void()> work)> spawn;
    // Saves the overlay's position and size; runs on the spawned work.
    std::function<void()> save_overlay_geometry;
};

class WindowEvents {
public:
    explicit WindowEvents(WindowEventHooks hooks) : hooks_(std::move(hooks)) {}

    // Handles one event of a window; for a close request, true lets the close proceed. `hide` hides the window.
    bool on_window_event(std::string_view label, WindowEventKind kind, const std::function<void()>& hide);

private:
    WindowEventHooks hooks_;
};

}  // namespace tavrix::desktop
