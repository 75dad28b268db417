/*
 * Sends GET requests to the Riot web API and to static-data URLs and turns each answer into text
 * or an ApiError. The get_* helpers build a URL from host and path, and all of them end in
 * request(), which decides whether the key goes along, waits for the rate limiter, sends, and
 * retries or maps the status. The cached helpers look up host + path first and store a body only
 * after a successful request. Clock, cache and rate limiter live in the client and are shared by
 * its calls; the clock also times the pauses between attempts. Text taken from an error body
 * passes through redact_key before it is logged or returned.
 */
#include "riot_api/client.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "base/ascii.hpp"
#include "base/redact.hpp"
#include "base/utf8.hpp"
#include "json/record.hpp"
#include "logging/log.hpp"

namespace tavrix::riot {

namespace {
constexpr std::string_view kClientTarget = "tavrix::riot_api::client";

// The text of a body that arrived. UTF-8 bytes under a charset that decodes as UTF-8 (a two- and a four-byte
// character come through unchanged) are taken as they are, since decoding would only copy them.
Result<std::string, std::string> take_text(http::Response& res) {
    // "é" and an emoji: under a charset such as Latin-1 these bytes would decode to other
    // characters, so the comparison fails and the body takes the decoding road below.
    static constexpr std::string_view kProbe = "\xC3\xA9\xF0\x9F\x98\x80";
    if (!res.body_error && base::is_valid_utf8(res.body) &&
        http::decode_text(kProbe, res.headers.get("Content-Type").value_or("")) == kProbe)
        return std::move(res.body);
    return res.text();
}

// The body as decoded text (empty when it cannot be read), with every copy of the key masked: an answer that
// echoes the key must not carry it into a log line or an error message.
std::string body_or_empty(const http::Response& res, std::string_view key) {
    // For log lines and error messages only, where a body that cannot be read is no reason to hide
    // the status. A 200 body goes through take_text instead, which reports the failure.
    auto text = res.text();
    if (!text.ok()) return {};
    return redact_key(*text, key);
}

// The host of an "https://host/..." URL; empty for any other form (other schemes, user info, ports).
std::string_view https_host(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    if (!base::ascii_istarts_with(url, kScheme)) return {};
    std::string_view rest = url.substr(kScheme.size());
    return rest.substr(0, rest.find_first_of("/?#"));
}
}  // namespace

std::string redact_key(std::string_view text, std::string_view key) { return base::redact(text, key); }

std::string encode_path_segment(std::string_view text) {
    // Dots are kept by the loop below, so these two segments need their own cases; "..." or "a.."
    // has no special meaning in a path and passes unchanged.
    if (text == ".") return "%2E";
    if (text == "..") return "%2E%2E";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Worst case: each byte turns into three characters.
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // Where char is signed, a byte above 0x7F would be negative and index outside kHex. As
        // unsigned, 0xC3 splits into 12 and 3 and gives "%C3"; "/" gives "%2F" and so cannot start
        // a new segment.
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (keep) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// The fallback of 1 also covers the date form of the header, since its letters are not digits. "0"
// is a valid answer and returns 0, so the caller then pauses only for the rate limiter.
std::uint64_t retry_after_seconds(std::optional<std::string_view> header) {
    if (!header) return 1;
    std::string_view v = *header;
    for (char ch : v) {
        const auto c = static_cast<unsigned char>(ch);
        if (c != '\t' && (c < 0x20 || c > 0x7e)) return 1;
    }
    // One sign is dropped: "+5" gives 5, a lone "+" is empty and gives 1, and "++5" fails on the
    // second sign in the digit loop.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return 1;
    std::uint64_t n = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (char ch : v) {
        if (ch < '0' || ch > '9') return 1;
        const auto d = static_cast<std::uint64_t>(ch - '0');
        // Tested before multiplying, since unsigned overflow would wrap silently. With n =
        // 1844674407370955161, d = 5 passes and gives exactly the maximum 18446744073709551615,
        // while d = 6 lowers the limit to 1844674407370955160 and returns 1.
        if (n > (kMax - d) / 10) return 1;  // above the 64-bit range
        n = n * 10 + d;
    }
    return n;
}

// Decides who receives the key, so the whole name must match, ignoring case; a longer name that
// merely contains a listed host fails. The casts need the enumerators of Platform and
// RegionalRoute to run from 0 to count - 1 without gaps.
bool is_riot_api_host(std::string_view host) {
    for (int i = 0; i < kPlatformCount; ++i)
        if (base::ascii_iequals(host, platform_host(static_cast<Platform>(i)))) return true;
    for (int i = 0; i < kRegionalRouteCount; ++i)
        if (base::ascii_iequals(host, regional_host(static_cast<RegionalRoute>(i)))) return true;
    return false;
}

// cache_ and rate_limiter_ are built from the member clock_, not the moved-from parameter, so
// clock_ must stay declared before both in the class: members initialize in declaration order,
// whatever this list says.
RiotClient::RiotClient(std::string api_key, std::string no_key_text, std::shared_ptr<http::HttpClient> http,
                       std::shared_ptr<rt::Clock> clock)
    : api_key_(std::move(api_key)),
      no_key_text_(no_key_text.empty() ? std::string(kNoKeyText) : std::move(no_key_text)),
      clock_(std::move(clock)),
      cache_(clock_),
      http_(std::move(http)),
      rate_limiter_(std::make_shared<RateLimiter>(clock_)) {}

ApiResult<std::shared_ptr<RiotClient>> RiotClient::create(std::string api_key, RiotClientOptions options) {
    // Checked once here, so request() can put the key into a header without a check of its own.
    if (auto valid = http::validate_header_value(api_key); !valid.ok())
        return Err{ApiError::internal("Invalid header value: " + valid.error())};
    http::ClientOptions http_options;
    http_options.user_agent = std::string(kUserAgent);
    http_options.timeout = options.timeout;
    http_options.connect_to = std::move(options.connect_to);
    http_options.extra_ca_file = std::move(options.extra_ca_file);
    auto http = http::HttpClient::create(std::move(http_options));
    if (!http.ok()) return Err{ApiError::http("Failed to build HTTP client: " + http.error())};
    // Covers a caller that sets the clock option to null.
    auto clock = options.clock ? std::move(options.clock) : rt::system_clock();
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<RiotClient>(
        new RiotClient(std::move(api_key), std::move(options.no_key_text), std::move(*http), std::move(clock)));
}

std::optional<ApiError> RiotClient::missing_key_error() const {
    if (!api_key_.empty()) return std::nullopt;
    return ApiError::internal(no_key_text_);
}

Task<ApiResult<std::string>> RiotClient::request(std::string url) {
    // Settled once from the URL, which stays the same for every attempt.
    const bool send_key = is_riot_api_host(https_host(url));
    // Without a key the service can only refuse: nothing is sent.
    if (send_key) {
        if (auto no_key = missing_key_error()) co_return Err{std::move(*no_key)};
    }
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        // Inside the loop, so a retry takes its turn at the limiter like a first attempt.
        co_await rate_limiter_->acquire();
        log::debug(kClientTarget, "Riot API request",
                   {{"url", url}, {"attempt", attempt + 1}, {"max", kMaxAttempts}});
        // The URL is copied, not moved, because a later attempt needs it again.
        auto req = http::Request::get(url);
        if (send_key) req.header(std::string(kKeyHeader), api_key_);
        // A rate-limit answer is read from its status and headers: its body, however slow, is not waited for.
        req.unread_body_statuses = {429};
        auto sent = co_await http_->send(std::move(req));
        if (!sent.ok()) {
            // A request cancelled (the client shut down, the program stopping) is not tried again.
            if (attempt + 1 < kMaxAttempts && sent.error() != http::kRequestCancelled) {
                // Pauses 500 ms after the first failed send and 1000 ms after the second; the
                // third failure is returned, so failed sends add at most 1.5 s of pauses.
                co_await clock_->sleep(std::chrono::milliseconds(attempt == 0 ? 500 : 1000));
                continue;
            }
            co_return Err{ApiError::http(std::move(sent.error()))};
        }
        http::Response& res = *sent;
        const std::string status = res.status_line();
        log::debug(kClientTarget, "Riot API response", {{"status", status}});
        switch (res.status) {
            case 200: {
                auto text = take_text(res);
                if (!text.ok()) co_return Err{ApiError::http("Failed to read response body: " + text.error())};
                co_return std::move(*text);
            }
            case 401:
            case 403: {
                // The body goes to the log only; the caller gets a fixed message with the status.
                const std::string body = body_or_empty(res, api_key_);
                log::warn(kClientTarget, "Riot API error response", {{"status", status}, {"body", body}});
                co_return Err{ApiError::api(res.status, "API key is invalid or expired")};
            }
            case 404: {
                const std::string body = body_or_empty(res, api_key_);
                log::debug(kClientTarget, "Riot API 404 Not Found", {{"body", body}});
                co_return Err{ApiError::not_found()};
            }
            case 429: {
                const std::uint64_t seconds = retry_after_seconds(res.headers.get("Retry-After"));
                // A pause of 120 s is slept through, 121 s is returned at once, and the last
                // attempt returns without sleeping. The bound also keeps the cast to a signed
                // 64-bit count below in range.
                if (attempt + 1 >= kMaxAttempts || seconds > kMaxRetryAfterSeconds)
                    co_return Err{ApiError::rate_limited(seconds)};
                co_await clock_->sleep(std::chrono::seconds(static_cast<std::int64_t>(seconds)));
                // Continues the attempt loop, not the switch.
                continue;
            }
            // Other statuses, server errors such as 500 included, are final: only failed sends and
            // 429 are tried again.
            default: {
                std::string body = body_or_empty(res, api_key_);
                log::warn(kClientTarget, "Riot API error response", {{"status", status}, {"body", body}});
                co_return Err{ApiError::api(res.status, std::move(body))};
            }
        }
    }
    co_return Err{ApiError::internal("request attempts exhausted")};  // not reached
}

Task<ApiResult<std::string>> RiotClient::get_url(std::string url) { return request(std::move(url)); }

// The path is appended directly to the host, so it must begin with "/". Handing back request()'s
// task without awaiting is fine for lifetimes, as request() takes the URL by value.
Task<ApiResult<std::string>> RiotClient::get_platform(Platform platform, std::string path) {
    return request("https://" + platform_host(platform) + path);
}

Task<ApiResult<std::string>> RiotClient::get_regional(RegionalRoute route, std::string path) {
    return request("https://" + regional_host(route) + path);
}

// Null on a miss. A hit shares the stored text instead of copying it.
cache::SharedText RiotClient::cache_lookup(CacheKind kind, std::string_view key) {
    auto hit = (kind == CacheKind::Api ? cache_.api() : cache_.matches()).share(key);
    if (hit) log::debug(kClientTarget, kind == CacheKind::Api ? "Cache hit (api)" : "Cache hit (match)", {{"key", key}});
    return hit;
}

void RiotClient::cache_store(CacheKind kind, std::string key, std::string body) {
    cache_store(kind, std::move(key), cache::share_text(std::move(body)));
}

void RiotClient::cache_store(CacheKind kind, std::string key, cache::SharedText body) {
    (kind == CacheKind::Api ? cache_.api() : cache_.matches()).put(std::move(key), std::move(body));
}

// Stores the body as it arrived, under the same keys and in the same caches as the compact forms,
// so one path must not be read through both.
Task<ApiResult<std::string>> RiotClient::get_cached(CacheKind kind, std::string key, std::string url) {
    if (auto hit = cache_lookup(kind, key)) co_return std::string(*hit);
    auto body = co_await request(std::move(url));
    // The body is copied into the cache because the caller still receives its own.
    if (body.ok()) cache_store(kind, std::move(key), *body);
    co_return body;
}

Task<ApiResult<std::string>> RiotClient::get_platform_cached(Platform platform, std::string path) {
    // The host is part of the key, so the same path on two platforms keeps separate entries.
    std::string key = platform_host(platform) + path;
    std::string url = "https://" + key;
    return get_cached(CacheKind::Api, std::move(key), std::move(url));
}

Task<ApiResult<std::string>> RiotClient::get_regional_cached(RegionalRoute route, std::string path) {
    std::string key = regional_host(route) + path;
    std::string url = "https://" + key;
    return get_cached(CacheKind::Matches, std::move(key), std::move(url));
}

Task<ApiResult<std::vector<std::string>>> fetch_match_ids(RiotClient& client, RegionalRoute route, std::string puuid,
                                                          std::uint32_t start, std::uint32_t count) {
    // A count of 250 is sent as 100; start goes out as given.
    const std::uint32_t clamped = std::min<std::uint32_t>(count, 100);
    std::string path = "/lol/match/v5/matches/by-puuid/" + encode_path_segment(puuid) +
                       "/ids?start=" + std::to_string(start) + "&count=" + std::to_string(clamped);
    co_return co_await client.get_regional_as<std::vector<std::string>>(
        route, std::move(path), [](std::string_view body) { return json::from_text<std::vector<std::string>>(body); });
}

}  // namespace tavrix::riot
