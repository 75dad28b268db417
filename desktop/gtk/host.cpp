#include "desktop/gtk/host.hpp"

#include <libayatana-appindicator/app-indicator.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <span>
#include <thread>

#include "desktop/csp.hpp"
#include "logging/log.hpp"

namespace tavrix::desktop {

namespace {
constexpr const char* kTarget = "tavrix::desktop";
// The thread that built the host and runs the GTK main loop.
std::thread::id ui_thread;
constexpr int kResizeBorder = 5;  // pixels along the edges of undecorated windows that resize them
}  // namespace

struct HostWindow {
    GtkHost* host = nullptr;
    const WindowSpec* spec = nullptr;
    std::string label;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    std::map<std::uint64_t, std::string> listeners;
    std::uint64_t next_listener = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool configured = false;
    bool edge_cursor = false;
};

namespace {

// The calling window's framework operations.
class WindowOps final : public FrameworkOps {
public:
    explicit WindowOps(HostWindow& w) : w_(w) {}
    void minimize() override { gtk_window_iconify(w_.window); }
    void toggle_maximize() override {
        if (!w_.spec->resizable) return;
        if (gtk_window_is_maximized(w_.window)) gtk_window_unmaximize(w_.window);
        else gtk_window_maximize(w_.window);
    }
    // Deferred: the close may destroy the window while its call is still being answered.
    void close() override {
        GtkHost::defer([host = w_.host, label = w_.label] {
            if (HostWindow* w = host->find(label)) host->request_close(*w);
        });
    }
    void start_dragging() override {
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w_.window));
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        int x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        gtk_window_begin_move_drag(w_.window, 1, x, y, GDK_CURRENT_TIME);
    }
    std::uint64_t listen(std::string event) override {
        std::uint64_t id = ++w_.next_listener;
        w_.listeners.emplace(id, std::move(event));
        return id;
    }
    void unlisten(std::uint64_t id) override { w_.listeners.erase(id); }
    Result<Unit, std::string> open_url(const std::string& url) override { return desktop::open_url(url); }
    Result<Unit, std::string> autostart_enable() override { return w_.host->autostart().enable(); }
    Result<Unit, std::string> autostart_disable() override { return w_.host->autostart().disable(); }
    Result<bool, std::string> autostart_is_enabled() override { return w_.host->autostart().is_enabled(); }

private:
    HostWindow& w_;
};

// One page call waiting for its answer; touched only on the main thread once answered.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* js;
    void send(const std::string& text) {
        if (!reply) return;
        JSCValue* v = jsc_value_new_string(js, text.c_str());
        webkit_script_message_reply_return_value(reply, v);
        g_object_unref(v);
        webkit_script_message_reply_unref(reply);
        g_object_unref(js);
        reply = nullptr;
        js = nullptr;
    }
};

gboolean run_posted(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}
void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

std::string uri_host(std::string_view uri) {
    std::size_t scheme = uri.find("://");
    if (scheme == std::string_view::npos) return "";
    std::string_view rest = uri.substr(scheme + 3);
    return std::string(rest.substr(0, rest.find_first_of("/?#")));
}

GdkWindowEdge edge_at(HostWindow& w, double x, double y, bool& hit) {
    int width = gtk_widget_get_allocated_width(GTK_WIDGET(w.view));
    int height = gtk_widget_get_allocated_height(GTK_WIDGET(w.view));
    bool left = x < kResizeBorder, right = x >= width - kResizeBorder;
    bool top = y < kResizeBorder, bottom = y >= height - kResizeBorder;
    hit = left || right || top || bottom;
    if (top && left) return GDK_WINDOW_EDGE_NORTH_WEST;
    if (top && right) return GDK_WINDOW_EDGE_NORTH_EAST;
    if (bottom && left) return GDK_WINDOW_EDGE_SOUTH_WEST;
    if (bottom && right) return GDK_WINDOW_EDGE_SOUTH_EAST;
    if (top) return GDK_WINDOW_EDGE_NORTH;
    if (bottom) return GDK_WINDOW_EDGE_SOUTH;
    if (left) return GDK_WINDOW_EDGE_WEST;
    return GDK_WINDOW_EDGE_EAST;
}

bool edge_resizing(HostWindow& w) {
    return !w.spec->decorations && w.spec->resizable && !gtk_window_is_maximized(w.window);
}

const char* edge_cursor_name(GdkWindowEdge e) {
    switch (e) {
        case GDK_WINDOW_EDGE_NORTH_WEST: return "nw-resize";
        case GDK_WINDOW_EDGE_NORTH_EAST: return "ne-resize";
        case GDK_WINDOW_EDGE_SOUTH_WEST: return "sw-resize";
        case GDK_WINDOW_EDGE_SOUTH_EAST: return "se-resize";
        case GDK_WINDOW_EDGE_NORTH: return "n-resize";
        case GDK_WINDOW_EDGE_SOUTH: return "s-resize";
        case GDK_WINDOW_EDGE_WEST: return "w-resize";
        default: return "e-resize";
    }
}

// Signal handlers.

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<HostWindow*>(data);
    w->host->request_close(*w);
    return TRUE;  // request_close destroys the window itself when the close proceeds
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* w = static_cast<HostWindow*>(data);
    w->host->window_destroyed(*w);
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* e, gpointer data) {
    auto* w = static_cast<HostWindow*>(data);
    bool moved = w->configured && (e->x != w->x || e->y != w->y);
    bool resized = w->configured && (e->width != w->width || e->height != w->height);
    w->x = e->x;
    w->y = e->y;
    w->width = e->width;
    w->height = e->height;
    w->configured = true;
    if (moved) w->host->window_event(*w, WindowEventKind::Moved);
    if (resized) w->host->window_event(*w, WindowEventKind::Resized);
    return FALSE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<HostWindow*>(data);
    w->host->window_event(*w, WindowEventKind::Focused);
    return FALSE;
}

gboolean on_motion(GtkWidget*, GdkEventMotion* e, gpointer data) {
    auto* w = static_cast<HostWindow*>(data);
    if (!edge_resizing(*w)) return FALSE;
    bool hit = false;
    GdkWindowEdge edge = edge_at(*w, e->x, e->y, hit);
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w->view));
    if (hit) {
        GdkCursor* c = gdk_cursor_new_from_name(gdk_window_get_display(gw), edge_cursor_name(edge));
        gdk_window_set_cursor(gw, c);
        if (c) g_object_unref(c);
        w->edge_cursor = true;
        return TRUE;
    }
    if (w->edge_cursor) {
        gdk_window_set_cursor(gw, nullptr);
        w->edge_cursor = false;
    }
    return FALSE;
}

gboolean on_button_press(GtkWidget*, GdkEventButton* e, gpointer data) {
    auto* w = static_cast<HostWindow*>(data);
    if (e->type != GDK_BUTTON_PRESS || e->button != 1 || !edge_resizing(*w)) return FALSE;
    bool hit = false;
    GdkWindowEdge edge = edge_at(*w, e->x, e->y, hit);
    if (!hit) return FALSE;
    gtk_window_begin_resize_drag(w->window, edge, static_cast<gint>(e->button), static_cast<gint>(e->x_root),
                                 static_cast<gint>(e->y_root), e->time);
    return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string_view u = uri ? uri : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // No new web views: addresses of the allowed schemes go to the system browser, others nowhere.
        if (openable_url(u)) (void)open_url(std::string(u));
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (is_app_page(u) || u == kAppOrigin) {
        webkit_policy_decision_use(decision);
    } else {
        log::warn(kTarget, "Navigation refused", {{"url", u}});
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto* w = static_cast<HostWindow*>(data);
    w->host->on_message(*w, value, reply);
    return TRUE;
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) { static_cast<GtkHost*>(data)->serve(request); }

// The embedded PNG as a picture, or the decoder's error text.
GdkPixbuf* decode_png(std::span<const unsigned char> png, std::string& error_text) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    GError* error = nullptr;
    bool ok = loader && gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error) &&
              gdk_pixbuf_loader_close(loader, &error);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf) g_object_ref(pixbuf);
    else error_text = error ? error->message : "not a PNG image";
    if (error) g_error_free(error);
    if (loader) {
        if (!ok) gdk_pixbuf_loader_close(loader, nullptr);
        g_object_unref(loader);
    }
    return pixbuf;
}

void on_tray_item(GtkMenuItem*, gpointer data) {
    auto* host = static_cast<GtkHost*>(g_object_get_data(G_OBJECT(data), "tavrix-host"));
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(data), "tavrix-id"));
    if (host && id) host->tray_menu_event(id);
}

}  // namespace

GtkHost::GtkHost(const AppContext& context, Bridge& bridge, WindowEvents& events, std::filesystem::path data_dir,
                 std::filesystem::path cache_dir, Autostart autostart)
    : context_(context), bridge_(bridge), events_(events), autostart_(std::move(autostart)) {
    ui_thread = std::this_thread::get_id();
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    web_context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, nullptr));
    g_object_unref(data);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    const std::string scheme(kAppScheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_web_context_register_uri_scheme(web_context_, scheme.c_str(), on_scheme_request, this, nullptr);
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
    // The icon of every window that sets none of its own.
    std::string ignored;
    if (GdkPixbuf* icon = decode_png(context_.icon_png, ignored)) {
        gtk_window_set_default_icon(icon);
        g_object_unref(icon);
    }
    for (const WindowSpec& spec : context_.windows) create_window(spec);
}

HostWindow* GtkHost::create_window(const WindowSpec& spec) {
    auto owned = std::make_unique<HostWindow>();
    HostWindow* w = owned.get();
    w->host = this;
    w->spec = &spec;
    w->label = std::string(spec.label);

    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    w->window = GTK_WINDOW(win);
    const std::string title(spec.title);
    gtk_window_set_title(w->window, title.c_str());
    gtk_window_set_default_size(w->window, spec.width, spec.height);
    gtk_window_set_resizable(w->window, spec.resizable);
    gtk_window_set_decorated(w->window, spec.decorations);
    gtk_window_set_keep_above(w->window, spec.always_on_top);
    gtk_window_set_skip_taskbar_hint(w->window, spec.skip_taskbar);
    gtk_window_set_skip_pager_hint(w->window, spec.skip_taskbar);
    if (spec.center) gtk_window_set_position(w->window, GTK_WIN_POS_CENTER);
    if (spec.min_width > 0 || spec.min_height > 0) {
        GdkGeometry hints{};
        hints.min_width = spec.min_width;
        hints.min_height = spec.min_height;
        gtk_window_set_geometry_hints(w->window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (spec.transparent) {
        GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(win));
        if (rgba) gtk_widget_set_visual(win, rgba);
        gtk_widget_set_app_paintable(win, TRUE);
    }

    w->content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(w->content, "tavrix", nullptr);
    g_signal_connect(w->content, "script-message-with-reply-received::tavrix", G_CALLBACK(on_script_message), w);
    const std::string script = context_.page_api_script + "(" + json_string(spec.label) + ");";
    const std::string allow = std::string(kAppOrigin) + "/*";
    const char* allow_list[] = {allow.c_str(), nullptr};
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(w->content, user_script);
    webkit_user_script_unref(user_script);

    w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                           w->content, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(w->view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    if (spec.transparent) {
        GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(w->view, &clear);
    }
    gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(w->view));
    gtk_widget_add_events(GTK_WIDGET(w->view), GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK);

    g_signal_connect(win, "delete-event", G_CALLBACK(on_delete), w);
    g_signal_connect(win, "destroy", G_CALLBACK(on_destroy), w);
    g_signal_connect(win, "configure-event", G_CALLBACK(on_configure), w);
    g_signal_connect(win, "focus-in-event", G_CALLBACK(on_focus_in), w);
    g_signal_connect(w->view, "motion-notify-event", G_CALLBACK(on_motion), w);
    g_signal_connect(w->view, "button-press-event", G_CALLBACK(on_button_press), w);
    g_signal_connect(w->view, "decide-policy", G_CALLBACK(on_decide_policy), w);
    g_signal_connect(w->view, "create", G_CALLBACK(on_create), w);

    windows_.emplace(w->label, std::move(owned));
    const std::string url = std::string(kAppOrigin) + "/" + std::string(spec.page);
    webkit_web_view_load_uri(w->view, url.c_str());
    gtk_widget_show_all(win);
    gtk_window_present(w->window);
    return w;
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
        post([pending, text = reply_envelope(ok, json)] { pending->send(text); });
    };
    WindowOps ops(w);
    bridge_.handle(Sender{w.label, uri ? uri : ""}, message, ops, std::move(answer));
}

void GtkHost::serve(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::string_view u = uri ? uri : "";
    if (uri_host(u) != "app") {
        GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown origin");
        webkit_uri_scheme_request_finish_error(request, e);
        g_error_free(e);
        return;
    }
    PageResponse r = serve_page(context_.assets, request_path(u), kAppOrigin,
                                [this](const std::vector<std::string_view>& d) { return context_.policy_for(d); });
    const gsize size = r.body.size();
    GBytes* bytes = g_bytes_new(r.body.data(), size);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, r.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : r.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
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

void GtkHost::open_window(std::string_view label) {
    post([self = shared_from_this(), label = std::string(label)] {
        if (HostWindow* w = self->find(label)) {
            gtk_widget_show(GTK_WIDGET(w->window));
            return;
        }
        const WindowSpec* spec = window_spec(label);
        if (!spec) {
            log::warn(kTarget, "Unknown window label", {{"label", label}});
            return;
        }
        self->create_window(*spec);
    });
}

void GtkHost::close_window(std::string_view label) {
    post([self = shared_from_this(), label = std::string(label)] {
        if (HostWindow* w = self->find(label)) gtk_widget_destroy(GTK_WIDGET(w->window));
    });
}

void GtkHost::show_window(std::string_view label) {
    post([self = shared_from_this(), label = std::string(label)] {
        if (HostWindow* w = self->find(label)) gtk_widget_show(GTK_WIDGET(w->window));
    });
}

void GtkHost::hide_window(std::string_view label) {
    post([self = shared_from_this(), label = std::string(label)] {
        if (HostWindow* w = self->find(label)) gtk_widget_hide(GTK_WIDGET(w->window));
    });
}

void GtkHost::focus_window(std::string_view label) {
    post([self = shared_from_this(), label = std::string(label)] {
        if (HostWindow* w = self->find(label)) gtk_window_present(w->window);
    });
}

void GtkHost::set_window_position(std::string_view label, host::Position pos) {
    post([self = shared_from_this(), label = std::string(label), pos] {
        if (HostWindow* w = self->find(label)) gtk_window_move(w->window, pos.x, pos.y);
    });
}

void GtkHost::set_window_size(std::string_view label, host::Size size) {
    post([self = shared_from_this(), label = std::string(label), size] {
        if (HostWindow* w = self->find(label)) gtk_window_resize(w->window, size.width, size.height);
    });
}

void GtkHost::window_geometry(std::string_view label, std::function<void(std::optional<WindowGeometry>)> done) {
    post([self = shared_from_this(), label = std::string(label), done = std::move(done)] {
        HostWindow* w = self->find(label);
        if (!w) return done(std::nullopt);
        const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w->window));
        int x = 0, y = 0, width = 0, height = 0;
        gtk_window_get_position(w->window, &x, &y);
        gtk_window_get_size(w->window, &width, &height);
        done(WindowGeometry{static_cast<double>(scale), {x * scale, y * scale}, {width * scale, height * scale}});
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

void GtkHost::tray_menu_event(std::string_view id) {
    if (id == "show") {
        if (HostWindow* w = find("main")) {
            gtk_widget_show(GTK_WIDGET(w->window));
            gtk_window_present(w->window);
        }
    } else if (id == "quit") {
        quit(0);
    }
}

std::optional<std::string> GtkHost::build_tray() {
    GtkWidget* menu = gtk_menu_new();
    for (const auto& [id, text] : {std::pair{"show", "Show"}, std::pair{"quit", "Quit"}}) {
        GtkWidget* item = gtk_menu_item_new_with_label(text);
        g_object_set_data(G_OBJECT(item), "tavrix-host", this);
        g_object_set_data(G_OBJECT(item), "tavrix-id", const_cast<char*>(id));
        g_signal_connect(item, "activate", G_CALLBACK(on_tray_item), item);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);

    // The indicator takes its picture from a file: decode the embedded icon and keep a copy while we run.
    std::string decode_error;
    GdkPixbuf* pixbuf = decode_png(context_.icon_png, decode_error);
    if (!pixbuf) {
        gtk_widget_destroy(menu);
        return "Failed to load tray icon: " + decode_error;
    }
    GError* error = nullptr;
    gchar* dir = g_dir_make_tmp("tavrix-tray-XXXXXX", &error);
    if (!dir) {
        std::string text = error ? error->message : "cannot create the icon directory";
        g_clear_error(&error);
        g_object_unref(pixbuf);
        gtk_widget_destroy(menu);
        return text;
    }
    tray_dir_ = dir;
    g_free(dir);
    const std::string icon_file = (tray_dir_ / "tavrix-tray.png").string();
    bool saved = gdk_pixbuf_save(pixbuf, icon_file.c_str(), "png", &error, nullptr);
    g_object_unref(pixbuf);
    if (!saved) {
        std::string text = error ? error->message : "cannot write the icon";
        g_clear_error(&error);
        gtk_widget_destroy(menu);
        return text;
    }

    AppIndicator* indicator = app_indicator_new_with_path("tavrix-tray", "tavrix-tray",
                                                          APP_INDICATOR_CATEGORY_APPLICATION_STATUS, tray_dir_.c_str());
    app_indicator_set_title(indicator, "Tavrix");
    app_indicator_set_menu(indicator, GTK_MENU(menu));
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    tray_ = G_OBJECT(indicator);
    tray_menu_ = menu;
    return std::nullopt;
}

}  // namespace tavrix::desktop
