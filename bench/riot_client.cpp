// RiotClient against the fake server on 127.0.0.1:
//  - Schedule: 200 requests from 10 tasks under the two rate windows, on a virtual clock that only moves when every
//    task waits (requests take no virtual time). The server counts its own windows from the first request and
//    answers 429 beyond 20 per second or 100 per 120 seconds. Printed: achieved / ideal throughput (goal >= 0.98)
//    and the 429 answers the client caused (goal 0).
//  - Overhead: sequential requests to a server that answers at once (the limiter's pauses are virtual), wall time
//    per request (goal < 1 ms) and TLS handshakes per host (goal 1).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "riot_api/client.hpp"
#include "runtime/runtime.hpp"
#include "support/fake_server.hpp"

using namespace tavrix;
using namespace std::chrono_literals;

namespace {

constexpr const char* kKey = "RGAPI-01234567-89ab-cdef-0123-456789abcdef";

std::shared_ptr<riot::RiotClient> make_client(const test::FakeServer& server, std::shared_ptr<rt::Clock> clock) {
    riot::RiotClientOptions o;
    o.clock = std::move(clock);
    auto http = server.client_options();
    o.connect_to = http.connect_to;
    o.extra_ca_file = http.extra_ca_file;
    auto c = riot::RiotClient::create(kKey, o);
    if (!c.ok()) {
        std::fprintf(stderr, "client: %s\n", c.error().to_string().c_str());
        std::abort();
    }
    return *c;
}

// The server's view of the budget: fixed windows starting at the first request.
struct ServerWindows {
    std::mutex m;
    bool started = false;
    rt::Clock::time_point sec_start{}, two_start{};
    int sec_count = 0, two_count = 0;
    int over = 0;

    bool admit(rt::Clock::time_point now) {
        std::lock_guard lk(m);
        if (!started) {
            started = true;
            sec_start = two_start = now;
        }
        if (now - sec_start >= 1s) sec_start = now, sec_count = 0;
        if (now - two_start >= 120s) two_start = now, two_count = 0;
        if (sec_count >= 20 || two_count >= 100) {
            ++over;
            return false;
        }
        ++sec_count;
        ++two_count;
        return true;
    }
};

// Grant times of n requests under ideal windows (20 per second, 100 per 120 seconds) from t = 0.
rt::Clock::duration ideal_finish(int n) {
    rt::Clock::duration t{}, sec{}, two{};
    int in_sec = 0, in_two = 0;
    for (int i = 0; i < n; ++i) {
        for (;;) {
            if (t - sec >= 1s) sec = t, in_sec = 0;
            if (t - two >= 120s) two = t, in_two = 0;
            if (in_sec < 20 && in_two < 100) break;
            t = std::max(in_sec >= 20 ? sec + 1s : t, in_two >= 100 ? two + 120s : t);
        }
        ++in_sec;
        ++in_two;
    }
    return t;
}

void BM_Schedule200(benchmark::State& state) {
    for (auto _ : state) {
        test::FakeServer server;
        auto clock = std::make_shared<rt::ManualClock>();
        const auto t0 = clock->now();
        ServerWindows windows;
        server.route("euw1.api.riotgames.com", "/lol/summoner/v4/summoners/by-puuid/p",
                     [&](const test::RecordedRequest&) {
                         if (!windows.admit(clock->now())) return test::Reply::status(429).header("Retry-After", "1");
                         return test::Reply::json(R"({"puuid":"p","profileIconId":1,"revisionDate":2,"summonerLevel":3})");
                     });
        auto client = make_client(server, clock);
        rt::Runtime runtime(4);
        constexpr int kTasks = 10, kPerTask = 20;
        std::atomic<int> unfinished{kTasks}, failures{0};
        std::mutex last_m;
        rt::Clock::time_point last = t0;
        for (int t = 0; t < kTasks; ++t) {
            runtime.spawn([](riot::RiotClient& c, rt::ManualClock& ck, std::atomic<int>& left, std::atomic<int>& fail,
                             std::mutex& lm, rt::Clock::time_point& last_done) -> Task<void> {
                for (int i = 0; i < kPerTask; ++i) {
                    auto r = co_await c.get_platform(riot::Platform::EUW1, "/lol/summoner/v4/summoners/by-puuid/p");
                    if (!r.ok()) ++fail;
                    std::lock_guard lk(lm);
                    last_done = std::max(last_done, ck.now());
                }
                --left;
            }(*client, *clock, unfinished, failures, last_m, last));
        }
        // Virtual time moves only when every unfinished task sleeps.
        while (unfinished.load() > 0) {
            const int left = unfinished.load();
            if (left > 0 && clock->sleeper_count() >= static_cast<std::size_t>(left)) {
                clock->advance_to_next();
            } else {
                std::this_thread::sleep_for(20us);
            }
        }
        const double achieved = std::chrono::duration<double>(last - t0).count();
        const double ideal = std::chrono::duration<double>(ideal_finish(kTasks * kPerTask)).count();
        const double ratio = achieved > 0 ? ideal / achieved : 1.0;
        state.counters["achieved_s"] = achieved;
        state.counters["ideal_s"] = ideal;
        state.counters["achieved_over_ideal"] = ratio;
        state.counters["server_429"] = windows.over;
        state.counters["failures"] = failures.load();
        std::printf("schedule: 200 requests in %.3f s of window time, ideal %.3f s: achieved/ideal = %.4f "
                    "(goal >= 0.98), 429 answers caused: %d (goal 0), failures: %d\n",
                    achieved, ideal, ratio, windows.over, failures.load());
    }
}
BENCHMARK(BM_Schedule200)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RequestOverhead(benchmark::State& state) {
    test::FakeServer server;
    server.route("", "/lol/summoner/v4/summoners/by-puuid/p",
                 {test::Reply::json(R"({"puuid":"p","profileIconId":1,"revisionDate":2,"summonerLevel":3})")});
    auto clock = std::make_shared<rt::ManualClock>();
    clock->set_auto_advance(true);  // the limiter's pauses cost no real time
    auto client = make_client(server, clock);
    rt::Runtime runtime(2);
    std::int64_t n = 0;
    for (auto _ : state) {
        auto r = runtime.block_on(client->get_platform(riot::Platform::EUW1, "/lol/summoner/v4/summoners/by-puuid/p"));
        if (!r.ok()) state.SkipWithError(r.error().to_string().c_str());
        benchmark::DoNotOptimize(r);
        ++n;
    }
    state.counters["handshakes"] = static_cast<double>(server.handshakes());
    state.counters["requests"] = static_cast<double>(n);
    state.counters["per_request"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate |
                                                                             benchmark::Counter::kInvert);
}
// Real time: the waiting thread sleeps through most of a request, so its CPU time says little of the cost.
BENCHMARK(BM_RequestOverhead)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
