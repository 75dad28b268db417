#pragma once
// The GTK3 + WebKitGTK host: windows by label from embedded pages, the bridge, events, window operations, exit.
// Everything here runs on the GTK main thread, except the AppHandle calls, which may come from any thread and are
// carried over to it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "desktop/app_context.hpp"
#include "desktop/bridge.hpp"
#include "desktop/plugins.hpp"
#include "desktop/window_events.hpp"
#include "host/app_handle.hpp"

namespace tavrix::desktop {

struct HostWindow;

// A window's place and size in physical pixels, with its scale factor.
struct WindowGeometry {
    double scale_factor = 1.0;
    host::Position outer_position;
    host::Size inner_size;
};

class GtkHost final : public host::AppHandle, public std::enable_shared_from_this<GtkHost> {
public:
    GtkHost(const AppContext& context, Bridge& bridge, WindowEvents& events, std::filesystem::path data_dir,
            std::filesystem::path cache_dir, Autostart autostart);
    ~GtkHost() override;

    // Runs `fn` on the GTK main thread (at once when called there). The host must be built on that thread.
    static void post(std::function<void()> fn);
    // Runs `fn` on the GTK main thread from its idle loop, never at once.
    static void defer(std::function<void()> fn);

    void create_start_windows();
    // Builds the tray icon; the error text on failure.
    std::optional<std::string> build_tray();
    // Runs the main loop until exit(); the exit code.
    int run();

    // host::AppHandle
    void emit(std::string_view event, std::string payload_json) override;
    void open_window(std::string_view label) override;
    void close_window(std::string_view label) override;
    void show_window(std::string_view label) override;
    void hide_window(std::string_view label) override;
    void focus_window(std::string_view label) override;
    void set_window_position(std::string_view label, host::Position pos) override;
    void set_window_size(std::string_view label, host::Size size) override;
    void exit(int code) override;

    // Asks a window for its geometry from any thread; `done` runs on the GTK main thread, with nothing when no
    // window has that label.
    void window_geometry(std::string_view label, std::function<void(std::optional<WindowGeometry>)> done);

    // Main-thread internals used by the signal handlers.
    HostWindow* find(std::string_view label);
    void request_close(HostWindow& w);
    void window_destroyed(HostWindow& w);
    void window_event(HostWindow& w, WindowEventKind kind);
    void on_message(HostWindow& w, JSCValue* value, WebKitScriptMessageReply* reply);
    void serve(WebKitURISchemeRequest* request);
    void tray_menu_event(std::string_view id);
    const Autostart& autostart() const { return autostart_; }

private:
    HostWindow* create_window(const WindowSpec& spec);
    void register_scheme();
    void quit(int code);

    const AppContext& context_;
    Bridge& bridge_;
    WindowEvents& events_;
    Autostart autostart_;
    WebKitWebContext* web_context_ = nullptr;
    std::map<std::string, std::unique_ptr<HostWindow>, std::less<>> windows_;
    GMainLoop* loop_ = nullptr;
    int exit_code_ = 0;
    bool quitting_ = false;
    GObject* tray_ = nullptr;
    GtkWidget* tray_menu_ = nullptr;
    std::filesystem::path tray_dir_;
};

}  // namespace tavrix::desktop
