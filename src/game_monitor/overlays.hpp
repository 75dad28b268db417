#pragma once
// The overlay windows: the Flash-timer overlay "overlay" (created once, then shown and hidden) and the four
// secondary overlays (created at game start, closed at game end), and the overlay geometry kept in the settings.
// None of these reports a failure; each is awaited by its caller.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "host/app_handle.hpp"
#include "runtime/runtime.hpp"

namespace tavrix::state {
struct AppState;
}

namespace tavrix::game_monitor {

inline constexpr std::string_view kFlashOverlayLabel = "overlay";
inline constexpr std::array<std::string_view, 4> kSecondaryOverlays = {"skill-overlay", "objective-overlay",
                                                                      "benchmark-overlay", "loading-insights"};
// Smallest inner size of "overlay", logical pixels.
inline constexpr host::Size kFlashOverlayMinSize{200, 80};
// Largest inner size taken from the settings, logical pixels (the X11 protocol ends at 32767 physical).
inline constexpr int kMaxOverlaySide = 8192;

// The options that build "overlay" from the stored geometry: inner size max(stored, minimum) (and at most
// kMaxOverlaySide), minimum size, outer position as stored; `transparent` off for the fallback attempt.
host::WindowOptions flash_overlay_options(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                          bool transparent = true);
// The options of a secondary overlay; none for another label.
std::optional<host::WindowOptions> secondary_overlay_options(std::string_view label);

// A physical coordinate in logical pixels: divided by the scale, truncated toward zero, limited to the signed
// 32-bit range, NaN giving 0.
std::int32_t to_logical(double physical, double scale);

// Shows "overlay", creating it first from the stored geometry when it does not exist.
Task<void> open_flash_overlay(host::AppHandle& app, state::AppState& state);
// Creates a secondary overlay when it does not exist (an open one is left alone).
Task<void> open_overlay_window(host::AppHandle& app, std::string_view label);
// Saves the geometry, hides "overlay" and closes the four secondary overlays.
Task<void> dismiss_overlays(host::AppHandle& app, state::AppState& state, rt::Runtime& runtime);
// Stores the position and size of "overlay", in logical pixels, in the settings and config.json when they
// changed; nothing without an "overlay" window.
Task<void> save_overlay_geometry(host::AppHandle& app, state::AppState& state, rt::Runtime& runtime);

}  // namespace tavrix::game_monitor
