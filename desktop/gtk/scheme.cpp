// The page scheme: our own origin, served from the embedded asset table with the page policy.
#include <libsoup/soup.h>

#include <string>

#include "desktop/assets.hpp"
#include "desktop/csp.hpp"
#include "desktop/gtk/host.hpp"
#include "desktop/gtk/window_internal.hpp"
#include "logging/guard.hpp"

namespace tavrix::desktop {

namespace {

// WebKit hands each request for the app scheme to a callback, which passes it to the host given at
// registration. The host checks the authority part of the address, gets the page from the embedded
// assets and answers with its body, status, type and headers. A foreign authority, or an exception
// before the answer, ends the request with an error instead.
std::string uri_host(std::string_view uri) {
    std::size_t scheme = uri.find("://");
    if (scheme == std::string_view::npos) return "";
    std::string_view rest = uri.substr(scheme + 3);
    return std::string(rest.substr(0, rest.find_first_of("/?#")));
}

void finish_with_error(WebKitURISchemeRequest* request, gint code, const char* text) {
    GError* e = g_error_new_literal(G_IO_ERROR, code, text);
    webkit_uri_scheme_request_finish_error(request, e);
    g_error_free(e);
}

// A request whose serving throws (before it is answered) gets an error (log::guarded).
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    log::guarded(kHostTarget, "page scheme request",
                 [request] { finish_with_error(request, G_IO_ERROR_FAILED, "the page could not be served"); },
                 [&] { static_cast<GtkHost*>(data)->serve(request); });
}

}  // namespace

// Needs web_context_ to be set already. WebKit gets the bare host pointer with no destroy notify,
// so registering does not keep the host alive.
void GtkHost::register_scheme() {
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    const std::string scheme(kAppScheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_web_context_register_uri_scheme(web_context_, scheme.c_str(), on_scheme_request, this, nullptr);
}

void GtkHost::serve(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::string_view u = uri ? uri : "";
    // A null address became empty above, so it is refused here too.
    if (uri_host(u) != "app") return finish_with_error(request, G_IO_ERROR_NOT_FOUND, "unknown origin");
    PageResponse r = serve_page(context_.assets, request_path(u), kAppOrigin,
                                [this](const std::vector<std::string_view>& d) { return context_.policy_for(d); });
    const gsize size = r.body.size();
    // Copies the body: WebKit may read the stream after this function has returned and r is gone.
    GBytes* bytes = g_bytes_new(r.body.data(), size);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, r.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : r.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    // The response takes ownership of the headers, so they are not freed here.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

}  // namespace tavrix::desktop
