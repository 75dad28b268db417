// Idle CPU of the program with every overlay open: the test build of the host in a whole fake game (as the
// overlays' end-to-end test has it), on the X display of xvfb-run, with the five overlay windows up and polling.
// Once they have settled, the CPU time of the program's process tree (the program and the web view's processes)
// is summed from /proc over the measured seconds. Goal: under 2 % of one core.
// Three cases take the cost apart: the program as it is (/0); the same with the main window's endless animations
// held still (/1), which leaves the overlays' polls; and with every animation held and the small windows' timers
// stopped (/2), which leaves the program's own work beside the pages. The in-game picture (/3): the program as it
// is under a full-screen window of another program, as the game's, with the overlays raised above that window as
// the window system keeps them (always on top): the main window is covered whole.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/ci/bench/bench_overlays_idle [--benchmark_min_time=…]
//   TAVRIX_IDLE_SECONDS (default 30) and TAVRIX_IDLE_SETTLE (default 15) set the measured and settling seconds.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desktop/host_process.hpp"
#include "desktop/overlay_game.hpp"
#include "desktop/plain_window.hpp"
#include "../process_tree.hpp"

namespace {

using namespace tavrix::test;

struct ProcessTimes {
    std::string name;
    long long ticks = 0;  // user + system, with those of its children that ended and were waited for
};

// The CPU ticks of every process of the program.
std::map<pid_t, ProcessTimes> program_times(pid_t session) {
    std::map<pid_t, ProcessTimes> out;
    for (const auto& [pid, name] : tavrix::bench::program_tree(session)) {
        std::string n;
        std::vector<std::string> f;
        // Fields from the state on: utime is the 12th, stime the 13th, cutime and cstime the 14th and 15th.
        if (!tavrix::bench::read_stat(pid, n, f) || f.size() < 15) continue;
        out[pid] = {name, std::stoll(f[11]) + std::stoll(f[12]) + std::stoll(f[13]) + std::stoll(f[14])};
    }
    return out;
}

// Page scripts of the cases: the main window's animations held still; every animation held and, five seconds
// after its start, every timer of a small window cleared.
const std::string kHoldMainAnimations = R"js(
if (label === 'main') setInterval(() => { for (const a of document.getAnimations()) a.pause(); }, 500);
)js";
const std::string kQuietPages = R"js(
setInterval(() => { for (const a of document.getAnimations()) a.pause(); }, 500);
if (label !== 'main') setTimeout(() => {
  const last = setInterval(() => {}, 1 << 30);
  for (let id = 0; id <= last; ++id) clearInterval(id);
}, 5000);
)js";

int env_seconds(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

void BM_OverlaysIdle(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display (run under xvfb-run)");
        return;
    }
    const int seconds = env_seconds("TAVRIX_IDLE_SECONDS", 30);
    const int settle = env_seconds("TAVRIX_IDLE_SETTLE", 15);
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    for (auto _ : state) {
        OverlayGame game;
        TempDir home("tavrix-overlays-idle");
        const bool game_window = state.range(0) == 3;
        const std::string held[] = {"", kHoldMainAnimations, kQuietPages};
        game.prepare(home.path(), kStartMonitor + held[game_window ? 0 : state.range(0)]);
        HostProcess host(TAVRIX_TEST_HOST, home.path(), home.path() / "program.log", game.server,
                         game.host_args(home.path()), "tavrix=info,warn");
        if (!host.started()) {
            state.SkipWithError("the program did not start");
            return;
        }
        bool open = wait_until([&] {
            for (const OverlayWindow& w : kOverlayWindows)
                if (HostProcess::window(w.title).empty()) return false;
            return true;
        }, std::chrono::seconds(120));
        if (!open || host.exited()) {
            state.SkipWithError(("the overlays did not open:\n" + host.log()).c_str());
            return;
        }
        std::unique_ptr<PlainWindow> screen;
        if (game_window) {
            const auto [width, height] = PlainWindow::screen_size();
            screen = std::make_unique<PlainWindow>(0, 0, width, height, 0x101018);
            for (const OverlayWindow& w : kOverlayWindows)
                if (const std::string id = HostProcess::window(w.title); !id.empty()) screen->raise(std::stoul(id));
        }
        std::this_thread::sleep_for(std::chrono::seconds(settle));

        const std::map<pid_t, ProcessTimes> before = program_times(host.pid());
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const std::map<pid_t, ProcessTimes> after = program_times(host.pid());
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

        long long total = 0;
        std::map<std::string, long long> by_name;
        for (const auto& [pid, t] : after) {
            const auto b = before.find(pid);
            const long long d = t.ticks - (b != before.end() ? b->second.ticks : 0);
            total += d;
            by_name[t.name] += d;
        }
        for (const OverlayWindow& w : kOverlayWindows)
            if (HostProcess::window(w.title).empty()) state.SkipWithError((std::string(w.title) + " closed meanwhile").c_str());
        state.SetIterationTime(wall);
        const double percent = 100.0 * (static_cast<double>(total) / tick) / wall;
        state.counters["cpu_percent_of_one_core"] = percent;
        state.counters["processes"] = static_cast<double>(after.size());
        for (const auto& [name, ticks] : by_name)
            std::fprintf(stderr, "  %-20s %6.2f %% of one core\n", name.c_str(), 100.0 * (static_cast<double>(ticks) / tick) / wall);
        std::fprintf(stderr, "program tree: %.2f %% of one core over %.0f s (goal < 2 %%)\n", percent, wall);
    }
}
BENCHMARK(BM_OverlaysIdle)->DenseRange(0, 3)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
