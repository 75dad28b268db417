// The League client's commands in real time, with no client running.
//
// BM_LcuSummonerWithoutClient: tavrix-cli run (its discovery walking the process table every 5 s and finding no
// client: the probe sees only processes of a tag of its own) is asked `get_lcu_summoner` at 20 moments over 20 s,
// spread over the discovery's 5-second cycle, and beside it, at each moment, `get_settings` (answered from memory),
// the two in turns (which goes first alternates). Per round: the slowest and the median answer time of each; over
// TAVRIX_LCU_ROUNDS rounds (default 3, a fresh program each) the medians, and their ratios. Goal: every
// `get_lcu_summoner` answered within 100 ms.
//
// BM_StartupSearch (where the test host is built; needs an X display, run under xvfb-run): the main window with a
// remembered player in its settings and no League client; the time from the page's init (DOMContentLoaded, which
// runs it) to the start-up search (the form's submission, whose task sends `lookup_player`), read in the page. Beside it, in the same program once it is at
// rest, the floor: the two commands the search waits for (`get_settings`, `get_lcu_summoner`) sent one after the
// other from the page, each answered from memory. Goal: the search sent within 300 ms of the init.
//
//   build/ci/bench/bench_lcu_answers
//   xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" build/ci/bench/bench_lcu_answers --benchmark_filter=Startup
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli_program.hpp"
#include "support/fake_server.hpp"
#include "support/files.hpp"
#include "support/league_process.hpp"

#ifdef TAVRIX_TEST_HOST
#include "desktop/host_process.hpp"
#include "json/document.hpp"
#include "json/record.hpp"
#include "state/config.hpp"
#endif

namespace {

using namespace tavrix::test;
using Clock = std::chrono::steady_clock;

int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double slowest(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

// One call's answer time in ms, or none when the answer is not an "ok".
std::optional<double> timed_call(tavrix::bench::Program& p, const char* cmd) {
    const auto t0 = Clock::now();
    const auto answer = p.call(cmd, "{}");
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (!answer || answer->find("\"ok\":") == std::string::npos) return std::nullopt;
    return ms;
}

void BM_LcuSummonerWithoutClient(benchmark::State& state) {
    const int rounds = env_int("TAVRIX_LCU_ROUNDS", 3);
    constexpr int kMoments = 20;
    for (auto _ : state) {
        std::vector<double> lcu_slowest, lcu_median, floor_slowest, floor_median;
        for (int r = 0; r < rounds; ++r) {
            FakeServer server;
            TempDir dir("tavrix-bench-lcu-answers");
            const auto hooks = server.test_hooks();
            std::vector<std::string> args{"--ca-file", hooks.extra_ca_file, "--data-dir", (dir.path() / "data").string(),
                                          "--client-tag", unique_client_tag()};
            for (const auto& c : hooks.connect_to) {
                args.push_back("--connect-to");
                args.push_back(c);
            }
            tavrix::bench::Program program(args, dir.path() / "program.log");
            if (!program.running() || !program.call("get_settings", "{}")) {
                state.SkipWithError("the program did not start");
                return;
            }
            std::vector<double> lcu, floor;
            // Moments 1.05 s apart: over the 20 s they fall at every point of the discovery's 5-second cycle.
            const auto start = Clock::now();
            for (int i = 0; i < kMoments; ++i) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(1050 * i));
                const bool lcu_first = i % 2 == 0;
                const auto first = timed_call(program, lcu_first ? "get_lcu_summoner" : "get_settings");
                const auto second = timed_call(program, lcu_first ? "get_settings" : "get_lcu_summoner");
                if (!first || !second) {
                    state.SkipWithError(("a command failed: " + program.log_tail(400)).c_str());
                    return;
                }
                lcu.push_back(lcu_first ? *first : *second);
                floor.push_back(lcu_first ? *second : *first);
            }
            std::fprintf(stderr, "  round %d: get_lcu_summoner slowest %.2f ms, median %.2f; get_settings slowest %.2f, median %.2f\n",
                         r + 1, slowest(lcu), median(lcu), slowest(floor), median(floor));
            lcu_slowest.push_back(slowest(lcu));
            lcu_median.push_back(median(lcu));
            floor_slowest.push_back(slowest(floor));
            floor_median.push_back(median(floor));
        }
        const double ls = median(lcu_slowest), lm = median(lcu_median), fs = median(floor_slowest), fm = median(floor_median);
        // The goal holds for every answer: the slowest of all rounds, beside the slowest get_settings.
        const double worst = slowest(lcu_slowest), floor_worst = slowest(floor_slowest);
        state.counters["lcu_slowest_of_all_ms"] = worst;
        state.counters["lcu_slowest_ms"] = ls;
        state.counters["lcu_median_ms"] = lm;
        state.counters["floor_slowest_ms"] = fs;
        state.counters["floor_median_ms"] = fm;
        std::fprintf(stderr, "get_lcu_summoner without a client, %d moments over 20 s, %d rounds: slowest of all %.2f ms "
                     "(get_settings %.2f, ratio %.2f; goal: every answer within 100 ms); medians of the rounds: slowest "
                     "%.2f ms (get_settings %.2f, ratio %.2f), median %.2f ms (get_settings %.2f, ratio %.2f)\n",
                     kMoments, rounds, worst, floor_worst, ratio(worst, floor_worst), ls, fs, ratio(ls, fs), lm, fm,
                     ratio(lm, fm));
    }
}
BENCHMARK(BM_LcuSummonerWithoutClient)->Iterations(1)->Unit(benchmark::kSecond);

#ifdef TAVRIX_TEST_HOST
// The page's side: the init's moment; the start-up search's delay from it, taken when the search form is submitted
// (the same task sends `lookup_player`); 5 s after the load, the floor's two calls in a row. Each reported as a
// command that the bridge logs.
const char kStartupScript[] = R"js(
if (label === 'main' && window.tavrix && window.tavrix.core) {
  const send = (cmd, args) => window.tavrix.core.invoke(cmd, args);
  const say = (text) => send('e2e-report:' + text).catch(() => {});
  let initAt = null, searched = false;
  document.addEventListener('DOMContentLoaded', () => { initAt = performance.now(); }, { once: true });
  document.addEventListener('submit', () => {
    if (searched || initAt === null) return;
    searched = true;
    say('startup-search=' + (performance.now() - initAt).toFixed(2));
  }, true);
  window.addEventListener('load', () => setTimeout(async () => {
    const t0 = performance.now();
    await send('get_settings', {});
    await send('get_lcu_summoner', {}).catch(() => {});
    say('floor=' + (performance.now() - t0).toFixed(2));
  }, 5000));
}
)js";

// The number after `key=` in the newest report of the log, or none.
std::optional<double> reported(const std::string& log, const std::string& key) {
    const std::string marker = "e2e-report:" + key + "=";
    const std::size_t at = log.rfind(marker);
    if (at == std::string::npos) return std::nullopt;
    return std::strtod(log.c_str() + at + marker.size(), nullptr);
}

void BM_StartupSearch(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display (run under xvfb-run)");
        return;
    }
    const int rounds = env_int("TAVRIX_LCU_ROUNDS", 3);
    for (auto _ : state) {
        std::vector<double> delay, floor;
        for (int r = 0; r < rounds; ++r) {
            TempDir home("tavrix-bench-startup-search");
            FakeServer server;
            tavrix::state::AppConfig config;
            config.lastGameName = "Remembered";
            config.lastTagLine = "EUW";
            config.platform = "EUW";
            std::filesystem::create_directories(home.path() / "app");
            write_file(home.path() / "app" / "config.json", tavrix::json::to_pretty(config));
            write_file(home.path() / "page.js", kStartupScript);
            HostProcess host(TAVRIX_TEST_HOST, home.path(), home.path() / "program.log", server,
                             {"--client-tag", unique_client_tag(), "--page-script",
                              (home.path() / "page.js").string()},
                             "tavrix=debug,warn");
            std::optional<double> d, f;
            const bool done = host.started() && wait_until([&] {
                const std::string log = host.log();
                d = reported(log, "startup-search");
                f = reported(log, "floor");
                return (d && f) || host.exited();
            }, std::chrono::seconds(90));
            if (!done || !d || !f) {
                state.SkipWithError(("no report from the page:\n" + host.log()).c_str());
                return;
            }
            std::fprintf(stderr, "  round %d: start-up search %.2f ms after the init; floor %.2f ms\n", r + 1, *d, *f);
            delay.push_back(*d);
            floor.push_back(*f);
        }
        const double dm = median(delay), fm = median(floor);
        state.counters["startup_search_ms"] = dm;
        state.counters["floor_ms"] = fm;
        state.counters["ratio"] = ratio(dm, fm);
        std::fprintf(stderr, "start-up search: sent %.2f ms after the page's init, floor (get_settings then get_lcu_summoner "
                     "at rest) %.2f ms, ratio %.2f, medians of %d rounds; goal: within 300 ms\n", dm, fm, ratio(dm, fm),
                     rounds);
    }
}
BENCHMARK(BM_StartupSearch)->Iterations(1)->Unit(benchmark::kSecond);
#endif

}  // namespace

BENCHMARK_MAIN();
