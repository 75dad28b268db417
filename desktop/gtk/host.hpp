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

class GtkHost final : public host::AppHandle, public std::enable_shared_from_this<GtkHost> {
public:
    // The host keeps what it is given for as long as it lives (tasks and posted calls may hold it past its owner).
    GtkHost(std::shared_ptr<const AppContext> context, std::shared_ptr<Bridge> bridge,
            std::shared_ptr<WindowEvents> events, std::filesystem::path data_dir, std::filesystem::path cache_dir,
            Autostart autostart);
    ~GtkHost() override;

    // Runs `fn` on the GTK main thread (at once when called there). The host must be built on that thread.
    static void post(std::function<void()> fn);
    // Runs `fn` on the GTK main thread from its idle loop, never at once.
    static void defer(std::function<void()> fn);

    void create_start_windows();
    // Builds the tray icon; the error text on failure.
    std::optional<std::string> build_tray();
    // Whether a tray host (a StatusNotifier watcher on the session bus) has taken the tray icon.
    bool tray_shown() const;
    // Runs the main loop until exit(); the exit code.
    int run();

    // host::AppHandle
    void emit(std::string_view event, std::string payload_json) override;
    void build_window(host::WindowOptions options, std::function<void(std::optional<std::string>)> done) override;
    void window_exists(std::string_view label, std::function<void(bool)> done) override;
    void window_visible(std::string_view label, std::function<void(std::optional<bool>)> done) override;
    void window_scale_factor(std::string_view label, std::function<void(std::optional<double>)> done) override;
    void window_outer_position(std::string_view label, std::function<void(std::optional<host::Position>)> done) override;
    void window_inner_size(std::string_view label, std::function<void(std::optional<host::Size>)> done) override;
    void show_window(std::string_view label) override;
    void hide_window(std::string_view label) override;
    void close_window(std::string_view label) override;
    void exit(int code) override;

    // Main-thread internals used by the signal handlers.
    HostWindow* find(std::string_view label);
    void request_close(HostWindow& w);
    void window_destroyed(HostWindow& w);
    void window_event(HostWindow& w, WindowEventKind kind);
    void on_message(HostWindow& w, JSCValue* value, WebKitScriptMessageReply* reply);
    void serve(WebKitURISchemeRequest* request);
    void tray_menu_event(std::string_view id);
    const Autostart& autostart() const { return autostart_; }
    // Whether the views paint on the GPU (decided once, from the machine's render nodes).
    bool gpu_painting() const { return gpu_painting_; }

private:
    HostWindow* create_window(const host::WindowOptions& options);
    void register_scheme();
    void quit(int code);

    const std::shared_ptr<const AppContext> context_owner_;
    const std::shared_ptr<Bridge> bridge_owner_;
    const std::shared_ptr<WindowEvents> events_owner_;
    const AppContext& context_;
    Bridge& bridge_;
    WindowEvents& events_;
    Autostart autostart_;
    bool gpu_painting_ = false;
    WebKitWebContext* web_context_ = nullptr;
    std::map<std::string, std::unique_ptr<HostWindow>, std::less<>> windows_;
    GMainLoop* loop_ = nullptr;
    int exit_code_ = 0;
    bool quitting_ = false;
    GObject* tray_ = nullptr;
    GtkWidget* tray_menu_ = nullptr;
    GObject* tray_bus_ = nullptr;  // the session bus connection, made before the indicator
    std::filesystem::path tray_dir_;
};

}  // namespace tavrix::desktop
