/*
 * Holds the text side of HTTP messages: header lists, the check of header values, status wording
 * and the decoding of bodies. Headers keeps one vector in insertion order, and its lookups and
 * removals scan it through iequals, so the case of a name doesn't matter. Response::text passes
 * the body and its Content-Type to decode_text, which takes the charset from charset_of and
 * converts through ICU unless the charset is UTF-8 or unnamed. Nothing here does any I/O or keeps
 * state between calls.
 */
#include <array>
#include <string>

#include <unicode/unistr.h>
#include <unicode/ucnv.h>

#include "http/client.hpp"

#include "base/ascii.hpp"
#include "base/base64.hpp"
#include "base/utf8.hpp"

namespace tavrix::http {

std::string_view method_name(Method m) {
    switch (m) {
        case Method::Get: return "GET";
        case Method::Post: return "POST";
        case Method::Put: return "PUT";
        case Method::Patch: return "PATCH";
        case Method::Delete: return "DELETE";
    }
    // Reached only by a value outside the enumeration, such as one made by a cast.
    return "GET";
}

bool iequals(std::string_view a, std::string_view b) { return base::ascii_iequals(a, b); }

void Headers::add(std::string name, std::string value) { list_.push_back({std::move(name), std::move(value)}); }

// The removal must come first, or it would erase the new entry too. The new entry goes to the end,
// not to the old position: A:1, B:2, a:3 after set("A", "4") is B:2, A:4.
void Headers::set(std::string name, std::string value) {
    remove(name);
    add(std::move(name), std::move(value));
}

// The name must not view a string inside this list, because erase_if moves the entries while it
// still compares them.
void Headers::remove(std::string_view name) {
    std::erase_if(list_, [&](const Header& h) { return iequals(h.name, name); });
}

// The first match wins. The view points into list_, so it must not be used after a later add, set
// or remove. A header with an empty value gives an empty view, not nullopt.
std::optional<std::string_view> Headers::get(std::string_view name) const {
    for (const auto& h : list_)
        if (iequals(h.name, name)) return std::string_view(h.value);
    return std::nullopt;
}

std::vector<std::string_view> Headers::get_all(std::string_view name) const {
    std::vector<std::string_view> out;
    for (const auto& h : list_)
        if (iequals(h.name, name)) out.emplace_back(h.value);
    return out;
}

// An empty value passes, and so do spaces. CR and LF are refused, so a value can't end its header
// line early, and so is each byte of a non-ASCII UTF-8 character: 0xC3 is above 0x7e.
Result<Unit, std::string> validate_header_value(std::string_view value) {
    for (char ch : value) {
        auto c = static_cast<unsigned char>(ch);
        if (c != '\t' && (c < 0x20 || c > 0x7e)) return Err{std::string("failed to parse header value")};
    }
    return Unit{};
}

// For user "a" and password "b" this encodes "a:b" and gives "Basic YTpi".
std::string basic_authorization(std::string_view user, std::string_view password) {
    std::string raw;
    raw.reserve(user.size() + 1 + password.size());
    raw.append(user).append(":").append(password);
    return "Basic " + base::base64_encode(raw);
}

std::string_view reason_phrase(std::uint16_t status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 102: return "Processing";
        case 103: return "Early Hints";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non-Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 207: return "Multi-Status";
        case 208: return "Already Reported";
        case 226: return "IM Used";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 418: return "I'm a teapot";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 425: return "Too Early";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 507: return "Insufficient Storage";
        case 508: return "Loop Detected";
        case 510: return "Not Extended";
        case 511: return "Network Authentication Required";
        // The empty view is the signal on which status_text falls back to its placeholder.
        default: return {};
    }
}

std::string status_text(std::uint16_t status) {
    const auto reason = reason_phrase(status);
    return std::to_string(status) + " " + (reason.empty() ? std::string("<unknown status code>") : std::string(reason));
}

namespace {
// Returns the first charset parameter in lower case, or an empty string. From text/html;
// charset="ISO-8859-1" it gives iso-8859-1.
std::string charset_of(std::string_view content_type) {
    // media-type *( ";" parameter ), parameter names case-insensitive, value maybe quoted.
    std::size_t pos = content_type.find(';');
    while (pos != std::string_view::npos) {
        std::string_view rest = content_type.substr(pos + 1);
        const std::size_t next = rest.find(';');
        std::string_view param = rest.substr(0, next);
        while (!param.empty() && (param.front() == ' ' || param.front() == '\t')) param.remove_prefix(1);
        const std::size_t eq = param.find('=');
        if (eq != std::string_view::npos && iequals(param.substr(0, eq), "charset")) {
            std::string_view v = param.substr(eq + 1);
            while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
            // The size test keeps a lone quote, which is both front and back, from counting as a
            // quoted pair.
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            return base::ascii_lower(v);
        }
        // Without this break 1 + npos would wrap to 0, pos would stay put and the loop would never
        // end.
        if (next == std::string_view::npos) break;
        // next counts from pos + 1. In "a/b; x=1; charset=utf-8" pos is 3 and next is 4, so pos
        // becomes 8, the second semicolon.
        pos += 1 + next;
    }
    return {};
}
}  // namespace

std::string decode_text(std::string_view bytes, std::string_view content_type) {
    const std::string charset = charset_of(content_type);
    if (charset.empty() || charset == "utf-8" || charset == "utf8" || charset == "unicode-1-1-utf-8")
        return base::decode_utf8_lossy(bytes);
    UErrorCode status = U_ZERO_ERROR;
    // Opened only to learn whether ICU knows the name. The UnicodeString constructor reports no
    // error: an unknown name would leave it bogus and the text empty instead of falling back to
    // UTF-8.
    UConverter* conv = ucnv_open(charset.c_str(), &status);
    if (U_FAILURE(status) || conv == nullptr) return base::decode_utf8_lossy(bytes);
    ucnv_close(conv);
    icu::UnicodeString u(bytes.data(), static_cast<int32_t>(bytes.size()), charset.c_str());
    std::string out;
    u.toUTF8String(out);
    return out;
}

// A missing Content-Type becomes an empty one, which decodes as UTF-8. With body_error set, the
// part that did arrive stays readable only in the body field.
Result<std::string, std::string> Response::text() const {
    if (body_error) return Err{*body_error};
    return decode_text(body, headers.get("Content-Type").value_or(""));
}

Result<std::string, std::string> Response::bytes() const {
    if (body_error) return Err{*body_error};
    return body;
}

}  // namespace tavrix::http
