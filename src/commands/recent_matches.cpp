/*
 * Reads a player's match window strictly in sequence, so at most one match is held here at a time.
 */
#include "commands/recent_matches.hpp"

#include "commands/kept_text.hpp"
#include "riot_api/client.hpp"

namespace tavrix::commands {

Task<void> read_recent_matches(rt::Runtime& runtime, riot::RiotClient& client, riot::RegionalRoute route,
                               std::string puuid, std::uint32_t count,
                               std::function<void(const riot::MatchDto&)> add) {
    auto ids = co_await riot::fetch_match_ids(client, route, std::move(puuid), 0, count);
    if (!ids) co_return;
    for (auto& id : *ids) {
        auto match = co_await riot::fetch_kept_match(client, route, std::move(id));
        if (!match) continue;
        // The callback gets a reference into `match`, which ends with this iteration, so it must
        // copy whatever it keeps.
        add(match->value);
        drop_kept(runtime, *match);
    }
}

}  // namespace tavrix::commands
