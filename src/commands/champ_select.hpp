#pragma once
// The champ-select commands: the client's champ-select session, the current queue, the rune pages and the import
// of a rune page and an item set. Every request follows the League client request rule (lcu/request.hpp); the
// failures are ApiError values ("LCU not connected" and the import texts as ApiError::Internal).
#include <cstdint>
#include <optional>
#include <vector>

#include "dispatch/command.hpp"
#include "lcu/champ_select.hpp"
#include "lcu/item_sets.hpp"
#include "lcu/perks.hpp"
#include "riot_api/errors.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::commands {

// Null without a client or for a status outside 200-299.
Task<riot::ApiResult<std::optional<lcu::ChampSelectSession>>> get_champ_select_session(state::AppState& state);
// 0 without a client, for a status outside 200-299 or without an integer at gameData.queue.id.
Task<riot::ApiResult<std::int64_t>> get_current_queue_id(state::AppState& state);
// [] without a client or for a status outside 200-299.
Task<riot::ApiResult<std::vector<lcu::LcuPerkPage>>> get_rune_pages(state::AppState& state);
// Deletes the first page with an id above 0 that is not current, then posts `page`; when the post fails after the
// delete succeeded, the deleted page is posted back. A key of the page given twice refuses the argument.
Task<riot::ApiResult<Unit>> import_rune_page(state::AppState& state, dispatch::UniqueKeys<lcu::LcuPerkPage> page);
// Replaces the sets of the same title in the logged-in summoner's item sets and appends `item_set`. A key of the
// set, a block or an item given twice refuses the argument.
Task<riot::ApiResult<Unit>> import_item_set(state::AppState& state, dispatch::UniqueKeys<lcu::LcuItemSet> item_set);

}  // namespace tavrix::commands
