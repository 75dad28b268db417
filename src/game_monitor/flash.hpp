#pragma once
// The Flash timers: the overlay's view of each entry, the list operations (each on a list its caller holds
// under the flash_timers lock) and the clock in fractional Unix seconds.
//
//   auto list = co_await state.flash_timers.write();
//   start_flash_timer_entry(*list, 2, *state.clock);
#include <cstdint>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "runtime/runtime.hpp"
#include "state/monitor_records.hpp"

namespace tavrix::game_monitor {

// One element of get_flash_timers.
struct FlashTimerView {
    std::uint64_t enemyIndex = 0;
    std::string championName;
    std::string riotId;
    std::string rankTier;
    std::string rankDivision;
    bool hasFlash = false;
    bool hasCosmicInsight = false;
    std::string state;  // "running" while the countdown runs, else "ready"
    double remainingSeconds = 0.0;
    TAVRIX_JSON_RECORD(FlashTimerView)
};

// The clock's wall-clock time as fractional Unix seconds; 0 before 1970.
double unix_now_secs(const rt::Clock& clock);

// Starts entry `index` when it exists, has Flash and is not counting down; otherwise nothing.
void start_flash_timer_entry(FlashTimerList& list, std::uint64_t index, const rt::Clock& clock);
// Takes entry `index` back to idle when it exists.
void reset_flash_timer_entry(FlashTimerList& list, std::uint64_t index);
// Updates entry `index` when it exists; otherwise the texts are dropped.
void set_flash_timer_riot_id(FlashTimerList& list, std::uint64_t index, std::string riot_id);
void set_flash_timer_rank(FlashTimerList& list, std::uint64_t index, std::string tier, std::string division);
// One view per entry, in list order.
std::vector<FlashTimerView> snapshot_flash_timers(const FlashTimerList& list, const rt::Clock& clock);

}  // namespace tavrix::game_monitor
