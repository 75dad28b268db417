// The game monitor's passes on the driven clock, with the fake game client, the fake League client and the fake
// Riot server answering at once: an idle pass (no game anywhere, the spectator says 404) and an in-game pass (the
// game client and the League client have the tracked game). Each pass also counts what the Flash-timer overlay
// costs between two passes: it polls get_flash_timers every 100 ms, 50 polls at the default interval of 5 s.
// The counters give the process's CPU time per pass (the fakes' own work included, so an upper bound) and the
// share of one core at the default interval. Goal: under 1% of one core.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "app/command_table.hpp"
#include "dispatch/dispatcher.hpp"
#include "game_client/live_client_hooks.hpp"
#include "game_monitor/game_documents.hpp"
#include "game_monitor/monitor.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"
#include "support/fake_league_client.hpp"
#include "support/fake_server.hpp"
#include "support/files.hpp"
#include "support/test_ca.hpp"
#include "support/null_app.hpp"
#include "tavrix/build_config.hpp"

namespace {

using namespace tavrix;
using namespace tavrix::test;
using namespace std::chrono_literals;

constexpr double kDefaultIntervalSec = 5.0;
constexpr int kOverlayPollsPerPass = 50;

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// One program without windows whose hosts all reach the fakes, and a monitor task on the driven clock.
struct World {
    FakeServer server;
    FakeLeagueClient lcu;
    ScopedTestHooks hooks{[this] {
        http::TestHooks h = server.test_hooks();
        h.connect_to.push_back(live_client_to(server.port()));
        return h;
    }()};
    TempDir dir{"tavrix-bench-monitor"};
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>();
    rt::Runtime runtime{2};
    state::Managed managed;
    std::shared_ptr<state::AppState> state;
    std::shared_ptr<NullApp> app = std::make_shared<NullApp>();
    std::unique_ptr<dispatch::Dispatcher> dispatcher;
    const std::string platform_host = "euw1." + std::string(build::kRiotBaseDomain);
    const std::string regional_host = "europe." + std::string(build::kRiotBaseDomain);
    const std::string ddragon_host = host_of_url(build::kDdragonBase);

    explicit World(bool in_game) {
        auto built = state::build_app_state(dir.path() / "data", "RGAPI-bench-key");
        if (!built) throw std::runtime_error(built.error().to_string());
        state = std::move(*built);
        state->clock = clock;
        managed.manage(state);
        dispatcher = std::make_unique<dispatch::Dispatcher>(runtime, managed, app, app::command_table());
        runtime.block_on([](state::AppState& s, std::uint16_t port, std::string password) -> Task<void> {
            auto c = co_await s.lcu_connection.write();
            c->port = port;
            c->password = std::move(password);
            c->region = "EUW1";
        }(*state, lcu.port(), lcu.password()));

        const std::vector<Player> players = ten_players();
        server.route(ddragon_host, "/api/versions.json", {Reply::json(R"(["14.10.1"])")});
        server.route(ddragon_host, "/cdn/14.10.1/data/en_US/champion.json", {Reply::json(champion_table(players))});
        server.route(ddragon_host, "/cdn/14.10.1/data/en_US/summoner.json", {Reply::json(kSpellTable)});
        server.route(platform_host, "/lol/spectator/v5/active-games/by-summoner/" + kMe, {Reply::status(404)});
        for (const Player& p : players) {
            server.route(regional_host, "/riot/account/v1/accounts/by-puuid/" + p.puuid,
                         {Reply::json(R"({"puuid":")" + p.puuid + R"(","gameName":")" + p.name + R"(","tagLine":"EUW"})")});
            server.route(platform_host, "/lol/league/v4/entries/by-puuid/" + p.puuid, {Reply::json("[]")});
        }
        if (in_game) {
            server.route(kLiveHost, kLivePath, {Reply::json(live_document(players))});
            lcu.route("GET", "/lol-gameflow/v1/gameflow-phase", {Reply::json(R"("InProgress")")});
            lcu.route("GET", "/lol-gameflow/v1/session", {Reply::json(session_document(players, 7001))});
        } else {
            server.route(kLiveHost, kLivePath, {Reply::status(404, R"({"errorCode":"RESOURCE_NOT_FOUND"})")});
            lcu.route("GET", "/lol-gameflow/v1/gameflow-phase", {Reply::json(R"("Lobby")")});
            lcu.route("GET", "/lol-gameflow/v1/session", {Reply::status(404)});
        }

        // Watching "me" from here on; the first passes find the game (or none) and settle.
        runtime.block_on([](state::AppState& s) -> Task<void> {
            auto m = co_await s.monitor_state.write();
            m->active = true;
            m->puuid = kMe;
            m->platform = "EUW";
        }(*state));
        const std::uint64_t generation = state->monitor_generation.fetch_add(1) + 1;
        runtime.spawn(game_monitor::run_game_monitor(app, state, runtime, generation));
        for (int i = 0; i < 3; ++i) pass();
    }

    ~World() {
        // The task ends at its next pass.
        state->monitor_generation.fetch_add(1);
        for (int quiet = 0; quiet < 10;) {
            quiet = clock->advance_to_next() ? 0 : quiet + 1;
            std::this_thread::sleep_for(10ms);
        }
    }

    // Wakes the monitor from its pause and waits until it pauses again: one whole pass.
    void pass() {
        if (!clock->wait_for_sleepers(1, 60s)) throw std::runtime_error("the monitor does not pause: " + std::to_string(clock->sleeper_count()));
        clock->advance_to_next();
        if (!clock->wait_for_sleepers(1, 60s)) throw std::runtime_error("the monitor does not pause: " + std::to_string(clock->sleeper_count()));
    }

    void overlay_poll() {
        std::promise<void> done;
        auto f = done.get_future();
        dispatcher->invoke_handler({"get_flash_timers", "{}", false, [&done](bool, std::string) { done.set_value(); }});
        f.wait();
    }
};

void run_passes(benchmark::State& s, bool in_game) {
    World world(in_game);
    double cpu = 0;
    for (auto _ : s) {
        const double before = process_cpu_seconds();
        world.pass();
        for (int i = 0; i < kOverlayPollsPerPass; ++i) world.overlay_poll();
        cpu += process_cpu_seconds() - before;
    }
    const double per_pass = cpu / static_cast<double>(s.iterations());
    s.counters["cpu_ms_per_pass"] = per_pass * 1e3;
    s.counters["core_share_pct_at_5s"] = per_pass / kDefaultIntervalSec * 100.0;
}

void BM_MonitorIdlePass(benchmark::State& s) { run_passes(s, false); }
void BM_MonitorInGamePass(benchmark::State& s) { run_passes(s, true); }
// A fixed count of passes: the driven clock makes them far quicker than in real time, and the Riot client's
// rate limiter (real time, 100 requests in 2 minutes for a development key) would otherwise hold the passes back.
BENCHMARK(BM_MonitorIdlePass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK(BM_MonitorInGamePass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
