#include "desktop/window_events.hpp"

namespace tavrix::desktop {

bool WindowEvents::on_window_event(std::string_view label, WindowEventKind kind, const std::function<void()>& hide) {
    if (label == "main" && kind == WindowEventKind::CloseRequested) {
        if (hooks_.minimize_to_tray && hooks_.minimize_to_tray()) {
            if (hide) hide();
            return false;
        }
        if (hooks_.spawn && hooks_.save_overlay_geometry) hooks_.spawn(std::chrono::milliseconds(0), hooks_.save_overlay_geometry);
        return true;
    }
    if (label == "overlay" && (kind == WindowEventKind::Moved || kind == WindowEventKind::Resized)) {
        std::shared_ptr<std::atomic<std::uint64_t>> counter =
            hooks_.overlay_save_generation ? hooks_.overlay_save_generation() : nullptr;
        if (!counter || !hooks_.spawn) return true;
        const std::uint64_t generation = counter->fetch_add(1) + 1;
        auto save = hooks_.save_overlay_geometry;
        hooks_.spawn(kOverlaySaveDelay, [counter, generation, save] {
            // A later move or resize owns the save.
            if (counter->load() != generation || !save) return;
            save();
        });
    }
    return true;
}

}  // namespace tavrix::desktop
