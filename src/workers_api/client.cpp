/*
 * Talks to the statistics backend: builds its URLs, reads typed records through a cache, lists
 * stored matches and uploads new ones. The typed reads at the end hand a URL to get_cached_as,
 * which parses the record text into the wanted type. Stored matches skip the cache;
 * fetch_stored_matches gets the text, and three methods turn it into documents, records or one
 * compact JSON array. An upload can be raced against a deadline, with both sides on one strand and
 * the first to finish deciding the outcome. Failed requests come back as ApiError values.
 */
#include "workers_api/client.hpp"

#include <mutex>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "http/client.hpp"
#include "base/utf8.hpp"
#include "logging/log.hpp"
#include "riot_api/client.hpp"
#include "tavrix/build_config.hpp"

namespace asio = boost::asio;

namespace tavrix::workers_api {

using riot::ApiError;
using riot::ApiResult;

// ---- URLs ----

std::string encode_url_value(std::string_view value) {
    // Works byte by byte, so a multi-byte UTF-8 character becomes several escapes: "é" (C3 A9)
    // gives "%C3%A9", and a space gives "%20".
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        // char may be signed. Without the cast a byte such as C3 could be negative, and the shift
        // below would index kHex out of range.
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0f]);
        }
    }
    return out;
}

namespace {

// Appends "?a=x&b=y" for the given parameters, in order; nothing when none is given.
struct Query {
    // Refers to the caller's string and appends to it in place, so the string must outlive the
    // Query.
    std::string& url;
    bool first = true;
    void add(std::string_view name, const std::optional<std::string>& value) {
        // Only an absent value is skipped; an empty string is still sent as "role=". With role
        // absent and patch "15.1" the result is "?patch=15.1", because `first` changes only when
        // something is written.
        if (!value) return;
        url += first ? '?' : '&';
        first = false;
        url += name;
        url += '=';
        url += encode_url_value(*value);
    }
};

std::string champion_path(std::string_view base, std::int64_t id) {
    std::string url(base);
    url += "/api/v1/champion/";
    url += std::to_string(id);
    return url;
}

}  // namespace

std::string tier_list_url(std::string_view base, const std::optional<std::string>& role,
                          const std::optional<std::string>& patch) {
    std::string url(base);
    url += "/api/v1/tierlist";
    // The parameters go in a fixed order, so equal arguments give an identical URL. That matters
    // because the URL is also the cache key, and another order would miss.
    Query q{url};
    q.add("role", role);
    q.add("patch", patch);
    return url;
}

std::string champion_detail_url(std::string_view base, std::int64_t champion_id,
                                const std::optional<std::string>& patch, const std::optional<std::string>& role) {
    std::string url = champion_path(base, champion_id);
    Query q{url};
    q.add("patch", patch);
    q.add("role", role);
    return url;
}

std::string runes_url(std::string_view base) { return std::string(base) + "/api/v1/runes"; }
std::string items_url(std::string_view base) { return std::string(base) + "/api/v1/items"; }
std::string health_url(std::string_view base) { return std::string(base) + "/api/v1/health"; }

std::string skills_url(std::string_view base, std::int64_t champion_id, const std::optional<std::string>& role) {
    std::string url = champion_path(base, champion_id) + "/skills";
    // The temporary writes through its reference, so the parameter remains in url after the Query
    // is gone.
    Query{url}.add("role", role);
    return url;
}

std::string benchmarks_url(std::string_view base, std::int64_t champion_id, const std::optional<std::string>& role) {
    std::string url = champion_path(base, champion_id) + "/benchmarks";
    Query{url}.add("role", role);
    return url;
}

std::string stored_matches_url(std::string_view base, std::string_view puuid, std::uint32_t count,
                               std::uint32_t start) {
    std::string url(base);
    url += "/api/v1/matches/";
    url += riot::encode_path_segment(puuid);  // a puuid of "." or ".." cannot climb the path
    url += "?count=" + std::to_string(count) + "&start=" + std::to_string(start);
    return url;
}

// Produces {"matchData":...,"puuid":"..."}. The match is embedded as a JSON value, not as a quoted
// string.
std::string upload_body(std::string_view puuid, const json::Document& match_data) {
    json::Writer w(json::Writer::Style::Compact);
    w.begin_object();
    w.key("matchData");
    w.document(match_data);
    w.key("puuid");
    w.string(puuid);
    w.end_object();
    return w.take();
}

// ---- construction ----

WorkersClient::WorkersClient(std::string base_url, std::shared_ptr<http::HttpClient> http,
                             std::shared_ptr<rt::Clock> clock)
    : base_url_(std::move(base_url)),
      http_(std::move(http)),
      clock_(std::move(clock)),
      cache_(kCacheCapacity, kCacheTtl, clock_) {}

WorkersClient::~WorkersClient() = default;

Result<std::shared_ptr<WorkersClient>, std::string> WorkersClient::create() { return create(Settings{}); }

Result<std::shared_ptr<WorkersClient>, std::string> WorkersClient::create(Settings settings) {
    http::ClientOptions options;
    options.timeout = kRequestTimeout;
    // Only the upload's content type: no header of curl's own.
    options.curl_headers = false;
    auto http = http::HttpClient::create(std::move(options));
    if (!http) return Err{std::string("Failed to build Workers API HTTP client")};
    // An empty base_url selects the built-in backend address, and a null clock the system clock.
    // The chosen clock drives both cache expiry and the upload deadline, so a driven clock
    // controls the two together.
    std::string base = settings.base_url.empty() ? std::string(build::kBackendBase) : std::move(settings.base_url);
    auto clock = settings.clock ? std::move(settings.clock) : rt::system_clock();
    return std::shared_ptr<WorkersClient>(new WorkersClient(std::move(base), std::move(*http), std::move(clock)));
}

// ---- the backend road ----

namespace {

// The body of a failure status as text; empty when it did not arrive.
std::string failure_body(const http::Response& res) {
    // A partly received body is dropped as a whole, so error texts never carry a fragment.
    if (res.body_error) return {};
    return base::decode_utf8_lossy(res.body);
}

bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }

// The body as text: UTF-8 bytes are taken as they are (the lossy decoding would copy them unchanged).
std::string take_text(std::string& bytes) {
    // Moves the bytes out when they are valid UTF-8, so the response's body must not be read after
    // this call.
    if (base::is_valid_utf8(bytes)) return std::move(bytes);
    return base::decode_utf8_lossy(bytes);
}

}  // namespace

// Separates three failures: no response, a status outside 200 to 299, and a good status whose body
// did not arrive whole. Each is logged with its URL before it is returned.
Task<ApiResult<Body>> WorkersClient::fetch(const std::string& url) {
    log::debug(kLogTarget, "Workers API request", {{"url", url}});
    auto res = co_await http_->get(url);
    if (!res) {
        log::error(kLogTarget, "Workers API request failed", {{"url", url}, {"error", res.error()}});
        co_return Err{ApiError::http("Workers API request failed: " + res.error())};
    }
    // Checked before body_error, so an error status with a broken body is reported by its status,
    // with empty body text.
    if (!is_success(res->status)) {
        const std::string status = res->status_line();
        const std::string body = failure_body(*res);
        log::error(kLogTarget, "Workers API error response", {{"url", url}, {"status", status}, {"body", body}});
        co_return Err{ApiError::http("Workers API returned " + status + ": " + body)};
    }
    if (res->body_error) {
        log::error(kLogTarget, "Failed to read Workers API response body", {{"url", url}, {"error", *res->body_error}});
        co_return Err{ApiError::http("Failed to read response body: " + *res->body_error)};
    }
    co_return cache::share_text(take_text(res->body));
}

// Only successful bodies are stored, so a failure is tried again on the next call. Nothing joins
// concurrent misses: two tasks that miss the same URL each send a request.
Task<ApiResult<Body>> WorkersClient::get_cached(std::string url) {
    if (Body hit = cache_.share(url)) co_return hit;
    auto body = co_await fetch(url);
    if (!body) co_return body;
    // fetch takes url by reference, so the string may be moved into the cache only now that the
    // fetch is over.
    cache_.put(std::move(url), *body);
    co_return body;
}

template <class T>
Task<ApiResult<T>> WorkersClient::get_cached_as(std::string url) {
    // The record as written is kept, not the body: it reads back to the same record and holds only what the
    // record kept.
    auto text = co_await get_record_text<T>(std::move(url));
    if (!text) co_return Err{std::move(text.error())};
    // The first dereference opens the result, the second the shared text. Parsing happens on each
    // call, so every caller gets a record of its own to change.
    auto read = json::from_text<T>(**text);
    if (!read) co_return Err{riot::json_error(std::move(read.error()))};
    co_return std::move(*read);
}

// Takes its arguments by value, so they live in the coroutine's own frame.
// store_match_with_timeout relies on this, as it spawns the upload apart from itself.
Task<ApiResult<Unit>> WorkersClient::store_match(std::string puuid, json::Document match_data) {
    http::Request req = http::Request::make(http::Method::Post, base_url_ + "/api/v1/matches");
    req.json(upload_body(puuid, match_data));
    auto res = co_await http_->send(std::move(req));
    if (!res) co_return Err{ApiError::http("Failed to store match: " + res.error())};
    // The status alone decides: the body of a successful answer is not looked at, even when it
    // failed to arrive.
    if (is_success(res->status)) co_return Unit{};
    co_return Err{ApiError::http("Store match failed: " + failure_body(*res))};
}

namespace {

// The first of the upload and the deadline to finish settles the outcome and cancels the other.
//
// A contender is cancelled only once it runs: a signal emitted before a spawned coroutine starts, or left set when
// it ends, makes the coroutine's own spawn frame throw, and nothing would catch that. So each contender marks
// itself running on the strand, returns at once when the race is already settled, and clears its cancellation
// state before it ends.
struct UploadRace {
    // Guards outcome and waiter, which the awaiting coroutine also touches, and that coroutine
    // need not run on the strand.
    std::mutex m;
    std::optional<UploadOutcome> outcome;
    rt::detail::WaiterPtr waiter;
    // Touched only on the strand that runs both contenders.
    asio::cancellation_signal cancel_upload;
    asio::cancellation_signal cancel_deadline;
    // Set once a contender has begun and not cleared afterwards; settle uses them to decide
    // whether the loser may be sent a signal.
    bool upload_running = false;
    bool deadline_running = false;

    bool settled() {
        std::lock_guard lk(m);
        return outcome.has_value();
    }

    // by_upload names the winner, so the other side is the one cancelled. A later call finds the
    // outcome set and changes nothing, which keeps a late timeout from replacing a finished
    // upload.
    void settle(UploadOutcome o, bool by_upload) {
        rt::detail::WaiterPtr w;
        {
            std::lock_guard lk(m);
            if (outcome) return;
            outcome.emplace(std::move(o));
            // Taken out under the lock but fired after it is released, because the resumed
            // coroutine locks the same mutex. When no waiter is registered yet, the waiting side
            // finds the outcome by itself.
            w = std::move(waiter);
        }
        // A loser that has not started gets no signal; it sees settled() on its first step and
        // ends without doing its work.
        if (by_upload ? deadline_running : upload_running)
            (by_upload ? cancel_deadline : cancel_upload).emit(asio::cancellation_type::terminal);
        if (w) w->fire();
    }
};

Task<void> run_upload(std::shared_ptr<UploadRace> race, Task<ApiResult<Unit>> upload) {
    race->upload_running = true;
    // When the deadline has already won, the upload task is dropped without being awaited.
    if (!race->settled()) {
        try {
            auto r = co_await std::move(upload);
            race->settle(UploadOutcome(std::move(r)), true);
        } catch (...) {
            // cancelled after the deadline settled the race
        }
    }
    co_await asio::this_coro::reset_cancellation_state();
}

Task<void> run_deadline(std::shared_ptr<UploadRace> race, std::shared_ptr<rt::Clock> clock,
                        rt::Clock::time_point deadline) {
    race->deadline_running = true;
    if (!race->settled()) {
        try {
            // Sleeps for what remains, not for the full allowance: if the contender starts 2
            // seconds after the deadline was set, the pause is 2 seconds shorter.
            co_await clock->sleep(deadline - clock->now());
            race->settle(UploadOutcome(Err{UploadTimeout{}}), false);
        } catch (...) {
            // cancelled: the upload finished first
        }
    }
    co_await asio::this_coro::reset_cancellation_state();
}

}  // namespace

Task<UploadOutcome> WorkersClient::store_match_with_timeout(std::string puuid, json::Document match_data) {
    // Fixed before anything is spawned, so a delay in starting the contenders counts against the
    // allowance.
    const auto deadline = clock_->now() + kUploadDeadline;
    auto race = std::make_shared<UploadRace>();
    // The strand keeps the contenders from running at the same time, which is what lets the
    // signals and running flags go without a lock.
    auto strand = asio::make_strand(co_await asio::this_coro::executor);
    // The spawn machinery still reads a contender's cancellation slot after the contender's frame is gone, so the
    // race (which holds the signals) is let go only by a later turn of the strand, once that machinery is done.
    auto keep_race = [race, strand](std::exception_ptr) { asio::post(strand, [race] {}); };
    asio::co_spawn(strand, run_upload(race, store_match(std::move(puuid), std::move(match_data))),
                   asio::bind_cancellation_slot(race->cancel_upload.slot(), keep_race));
    asio::co_spawn(strand, run_deadline(race, clock_, deadline),
                   asio::bind_cancellation_slot(race->cancel_deadline.slot(), keep_race));
    co_await rt::detail::suspend([&race](rt::detail::WaiterPtr w) {
        std::unique_lock lk(race->m);
        // The race may be settled between the spawns and this point. Checking the outcome and
        // storing the waiter under one lock closes that gap; otherwise settle could find no waiter
        // and this coroutine would never wake.
        if (race->outcome) {
            lk.unlock();
            w->fire();
            return;
        }
        race->waiter = std::move(w);
    });
    // Both ways of waking come after the outcome was set, so the optional holds a value here.
    std::lock_guard lk(race->m);
    co_return std::move(*race->outcome);
}

// Returns the raw text of one page of matches. It neither reads nor fills the cache, so each call
// asks the backend.
Task<ApiResult<std::string>> WorkersClient::fetch_stored_matches(std::string puuid, std::uint32_t count,
                                                                  std::uint32_t start) {
    const std::string url = stored_matches_url(base_url_, puuid, count, start);
    log::debug(kLogTarget, "Workers API stored matches request", {{"url", url}});
    auto res = co_await http_->get(url);
    if (!res) {
        log::error(kLogTarget, "Workers API stored matches request failed", {{"url", url}, {"error", res.error()}});
        co_return Err{ApiError::http("Workers API request failed: " + res.error())};
    }
    if (!is_success(res->status)) {
        const std::string status = res->status_line();
        const std::string body = failure_body(*res);
        log::error(kLogTarget, "Workers API stored matches error", {{"url", url}, {"status", status}, {"body", body}});
        co_return Err{ApiError::http("Workers API returned " + status + ": " + body)};
    }
    if (res->body_error) {
        log::error(kLogTarget, "Failed to read stored matches response body",
                   {{"url", url}, {"error", *res->body_error}});
        co_return Err{ApiError::http("Failed to read response body: " + *res->body_error)};
    }
    co_return take_text(res->body);
}

Task<ApiResult<std::vector<json::Document>>> WorkersClient::get_stored_matches(std::string puuid,
                                                                                std::uint32_t count,
                                                                                std::uint32_t start) {
    auto text = co_await fetch_stored_matches(std::move(puuid), count, start);
    if (!text) co_return Err{std::move(text.error())};
    // The list is parsed as a whole, so malformed JSON anywhere in it fails the call.
    auto read = json::from_text<std::vector<json::Document>>(*text);
    if (!read) co_return Err{riot::json_error(std::move(read.error()))};
    co_return std::move(*read);
}

// Each match carries its own Result: one that does not fit MatchDto leaves an error at its
// position and the others remain usable. Only a failed request or a body that cannot be split into
// elements fails the whole call.
Task<ApiResult<std::vector<Result<riot::MatchDto, json::Error>>>> WorkersClient::get_stored_match_records(
    std::string puuid, std::uint32_t count, std::uint32_t start) {
    auto text = co_await fetch_stored_matches(std::move(puuid), count, start);
    if (!text) co_return Err{std::move(text.error())};
    // The list's elements as slices of the body: no document of the whole list is built.
    auto elements = json::array_elements(*text);
    if (!elements) co_return Err{riot::json_error(std::move(elements.error()))};
    std::vector<Result<riot::MatchDto, json::Error>> out;
    out.reserve(elements->size());
    // The elements are views into *text, which therefore has to stay alive and unchanged until the
    // loop ends.
    for (const std::string_view element : *elements)
        out.push_back(json::from_text_as_document<riot::MatchDto>(element, json::Nulls::Keep));
    co_return out;
}

// Joins the matches that convert into one JSON array and collects the errors of the rest in
// failures. The array therefore may be shorter than the backend's list, and positions in it need
// not match the backend's.
Task<ApiResult<WorkersClient::StoredMatchList>> WorkersClient::get_stored_match_list(std::string puuid,
                                                                                    std::uint32_t count,
                                                                                    std::uint32_t start) {
    auto text = co_await fetch_stored_matches(std::move(puuid), count, start);
    if (!text) co_return Err{std::move(text.error())};
    auto elements = json::array_elements(*text);
    if (!elements) co_return Err{riot::json_error(std::move(elements.error()))};
    StoredMatchList out;
    // Bodies of 1 MiB or more get a quarter extra up front, so a 4 MiB body reserves 5 MiB and the
    // array is not copied repeatedly while it grows. Smaller ones grow as usual.
    if (text->size() >= (std::size_t{1} << 20)) out.json.reserve(text->size() + text->size() / 4);
    out.json += '[';
    for (const std::string_view element : *elements) {
        // The inner min keeps the unsigned subtraction from wrapping: once the output has reached
        // the limit, room is 0 instead of a huge number.
        const std::size_t room = json::kMaxCompactBytes - std::min(out.json.size(), json::kMaxCompactBytes);
        auto match = json::compact_from_text_as_document<riot::MatchDto>(element, json::Nulls::Keep, room);
        if (!match) {
            out.failures.push_back(std::move(match.error()));
            continue;
        }
        // The size is tested, not the element's index, because earlier elements may have failed.
        // If the first fails and the next two convert, the result is "[b,c]" with no leading
        // comma; if none converts it is "[]".
        if (out.json.size() > 1) out.json += ',';
        out.json += *match;
    }
    out.json += ']';
    co_return out;
}

// ---- typed reads ----

Task<ApiResult<std::vector<TierListEntry>>> WorkersClient::get_tier_list(std::optional<std::string> role,
                                                                         std::optional<std::string> patch) {
    // Not a coroutine itself: the URL is built before the task is returned and passed on by value,
    // so the task does not refer to role or patch, which end with this call.
    return get_cached_as<std::vector<TierListEntry>>(tier_list_url(base_url_, role, patch));
}

Task<ApiResult<ChampionDetail>> WorkersClient::get_champion_detail(std::int64_t champion_id,
                                                                   std::optional<std::string> patch,
                                                                   std::optional<std::string> role) {
    // The URL builder takes patch before role, the reverse of tier_list_url. Both have the same
    // type, so the compiler would not notice a swap.
    return get_cached_as<ChampionDetail>(champion_detail_url(base_url_, champion_id, patch, role));
}

Task<ApiResult<std::vector<RuneTreeGroup>>> WorkersClient::get_all_runes() {
    return get_cached_as<std::vector<RuneTreeGroup>>(runes_url(base_url_));
}

Task<ApiResult<std::vector<ItemData>>> WorkersClient::get_all_items() {
    return get_cached_as<std::vector<ItemData>>(items_url(base_url_));
}

Task<ApiResult<SkillRecommendation>> WorkersClient::get_skill_recommendation(std::int64_t champion_id,
                                                                             std::optional<std::string> role) {
    return get_cached_as<SkillRecommendation>(skills_url(base_url_, champion_id, role));
}

Task<ApiResult<BenchmarkData>> WorkersClient::get_benchmark_data(std::int64_t champion_id,
                                                                 std::optional<std::string> role) {
    return get_cached_as<BenchmarkData>(benchmarks_url(base_url_, champion_id, role));
}

Task<ApiResult<HealthResponse>> WorkersClient::get_health() {
    return get_cached_as<HealthResponse>(health_url(base_url_));
}

}  // namespace tavrix::workers_api
