#pragma once
// RiotClient: the one road to the Riot web API (and the static-data downloads). Every attempt waits for the shared
// rate limiter; send failures and 429 answers are retried (three attempts in all); statuses map to ApiError.
//
// The API key goes only to the platform and regional hosts of the Riot base domain; any other URL (Data Dragon)
// is sent with the user agent alone. Without a key, a request to those hosts is refused before it is sent
// (missing_key_error); Data Dragon still goes out.
//
// For fetch operations: build the path with encode_path_segment for every placeholder, then
//   co_return co_await client.get_platform_as<SummonerDto>(platform, path, read_summoner);
// The cached reads keep the record written compact, read straight from the body without the whole record
// (json::compact_from_text), and store it only after the body read, so a bad answer is asked for again; the
// record, where one is needed, is read back from that text (read_kept):
//   co_return co_await client.get_platform_cached_compact(platform, path, compact_text_of<LeagueListDto>);
//   co_return read_kept<LeagueListDto>(co_await client.get_platform_cached_compact(...));
// Every road to one path keeps the same form, so a hit of either serves both.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cache/response_cache.hpp"
#include "http/client.hpp"
#include "json/error.hpp"
#include "json/record.hpp"
#include "rate_limiter/rate_limiter.hpp"
#include "riot_api/errors.hpp"
#include "riot_api/kept.hpp"
#include "riot_api/platform.hpp"
#include "runtime/runtime.hpp"

namespace tavrix::riot {

inline constexpr std::string_view kUserAgent = "Tavrix/0.11.9";
inline constexpr std::string_view kKeyHeader = "X-Riot-Token";
inline constexpr int kMaxAttempts = 3;
// The longest Retry-After pause the client sleeps through; a longer ask fails at once with RateLimited.
inline constexpr std::uint64_t kMaxRetryAfterSeconds = 120;

// Percent-encodes one path segment: A-Z a-z 0-9 - . _ ~ stay, every other byte becomes %XX (upper-case hex).
// A segment that is exactly "." or ".." is encoded as %2E / %2E%2E, so it cannot climb the path.
std::string encode_path_segment(std::string_view text);

// The seconds of a Retry-After header value: 1 when absent or not "[+]digits" of visible ASCII within 64 bits.
std::uint64_t retry_after_seconds(std::optional<std::string_view> header);

// `text` with every copy of `key` replaced by "[redacted]": written out, or with any of its characters
// JSON-escaped ("\u002d" or "\u002D" for "-", "\/" for "/", and the like), as an answer that echoes the key
// inside a JSON string may send it.
std::string redact_key(std::string_view text, std::string_view key);

// True for the 17 platform and 4 regional hosts (the hosts that receive the API key).
bool is_riot_api_host(std::string_view host);

// The text of the error that a Riot API request answers while no key is set, unless the client is told how the
// key is set here (RiotClientOptions::no_key_text).
inline constexpr std::string_view kNoKeyText = "Riot API key is not set";

struct RiotClientOptions {
    std::shared_ptr<rt::Clock> clock = rt::system_clock();
    // Test hooks handed to the HTTP client (see http::ClientOptions); empty in the program.
    std::vector<std::string> connect_to;
    std::string extra_ca_file;
    std::chrono::milliseconds timeout = std::chrono::seconds(10);
    // The text of the Internal error answered while the key is empty (kNoKeyText when empty).
    std::string no_key_text;
};

class RiotClient {
public:
    enum class CacheKind : std::uint8_t { Api, Matches };

    // Fails with Internal "Invalid header value: {}" for a key that is not a header value, or with
    // Http "Failed to build HTTP client: {}".
    static ApiResult<std::shared_ptr<RiotClient>> create(std::string api_key, RiotClientOptions options = {});

    // GET of a full URL: the body of a 200 answer as text, or the ApiError of the status rules. Without a key, a
    // URL of a Riot API host answers missing_key_error() at once, without a rate-limiter token.
    Task<ApiResult<std::string>> request(std::string url);
    // The same; the entry of the static-data downloads.
    Task<ApiResult<std::string>> get_url(std::string url);
    Task<ApiResult<std::string>> get_platform(Platform platform, std::string path);
    Task<ApiResult<std::string>> get_regional(RegionalRoute route, std::string path);
    // Through the api cache (platform) or the matches cache (regional); errors are never stored.
    Task<ApiResult<std::string>> get_platform_cached(Platform platform, std::string path);
    Task<ApiResult<std::string>> get_regional_cached(RegionalRoute route, std::string path);

    // Request and read: Read is callable as Result<T, json::Error>(std::string_view); a read failure becomes
    // ApiError::Json through json_error.
    template <class T, class Read>
    Task<ApiResult<T>> get_platform_as(Platform platform, std::string path, Read read);
    template <class T, class Read>
    Task<ApiResult<T>> get_regional_as(RegionalRoute route, std::string path, Read read);
    // The cached forms: the record written compact, as stored: Compact is callable as
    // Result<std::string, json::Error>(std::string_view); a fetched body is stored only after it read, and a hit is
    // the stored text, unread.
    template <class Compact>
    Task<ApiResult<KeptText>> get_platform_cached_compact(Platform platform, std::string path, Compact compact);
    template <class Compact>
    Task<ApiResult<KeptText>> get_regional_cached_compact(RegionalRoute route, std::string path, Compact compact);

    // Internal with the no-key text while the key is empty, else nothing. Commands that would drop a failed Riot
    // request answer this first.
    std::optional<ApiError> missing_key_error() const;

    // `text` with every copy of the API key masked (redact_key).
    std::string redact(std::string_view text) const { return redact_key(text, api_key_); }

    ResponseCache& cache() { return cache_; }
    RateLimiter& rate_limiter() { return *rate_limiter_; }
    const std::shared_ptr<RateLimiter>& rate_limiter_handle() const { return rate_limiter_; }
    http::HttpClient& http() { return *http_; }
    rt::Clock& clock() { return *clock_; }

    // Cache steps of the cached forms (key = host + path). lookup logs "Cache hit (api)" / "Cache hit (match)";
    // its text is the stored one, shared.
    KeptText cache_lookup(CacheKind kind, std::string_view key);
    void cache_store(CacheKind kind, std::string key, std::string body);
    void cache_store(CacheKind kind, std::string key, KeptText body);

private:
    RiotClient(std::string api_key, std::string no_key_text, std::shared_ptr<http::HttpClient> http,
               std::shared_ptr<rt::Clock> clock);

    template <class T, class Read>
    ApiResult<T> read_body(const std::string& body, Read& read) const;
    template <class Compact>
    Task<ApiResult<KeptText>> get_cached_compact(CacheKind kind, std::string key, std::string url, Compact compact);
    Task<ApiResult<std::string>> get_cached(CacheKind kind, std::string key, std::string url);

    std::string api_key_;
    std::string no_key_text_;
    std::shared_ptr<rt::Clock> clock_;
    ResponseCache cache_;
    std::shared_ptr<http::HttpClient> http_;
    std::shared_ptr<RateLimiter> rate_limiter_;
};

// GET "/lol/match/v5/matches/by-puuid/{}/ids?start={}&count={}" on the regional host (count at most 100), read as
// a list of match id texts. Uncached.
Task<ApiResult<std::vector<std::string>>> fetch_match_ids(RiotClient& client, RegionalRoute route, std::string puuid,
                                                          std::uint32_t start, std::uint32_t count);

// The compact reader of T by the text road's rules, as the *_cached_compact forms take it.
template <class T>
Result<std::string, json::Error> compact_text_of(std::string_view body) {
    return json::compact_from_text<T>(body);
}

// The record that a kept text (a record written compact by the text road's rules) reads back to.
template <class T>
ApiResult<T> read_kept(ApiResult<KeptText> text) {
    if (!text.ok()) return Err{std::move(text.error())};
    auto read = json::from_text<T>(**text);
    if (!read.ok()) return Err{json_error(std::move(read.error()))};
    return std::move(*read);
}

// ---- templates ----

template <class T, class Read>
ApiResult<T> RiotClient::read_body(const std::string& body, Read& read) const {
    auto r = read(std::string_view(body));
    if (!r.ok()) {
        // A reader message may quote the body.
        r.error().message = redact(r.error().message);
        return Err{json_error(std::move(r.error()))};
    }
    return std::move(r.value());
}

template <class T, class Read>
Task<ApiResult<T>> RiotClient::get_platform_as(Platform platform, std::string path, Read read) {
    auto body = co_await get_platform(platform, std::move(path));
    if (!body.ok()) co_return Err{std::move(body.error())};
    co_return read_body<T>(*body, read);
}

template <class T, class Read>
Task<ApiResult<T>> RiotClient::get_regional_as(RegionalRoute route, std::string path, Read read) {
    auto body = co_await get_regional(route, std::move(path));
    if (!body.ok()) co_return Err{std::move(body.error())};
    co_return read_body<T>(*body, read);
}

template <class Compact>
Task<ApiResult<KeptText>> RiotClient::get_cached_compact(CacheKind kind, std::string key, std::string url,
                                                         Compact compact) {
    if (KeptText hit = cache_lookup(kind, key)) co_return hit;
    auto body = co_await request(std::move(url));
    if (!body.ok()) co_return Err{std::move(body.error())};
    auto text = read_body<std::string>(*body, compact);
    std::string().swap(*body);
    if (!text.ok()) co_return Err{std::move(text.error())};
    auto shared = cache::share_text(std::move(*text));
    cache_store(kind, std::move(key), shared);
    co_return shared;
}

template <class Compact>
Task<ApiResult<KeptText>> RiotClient::get_platform_cached_compact(Platform platform, std::string path,
                                                                  Compact compact) {
    std::string key = platform_host(platform) + path;
    std::string url = "https://" + key;
    co_return co_await get_cached_compact(CacheKind::Api, std::move(key), std::move(url), std::move(compact));
}

template <class Compact>
Task<ApiResult<KeptText>> RiotClient::get_regional_cached_compact(RegionalRoute route, std::string path,
                                                                  Compact compact) {
    std::string key = regional_host(route) + path;
    std::string url = "https://" + key;
    co_return co_await get_cached_compact(CacheKind::Matches, std::move(key), std::move(url), std::move(compact));
}

}  // namespace tavrix::riot
