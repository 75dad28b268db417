#pragma once
// The game monitor's runtime records, held in AppState behind their locks: what the monitor watches and the
// enemies' Flash timers. Plain data; the operations are in game_monitor/flash.hpp and game_monitor/monitor.hpp.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::game_monitor {

// The watched player and the game the monitor tracks. Empty at start.
struct MonitorState {
    // The game the monitor last took as started; never cleared.
    std::optional<std::int64_t> currentGameId;
    // Exactly as the page gave them.
    std::optional<std::string> puuid;
    std::optional<std::string> platform;
    // Consecutive "not in a game" answers of the spectator source.
    std::uint32_t missCount = 0;
    bool active = false;
    bool inGame = false;
};

// One tracked enemy's Flash countdown.
struct FlashTimerEntry {
    std::string championName;
    std::string riotId;        // empty until known
    std::string rankTier;      // empty until known
    std::string rankDivision;  // empty until known
    std::uint64_t enemyIndex = 0;
    double cooldownSec = 0.0;
    double startedAt = 0.0;  // fractional Unix seconds of the last start; 0 when never started or reset
    bool hasFlash = false;
    bool hasCosmicInsight = false;
    bool running = false;  // started and not reset since (stays set once the countdown has elapsed)
};

using FlashTimerList = std::vector<FlashTimerEntry>;

}  // namespace tavrix::game_monitor
