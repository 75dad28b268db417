// Idle CPU of the program with every overlay open: the test build of the host in a whole fake game (as the
// overlays' end-to-end test has it), on the X display of xvfb-run, with the five overlay windows up and polling.
// Once they have settled, the CPU time of the program's process tree (the program and the web view's processes)
// is summed from /proc over the measured seconds, and so are the context switches of every thread (each one a
// wake-up, or a thread put off a core). Goal: under 2 % of one core.
// Three cases take the cost apart: the program as it is (/0); the same with the main window's endless animations
// held still (/1), which leaves the overlays' polls; and with every animation held and the small windows' timers
// stopped (/2), which leaves the program's own work beside the pages. The in-game picture (/3): the program as it
// is under a full-screen window of another program, as the game's, with the overlays raised above that window as
// the window system keeps them (always on top): the main window is covered whole.
// The engine's floor, in the same picture: a bare WebKitGTK program with the same windows whose pages only poll
// at the overlays' ticks, each call answered at once (/4); the same polls without their time-limit timers (/5);
// six idle web views (/6).
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/ci/bench/bench_overlays_idle [--benchmark_filter=…/3|…/4]
//   TAVRIX_IDLE_SECONDS (default 30) and TAVRIX_IDLE_SETTLE (default 15) set the measured and settling seconds.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desktop/host_process.hpp"
#include "desktop/overlay_game.hpp"
#include "desktop/plain_window.hpp"
#include "desktop/session_spawn.hpp"
#include "../process_tree.hpp"

namespace {

using namespace tavrix::test;

struct ProcessTimes {
    std::string name;
    long long ticks = 0;  // user + system, with those of its children that ended and were waited for
    std::map<std::string, long long> switches;  // thread "tid name" -> context switches, voluntary and not
};

// The context switches of every thread of a process.
std::map<std::string, long long> thread_switches(pid_t pid) {
    std::map<std::string, long long> out;
    std::error_code ec;
    const std::filesystem::path task = "/proc/" + std::to_string(pid) + "/task";
    for (std::filesystem::directory_iterator it(task, ec), end; !ec && it != end; it.increment(ec)) {
        std::string comm;
        std::getline(std::ifstream(it->path() / "comm"), comm);
        std::ifstream status(it->path() / "status");
        long long n = 0;
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
                n += std::stoll(line.substr(line.find(':') + 1));
        out[it->path().filename().string() + " " + comm] = n;
    }
    return out;
}

// The CPU ticks and thread switches of every process of the program.
std::map<pid_t, ProcessTimes> program_times(pid_t session) {
    std::map<pid_t, ProcessTimes> out;
    for (const auto& [pid, name] : tavrix::bench::program_tree(session)) {
        std::string n;
        std::vector<std::string> f;
        // Fields from the state on: utime is the 12th, stime the 13th, cutime and cstime the 14th and 15th.
        if (!tavrix::bench::read_stat(pid, n, f) || f.size() < 15) continue;
        out[pid] = {name, std::stoll(f[11]) + std::stoll(f[12]) + std::stoll(f[13]) + std::stoll(f[14]), thread_switches(pid)};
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

bool overlays_open() {
    for (const OverlayWindow& w : kOverlayWindows)
        if (HostProcess::window(w.title).empty()) return false;
    return true;
}

// A full-screen window of another program over the main window, the overlays raised above it.
std::unique_ptr<PlainWindow> cover_with_game() {
    const auto [width, height] = PlainWindow::screen_size();
    auto screen = std::make_unique<PlainWindow>(0, 0, width, height, 0x101018);
    for (const OverlayWindow& w : kOverlayWindows)
        if (const std::string id = HostProcess::window(w.title); !id.empty()) screen->raise(std::stoul(id));
    return screen;
}

// Settles, then measures the process tree below `session` for the set seconds and reports it (an error when an
// overlay closed meanwhile).
void measure(benchmark::State& state, pid_t session) {
    const int seconds = env_seconds("TAVRIX_IDLE_SECONDS", 30);
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    std::this_thread::sleep_for(std::chrono::seconds(env_seconds("TAVRIX_IDLE_SETTLE", 15)));

    const std::map<pid_t, ProcessTimes> before = program_times(session);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const std::map<pid_t, ProcessTimes> after = program_times(session);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    long long total = 0, total_switches = 0;
    std::map<std::string, long long> by_name, switches_by_name;
    std::vector<std::pair<long long, std::string>> threads;
    for (const auto& [pid, t] : after) {
        const auto b = before.find(pid);
        const long long d = t.ticks - (b != before.end() ? b->second.ticks : 0);
        total += d;
        by_name[t.name] += d;
        for (const auto& [thread, n] : t.switches) {
            long long was = 0;
            if (b != before.end())
                if (const auto o = b->second.switches.find(thread); o != b->second.switches.end()) was = o->second;
            total_switches += n - was;
            switches_by_name[t.name] += n - was;
            threads.emplace_back(n - was, t.name + ": " + thread.substr(thread.find(' ') + 1));
        }
    }
    if (!overlays_open()) state.SkipWithError("an overlay closed meanwhile");
    state.SetIterationTime(wall);
    const double percent = 100.0 * (static_cast<double>(total) / tick) / wall;
    state.counters["cpu_percent_of_one_core"] = percent;
    state.counters["wakeups_per_second"] = static_cast<double>(total_switches) / wall;
    state.counters["processes"] = static_cast<double>(after.size());
    for (const auto& [name, ticks] : by_name)
        std::fprintf(stderr, "  %-20s %6.2f %% of one core, %7.1f switches a second\n", name.c_str(),
                     100.0 * (static_cast<double>(ticks) / tick) / wall, static_cast<double>(switches_by_name[name]) / wall);
    std::sort(threads.rbegin(), threads.rend());
    for (std::size_t i = 0; i < threads.size() && i < 12 && threads[i].first > 0; ++i)
        std::fprintf(stderr, "    %-40s %7.1f a second\n", threads[i].second.c_str(), static_cast<double>(threads[i].first) / wall);
    std::fprintf(stderr, "program tree: %.2f %% of one core, %.0f switches a second, over %.0f s (goal < 2 %%)\n", percent,
                 static_cast<double>(total_switches) / wall, wall);
}

void BM_OverlaysIdle(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display (run under xvfb-run)");
        return;
    }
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
        if (!wait_until(overlays_open, std::chrono::seconds(120)) || host.exited()) {
            state.SkipWithError(("the overlays did not open:\n" + host.log()).c_str());
            return;
        }
        std::unique_ptr<PlainWindow> screen;
        if (game_window) screen = cover_with_game();
        measure(state, host.pid());
    }
}
BENCHMARK(BM_OverlaysIdle)->DenseRange(0, 3)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

#ifdef TAVRIX_FLOOR_HOST
// The floor, covered as in /3.
void BM_EngineFloor(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display (run under xvfb-run)");
        return;
    }
    const char* modes[] = {"polls", "untimed", "quiet"};
    for (auto _ : state) {
        TempDir home("tavrix-engine-floor");
        namespace fs = std::filesystem;
        for (const char* dir : {"data", "config", "state", "cache", "runtime"}) fs::create_directories(home.path() / dir);
        fs::permissions(home.path() / "runtime", fs::perms::owner_all);
        pid_t pid = 0;
        if (spawn_in_session(pid, home.path() / "floor.log", {TAVRIX_FLOOR_HOST, modes[state.range(0) - 4]},
                             session_env(home.path(), "")) != 0) {
            state.SkipWithError("the floor did not start");
            return;
        }
        if (wait_until(overlays_open, std::chrono::seconds(60))) {
            std::unique_ptr<PlainWindow> screen = cover_with_game();
            measure(state, pid);
        } else {
            state.SkipWithError("the floor's windows did not open");
        }
        kill(-pid, SIGTERM);
        int status = 0;
        if (!wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(10))) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
}
BENCHMARK(BM_EngineFloor)->DenseRange(4, 6)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
#endif

}  // namespace

BENCHMARK_MAIN();
