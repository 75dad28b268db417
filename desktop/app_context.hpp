#pragma once
// The application context: the program's configuration, its windows, the page policy, the capability and the
// embedded assets, built once at start-up on a thread with an 8 MiB stack.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/assets.hpp"
#include "desktop/capability.hpp"
#include "desktop/csp.hpp"
#include "host/app_handle.hpp"

namespace tavrix::desktop {

// The native attributes of one window; sizes in logical pixels.
struct WindowDef {
    std::string_view label;
    std::string_view page;  // relative to our origin
    std::string_view title;
    int width = 800;
    int height = 600;
    int min_width = 0;
    int min_height = 0;
    bool center = false;
    bool decorations = true;
    bool transparent = false;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool resizable = true;
    bool takes_focus = true;
    bool create_at_start = false;
};

// Every window of the program, by label.
std::span<const WindowDef> window_defs();
const WindowDef* window_def(std::string_view label);
// The options that build a window of the table.
host::WindowOptions window_options(const WindowDef& def);

struct AppContext {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string description;
    std::string package_name;
    std::vector<WindowDef> windows;  // created at start-up
    PolicyOrigins policy;
    Capability capability;
    AssetProvider assets;
    std::string page_api_script;
    std::span<const unsigned char> icon_png;          // the tray's picture (PNG)
    std::span<const unsigned char> window_icon_rgba;  // the default window icon, raw (kWindowIconSide below)

    // The policy of one served page.
    std::string policy_for(const std::vector<std::string_view>& digests) const {
        return content_security_policy(policy, digests);
    }
};

// The side of the default window icon, in pixels.
inline constexpr int kWindowIconSide = 16;

AppContext build_app_context(AssetTable assets, std::string_view page_api_script,
                             std::span<const unsigned char> icon_png, std::span<const unsigned char> window_icon_rgba);

inline constexpr std::size_t kContextStackSize = 8u * 1024u * 1024u;

enum class ContextThreadOutcome { Done, ThreadNotCreated, Failed };

// Runs `body` on a new thread with an 8 MiB stack and waits for it; `error` gets what a failing body threw.
ContextThreadOutcome run_on_context_thread(const std::function<void()>& body, std::string& error);

}  // namespace tavrix::desktop
