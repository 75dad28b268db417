// The shell's hot paths: a rejected log event, a command's round trip through the dispatcher, config.json load
// and save.
#include <benchmark/benchmark.h>

#include <future>

#include "app/command_table.hpp"
#include "dispatch/dispatcher.hpp"
#include "logging/log.hpp"
#include "state/config.hpp"
#include "state/state.hpp"
#include "support/null_app.hpp"

using tavrix::test::NullApp;

namespace {

using namespace tavrix;
namespace fs = std::filesystem;

fs::path temp_dir() {
    char tmpl[] = "/tmp/tavrix-bench-shell-XXXXXX";
    return ::mkdtemp(tmpl);
}

// A debug event with fields under the default filter: what every request costs when debug is off.
void BM_LogRejected(benchmark::State& s) {
    log::Capture cap(log::Filter::default_filter());
    const std::string url = "https://euw1.api.riotgames.com/lol/summoner/v4/summoners/by-puuid/abc";
    for (auto _ : s) log::debug("tavrix::riot_api::client", "Request", {{"url", url}, {"status", 200}});
}
BENCHMARK(BM_LogRejected);

// The filter decision alone, for a target several directives name.
void BM_FilterDecision(benchmark::State& s) {
    const auto f = *log::Filter::parse("warn,tavrix=info,tavrix::riot_api=debug,tavrix::riot_api::client=trace");
    for (auto _ : s) benchmark::DoNotOptimize(f.enabled(log::Level::Debug, "tavrix::riot_api::client"));
}
BENCHMARK(BM_FilterDecision);

// get_settings from the invocation to the answer: spawn, state, read lock, copy, compact JSON.
void BM_DispatchGetSettings(benchmark::State& s) {
    rt::Runtime runtime(2);
    state::Managed managed;
    managed.manage(std::make_shared<state::AppState>("/nonexistent", state::AppConfig{}));
    dispatch::Dispatcher d(runtime, managed, std::make_shared<NullApp>(), app::command_table());
    for (auto _ : s) {
        std::promise<std::size_t> p;
        auto f = p.get_future();
        d.invoke_handler({"get_settings", "{}", false, [&p](bool, std::string json) { p.set_value(json.size()); }});
        benchmark::DoNotOptimize(f.get());
    }
}
BENCHMARK(BM_DispatchGetSettings)->UseRealTime();

// Argument reading of a whole record: save_settings' payload read, without the save (invalid last member).
void BM_DispatchRecordArgument(benchmark::State& s) {
    rt::Runtime runtime(2);
    state::Managed managed;
    managed.manage(std::make_shared<state::AppState>("/nonexistent", state::AppConfig{}));
    dispatch::Dispatcher d(runtime, managed, std::make_shared<NullApp>(), app::command_table());
    std::string cfg = json::to_compact(state::AppConfig{});
    cfg.pop_back();
    const std::string payload = R"({"config":)" + cfg + R"(,"theme":1}})";
    for (auto _ : s) {
        std::promise<bool> p;
        auto f = p.get_future();
        d.invoke_handler({"save_settings", payload, false, [&p](bool ok, std::string) { p.set_value(ok); }});
        benchmark::DoNotOptimize(f.get());
    }
}
BENCHMARK(BM_DispatchRecordArgument)->UseRealTime();

void BM_LoadConfig(benchmark::State& s) {
    const fs::path dir = temp_dir();
    state::AppConfig c;
    for (int i = 0; i < 10; ++i) c.searchHistory.push_back({"Player" + std::to_string(i), "EUW", "EUW"});
    (void)state::save_config(c, dir);
    for (auto _ : s) benchmark::DoNotOptimize(state::load_config(dir));
    fs::remove_all(dir);
}
BENCHMARK(BM_LoadConfig);

// The atomic save: temporary file, write, flush to disk, rename.
void BM_SaveConfig(benchmark::State& s) {
    const fs::path dir = temp_dir();
    const state::AppConfig c;
    for (auto _ : s) benchmark::DoNotOptimize(state::save_config(c, dir).ok());
    fs::remove_all(dir);
}
BENCHMARK(BM_SaveConfig)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
