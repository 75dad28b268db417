// Private memory of the program with every overlay open against the main window alone: the test build of the
// host on the X display of xvfb-run, started twice in a fake game (as the overlays' end-to-end test has it). Once
// with the main window only, once with the monitor started, so that the five overlay windows open. When every
// window has loaded its page and the program has settled, the private memory (Private_Clean + Private_Dirty of
// /proc/PID/smaps_rollup) of the program's process tree (the program and the web view's processes) is summed.
// Goal: the five overlays open take at most 1.3 times the memory of the main window alone.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/ci/bench/bench_overlays_memory
//   TAVRIX_MEMORY_SETTLE (default 15) sets the settling seconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "desktop/host_process.hpp"
#include "desktop/overlay_game.hpp"
#include "../process_tree.hpp"

namespace {

using namespace tavrix::test;
using namespace std::chrono_literals;

// Every window says once that its page has loaded ("command=e2e-report:loaded:LABEL" in the log).
const std::string kReportLoaded = R"js(
if (window.tavrix) window.tavrix.core.invoke('e2e-report:loaded:' + label).catch(() => {});
)js";

// Private kB of one process, or -1 when it is gone.
long long private_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    if (!in) return -1;
    long long kb = 0;
    bool seen = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("Private_Clean:") && !line.starts_with("Private_Dirty:")) continue;
        std::istringstream fields(line.substr(line.find(':') + 1));
        long long v = 0;
        fields >> v;
        kb += v;
        seen = true;
    }
    return seen ? kb : -1;
}

struct Footprint {
    long long total_kb = 0;
    std::map<std::string, long long> by_name;  // kB
    int processes = 0;
};

Footprint footprint(pid_t session) {
    Footprint f;
    for (const auto& [pid, name] : tavrix::bench::program_tree(session)) {
        const long long kb = private_kb(pid);
        if (kb < 0) continue;
        f.total_kb += kb;
        f.by_name[name] += kb;
        ++f.processes;
    }
    return f;
}

int env_seconds(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// One start of the program: with the monitor started, until the five overlays have loaded, else until the main
// window has; then the settled footprint. Empty text, or what went wrong.
std::string measure(bool overlays, int settle, Footprint& out) {
    OverlayGame game;
    TempDir home(overlays ? "tavrix-memory-overlays" : "tavrix-memory-main");
    game.prepare(home.path(), kReportLoaded + (overlays ? kStartMonitor : std::string()));
    HostProcess host(TAVRIX_TEST_HOST, home.path(), home.path() / "program.log", game.server,
                     game.host_args(home.path()));
    if (!host.started()) return "the program did not start";
    const bool loaded = wait_until([&] {
        if (host.exited() || !host.logged("command=e2e-report:loaded:main")) return false;
        if (!overlays) return true;
        for (const OverlayWindow& w : kOverlayWindows)
            if (!host.logged(std::string("command=e2e-report:loaded:") + w.label)) return false;
        return true;
    }, 180s);
    if (!loaded) return "the windows did not load:\n" + host.log();
    std::this_thread::sleep_for(std::chrono::seconds(settle));
    if (overlays)
        for (const OverlayWindow& w : kOverlayWindows)
            if (HostProcess::window(w.title).empty()) return std::string(w.title) + " is not open";
    out = footprint(host.pid());
    return host.exited() ? "the program ended" : "";
}

void print(const char* what, const Footprint& f) {
    std::fprintf(stderr, "%s: %.1f MB private in %d processes\n", what, static_cast<double>(f.total_kb) / 1024.0,
                 f.processes);
    for (const auto& [name, kb] : f.by_name)
        std::fprintf(stderr, "  %-20s %8.1f MB\n", name.c_str(), static_cast<double>(kb) / 1024.0);
}

void BM_OverlaysMemory(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display (run under xvfb-run)");
        return;
    }
    const int settle = env_seconds("TAVRIX_MEMORY_SETTLE", 15);
    for (auto _ : state) {
        Footprint main_only, all_open;
        if (std::string e = measure(false, settle, main_only); !e.empty()) {
            state.SkipWithError(("main window alone: " + e).c_str());
            return;
        }
        if (std::string e = measure(true, settle, all_open); !e.empty()) {
            state.SkipWithError(("five overlays: " + e).c_str());
            return;
        }
        const double ratio = static_cast<double>(all_open.total_kb) / static_cast<double>(main_only.total_kb);
        state.counters["main_window_MB"] = static_cast<double>(main_only.total_kb) / 1024.0;
        state.counters["five_overlays_MB"] = static_cast<double>(all_open.total_kb) / 1024.0;
        state.counters["ratio"] = ratio;
        print("main window alone", main_only);
        print("main window and five overlays", all_open);
        std::fprintf(stderr, "ratio %.2f (goal <= 1.30)\n", ratio);
    }
}
BENCHMARK(BM_OverlaysMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
