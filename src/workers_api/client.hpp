#pragma once
// The statistics backend client: cached GETs of the champion data, uploads of matches and reads of stored matches.
//
//   auto client = workers_api::WorkersClient::create();      // the build's backend address
//   auto tiers = co_await (*client)->get_tier_list("mid", std::nullopt);
//
// Every failure of the backend road is an ApiError::Http with one of this client's texts; a failed JSON read is an
// ApiError::Json. Values placed into a URL are percent-encoded (everything but ALPHA, DIGIT and "-._~"), and the
// encoded URL is the cache key.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/document.hpp"
#include "json/result.hpp"
#include "riot_api/errors.hpp"
#include "riot_api/match_v5.hpp"
#include "cache/ttl_cache.hpp"
#include "runtime/runtime.hpp"
#include "workers_api/records.hpp"

namespace tavrix::http {
class HttpClient;
}

namespace tavrix::workers_api {

// The queues whose matches go to the backend's store: custom games and the 2400 family (0, 2400, 2401, 2403, 2405).
constexpr bool is_upload_queue(std::int32_t queue_id) {
    return queue_id == 0 || queue_id == 2400 || queue_id == 2401 || queue_id == 2403 || queue_id == 2405;
}

inline constexpr std::string_view kLogTarget = "tavrix::workers_api::client";
// A response body, shared with the cache.
using Body = cache::SharedText;

inline constexpr std::size_t kCacheCapacity = 256;
inline constexpr std::chrono::seconds kCacheTtl{600};
inline constexpr std::chrono::seconds kRequestTimeout{15};
inline constexpr std::chrono::seconds kUploadDeadline{10};

// The outcome of an upload that ran out of time.
struct UploadTimeout {};
using UploadOutcome = Result<riot::ApiResult<Unit>, UploadTimeout>;

// A URL value with every byte outside ALPHA, DIGIT, "-", ".", "_" and "~" written as %XX.
std::string encode_url_value(std::string_view value);

// Request URLs below a base address ("https://host", no trailing "/").
std::string tier_list_url(std::string_view base, const std::optional<std::string>& role,
                          const std::optional<std::string>& patch);
std::string champion_detail_url(std::string_view base, std::int64_t champion_id,
                                const std::optional<std::string>& patch, const std::optional<std::string>& role);
std::string runes_url(std::string_view base);
std::string items_url(std::string_view base);
std::string skills_url(std::string_view base, std::int64_t champion_id, const std::optional<std::string>& role);
std::string benchmarks_url(std::string_view base, std::int64_t champion_id, const std::optional<std::string>& role);
std::string health_url(std::string_view base);
std::string stored_matches_url(std::string_view base, std::string_view puuid, std::uint32_t count,
                               std::uint32_t start);

// The upload body: {"matchData":...,"puuid":"..."} without white space.
std::string upload_body(std::string_view puuid, const json::Document& match_data);

class WorkersClient {
public:
    struct Settings {
        std::string base_url;                                   // the build's backend address when empty
        std::shared_ptr<rt::Clock> clock = rt::system_clock();  // cache lifetimes and the upload deadline
    };

    // Fails with "Failed to build Workers API HTTP client" when the HTTP client cannot be built.
    static Result<std::shared_ptr<WorkersClient>, std::string> create();
    static Result<std::shared_ptr<WorkersClient>, std::string> create(Settings settings);

    ~WorkersClient();
    WorkersClient(const WorkersClient&) = delete;
    WorkersClient& operator=(const WorkersClient&) = delete;

    const std::string& base_url() const { return base_url_; }

    // The body of a 2xx answer to a GET of url, from the cache while its entry lives.
    Task<riot::ApiResult<Body>> get_cached(std::string url);
    // Uploads one match; any 2xx is success.
    Task<riot::ApiResult<Unit>> store_match(std::string puuid, json::Document match_data);
    // store_match bounded to ten seconds from the call; the upload is cancelled when the deadline passes.
    Task<UploadOutcome> store_match_with_timeout(std::string puuid, json::Document match_data);
    // The player's stored matches, never cached.
    Task<riot::ApiResult<std::vector<json::Document>>> get_stored_matches(std::string puuid, std::uint32_t count,
                                                                          std::uint32_t start);
    // The same answer read element by element as matches (each with riot::read_match's result for its document),
    // without a document of the whole list; the list's own failures are get_stored_matches's.
    Task<riot::ApiResult<std::vector<Result<riot::MatchDto, json::Error>>>> get_stored_match_records(
        std::string puuid, std::uint32_t count, std::uint32_t start);
    // The same read as the JSON array of the elements that read as matches, each its record written compact (read
    // without the record), and the failures of the others in their order. A match that would take the array past
    // json::kMaxCompactBytes fails with the written-record text.
    struct StoredMatchList {
        std::string json;
        std::vector<json::Error> failures;
    };
    Task<riot::ApiResult<StoredMatchList>> get_stored_match_list(std::string puuid, std::uint32_t count,
                                                                 std::uint32_t start);

    // The record T read from the body at `url` through the cache, as its compact text: only a body that reads is
    // stored, and then as that text, which a hit gives unread. The body is read straight into the text, without
    // the whole record (json::compact_from_text), so a large answer holds its body and its text, no more.
    template <class T>
    Task<riot::ApiResult<Body>> get_record_text(std::string url);

    // Typed reads through the cache: the record read back from get_record_text's text. A body that does not read
    // is not kept.
    Task<riot::ApiResult<std::vector<TierListEntry>>> get_tier_list(std::optional<std::string> role,
                                                                    std::optional<std::string> patch);
    Task<riot::ApiResult<ChampionDetail>> get_champion_detail(std::int64_t champion_id,
                                                              std::optional<std::string> patch,
                                                              std::optional<std::string> role);
    Task<riot::ApiResult<std::vector<RuneTreeGroup>>> get_all_runes();
    Task<riot::ApiResult<std::vector<ItemData>>> get_all_items();
    Task<riot::ApiResult<SkillRecommendation>> get_skill_recommendation(std::int64_t champion_id,
                                                                        std::optional<std::string> role);
    Task<riot::ApiResult<BenchmarkData>> get_benchmark_data(std::int64_t champion_id,
                                                            std::optional<std::string> role);
    Task<riot::ApiResult<HealthResponse>> get_health();

    cache::TtlCache& cache() { return cache_; }
    http::HttpClient& http() { return *http_; }

private:
    WorkersClient(std::string base_url, std::shared_ptr<http::HttpClient> http, std::shared_ptr<rt::Clock> clock);

    // A GET of url as get_cached sends it on a miss: steps from the debug event to the body text.
    Task<riot::ApiResult<Body>> fetch(const std::string& url);
    // The text of a stored-matches answer (the request, status and body steps with their logs).
    Task<riot::ApiResult<std::string>> fetch_stored_matches(std::string puuid, std::uint32_t count,
                                                            std::uint32_t start);
    template <class T>
    Task<riot::ApiResult<T>> get_cached_as(std::string url);

    std::string base_url_;
    std::shared_ptr<http::HttpClient> http_;
    std::shared_ptr<rt::Clock> clock_;
    cache::TtlCache cache_;
};

template <class T>
Task<riot::ApiResult<Body>> WorkersClient::get_record_text(std::string url) {
    if (Body hit = cache_.share(url)) co_return hit;
    auto body = co_await fetch(url);
    if (!body) co_return Err{std::move(body.error())};
    auto text = json::compact_from_text<T>(**body);
    body->reset();
    if (!text) co_return Err{riot::json_error(std::move(text.error()))};
    Body kept = cache::share_text(std::move(*text));
    cache_.put(std::move(url), kept);
    co_return kept;
}

}  // namespace tavrix::workers_api
