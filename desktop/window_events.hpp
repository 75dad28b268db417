#pragma once
// What the program does on window events: the main window's close request (hidden to the tray, or the program
// ended where no tray host shows the icon) and the overlay's debounced geometry save. Free of any toolkit; the host
// feeds it events and carries out its answers.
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
    // Whether a tray host shows the program's icon, asked on every close of "main" (empty: it does). Without one
    // nothing could bring a hidden main window back, so its close ends the program once the overlay's geometry is
    // saved, whatever the setting.
    std::function<bool()> tray_shown;
    // The counter of overlay moves and resizes, held by the save it starts (nullptr while there is none).
    std::function<std::shared_ptr<std::atomic<std::uint64_t>>()> overlay_save_generation;
    // Runs `work` off the UI thread after `delay` (zero: at once), without blocking the caller. The hooks own what
    // they use: `work` may run after the host has gone.
    std::function<void(std::chrono::milliseconds delay, std::function<void()> work)> spawn;
    // Saves the overlay's position and size; runs on the spawned work. `done` (may be empty) runs once the save has
    // ended, on any thread.
    std::function<void(std::function<void()> done)> save_overlay_geometry;
    // Ends the program (exit code 0).
    std::function<void()> end_program;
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
