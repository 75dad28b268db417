#include "commands/player.hpp"

#include "commands/item_retry.hpp"
#include "logging/log.hpp"
#include "riot_api/client.hpp"
#include "riot_api/platform.hpp"

namespace tavrix::commands {

TAVRIX_JSON_DEFINE(PlayerLookupResponse, "PlayerLookupResponse",
    json::member<&PlayerLookupResponse::account>("account"),
    json::member<&PlayerLookupResponse::summoner>("summoner"),
    json::member<&PlayerLookupResponse::rankedEntries>("rankedEntries"),
    json::member<&PlayerLookupResponse::recentMatches>("recentMatches"))

namespace {

// Equal lengths and equal bytes once A-Z are folded to a-z; other bytes compare exactly.
bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

void remember_search(std::vector<state::SearchHistoryEntry>& history, const std::string& game_name,
                     const std::string& tag_line, const std::string& platform) {
    std::erase_if(history, [&](const state::SearchHistoryEntry& e) {
        return ascii_iequals(e.gameName, game_name) && ascii_iequals(e.tagLine, tag_line);
    });
    history.insert(history.begin(), state::SearchHistoryEntry{game_name, tag_line, platform});
    if (history.size() > kSearchHistoryLimit) history.resize(kSearchHistoryLimit);
}

Task<riot::ApiResult<PlayerLookupResponse>> lookup_player(state::AppState& state, rt::Runtime& runtime,
                                                          std::string gameName, std::string tagLine,
                                                          std::string platform) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    const riot::RegionalRoute route = riot::regional_route(*p);
    riot::RiotClient& client = *state.riot_client;

    PlayerLookupResponse out;
    {
        auto account = co_await riot::fetch_account_by_riot_id(client, route, gameName, tagLine);
        if (!account) co_return Err{std::move(account.error())};
        out.account = std::move(*account);
    }
    const std::string& puuid = out.account.puuid;
    {
        auto summoner = co_await riot::fetch_summoner_by_puuid(client, *p, puuid);
        if (!summoner) co_return Err{std::move(summoner.error())};
        out.summoner = std::move(*summoner);
    }
    {
        auto entries = co_await riot::fetch_league_entries(client, *p, puuid);
        if (!entries) co_return Err{std::move(entries.error())};
        out.rankedEntries = std::move(*entries);
    }
    auto ids = co_await riot::fetch_match_ids(client, route, puuid, 0, kLookupMatchCount);
    if (!ids) co_return Err{std::move(ids.error())};

    out.recentMatches.reserve(ids->size());
    for (const std::string& id : *ids) {
        auto got = co_await fetch_item<riot::MatchDto>(client.clock(),
                                                       [&] { return riot::fetch_match(client, route, id); });
        if (got.result) out.recentMatches.push_back(std::move(*got.result));
    }

    {
        auto cfg = co_await state.config.write();
        const auto remember = [&](state::AppConfig& c) {
            c.lastGameName = gameName;
            c.lastTagLine = tagLine;
            c.platform = platform;
            remember_search(c.searchHistory, gameName, tagLine, platform);
        };
        // Made on what config.json holds now, so the lookups of other processes on this directory stay in the
        // history.
        auto saved = co_await state::update_config(runtime, *cfg, state.app_data_dir, remember);
        remember(*cfg);
        if (saved)
            cfg->searchHistory = std::move(saved->searchHistory);
        else
            log::warn(kPlayerLogTarget, "Failed to save last player to config",
                      {{"error", saved.error().to_string()}});
    }
    co_return out;
}

}  // namespace tavrix::commands
