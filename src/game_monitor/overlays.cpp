/*
 * Opens, shows, hides and closes the overlay windows and carries the geometry of "overlay" between
 * the settings and the screen. Plain functions put the window options together from a shared base,
 * and the tasks then pass them to the host and wait for its answer. Opening starts from the stored
 * position and size; dismissing stores the current ones before it hides the window, so a later
 * creation begins where the last one ended. The settings hold logical pixels while the host
 * answers in physical ones, so to_logical converts on the way back.
 */
#include "game_monitor/overlays.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "host/windows.hpp"
#include "logging/log.hpp"
#include "state/state.hpp"

namespace tavrix::game_monitor {

namespace {

constexpr const char* kTarget = "tavrix::game_monitor";

// The views refer to string literals, which live as long as the program; overlay_base copies them
// into strings the options own.
struct SecondaryRow {
    std::string_view label;
    std::string_view page;
    std::string_view title;
    host::Size size;
    bool center;
};

// The labels must stay in step with kSecondaryOverlays: dismiss_overlays closes by that list, so a
// window with a row only here would stay open after the game.
constexpr SecondaryRow kSecondaryRows[] = {
    {"skill-overlay", "skill-overlay.html", "Skill Order Overlay", {300, 100}, false},
    {"objective-overlay", "objective-overlay.html", "Objective Timers Overlay", {250, 200}, false},
    {"benchmark-overlay", "benchmark-overlay.html", "Benchmarking Overlay", {220, 120}, false},
    {"loading-insights", "loading-insights.html", "Loading Screen Insights", {800, 500}, true},
};

// The settings every overlay shares.
host::WindowOptions overlay_base(std::string_view label, std::string_view page, std::string_view title) {
    host::WindowOptions o;
    o.label = std::string(label);
    o.page = std::string(page);
    o.title = std::string(title);
    o.decorations = false;
    o.transparent = true;
    o.always_on_top = true;
    o.skip_taskbar = true;
    o.resizable = true;
    o.takes_focus = false;  // the game keeps the keyboard
    return o;
}

}  // namespace

host::WindowOptions flash_overlay_options(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                          bool transparent) {
    host::WindowOptions o = overlay_base(kFlashOverlayLabel, "overlay.html", "Flash Timer Overlay");
    // A stored 150 x 9000 becomes 200 x 8192. The position below is not limited, so negative
    // coordinates pass through as stored.
    o.inner_size = {std::clamp(width, kFlashOverlayMinSize.width, kMaxOverlaySide),
                    std::clamp(height, kFlashOverlayMinSize.height, kMaxOverlaySide)};
    o.min_inner_size = kFlashOverlayMinSize;
    o.position = host::Position{x, y};
    o.transparent = transparent;
    return o;
}

// The label must match a row exactly. No position is set, so a row without centring leaves the
// place to the host.
std::optional<host::WindowOptions> secondary_overlay_options(std::string_view label) {
    for (const SecondaryRow& row : kSecondaryRows) {
        if (row.label != label) continue;
        host::WindowOptions o = overlay_base(row.label, row.page, row.title);
        o.inner_size = row.size;
        o.center = row.center;
        return o;
    }
    return std::nullopt;
}

// At scale 1.5, 151 physical gives 100.67 and so 100; at scale 2, -101 gives -50.
std::int32_t to_logical(double physical, double scale) {
    const double v = physical / scale;
    // NaN fails both range tests below, so it needs its own. All three come before the cast,
    // because casting a double outside the 32-bit range is undefined behaviour.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);  // truncates toward zero
}

Task<void> open_flash_overlay(host::AppHandle& app, state::AppState& state) {
    // An existing window is shown as it is; the stored geometry is read only when one has to be
    // built.
    if (co_await host::window_exists(app, std::string(kFlashOverlayLabel))) {
        app.show_window(kFlashOverlayLabel);
        co_return;
    }
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    {
        // The values are copied out so that the read lock ends with this block and is not held
        // while the host builds the window.
        auto cfg = co_await state.config.read();
        x = cfg->overlayX;
        y = cfg->overlayY;
        width = cfg->overlayWidth;
        height = cfg->overlayHeight;
    }
    host::WindowOptions options = flash_overlay_options(x, y, width, height);
    log::info(kTarget, "Creating overlay window at (" + std::to_string(x) + ", " + std::to_string(y) + ") size (" +
                           std::to_string(options.inner_size.width) + " x " +
                           std::to_string(options.inner_size.height) + ")");
    // The options are passed as a copy because the second attempt below needs them again, with
    // only the transparency changed.
    std::optional<std::string> error = co_await host::build_window(app, options);
    if (!error) {
        app.show_window(kFlashOverlayLabel);
        co_return;
    }
    log::warn(kTarget, "Failed to create overlay window", {{"error", *error}});
    options.transparent = false;
    error = co_await host::build_window(app, std::move(options));
    if (!error) {
        app.show_window(kFlashOverlayLabel);
        co_return;
    }
    log::error(kTarget, "Fallback overlay creation also failed", {{"error", *error}});
}

Task<void> open_overlay_window(host::AppHandle& app, std::string_view label) {
    std::optional<host::WindowOptions> options = secondary_overlay_options(label);
    if (!options) co_return;
    if (co_await host::window_exists(app, options->label)) co_return;
    (void)co_await host::build_window(app, std::move(*options));
}

Task<void> dismiss_overlays(host::AppHandle& app, state::AppState& state, rt::Runtime& runtime) {
    // Saving comes first, while the window still stands as the user left it. "overlay" is then
    // hidden rather than closed, so the next open_flash_overlay finds it and only has to show it.
    co_await save_overlay_geometry(app, state, runtime);
    if (co_await host::window_exists(app, std::string(kFlashOverlayLabel))) app.hide_window(kFlashOverlayLabel);
    for (std::string_view label : kSecondaryOverlays)
        if (co_await host::window_exists(app, std::string(label))) app.close_window(label);
}

Task<void> save_overlay_geometry(host::AppHandle& app, state::AppState& state, rt::Runtime& runtime) {
    const std::string label(kFlashOverlayLabel);
    if (!co_await host::window_exists(app, label)) co_return;
    // Without a scale the physical values count as logical ones. All three questions are asked
    // before the write lock is taken, so readers of the settings do not wait for the host.
    const double scale = (co_await host::window_scale_factor(app, label)).value_or(1.0);
    const std::optional<host::Position> position = co_await host::window_outer_position(app, label);
    const std::optional<host::Size> size = co_await host::window_inner_size(app, label);

    // The write lock stays held through the file write, so overlapping saves run one after the other.
    auto cfg = co_await state.config.write();
    bool moved = false, resized = false;
    // Position and size are handled apart: when the host gives no answer for one, its stored
    // values stay and the other can still be saved.
    if (position) {
        const std::int32_t x = to_logical(position->x, scale), y = to_logical(position->y, scale);
        // The comparison uses truncated logical values, so a shift too small to change them causes
        // no file write.
        if (x != cfg->overlayX || y != cfg->overlayY) {
            cfg->overlayX = x;
            cfg->overlayY = y;
            moved = true;
        }
    }
    if (size) {
        const std::int32_t w = to_logical(size->width, scale), h = to_logical(size->height, scale);
        if (w != cfg->overlayWidth || h != cfg->overlayHeight) {
            cfg->overlayWidth = w;
            cfg->overlayHeight = h;
            resized = true;
        }
    }
    if (!moved && !resized) co_return;
    log::info(kTarget, "Saving overlay geometry: x=" + std::to_string(cfg->overlayX) + ", y=" +
                           std::to_string(cfg->overlayY) + ", w=" + std::to_string(cfg->overlayWidth) +
                           ", h=" + std::to_string(cfg->overlayHeight));
    // Only the geometry is written over what config.json holds, so no other process's save is undone.
    const state::AppConfig& now = *cfg;
    (void)co_await state::update_config(runtime, *state.clock, now, state.app_data_dir, [&](state::AppConfig& c) {
        // A half that did not change is left as the file has it, even where the file differs from
        // the settings in memory.
        if (moved) {
            c.overlayX = now.overlayX;
            c.overlayY = now.overlayY;
        }
        if (resized) {
            c.overlayWidth = now.overlayWidth;
            c.overlayHeight = now.overlayHeight;
        }
    });
}

}  // namespace tavrix::game_monitor
