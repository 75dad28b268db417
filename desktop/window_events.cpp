/*
 * Decides whether the main window's close goes ahead and puts off saving the overlay's geometry
 * until its moves and resizes pause. Other events just return true. Slow work goes through the
 * spawn hook, so the caller does not wait for it.
 */
#include "desktop/window_events.hpp"

#include "logging/log.hpp"

namespace tavrix::desktop {

namespace {
constexpr std::string_view kTarget = "tavrix::desktop";
}

bool WindowEvents::on_window_event(std::string_view label, WindowEventKind kind, const std::function<void()>& hide) {
    if (label == "main" && kind == WindowEventKind::CloseRequested) {
        const bool tray_shown = !hooks_.tray_shown || hooks_.tray_shown();
        const bool to_tray = hooks_.minimize_to_tray && hooks_.minimize_to_tray();
        if (to_tray && tray_shown) {
            if (hide) hide();
            return false;
        }
        if (!tray_shown)
            log::info(kTarget, "No tray host on the session bus: closing the main window ends the program");
        std::function<void()> then;
        // Passed to the save as its done callback, so the program ends after the geometry is
        // stored; without a way to save, it runs directly below.
        if (!tray_shown) then = hooks_.end_program;
        if (hooks_.spawn && hooks_.save_overlay_geometry) {
            hooks_.spawn(std::chrono::milliseconds(0),
                         [save = hooks_.save_overlay_geometry, then = std::move(then)] { save(then); });
        } else if (then) {
            then();
        }
        return true;
    }
    if (label == "overlay" && (kind == WindowEventKind::Moved || kind == WindowEventKind::Resized)) {
        std::shared_ptr<std::atomic<std::uint64_t>> counter =
            hooks_.overlay_save_generation ? hooks_.overlay_save_generation() : nullptr;
        if (!counter || !hooks_.spawn) return true;
        // fetch_add returns the old count, hence + 1. If two events get 5 and 6, the work of 5
        // later loads 6 and returns, and 6 saves.
        const std::uint64_t generation = counter->fetch_add(1) + 1;
        auto save = hooks_.save_overlay_geometry;
        hooks_.spawn(kOverlaySaveDelay, [counter, generation, save] {
            // A later move or resize owns the save.
            if (counter->load() != generation || !save) return;
            save(nullptr);
        });
    }
    return true;
}

}  // namespace tavrix::desktop
