// Page downloads: a file that one of our pages offers (a download link to a blob: or data: address it made) is
// saved into the user's download folder under the offered name, never over an existing file. Every other download
// is cancelled.
#include <filesystem>
#include <string>
#include <system_error>

#include "desktop/bridge.hpp"
#include "desktop/downloads.hpp"
#include "desktop/gtk/window_internal.hpp"
#include "logging/guard.hpp"
#include "logging/log.hpp"

namespace tavrix::desktop {

namespace {

namespace fs = std::filesystem;

// Addresses in log lines: a data: address carries the whole file, so only its start is kept.
std::string loggable(const char* uri) {
    // At most 80 bytes and three dots remain; a null address gives an empty string.
    std::string s = uri ? uri : "";
    if (s.size() > 80) s = s.substr(0, 80) + "...";
    return s;
}

// Every path returns TRUE, which ends the signal, so WebKit's default choice of a destination does
// not run after ours or after a cancel.
gboolean decide_destination(WebKitDownload* download, gchar* suggested) {
    const auto dir = download_dir();
    std::error_code ec;
    // An existing folder is no error. An unknown folder, one that cannot be created and a lack of
    // free names all leave `path` empty and end in the same refusal.
    if (dir) fs::create_directories(*dir, ec);
    const auto path = dir && !ec ? unique_download_path(*dir, download_file_name(suggested ? suggested : "")) : std::nullopt;
    if (!path) {
        log::warn(kHostTarget, "Download refused: no free file name in the download folder",
                  {{"path", dir ? dir->string() : std::string()}});
        webkit_download_cancel(download);
        return TRUE;
    }
    // The destination is set as a file URI, so characters such as spaces must be escaped. The
    // string is allocated for us and freed below.
    gchar* uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
    if (!uri) {
        webkit_download_cancel(download);
        return TRUE;
    }
    webkit_download_set_destination(download, uri);
    g_free(uri);
    return TRUE;
}

// A download whose handling throws is cancelled (log::guarded).
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    // A bare TRUE is a bool in C++; the explicit gboolean gives this fallback the same return type
    // as decide_destination().
    const auto cancel = [download] {
        webkit_download_cancel(download);
        return gboolean{TRUE};
    };
    return log::guarded(kHostTarget, "decide-destination", cancel, [&] { return decide_destination(download, suggested); });
}

void on_finished(WebKitDownload* download, gpointer) {
    log::guarded(kHostTarget, "download finished", [&] {
        const char* dest = webkit_download_get_destination(download);
        // When the URI cannot be turned into a path, the log shows the URI itself. g_free accepts
        // the null.
        gchar* path = dest ? g_filename_from_uri(dest, nullptr, nullptr) : nullptr;
        log::info(kHostTarget, "Download saved", {{"path", path ? path : (dest ? dest : "")}});
        g_free(path);
    });
}

// WebKit reports a cancel through this signal too, so a refusal in decide_destination() is
// followed by this line. Downloads refused in download_started() have no handler connected and log
// only their refusal.
void on_failed(WebKitDownload* download, GError* error, gpointer) {
    log::guarded(kHostTarget, "download failed", [&] {
        WebKitURIRequest* request = webkit_download_get_request(download);
        log::warn(kHostTarget, "Download failed",
                  {{"url", loggable(request ? webkit_uri_request_get_uri(request) : nullptr)},
                   {"error", error && error->message ? error->message : ""}});
    });
}

void download_started(WebKitDownload* download) {
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    WebKitWebView* view = webkit_download_get_web_view(download);
    const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
    // The address alone is not enough, since any page can make a data: address; the view showing
    // it must also be on an app page. A download without a view has no page and is refused.
    if (!uri || !page || !page_download_url(uri) || !is_app_page(page)) {
        log::warn(kHostTarget, "Download refused", {{"url", loggable(uri)}});
        webkit_download_cancel(download);
        return;
    }
    // unique_download_path() checks the name before the file is written. If another program takes
    // it in between, the download fails instead of replacing that file.
    webkit_download_set_allow_overwrite(download, FALSE);
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    // If the checks throw, the download is cancelled, so it cannot go on without the handlers that
    // choose its destination.
    log::guarded(kHostTarget, "download-started", [download] { webkit_download_cancel(download); },
                 [&] { download_started(download); });
}

}  // namespace

// Connected to the context, so one call covers the downloads of all its views; a second call would
// run the handler twice for each download. The handlers get no user data, so no object has to
// outlive them.
void watch_page_downloads(WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace tavrix::desktop
