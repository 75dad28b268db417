// Idle CPU of the program with every overlay open: the test build of the host in a whole fake game (as the
// overlays' end-to-end test has it), on the X display of xvfb-run, with the five overlay windows up and polling.
// Once they have settled, the CPU time of the program's process tree (the program and the web view's processes)
// is summed from /proc over the measured seconds, and so are the context switches of every thread (each one a
// wake-up, or a thread put off a core).
// In game (BM_InGame): the program under a full-screen window of another program, as the game's, with the
// overlays raised above it as the window system keeps them (always on top), the main window covered whole,
// against the engine's floor in the same picture, in turns (TAVRIX_INGAME_ROUNDS rounds, default 3; medians):
// a bare WebKitGTK program with the same six windows whose pages poll the same commands at the overlays' ticks,
// each call answered at once with the program's own answer in that game (taken from a start of the program
// before the rounds, as its test host writes them), the main view keeping a clock that is not drawn (the
// program's covered main page is hidden), and the views that show an endless animation in the program at that
// moment (as the program's pages count theirs) showing one pulse. Goal: at most 1.25 times the floor. /0 the
// usual game; /1 a game of every state (the objective timers' critical pulse, the ranked cards).
// Cases that take the program's cost apart (BM_OverlaysIdle): as it is (/0); the main window's endless
// animations held still (/1), which leaves the overlays' polls; every animation held and the small windows' timers
// stopped (/2), which leaves the program's own work beside the pages; the in-game picture (/3). The floor's
// variants in that picture (BM_EngineFloor), every call answered with one fixed 50-byte text: the polls (/4), the
// same without their time-limit timers (/5), six idle web views (/6).
//
//   xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" build/ci/bench/bench_overlays_idle --benchmark_filter=BM_InGame
//   TAVRIX_IDLE_SECONDS (default 30) and TAVRIX_IDLE_SETTLE (default 15) set the measured and settling seconds.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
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

struct Figure {
    double percent = 0;   // of one core
    double switches = 0;  // a second
    double wall = 0;
    double processes = 0;
};

// Settles for `settle` seconds, then measures the process tree below `session` for `seconds` and prints it by
// process and by busiest thread.
Figure sample(pid_t session, int settle, int seconds) {
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    std::this_thread::sleep_for(std::chrono::seconds(settle));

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
    for (const auto& [name, ticks] : by_name)
        std::fprintf(stderr, "  %-20s %6.2f %% of one core, %7.1f switches a second\n", name.c_str(),
                     100.0 * (static_cast<double>(ticks) / tick) / wall, static_cast<double>(switches_by_name[name]) / wall);
    std::sort(threads.rbegin(), threads.rend());
    for (std::size_t i = 0; i < threads.size() && i < 12 && threads[i].first > 0; ++i)
        std::fprintf(stderr, "    %-40s %7.1f a second\n", threads[i].second.c_str(), static_cast<double>(threads[i].first) / wall);
    return {100.0 * (static_cast<double>(total) / tick) / wall, static_cast<double>(total_switches) / wall, wall,
            static_cast<double>(after.size())};
}

// The overlay cases: settles, measures and reports (an error when an overlay closed meanwhile).
void measure(benchmark::State& state, pid_t session) {
    const Figure f = sample(session, env_seconds("TAVRIX_IDLE_SETTLE", 15), env_seconds("TAVRIX_IDLE_SECONDS", 30));
    if (!overlays_open()) state.SkipWithError("an overlay closed meanwhile");
    state.SetIterationTime(f.wall);
    state.counters["cpu_percent_of_one_core"] = f.percent;
    state.counters["wakeups_per_second"] = f.switches;
    state.counters["processes"] = f.processes;
    std::fprintf(stderr, "program tree: %.2f %% of one core, %.0f switches a second, over %.0f s (goal < 2 %%)\n",
                 f.percent, f.switches, f.wall);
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

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The rounds of a program and its floor measured in turns.
struct Turns {
    std::vector<double> program, floor, program_switches, floor_switches;
    double wall = 0;
};

// `rounds` rounds, each the program's figure and the floor's (each a function giving an optional Figure);
// nothing when one of them did not start. Sets the iteration time and the counters of the medians, and gives back
// the rounds for the caller's line.
template <class Program, class Floor>
std::optional<Turns> in_turns(benchmark::State& state, const char* name, int rounds, Program program, Floor floor) {
    Turns t;
    for (int r = 0; r < rounds; ++r) {
        // The order changes each round, so that neither always comes first.
        std::optional<Figure> p, f;
        for (const bool program_now : {r % 2 == 0, r % 2 != 0}) {
            std::fprintf(stderr, "%s, round %d: %s\n", name, r + 1, program_now ? "the program" : "the engine's floor");
            (program_now ? p : f) = program_now ? program() : floor();
        }
        if (!p || !f) return std::nullopt;
        t.program.push_back(p->percent);
        t.floor.push_back(f->percent);
        t.program_switches.push_back(p->switches);
        t.floor_switches.push_back(f->switches);
        t.wall += p->wall + f->wall;
        std::fprintf(stderr, "  round %d: program %.3f %% (%.0f switches a second), floor %.3f %% (%.0f)\n", r + 1,
                     p->percent, p->switches, f->percent, f->switches);
    }
    const double pm = median(t.program), fm = median(t.floor);
    state.SetIterationTime(t.wall);
    state.counters["program_percent_of_one_core"] = pm;
    state.counters["floor_percent_of_one_core"] = fm;
    state.counters["ratio"] = fm > 0 ? pm / fm : 0;
    state.counters["program_switches_per_second"] = median(t.program_switches);
    state.counters["floor_switches_per_second"] = median(t.floor_switches);
    return t;
}

#ifdef TAVRIX_FLOOR_HOST
// TAVRIX_BENCH_HOST and TAVRIX_BENCH_FLOOR: other builds of the test host and of the floor (copies, so that the
// tree can be built again while they run, or a build to read a change against).
std::string bench_program(const char* variable, const char* built) {
    const char* v = std::getenv(variable);
    return v && *v ? v : built;
}

// Stops a process group spawned for the floor.
void stop_group(pid_t pid) {
    kill(-pid, SIGTERM);
    int status = 0;
    if (!wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(10))) {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

// The floor host with those arguments, covered as the program is in game, measured.
std::optional<Figure> floor_figure(const std::vector<std::string>& args, int settle, int seconds) {
    TempDir home("tavrix-engine-floor");
    namespace fs = std::filesystem;
    for (const char* dir : {"data", "config", "state", "cache", "runtime"}) fs::create_directories(home.path() / dir);
    fs::permissions(home.path() / "runtime", fs::perms::owner_all);
    std::vector<std::string> command = {bench_program("TAVRIX_BENCH_FLOOR", TAVRIX_FLOOR_HOST)};
    command.insert(command.end(), args.begin(), args.end());
    pid_t pid = 0;
    if (spawn_in_session(pid, home.path() / "floor.log", command, session_env(home.path(), "")) != 0) return std::nullopt;
    std::optional<Figure> f;
    if (wait_until(overlays_open, std::chrono::seconds(60))) {
        std::unique_ptr<PlainWindow> screen = cover_with_game();
        f = sample(pid, settle, seconds);
        if (!overlays_open()) f.reset();
    }
    stop_group(pid);
    return f;
}

// The floor, covered as in /3, every call answered with one fixed text.
void BM_EngineFloor(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display (run under xvfb-run)");
        return;
    }
    const char* modes[] = {"polls", "untimed", "quiet"};
    for (auto _ : state) {
        const auto f = floor_figure({modes[state.range(0) - 4]}, env_seconds("TAVRIX_IDLE_SETTLE", 15),
                                    env_seconds("TAVRIX_IDLE_SECONDS", 30));
        if (!f) {
            state.SkipWithError("the floor's windows did not open");
            return;
        }
        state.SetIterationTime(f->wall);
        state.counters["cpu_percent_of_one_core"] = f->percent;
        state.counters["wakeups_per_second"] = f->switches;
        std::fprintf(stderr, "floor tree: %.2f %% of one core, %.0f switches a second\n", f->percent, f->switches);
    }
}
BENCHMARK(BM_EngineFloor)->DenseRange(4, 6)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Every small window reports how many animations it runs whenever that changes ("e2e-report:motion:LABEL=N").
const std::string kReportMotion = R"js(
if (window.tavrix) {
  let last = -1;
  setInterval(() => {
    const n = document.getAnimations().filter((a) => a.playState === 'running').length;
    if (n === last) return;
    last = n;
    window.tavrix.core.invoke('e2e-report:motion:' + label + '=' + n).catch(() => {});
  }, 1000);
}
)js";

// The commands the floor's pages call.
constexpr const char* kFloorCommands[] = {"get_flash_timers", "get_settings", "get_champion_names_map",
                                          "get_game_client_data", "get_skill_recommendation", "get_live_objectives",
                                          "get_benchmark_data", "get_monitor_status", "get_live_game"};

// The labels whose latest motion report counts a running animation, comma-separated.
std::string moving_labels(const std::string& log) {
    std::map<std::string, int> latest;
    const std::string key = "e2e-report:motion:";
    for (std::size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
        const std::size_t eq = log.find('=', at + key.size());
        if (eq == std::string::npos) break;
        latest[log.substr(at + key.size(), eq - at - key.size())] = std::atoi(log.c_str() + eq + 1);
    }
    std::string out;
    for (const auto& [label, n] : latest) {
        std::fprintf(stderr, "  %-20s %d running animations\n", label.c_str(), n);
        if (n > 0) out += (out.empty() ? "" : ",") + label;
    }
    return out;
}

// A start of the program in that game, in game, settled: its answers into `answers`, and the labels of the views
// that show an endless animation. Empty when the program did not get that far.
std::optional<std::string> capture_program(OverlayGame::Shows shows, const std::filesystem::path& answers, int settle) {
    OverlayGame game(shows);
    TempDir home("tavrix-ingame-capture");
    game.prepare(home.path(), kStartMonitor + kReportMotion);
    std::vector<std::string> args = game.host_args(home.path());
    args.insert(args.end(), {"--answers-to", answers.string()});
    HostProcess host(bench_program("TAVRIX_BENCH_HOST", TAVRIX_TEST_HOST), home.path(), home.path() / "program.log",
                     game.server, args, "tavrix=debug,warn");
    if (!host.started() || !wait_until(overlays_open, std::chrono::seconds(120))) return std::nullopt;
    std::unique_ptr<PlainWindow> screen = cover_with_game();
    std::this_thread::sleep_for(std::chrono::seconds(settle));
    const bool all = wait_until([&] {
        for (const char* c : kFloorCommands)
            if (!std::filesystem::exists(answers / (std::string(c) + ".json"))) return false;
        return true;
    }, std::chrono::seconds(30));
    if (!all || !overlays_open()) return std::nullopt;
    for (const char* c : kFloorCommands)
        std::fprintf(stderr, "  %-26s %8ju bytes\n", c,
                     static_cast<std::uintmax_t>(std::filesystem::file_size(answers / (std::string(c) + ".json"))));
    return moving_labels(host.log());
}

// The program in that game, covered, measured.
std::optional<Figure> program_figure(OverlayGame::Shows shows, int settle, int seconds) {
    OverlayGame game(shows);
    TempDir home("tavrix-ingame");
    game.prepare(home.path(), kStartMonitor);
    HostProcess host(bench_program("TAVRIX_BENCH_HOST", TAVRIX_TEST_HOST), home.path(), home.path() / "program.log",
                     game.server, game.host_args(home.path()), "tavrix=info,warn");
    if (!host.started() || !wait_until(overlays_open, std::chrono::seconds(120)) || host.exited()) return std::nullopt;
    std::unique_ptr<PlainWindow> screen = cover_with_game();
    Figure f = sample(host.pid(), settle, seconds);
    if (!overlays_open()) return std::nullopt;
    return f;
}

void BM_InGame(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display (run under xvfb-run)");
        return;
    }
    const auto shows = state.range(0) == 1 ? OverlayGame::Shows::every_state : OverlayGame::Shows::the_usual;
    const char* name = state.range(0) == 1 ? "in game, every state" : "in game";
    const int rounds = env_seconds("TAVRIX_INGAME_ROUNDS", 3);
    // Past the main window's 10 s without the focus, so that its animations have come to rest.
    const int settle = std::max(env_seconds("TAVRIX_IDLE_SETTLE", 15), 12);
    const int seconds = env_seconds("TAVRIX_IDLE_SECONDS", 30);
    for (auto _ : state) {
        TempDir answers("tavrix-ingame-answers");
        std::fprintf(stderr, "%s: the program's answers\n", name);
        const auto moving = capture_program(shows, answers.path(), settle);
        if (!moving) {
            state.SkipWithError("the program did not answer every command in game");
            return;
        }
        std::fprintf(stderr, "  views with an endless animation: %s\n", moving->empty() ? "none" : moving->c_str());
        // What the overlays' look asks for in that game: the objective timers' critical pulse in the game of every
        // state, nothing in the usual one. A program that animates anything else is not read against a floor that
        // copies it.
        const std::string asked = shows == OverlayGame::Shows::every_state ? "objective-overlay" : "";
        if (*moving != asked) {
            state.SkipWithError(("the program's views animate \"" + *moving + "\", the look asks for \"" + asked + "\"").c_str());
            return;
        }
        std::vector<std::string> floor_args = {"polls", "--answers", answers.path().string()};
        if (!moving->empty()) floor_args.insert(floor_args.end(), {"--pulse", *moving});
        const auto t = in_turns(state, name, rounds, [&] { return program_figure(shows, settle, seconds); },
                                [&] { return floor_figure(floor_args, settle, seconds); });
        if (!t) {
            state.SkipWithError("the program or the floor did not open its windows");
            return;
        }
        const double pm = median(t->program), fm = median(t->floor);
        std::fprintf(stderr, "%s: program %.2f %% of one core (%.0f switches a second), floor %.2f %% (%.0f), "
                     "ratio %.2f (goal at most 1.25), medians of %d rounds\n", name, pm, median(t->program_switches), fm,
                     median(t->floor_switches), fm > 0 ? pm / fm : 0, rounds);
    }
}
BENCHMARK(BM_InGame)->DenseRange(0, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
#endif


#ifdef TAVRIX_ENGINE_FLOOR
// At the desk: the main window alone, uncovered, at rest on a page (no game, no overlay), against the engine's floor
// (bench/pages/engine_floor.cpp: a bare view of the same size showing that page's endless animations in their
// cheapest form, or a still page), the two measured in turns, TAVRIX_DESK_ROUNDS rounds (default 3), and their
// medians compared. /0 the search page (the logo glow), /1 the profile with its monitor dot blinking, /2 the live
// page (its dot), all with the window focused (goal: at most 1.25 times the floor); /3 the search page with the
// focus on another window for longer than 10 s, against a still page (goal: at most 3 times). The profile and live
// cases show their page as the page script makes it current, without a player's data: what is measured is the
// page at rest, its animation and its frame. The program is the test host, whose prelude runs no timer of its own
// without --report-cards. The figure of each is the run time of its threads (schedstat, in ns), since at rest a whole
// measurement may come to a few clock ticks; the ticks are printed beside it.
struct DeskCase {
    const char* name;
    const char* script;  // the main page's state
    bool focused;
    const char* floor;   // the floor's page
    double goal;
};

const DeskCase kDeskCases[] = {
    {"search, focused", "", true, "glow", 1.25},
    {"profile with its monitor dot, focused", R"js(
if (label === 'main') window.addEventListener('load', () => setTimeout(() => {
  for (const p of document.querySelectorAll('.page')) p.classList.remove('active');
  document.getElementById('page-profile').classList.add('active');
  const status = document.getElementById('monitor-status');
  status.className = 'monitor-status monitoring';
  document.getElementById('monitor-status-text').textContent = 'MONITORING';
}, 2000));
)js", true, "dot", 1.25},
    {"live, focused", R"js(
if (label === 'main') window.addEventListener('load', () => setTimeout(() => {
  for (const p of document.querySelectorAll('.page')) p.classList.remove('active');
  document.getElementById('page-live').classList.add('active');
}, 2000));
)js", true, "dot", 1.25},
    {"search, away from the focus for more than 10 s", "", false, "still", 3.0},
};

// Gives the window of that title the input focus.
bool give_focus(const std::string& title) {
    return std::system(("xdotool windowfocus --sync " + HostProcess::window(title) + " >/dev/null 2>&1").c_str()) == 0;
}

// Gives the window of that title the input focus, or (empty title) a small window of its own away from the
// program's, kept until the figure is taken.
std::unique_ptr<PlainWindow> focus(const std::string& title) {
    if (!title.empty()) {
        if (!give_focus(title)) std::fprintf(stderr, "  (the focus could not be given to %s)\n", title.c_str());
        return nullptr;
    }
    const auto [width, height] = PlainWindow::screen_size();
    auto away = std::make_unique<PlainWindow>(static_cast<int>(width) - 10, static_cast<int>(height) - 10, 10, 10,
                                              0x101018, "away");
    wait_until([] { return !HostProcess::window("away").empty(); }, std::chrono::seconds(10));
    if (!give_focus("away")) std::fprintf(stderr, "  (the focus could not be given to the other window)\n");
    return away;
}

// The run time the scheduler keeps for every thread of the program (ns, /proc/PID/task/TID/schedstat): exact where
// the clock ticks of /proc/PID/stat count in 10 ms steps (0.05 % of one core over 20 s, about what a page at rest
// costs). Keyed "pid/tid".
std::map<std::string, long long> thread_run_times(pid_t session) {
    std::map<std::string, long long> out;
    for (const auto& [pid, name] : tavrix::bench::program_tree(session)) {
        std::error_code ec;
        const std::filesystem::path task = "/proc/" + std::to_string(pid) + "/task";
        for (std::filesystem::directory_iterator it(task, ec), end; !ec && it != end; it.increment(ec)) {
            long long ns = 0;
            if (std::ifstream(it->path() / "schedstat") >> ns)
                out[std::to_string(pid) + "/" + it->path().filename().string()] = ns;
        }
    }
    return out;
}

// Settles, then measures as sample() does, and takes the figure from the threads' run times over the same span,
// read every 200 ms so that a thread that ends meanwhile counts up to its last reading.
Figure desk_sample(pid_t session, int settle, int seconds) {
    std::this_thread::sleep_for(std::chrono::seconds(settle));
    std::map<std::string, long long> first = thread_run_times(session), last = first;
    std::atomic<bool> done{false};
    const auto read = [&] {
        for (const auto& [thread, ns] : thread_run_times(session)) {
            first.try_emplace(thread, 0);  // started meanwhile: all of its time counts
            last[thread] = ns;
        }
    };
    std::thread reader([&] {
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            read();
        }
    });
    const auto t0 = std::chrono::steady_clock::now();
    Figure f = sample(session, 0, seconds);
    done = true;
    reader.join();
    read();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    long long ns = 0;
    for (const auto& [thread, t] : last) ns += t - first[thread];
    std::fprintf(stderr, "  run time of its threads: %.3f %% of one core (in clock ticks: %.3f %%), %zu threads seen\n",
                 100.0 * static_cast<double>(ns) / 1e9 / wall, f.percent, last.size());
    f.percent = 100.0 * static_cast<double>(ns) / 1e9 / wall;
    f.wall = wall;
    return f;
}

std::optional<Figure> desk_program(const DeskCase& c, int settle, int seconds) {
    TempDir home("tavrix-desk-idle");
    FakeServer server;
    write_file(home.path() / "page.js", c.script);
    // TAVRIX_BENCH_HOST: another build of the test host, to read a change against the build before it.
    const char* program = std::getenv("TAVRIX_BENCH_HOST") ? std::getenv("TAVRIX_BENCH_HOST") : TAVRIX_TEST_HOST;
    HostProcess host(program, home.path(), home.path() / "program.log", server,
                     {"--page-script", (home.path() / "page.js").string()}, "tavrix=info,warn");
    if (!host.started() || !wait_until([] { return !HostProcess::window("Tavrix").empty(); }, std::chrono::seconds(60)))
        return std::nullopt;
    auto away = focus(c.focused ? "Tavrix" : "");
    return desk_sample(host.pid(), settle, seconds);
}

std::optional<Figure> desk_floor(const DeskCase& c, int settle, int seconds) {
    TempDir home("tavrix-desk-floor");
    namespace fs = std::filesystem;
    for (const char* dir : {"data", "config", "state", "cache", "runtime"}) fs::create_directories(home.path() / dir);
    fs::permissions(home.path() / "runtime", fs::perms::owner_all);
    pid_t pid = 0;
    if (spawn_in_session(pid, home.path() / "floor.log", {TAVRIX_ENGINE_FLOOR, c.floor}, session_env(home.path(), "")) != 0)
        return std::nullopt;
    std::optional<Figure> f;
    if (wait_until([] { return !HostProcess::window("Tavrix").empty(); }, std::chrono::seconds(60))) {
        auto away = focus(c.focused ? "Tavrix" : "");
        f = desk_sample(pid, settle, seconds);
    }
    kill(-pid, SIGTERM);
    int status = 0;
    if (!wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(10))) {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return f;
}

void BM_DeskIdle(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display (run under xvfb-run)");
        return;
    }
    const DeskCase& c = kDeskCases[state.range(0)];
    const int rounds = env_seconds("TAVRIX_DESK_ROUNDS", 3);
    const int seconds = env_seconds("TAVRIX_IDLE_SECONDS", 20);
    // Past the page's 10 s without the focus.
    const int settle = std::max(env_seconds("TAVRIX_IDLE_SETTLE", 15), 12);
    for (auto _ : state) {
        const auto t = in_turns(state, c.name, rounds, [&] { return desk_program(c, settle, seconds); },
                                [&] { return desk_floor(c, settle, seconds); });
        if (!t) {
            state.SkipWithError("the program or the floor did not start");
            return;
        }
        const double pm = median(t->program), fm = median(t->floor);
        std::fprintf(stderr, "%s: program %.3f %% of one core, floor (%s) %.3f %%, ratio %.2f (goal at most %.2f), "
                     "medians of %d rounds\n", c.name, pm, c.floor, fm, fm > 0 ? pm / fm : 0, c.goal, rounds);
    }
}
BENCHMARK(BM_DeskIdle)->DenseRange(0, 3)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
#endif

}  // namespace

BENCHMARK_MAIN();
