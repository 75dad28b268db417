// The host itself: the web context, carrying calls over to the main thread, window lifetimes, the bridge and
// events, the main loop. Windows are in window.cpp, the page scheme in scheme.cpp, the tray in tray.cpp.
#include "desktop/gtk/host.hpp"

#include <thread>

#include "desktop/gtk/window_internal.hpp"
#include "desktop/painting.hpp"
#include "logging/guard.hpp"
#include "logging/log.hpp"

namespace tavrix::desktop {

namespace {

// The thread that built the host and runs the GTK main loop.
std::thread::id ui_thread;

// One page call waiting for its answer; touched only on the main thread once answered.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* js;
    // The text is let go once the page's value is made from it.
    void send(std::string& text) {
        if (!reply) return;
        JSCValue* v = jsc_value_new_string(js, text.c_str());
        std::string().swap(text);
        webkit_script_message_reply_return_value(reply, v);
        g_object_unref(v);
        webkit_script_message_reply_unref(reply);
        g_object_unref(js);
        reply = nullptr;
        js = nullptr;
    }
};

gboolean run_posted(gpointer data) {
    log::guarded(kHostTarget, "posted function", [&] { (*static_cast<std::function<void()>*>(data))(); });
    return G_SOURCE_REMOVE;
}
void free_posted(gpointer data) {
    log::guarded(kHostTarget, "posted function", [&] { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace

GtkHost::GtkHost(std::shared_ptr<const AppContext> context, std::shared_ptr<Bridge> bridge,
                 std::shared_ptr<WindowEvents> events, std::filesystem::path data_dir, std::filesystem::path cache_dir,
                 Autostart autostart)
    : context_owner_(std::move(context)),
      bridge_owner_(std::move(bridge)),
      events_owner_(std::move(events)),
      context_(*context_owner_),
      bridge_(*bridge_owner_),
      events_(*events_owner_),
      autostart_(std::move(autostart)) {
    ui_thread = std::this_thread::get_id();
    gpu_painting_ = desktop::gpu_painting(kDriDir);
    if (!gpu_painting_) log::info(kHostTarget, "No GPU render node: pages are painted on the CPU");
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    web_context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, nullptr));
    g_object_unref(data);
    register_scheme();
    watch_page_downloads(web_context_);
    loop_ = g_main_loop_new(nullptr, FALSE);
}

GtkHost::~GtkHost() {
    for (auto& [label, w] : windows_) {
        g_signal_handlers_disconnect_by_data(w->window, w.get());
        g_signal_handlers_disconnect_by_data(w->view, w.get());
        g_signal_handlers_disconnect_by_data(w->content, w.get());
        gtk_widget_destroy(GTK_WIDGET(w->window));
        g_object_unref(w->content);
    }
    windows_.clear();
    if (tray_) g_object_unref(tray_);
    if (tray_bus_) g_object_unref(tray_bus_);
    if (!tray_dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(tray_dir_, ec);
    }
    if (web_context_) g_object_unref(web_context_);
    if (loop_) g_main_loop_unref(loop_);
}

void GtkHost::post(std::function<void()> fn) {
    if (std::this_thread::get_id() == ui_thread) return fn();
    // From any other thread: queued on the main context, which only the UI thread runs.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, run_posted, new std::function<void()>(std::move(fn)), free_posted);
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

void GtkHost::defer(std::function<void()> fn) {
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, run_posted, new std::function<void()>(std::move(fn)), free_posted);
}

HostWindow* GtkHost::find(std::string_view label) {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
}

void GtkHost::create_start_windows() {
    // The icon of every window that sets none of its own: a small picture, since the window system is handed every
    // pixel of it as the window's property (a large one costs the window's first showing tens of milliseconds).
    const std::span<const unsigned char> rgba = context_.window_icon_rgba;
    if (rgba.size() == std::size_t{kWindowIconSide} * kWindowIconSide * 4) {
        GBytes* bytes = g_bytes_new_static(rgba.data(), rgba.size());
        GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSide,
                                                    kWindowIconSide, kWindowIconSide * 4);
        g_bytes_unref(bytes);
        gtk_window_set_default_icon(icon);
        g_object_unref(icon);
    }
    for (const WindowDef& def : context_.windows) create_window(window_options(def));
}

void GtkHost::request_close(HostWindow& w) {
    GtkWindow* win = w.window;
    bool proceed = events_.on_window_event(w.label, WindowEventKind::CloseRequested, [win] { gtk_widget_hide(GTK_WIDGET(win)); });
    if (proceed) gtk_widget_destroy(GTK_WIDGET(win));
}

void GtkHost::window_destroyed(HostWindow& w) {
    events_.on_window_event(w.label, WindowEventKind::Destroyed, nullptr);
    g_signal_handlers_disconnect_by_data(w.window, &w);
    g_signal_handlers_disconnect_by_data(w.view, &w);
    g_signal_handlers_disconnect_by_data(w.content, &w);
    g_object_unref(w.content);
    auto it = windows_.find(w.label);
    std::unique_ptr<HostWindow> gone = std::move(it->second);
    windows_.erase(it);
    // With the last window gone the program ends.
    if (windows_.empty() && !quitting_) quit(0);
}

void GtkHost::window_event(HostWindow& w, WindowEventKind kind) { events_.on_window_event(w.label, kind, nullptr); }

void GtkHost::on_message(HostWindow& w, JSCValue* value, WebKitScriptMessageReply* reply) {
    webkit_script_message_reply_ref(reply);
    auto pending = std::make_shared<PendingReply>(PendingReply{reply, JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))});
    const char* uri = webkit_web_view_get_uri(w.view);
    std::string message;
    if (jsc_value_is_string(value)) {
        char* text = jsc_value_to_string(value);
        message = text ? text : "";
        g_free(text);
    }
    Reply answer = [pending](bool ok, std::string json) {
        post([pending, text = reply_envelope(ok, std::move(json))]() mutable { pending->send(text); });
    };
    WindowOps ops(w);
    bridge_.handle(Sender{w.label, uri ? uri : ""}, message, ops, std::move(answer));
}

void GtkHost::emit(std::string_view event, std::string payload_json) {
    post([self = shared_from_this(), event = std::string(event), payload = std::move(payload_json)] {
        const std::string script =
            "window.__tavrixDispatch && window.__tavrixDispatch(" + json_string(event) + "," + json_string(payload) + ");";
        for (auto& [label, w] : self->windows_) {
            bool listening = false;
            for (const auto& [id, name] : w->listeners) listening = listening || name == event;
            const char* uri = webkit_web_view_get_uri(w->view);
            if (!listening || !uri || !is_app_page(uri)) continue;
            webkit_web_view_evaluate_javascript(w->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                                nullptr, nullptr, nullptr, nullptr);
        }
    });
}

void GtkHost::exit(int code) {
    post([self = shared_from_this(), code] { self->quit(code); });
}

void GtkHost::quit(int code) {
    if (quitting_) return;
    quitting_ = true;
    exit_code_ = code;
    g_main_loop_quit(loop_);
}

int GtkHost::run() {
    if (!quitting_) g_main_loop_run(loop_);
    return exit_code_;
}

}  // namespace tavrix::desktop
