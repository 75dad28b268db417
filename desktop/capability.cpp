/*
 * Decides whether a page in a given window may run a named framework operation. Two fixed lists,
 * what is granted and what the bridge can carry out, are intersected in standard(), and the
 * resulting Capability answers from its own copies of the names and labels. Refusal is the
 * default: an operation missing from either list never reaches the set that standard() builds.
 */
#include "desktop/capability.hpp"

#include <algorithm>

namespace tavrix::desktop {

namespace {

// Labels are compared byte for byte. Under standard(), a window whose exact label is missing here
// is refused every operation.
constexpr std::string_view kWindowLabels[] = {"main",          "overlay",          "skill-overlay",    "objective-overlay",
                                         "benchmark-overlay", "loading-insights", "postgame"};

// An entry here opens nothing by itself: "plugin:window|show" is granted but absent from kBridge,
// so standard() drops it. The order is free, since the constructor sorts what is kept.
constexpr std::string_view kGranted[] = {
    // app
    "plugin:app|bundle_type", "plugin:app|identifier", "plugin:app|name", "plugin:app|register_listener",
    "plugin:app|remove_listener", "plugin:app|version", "plugin:app|framework_version",
    // autostart
    "plugin:autostart|enable", "plugin:autostart|disable", "plugin:autostart|is_enabled",
    // event
    "plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen", "plugin:event|unlisten",
    // image
    "plugin:image|new", "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|rgba", "plugin:image|size",
    // menu
    "plugin:menu|append", "plugin:menu|create_default", "plugin:menu|get", "plugin:menu|insert",
    "plugin:menu|is_checked", "plugin:menu|is_enabled", "plugin:menu|items", "plugin:menu|new", "plugin:menu|popup",
    "plugin:menu|prepend", "plugin:menu|remove", "plugin:menu|remove_at", "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu", "plugin:menu|set_as_help_menu_for_nsapp", "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:menu|set_checked", "plugin:menu|set_enabled",
    "plugin:menu|set_icon", "plugin:menu|set_text", "plugin:menu|text",
    // path
    "plugin:path|basename", "plugin:path|dirname", "plugin:path|extname", "plugin:path|is_absolute",
    "plugin:path|join", "plugin:path|normalize", "plugin:path|resolve", "plugin:path|resolve_directory",
    // resources
    "plugin:resources|close",
    // shell
    "plugin:shell|open",
    // tray
    "plugin:tray|new", "plugin:tray|get_by_id", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template", "plugin:tray|set_menu", "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path", "plugin:tray|set_title", "plugin:tray|set_tooltip", "plugin:tray|set_visible",
    // webview
    "plugin:webview|get_all_webviews", "plugin:webview|internal_toggle_devtools", "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    // window queries
    "plugin:window|available_monitors", "plugin:window|current_monitor", "plugin:window|cursor_position",
    "plugin:window|get_all_windows", "plugin:window|inner_position", "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize", "plugin:window|is_always_on_top", "plugin:window|is_closable",
    "plugin:window|is_decorated", "plugin:window|is_enabled", "plugin:window|is_focused",
    "plugin:window|is_fullscreen", "plugin:window|is_maximizable", "plugin:window|is_maximized",
    "plugin:window|is_minimizable", "plugin:window|is_minimized", "plugin:window|is_resizable",
    "plugin:window|is_visible", "plugin:window|monitor_from_point", "plugin:window|outer_position",
    "plugin:window|outer_size", "plugin:window|primary_monitor", "plugin:window|scale_factor", "plugin:window|theme",
    "plugin:window|title",
    // window actions
    "plugin:window|close", "plugin:window|create", "plugin:window|hide", "plugin:window|minimize",
    "plugin:window|set_focus", "plugin:window|show", "plugin:window|start_dragging", "plugin:window|toggle_maximize",
};

// All eleven entries also stand in kGranted, so standard() keeps all of them. One added only here
// would be dropped without any message.
constexpr std::string_view kBridge[] = {
    "plugin:autostart|disable",       "plugin:autostart|enable",          "plugin:autostart|is_enabled",
    "plugin:event|listen",            "plugin:event|unlisten",            "plugin:shell|open",
    "plugin:window|close",            "plugin:window|internal_toggle_maximize", "plugin:window|minimize",
    "plugin:window|start_dragging",   "plugin:window|toggle_maximize",
};

}  // namespace

// These spans view arrays with static storage, so they stay valid for the whole run and need no
// copy.
std::span<const std::string_view> window_labels() { return kWindowLabels; }
std::span<const std::string_view> granted_operations() { return kGranted; }
std::span<const std::string_view> bridge_operations() { return kBridge; }

Capability Capability::standard() {
    std::vector<std::string> ops;
    // Walking the shorter list gives each operation at most once, as kBridge holds no duplicates.
    // The linear search asks for no order in kGranted.
    for (std::string_view op : kBridge)
        if (std::find(std::begin(kGranted), std::end(kGranted), op) != std::end(kGranted)) ops.emplace_back(op);
    return Capability(std::move(ops), std::vector<std::string>(std::begin(kWindowLabels), std::end(kWindowLabels)));
}

Capability::Capability(std::vector<std::string> operations, std::vector<std::string> windows)
    : operations_(std::move(operations)), windows_(std::move(windows)) {
    // allows() uses a binary search, which gives wrong answers on unsorted data, so callers may
    // pass operations in any order. Duplicates stay in and do no harm to the search.
    std::sort(operations_.begin(), operations_.end());
}

// A linear search, so windows_ keeps the order it was given. With an empty list no label is
// allowed.
bool Capability::window_allowed(std::string_view label) const {
    return std::find(windows_.begin(), windows_.end(), label) != windows_.end();
}

// All three conditions must hold, and the operation is looked up only after page and window have
// passed. Names match whole: "plugin:window" does not cover "plugin:window|close". std::less<>
// compares the stored strings with the view directly, without building a temporary string.
bool Capability::allows(std::string_view operation, std::string_view label, bool app_page) const {
    return app_page && window_allowed(label) &&
           std::binary_search(operations_.begin(), operations_.end(), operation, std::less<>{});
}

}  // namespace tavrix::desktop
