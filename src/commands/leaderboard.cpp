#include "commands/leaderboard.hpp"

#include <algorithm>
#include <optional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "riot_api/account.hpp"
#include "riot_api/client.hpp"
#include "riot_api/platform.hpp"

namespace tavrix::commands {

TAVRIX_JSON_DEFINE(ResolvedName, "ResolvedName",
    json::member<&ResolvedName::puuid>("puuid"),
    json::member<&ResolvedName::name>("name"))

namespace {

constexpr std::size_t kChunk = 10;

using LeagueFetch = Task<riot::ApiResult<riot::LeagueListDto>> (*)(riot::RiotClient&, riot::Platform, std::string);

Task<riot::ApiResult<riot::LeagueListDto>> sorted_league(state::AppState& state, LeagueFetch fetch,
                                                         std::string platform, std::string queue) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    auto list = co_await fetch(*state.riot_client, *p, std::move(queue));
    if (!list) co_return list;
    std::stable_sort(list->entries.begin(), list->entries.end(),
                     [](const riot::LeagueEntryDto& a, const riot::LeagueEntryDto& b) {
                         return a.leaguePoints > b.leaguePoints;
                     });
    co_return list;
}

// The display name of one puuid; empty when the account is unknown, has no game name, or the request failed.
Task<std::string> resolve_one(riot::RiotClient& client, riot::RegionalRoute route, std::string puuid) {
    auto account = co_await riot::fetch_account_by_puuid(client, route, std::move(puuid));
    if (!account || !account->gameName || account->gameName->empty()) co_return std::string();
    co_return *account->gameName + "#" + account->tagLine.value_or("");
}

}  // namespace

Task<riot::ApiResult<riot::LeagueListDto>> get_challenger_league(state::AppState& state, std::string platform,
                                                                 std::string queue) {
    co_return co_await sorted_league(state, &riot::fetch_challenger_league, std::move(platform), std::move(queue));
}

Task<riot::ApiResult<riot::LeagueListDto>> get_grandmaster_league(state::AppState& state, std::string platform,
                                                                  std::string queue) {
    co_return co_await sorted_league(state, &riot::fetch_grandmaster_league, std::move(platform), std::move(queue));
}

Task<riot::ApiResult<riot::LeagueListDto>> get_master_league(state::AppState& state, std::string platform,
                                                             std::string queue) {
    co_return co_await sorted_league(state, &riot::fetch_master_league, std::move(platform), std::move(queue));
}

Task<riot::ApiResult<std::vector<ResolvedName>>> resolve_summoner_names(state::AppState& state,
                                                                        std::vector<std::string> puuids,
                                                                        std::string platform) {
    namespace asio = boost::asio;
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    const riot::RegionalRoute route = riot::regional_route(*p);
    riot::RiotClient& client = *state.riot_client;
    auto ex = co_await asio::this_coro::executor;

    std::vector<ResolvedName> out;
    out.reserve(puuids.size());
    for (std::size_t begin = 0; begin < puuids.size(); begin += kChunk) {
        const std::size_t end = std::min(puuids.size(), begin + kChunk);
        using Op = decltype(asio::co_spawn(ex, resolve_one(client, route, {}), asio::deferred));
        std::vector<Op> ops;
        ops.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i)
            ops.push_back(asio::co_spawn(ex, resolve_one(client, route, puuids[i]), asio::deferred));
        auto [order, errors, names] = co_await asio::experimental::make_parallel_group(std::move(ops))
                                          .async_wait(asio::experimental::wait_for_all(), asio::use_awaitable);
        for (std::size_t i = begin; i < end; ++i) {
            const std::size_t k = i - begin;
            out.push_back(ResolvedName{puuids[i], errors[k] ? std::string() : std::move(names[k])});
        }
    }
    co_return out;
}

}  // namespace tavrix::commands
