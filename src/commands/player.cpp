/*
 * Looks up a player by Riot ID and writes the answer piece by piece while the requests complete,
 * then records the search. The account comes first because its puuid is needed by each later
 * request. An error in the account, summoner, ranked entries or id list ends the lookup at once,
 * so nothing partial is returned and the config is left untouched.
 */
#include "commands/player.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "commands/match_history.hpp"
#include "json/writer.hpp"
#include "logging/log.hpp"
#include "riot_api/client.hpp"
#include "riot_api/platform.hpp"

namespace tavrix::commands {

void remember_search(std::vector<state::SearchHistoryEntry>& history, const std::string& game_name,
                     const std::string& tag_line, const std::string& platform) {
    // The platform is not compared, so the same Riot ID on another platform replaces its old
    // entry. Searching "b" in a history of A, B, C gives b, A, C, with the new spelling and
    // platform.
    std::erase_if(history, [&](const state::SearchHistoryEntry& e) {
        return base::ascii_iequals(e.gameName, game_name) && base::ascii_iequals(e.tagLine, tag_line);
    });
    history.insert(history.begin(), state::SearchHistoryEntry{game_name, tag_line, platform});
    if (history.size() > kSearchHistoryLimit) history.resize(kSearchHistoryLimit);
}

Task<riot::ApiResult<dispatch::RawJson>> lookup_player(state::AppState& state, rt::Runtime& runtime,
                                                       std::string gameName, std::string tagLine,
                                                       std::string platform) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    const riot::RegionalRoute route = riot::regional_route(*p);
    riot::RiotClient& client = *state.riot_client;

    // The answer is written as it comes: the records, the kept text of the ranked entries, then the matches in
    // the room that is left.
    json::Writer w(json::Writer::Style::Compact);
    w.begin_object();
    auto account = co_await riot::fetch_account_by_riot_id(client, route, gameName, tagLine);
    if (!account) co_return Err{std::move(account.error())};
    w.key("account");
    w.value(*account);
    const std::string& puuid = account->puuid;
    {
        auto summoner = co_await riot::fetch_summoner_by_puuid(client, *p, puuid);
        if (!summoner) co_return Err{std::move(summoner.error())};
        w.key("summoner");
        w.value(*summoner);
    }
    {
        auto entries = co_await riot::fetch_league_entries_text(client, *p, puuid);
        if (!entries) co_return Err{std::move(entries.error())};
        w.key("rankedEntries");
        // The kept text is already JSON and goes in as it is, without being parsed and written
        // again.
        w.raw(**entries);
    }
    auto ids = co_await riot::fetch_match_ids(client, route, puuid, 0, kLookupMatchCount);
    if (!ids) co_return Err{std::move(ids.error())};
    w.key("recentMatches");
    // Taken while the object is still open: the text ends after the recentMatches key,
    // append_match_list adds the array as its value, and the brace below closes the object.
    std::string out = w.take();
    // What is already written counts against the limit, so 1,000 bytes of records leave
    // kMaxMatchListBytes - 1,000 for the matches. The inner min stops the subtraction at 0 instead
    // of wrapping.
    const std::size_t room = kMaxMatchListBytes - std::min(out.size(), kMaxMatchListBytes);
    co_await append_match_list(client, route, *ids, room, [](const std::string&, const riot::ApiError&, bool) {}, out);
    out += '}';

    {
        // Held until the block ends, so lookups in this process save and update the config one
        // after another.
        auto cfg = co_await state.config.write();
        const auto remember = [&](state::AppConfig& c) {
            c.lastGameName = gameName;
            c.lastTagLine = tagLine;
            c.platform = platform;
            remember_search(c.searchHistory, gameName, tagLine, platform);
        };
        // Made on what config.json holds now, so the lookups of other processes on this directory stay in the
        // history.
        auto saved = co_await state::update_config(runtime, *state.clock, *cfg, state.app_data_dir, remember);
        // Applied in memory even if saving failed, so the search is remembered for this run. After
        // a successful save the history is then replaced by the saved one, which also brings in
        // entries from other processes.
        remember(*cfg);
        if (saved)
            cfg->searchHistory = std::move(saved->searchHistory);
        else
            log::warn(kPlayerLogTarget, "Failed to save last player to config",
                      {{"error", saved.error().to_string()}});
    }
    co_return dispatch::RawJson{std::move(out)};
}

}  // namespace tavrix::commands
