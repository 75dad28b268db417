#pragma once
// The recent-match window of the analytics commands: the player's newest match ids, then each match in turn.
#include <cstdint>
#include <functional>
#include <string>

#include "riot_api/match_v5.hpp"
#include "riot_api/platform.hpp"
#include "runtime/runtime.hpp"

namespace tavrix::riot {
class RiotClient;
}

namespace tavrix::commands {

// Asks for the newest `count` match ids of the player and hands every match that reads to `add`, in the order of
// the ids, one request after another. A failed id list is an empty window and a failed match is skipped, at once:
// no wait, no second attempt, no log.
// A match read from a large text has the allocator trimmed on the runtime's blocking pool (drop_kept).
Task<void> read_recent_matches(rt::Runtime& runtime, riot::RiotClient& client, riot::RegionalRoute route,
                               std::string puuid, std::uint32_t count,
                               std::function<void(const riot::MatchDto&)> add);

}  // namespace tavrix::commands
