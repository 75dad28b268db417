/*
 * Answers with a league sorted by points, and turns puuids into display names. Each league command
 * hands its fetch function to one shared path, which parses the platform, fetches the league's
 * compact text and passes it to the sorter. The sorter reorders slices of that text and builds no
 * records. Name lookup is separate: it starts account requests in chunks, waits for a whole chunk
 * before starting the next, and puts the results back in input order. A platform that does not
 * parse ends either path before a request is made.
 */
#include "commands/leaderboard.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "json/document.hpp"
#include "json/member_text.hpp"
#include "riot_api/account.hpp"
#include "riot_api/client.hpp"
#include "riot_api/platform.hpp"

namespace tavrix::commands {

TAVRIX_JSON_DEFINE(ResolvedName, "ResolvedName",
    json::member<&ResolvedName::puuid>("puuid"),
    json::member<&ResolvedName::name>("name"))

namespace {

// Upper bound on the account requests that one call has in flight.
constexpr std::size_t kChunk = 10;

using LeagueFetch = Task<riot::ApiResult<riot::KeptText>> (*)(riot::RiotClient&, riot::Platform, std::string);

Task<riot::ApiResult<dispatch::RawJson>> sorted_league(state::AppState& state, LeagueFetch fetch,
                                                       std::string platform, std::string queue) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    auto text = co_await fetch(*state.riot_client, *p, std::move(queue));
    if (!text) co_return Err{std::move(text.error())};
    // The sorter reads the kept text through a view and returns a string of its own, so the text
    // stays unchanged for its other holders.
    co_return dispatch::RawJson{sort_league_text(**text)};
}

// The leaguePoints of one entry's compact text (an i32, as the record read it).
std::int32_t league_points(std::string_view entry) {
    // Stays 0 when the member is absent or its value does not fit an i32, so such an entry sorts
    // with those at zero points.
    std::int32_t points = 0;
    if (const auto text = json::member_text(entry, "leaguePoints"))
        std::from_chars(text->data(), text->data() + text->size(), points);
    return points;
}

// The display name of one puuid; empty when the account is unknown, has no game name, or the request failed.
Task<std::string> resolve_one(riot::RiotClient& client, riot::RegionalRoute route, std::string puuid) {
    auto account = co_await riot::fetch_account_by_puuid(client, route, std::move(puuid));
    if (!account || !account->gameName || account->gameName->empty()) co_return std::string();
    // An account without a tag line still gets a name, ending in a bare "#".
    co_return *account->gameName + "#" + account->tagLine.value_or("");
}

}  // namespace

std::string sort_league_text(std::string_view league_json) {
    const auto entries = json::member_text(league_json, "entries");
    if (!entries) return std::string(league_json);
    const auto elements = json::array_elements(*entries);
    // Text that is not an array, or an array with fewer than two entries, has no order to change
    // and comes back as it was.
    if (!elements || elements->size() < 2) return std::string(league_json);
    // Points of 50, 90 and 50 give (50,0), (90,1), (50,2), which sort to positions 1, 0, 2.
    std::vector<std::pair<std::int32_t, std::uint32_t>> order;  // points, position
    order.reserve(elements->size());
    for (std::size_t i = 0; i < elements->size(); ++i)
        order.emplace_back(league_points((*elements)[i]), static_cast<std::uint32_t>(i));
    // Compares points alone; the stable sort is what keeps equal entries in their first order.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Works because entries is a view into league_json itself, so the pointer difference is an
    // offset. In {"a":1,"entries":[1,2]} begin is 17, the array is 5 long, and the tail is copied
    // from 22.
    const std::size_t begin = static_cast<std::size_t>(entries->data() - league_json.data());
    std::string out;
    out.reserve(league_json.size());
    out.append(league_json.substr(0, begin));
    out += '[';
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0) out += ',';
        out.append((*elements)[order[i].second]);
    }
    out += ']';
    out.append(league_json.substr(begin + entries->size()));
    return out;
}

Task<riot::ApiResult<dispatch::RawJson>> get_challenger_league(state::AppState& state, std::string platform,
                                                               std::string queue) {
    co_return co_await sorted_league(state, &riot::fetch_challenger_league_text, std::move(platform),
                                     std::move(queue));
}

Task<riot::ApiResult<dispatch::RawJson>> get_grandmaster_league(state::AppState& state, std::string platform,
                                                                std::string queue) {
    co_return co_await sorted_league(state, &riot::fetch_grandmaster_league_text, std::move(platform),
                                     std::move(queue));
}

Task<riot::ApiResult<dispatch::RawJson>> get_master_league(state::AppState& state, std::string platform, std::string queue) {
    co_return co_await sorted_league(state, &riot::fetch_master_league_text, std::move(platform),
                                     std::move(queue));
}

Task<riot::ApiResult<std::vector<ResolvedName>>> resolve_summoner_names(state::AppState& state,
                                                                        std::vector<std::string> puuids,
                                                                        std::string platform) {
    namespace asio = boost::asio;
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    // Asked once up front: resolve_one turns each failure into an empty name, so the caller would
    // otherwise get a list of blanks and no error.
    if (auto no_key = state.riot_client->missing_key_error()) co_return Err{std::move(*no_key)};
    const riot::RegionalRoute route = riot::regional_route(*p);
    riot::RiotClient& client = *state.riot_client;
    auto ex = co_await asio::this_coro::executor;

    std::vector<ResolvedName> out;
    out.reserve(puuids.size());
    // 23 puuids run as chunks of 10, 10 and 3; an empty list skips the loop and gives an empty
    // answer.
    for (std::size_t begin = 0; begin < puuids.size(); begin += kChunk) {
        const std::size_t end = std::min(puuids.size(), begin + kChunk);
        using Op = decltype(asio::co_spawn(ex, resolve_one(client, route, {}), asio::deferred));
        // Deferred operations do not start until the group below is awaited, which then runs the
        // chunk concurrently.
        std::vector<Op> ops;
        ops.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i)
            ops.push_back(asio::co_spawn(ex, resolve_one(client, route, puuids[i]), asio::deferred));
        auto [order, errors, names] = co_await asio::experimental::make_parallel_group(std::move(ops))
                                          .async_wait(asio::experimental::wait_for_all(), asio::use_awaitable);
        for (std::size_t i = begin; i < end; ++i) {
            // Results are indexed by place in ops, not by order of completion: with begin 10,
            // puuid 12 has its result at 2.
            const std::size_t k = i - begin;
            // An exception in one lookup becomes an empty name, so the other names of the batch
            // survive.
            out.push_back(ResolvedName{puuids[i], errors[k] ? std::string() : std::move(names[k])});
        }
    }
    co_return out;
}

}  // namespace tavrix::commands
