/*
 * Starts, stops and reports the watch on one player, and answers two related reads, the League
 * client's summoner and the last post-game result. The watch lives in monitor_state, the Flash
 * timers and a generation counter, which the background task receives its number from. Values are
 * copied out inside short lock scopes, so no lock taken here is held across a network request or
 * an overlay call. Starting resets the shared state before it raises the generation and launches
 * the task.
 */
#include "commands/monitor.hpp"

#include "game_client/all_game_data.hpp"
#include "game_monitor/monitor.hpp"
#include "game_monitor/overlays.hpp"
#include "lcu/gameflow.hpp"
#include "lcu/request.hpp"
#include "riot_api/platform.hpp"
#include "riot_api/spectator.hpp"

namespace tavrix::commands {

TAVRIX_JSON_DEFINE(MonitorStatus, "MonitorStatus",
    json::member<&MonitorStatus::active>("active"),
    json::member<&MonitorStatus::inGame>("inGame"),
    json::member<&MonitorStatus::puuid>("puuid"),
    json::member<&MonitorStatus::platform>("platform"))

namespace {

// Whether a game runs: the game client's document, the League client's game, or the spectator's game.
Task<bool> game_running(state::AppState& state, const std::string& puuid, const std::string& platform) {
    // The two local sources are asked before the spectator, and the first hit ends the check. The
    // platform is parsed only when both find nothing, so an unknown one means no game here instead
    // of an error.
    if (co_await game_client::fetch_all_game_data(*state.local_client)) co_return true;
    if (co_await lcu::fetch_in_progress_game(state)) co_return true;
    auto parsed = riot::parse_platform(platform);
    if (!parsed) co_return false;
    co_return (co_await riot::fetch_active_game(*state.riot_client, *parsed, puuid)).ok();
}

}  // namespace

Task<MonitorStatus> start_monitoring(std::shared_ptr<state::AppState> state, std::shared_ptr<host::AppHandle> app,
                                     rt::Runtime& runtime, std::string puuid, std::string platform) {
    {
        auto m = co_await state->monitor_state.write();
        m->active = true;
        m->puuid = puuid;
        m->platform = platform;
        m->inGame = false;
        m->missCount = 0;
    }
    {
        auto list = co_await state->flash_timers.write();
        list->clear();
    }
    // fetch_add returns the old value, so the 1 is added again to get this start's own number: a
    // counter at 4 becomes 5 and generation is 5. It is raised before the game check, so the
    // earlier task is already outdated while that check waits.
    const std::uint64_t generation = state->monitor_generation.fetch_add(1) + 1;
    const bool in_game = co_await game_running(*state, puuid, platform);
    bool overlay = false;
    {
        // Only the flag is copied, which frees the config lock before the overlay is opened.
        auto cfg = co_await state->config.read();
        overlay = cfg->overlayEnabled;
    }
    if (overlay) co_await game_monitor::open_flash_overlay(*app, *state);
    // The task gets its own shares of app and state, so both outlive this call for as long as it
    // keeps them.
    runtime.spawn_background(game_monitor::run_game_monitor(app, state, runtime, generation));
    // The result of the check goes into this answer only; monitor_state keeps the inGame value
    // false set above unless other code changes it.
    co_return MonitorStatus{true, in_game, std::move(puuid), std::move(platform)};
}

Task<MonitorStatus> get_monitor_status(state::AppState& state) {
    MonitorStatus status;
    {
        auto m = co_await state.monitor_state.read();
        status = MonitorStatus{m->active, m->inGame, m->puuid, m->platform};
    }
    co_return status;
}

std::optional<MonitorStatus> try_get_monitor_status(state::AppState& state) {
    auto m = state.monitor_state.try_read();
    if (!m) return std::nullopt;
    return MonitorStatus{(*m)->active, (*m)->inGame, (*m)->puuid, (*m)->platform};
}

Task<Unit> stop_monitoring(state::AppState& state, host::AppHandle& app, rt::Runtime& runtime) {
    {
        auto m = co_await state.monitor_state.write();
        // The generation is not raised here, so stopping does not outdate the running task.
        // missCount also stays as it is, since the next start zeroes it.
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

Task<std::optional<lcu::DetectedSummoner>> get_lcu_summoner(state::AppState& state) {
    std::optional<lcu::Endpoint> endpoint;
    std::string region;
    {
        auto c = co_await state.lcu_connection.read();
        // Port, password and region must all be present; with one missing, endpoint stays empty
        // and the answer is null without a request.
        if (c->port && c->password && c->region) {
            endpoint = lcu::Endpoint{*c->port, *c->password};
            region = *c->region;
        }
    }
    if (!endpoint) co_return std::nullopt;
    std::optional<lcu::LcuSummoner> summoner = co_await lcu::fetch_current_summoner(*state.local_client, *endpoint);
    if (!summoner || !summoner->gameName || summoner->gameName->empty() || !summoner->tagLine ||
        summoner->tagLine->empty())
        co_return std::nullopt;
    co_return lcu::DetectedSummoner{*summoner->gameName, *summoner->tagLine, std::move(region)};
}

Task<dispatch::RawJson> get_postgame_scores(state::AppState& state) {
    std::optional<std::string> stored;
    {
        auto scores = co_await state.postgame_scores.read();
        // Copied, not moved, so the stored result remains for later requests.
        stored = *scores;
    }
    co_return dispatch::RawJson{stored ? std::move(*stored) : std::string("null")};
}

}  // namespace tavrix::commands
