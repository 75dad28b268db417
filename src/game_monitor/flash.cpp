/*
 * Keeps Flash countdowns as a start time and a cooldown, from which the seconds left are worked
 * out whenever they are needed, so no timer has to tick. Starting and resetting change the stored
 * entry, and a snapshot turns entries into views without altering them. An index outside the list
 * is ignored by the operations that take one.
 */
#include "game_monitor/flash.hpp"

#include <chrono>


namespace tavrix::game_monitor {

TAVRIX_JSON_DEFINE(FlashTimerView, "FlashTimerView",
    json::member<&FlashTimerView::enemyIndex>("enemyIndex"),
    json::member<&FlashTimerView::championName>("championName"),
    json::member<&FlashTimerView::riotId>("riotId"),
    json::member<&FlashTimerView::rankTier>("rankTier"),
    json::member<&FlashTimerView::rankDivision>("rankDivision"),
    json::member<&FlashTimerView::hasFlash>("hasFlash"),
    json::member<&FlashTimerView::hasCosmicInsight>("hasCosmicInsight"),
    json::member<&FlashTimerView::state>("state"),
    json::member<&FlashTimerView::remainingSeconds>("remainingSeconds"))

namespace {
// Seconds left of a running entry at `now`, never below 0.
double remaining(const FlashTimerEntry& e, double now) {
    // A cooldown of 300 started at 1000 has 180 left at 1120.
    const double left = e.cooldownSec - (now - e.startedAt);
    return left > 0.0 ? left : 0.0;
}
}  // namespace

double unix_now_secs(const rt::Clock& clock) {
    using namespace std::chrono;
    const auto since = duration_cast<nanoseconds>(clock.system_now().time_since_epoch());
    if (since < nanoseconds::zero()) return 0.0;
    // Whole seconds convert to double exactly, while a present-day nanosecond count exceeds 2^53
    // and would not.
    const auto whole = duration_cast<seconds>(since);
    const auto nanos = since - whole;
    return static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1000000000.0;
}

void start_flash_timer_entry(FlashTimerList& list, std::uint64_t index, const rt::Clock& clock) {
    if (index >= list.size()) return;
    FlashTimerEntry& e = list[index];
    if (!e.hasFlash) return;
    // A countdown in progress is never restarted.
    if (e.running && remaining(e, unix_now_secs(clock)) > 0.0) return;
    // Also reached with `running` still true: an elapsed countdown does not clear the flag, so the
    // seconds left decide whether a restart is allowed.
    e.running = true;
    e.startedAt = unix_now_secs(clock);
}

void reset_flash_timer_entry(FlashTimerList& list, std::uint64_t index) {
    if (index >= list.size()) return;
    // Name, rank and cooldown stay, so the entry can be started again.
    list[index].running = false;
    list[index].startedAt = 0.0;
}

void set_flash_timer_riot_id(FlashTimerList& list, std::uint64_t index, std::string riot_id) {
    if (index < list.size()) list[index].riotId = std::move(riot_id);
}

void set_flash_timer_rank(FlashTimerList& list, std::uint64_t index, std::string tier, std::string division) {
    if (index >= list.size()) return;
    // Tier and division change together, under the caller's one lock.
    list[index].rankTier = std::move(tier);
    list[index].rankDivision = std::move(division);
}

std::vector<FlashTimerView> snapshot_flash_timers(const FlashTimerList& list, const rt::Clock& clock) {
    std::vector<FlashTimerView> out;
    out.reserve(list.size());
    for (const FlashTimerEntry& e : list) {
        const double left = e.running ? remaining(e, unix_now_secs(clock)) : 0.0;
        // An elapsed entry shows as "ready" although its flag is still set. The initializers must
        // follow the members' declaration order.
        out.push_back(FlashTimerView{
            .enemyIndex = e.enemyIndex,
            .championName = e.championName,
            .riotId = e.riotId,
            .rankTier = e.rankTier,
            .rankDivision = e.rankDivision,
            .hasFlash = e.hasFlash,
            .hasCosmicInsight = e.hasCosmicInsight,
            .state = e.running && left > 0.0 ? "running" : "ready",
            .remainingSeconds = left,
        });
    }
    return out;
}

}  // namespace tavrix::game_monitor
