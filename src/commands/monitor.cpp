#include "commands/monitor.hpp"

#include "game_monitor/overlays.hpp"

namespace tavrix::commands {

TAVRIX_JSON_DEFINE(MonitorStatus, "MonitorStatus",
    json::member<&MonitorStatus::active>("active"),
    json::member<&MonitorStatus::inGame>("inGame"),
    json::member<&MonitorStatus::puuid>("puuid"),
    json::member<&MonitorStatus::platform>("platform"))

Task<MonitorStatus> get_monitor_status(state::AppState& state) {
    MonitorStatus status;
    {
        auto m = co_await state.monitor_state.read();
        status = MonitorStatus{m->active, m->inGame, m->puuid, m->platform};
    }
    co_return status;
}

Task<Unit> stop_monitoring(state::AppState& state, host::AppHandle& app, rt::Runtime& runtime) {
    {
        auto m = co_await state.monitor_state.write();
        m->active = false;
        m->puuid.reset();
        m->platform.reset();
        m->inGame = false;
    }
    {
        auto list = co_await state.flash_timers.write();
        list->clear();
    }
    co_await game_monitor::dismiss_overlays(app, state, runtime);
    co_return Unit{};
}

Task<dispatch::RawJson> get_postgame_scores(state::AppState& state) {
    std::optional<std::string> stored;
    {
        auto scores = co_await state.postgame_scores.read();
        stored = *scores;
    }
    co_return dispatch::RawJson{stored ? std::move(*stored) : std::string("null")};
}

}  // namespace tavrix::commands
