/*
 * Answers from the Data Dragon cache in AppState, which downloads through the Riot client on a
 * miss; a cache error is passed on unchanged.
 */
#include "commands/static_data.hpp"

#include "ddragon/service.hpp"
#include "json/writer.hpp"

namespace tavrix::commands {

Task<riot::ApiResult<std::string>> get_ddragon_version(state::AppState& state) {
    co_return co_await state.ddragon_cache->get_latest_version(*state.riot_client);
}

Task<riot::ApiResult<dispatch::RawJson>> get_champion_names_map(state::AppState& state) {
    auto map = co_await state.ddragon_cache->get_champion_map(*state.riot_client);
    if (!map) co_return Err{std::move(map.error())};
    json::Writer w(json::Writer::Style::Compact);
    w.begin_object();
    for (const auto& [key, id] : *map) {
        // JSON member names are strings, so the numeric key 266 is written as "266".
        w.key(std::to_string(key));
        w.string(id);
    }
    w.end_object();
    co_return dispatch::RawJson{w.take()};
}

}  // namespace tavrix::commands
