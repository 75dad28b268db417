#pragma once
// Inside the GTK host: one open window and the calling window's framework operations. Main thread only.
#include <cstdint>
#include <map>
#include <span>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "desktop/bridge.hpp"
#include "desktop/gtk/host.hpp"

namespace tavrix::desktop {

inline constexpr const char* kHostTarget = "tavrix::desktop";

struct HostWindow {
    GtkHost* host = nullptr;
    host::WindowOptions options;
    std::string label;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    std::map<std::uint64_t, std::string> listeners;
    std::uint64_t next_listener = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool configured = false;
    bool transparent = false;  // built see-through (the screen has a compositor)
    bool edge_cursor = false;
    bool covered = false;          // fully covered by other windows: the view is off the screen
    bool view_had_focus = false;   // the view had the window's focus when it was taken off
};

// The framework operations of the window whose page is calling.
class WindowOps final : public FrameworkOps {
public:
    explicit WindowOps(HostWindow& w) : w_(w) {}
    void minimize() override;
    void toggle_maximize() override;
    void close() override;
    void start_dragging() override;
    std::uint64_t listen(std::string event) override;
    void unlisten(std::uint64_t id) override;
    Result<Unit, std::string> open_url(const std::string& url) override;
    Result<Unit, std::string> autostart_enable() override;
    Result<Unit, std::string> autostart_disable() override;
    Result<bool, std::string> autostart_is_enabled() override;

private:
    HostWindow& w_;
};

// Saves the files that our pages offer for download into the user's download folder; cancels every other download.
void watch_page_downloads(WebKitWebContext* context);

// The embedded PNG as a picture (a new reference), or nullptr and the decoder's error text.
GdkPixbuf* decode_png(std::span<const unsigned char> png, std::string& error_text);

}  // namespace tavrix::desktop
