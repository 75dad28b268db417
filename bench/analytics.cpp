// The multi-match analyses over 30 cached real matches, beside the cache read that hands them the records (the
// match cache lookup and the typed read of each body). The goal: every analysis well under 1 ms, so that it is never
// what a page waits for. The one-match views run on the largest real match and timeline.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "analytics/players.hpp"
#include "analytics/recent_matches.hpp"
#include "analytics/single_match.hpp"
#include "real_documents.hpp"
#include "riot_api/champion_mastery.hpp"
#include "riot_api/client.hpp"
#include "riot_api/match_v5.hpp"

namespace {

using namespace tavrix;

// The name is written into the cached bodies and is also what each window class is asked about, so
// both uses have to share this constant or no match would contain the player.
constexpr const char* kPlayer = "bench-player";
// Several benchmarks below read the first 20 records by index, so this must stay at 20 or more.
constexpr int kWindow = 30;

// 30 real match bodies (the fixtures in turn), each with one participant renamed to the player, in different
// seats, so that every window finds the player in every match that has participants.
struct Window {
    // Entry i of the bodies, the matches and the keys belongs to the same match: the body is the
    // serialised form of the record, and the key is where that body is cached.
    std::vector<std::string> bodies;
    std::vector<riot::MatchDto> matches;
    std::vector<riot::ChampionMasteryDto> masteries;
    std::shared_ptr<riot::RiotClient> client;
    std::vector<std::string> keys;
    // Set as the last step of the build. Any earlier return leaves it false with the other members
    // partly filled, so callers test it before they touch the rest.
    bool ok = false;
};

// Built once, on the first call, and shared by the benchmarks that follow. They reach it through
// ready() before their timed loop, so parsing and cache filling are not measured.
const Window& window() {
    static const Window w = [] {
        Window w;
        const auto docs = bench::load_real_documents("match-v5.match.");
        if (docs.empty()) return w;
        for (int i = 0; i < kWindow; ++i) {
            // Fixtures repeat when there are fewer than 30: with 7 documents, i = 7 reads document
            // 0 again.
            auto m = riot::read_match_body(docs[static_cast<std::size_t>(i) % docs.size()]);
            if (!m) return w;
            auto& ps = m->info.participants;
            // The seat moves with i: with ten participants, match 13 puts the player in seat 3.
            // The empty test also keeps the modulo from dividing by zero.
            if (!ps.empty()) ps[static_cast<std::size_t>(i) % ps.size()].puuid = kPlayer;
            // A fixture used twice would otherwise bring the same match id twice into one window.
            m->metadata.matchId = "BENCH_" + std::to_string(i);
            // Serialised after the renaming, so the cached text and the typed record describe the
            // same match.
            std::string body;
            riot::write_match(*m, body);
            w.bodies.push_back(std::move(body));
            w.matches.push_back(std::move(*m));
        }
        // The masteries are optional: if no document reads, the list stays empty and the window is
        // still usable. If several read, the last one stays.
        for (const auto& d : bench::load_real_documents("champion-mastery-v4.by-summoner.NA1_ma5tery")) {
            if (auto list = riot::read_champion_masteries(d)) w.masteries = std::move(*list);
        }
        auto client = riot::RiotClient::create("RGAPI-00000000-0000-0000-0000-000000000000");
        if (!client) return w;
        w.client = std::move(*client);
        for (int i = 0; i < kWindow; ++i) {
            // The full key string is kept as it was stored, because the cache benchmark must look
            // up exactly the same text.
            std::string key = riot::regional_host(riot::RegionalRoute::EUROPE) + "/lol/match/v5/matches/BENCH_" +
                              std::to_string(i);
            w.client->cache_store(riot::RiotClient::CacheKind::Matches, key, w.bodies[static_cast<std::size_t>(i)]);
            w.keys.push_back(std::move(key));
        }
        w.ok = true;
        return w;
    }();
    return w;
}

// Returns false after marking the benchmark as skipped; the caller must then return without
// entering its loop. A body that does not parse or a client that cannot be made ends here too.
bool ready(benchmark::State& state) {
    if (window().ok) return true;
    state.SkipWithError("no real documents folder");
    return false;
}

// What the window's commands wait for before any analysis: 30 lookups in the match cache and 30 typed reads.
void BM_CacheRead30Matches(benchmark::State& state) {
    if (!ready(state)) return;
    auto& client = *window().client;
    for (auto _ : state) {
        for (const auto& key : window().keys) {
            // The result is dereferenced on the next line without a test, so this loop relies on
            // the 30 bodies stored by window() still being in the cache.
            auto body = client.cache_lookup(riot::RiotClient::CacheKind::Matches, key);
            auto m = riot::read_match_body(*body);
            benchmark::DoNotOptimize(m);
        }
    }
}
BENCHMARK(BM_CacheRead30Matches)->Unit(benchmark::kMicrosecond);

// The callable builds its window object anew in each iteration, so construction, the adds and the
// final result are all inside the measured time.
template <class Make>
void run_window(benchmark::State& state, Make make) {
    if (!ready(state)) return;
    for (auto _ : state) {
        auto result = make(window().matches);
        benchmark::DoNotOptimize(result);
    }
}

void BM_PregameWindow(benchmark::State& state) {
    run_window(state, [](const std::vector<riot::MatchDto>& ms) {
        analytics::PregameWindow w(kPlayer, 64);
        for (std::size_t i = 0; i < 20; ++i) w.add(ms[i]);
        return w.result({7, 1000});
    });
}
BENCHMARK(BM_PregameWindow)->Unit(benchmark::kMicrosecond);

void BM_RoleWindow(benchmark::State& state) {
    run_window(state, [](const std::vector<riot::MatchDto>& ms) {
        analytics::RoleWindow w(kPlayer);
        for (std::size_t i = 0; i < 20; ++i) w.add(ms[i]);
        return w.result();
    });
}
BENCHMARK(BM_RoleWindow)->Unit(benchmark::kMicrosecond);

void BM_ChampionPoolWindow(benchmark::State& state) {
    run_window(state, [](const std::vector<riot::MatchDto>& ms) {
        analytics::ChampionPoolWindow w(kPlayer);
        for (const auto& m : ms) w.add(m);
        return w.result(window().masteries);
    });
}
BENCHMARK(BM_ChampionPoolWindow)->Unit(benchmark::kMicrosecond);

void BM_RecommendationWindow(benchmark::State& state) {
    // Built before the loop and captured by reference, so its allocation is not part of the
    // measurement.
    const std::vector<std::int32_t> team{1, 64, 103, 222, 412};
    run_window(state, [&](const std::vector<riot::MatchDto>& ms) {
        analytics::RecommendationWindow w(kPlayer, "middle");
        for (const auto& m : ms) w.add(m);
        return w.result(team);
    });
}
BENCHMARK(BM_RecommendationWindow)->Unit(benchmark::kMicrosecond);

void BM_TagWindow(benchmark::State& state) {
    run_window(state, [](const std::vector<riot::MatchDto>& ms) {
        analytics::TagWindow w(kPlayer);
        for (std::size_t i = 0; i < 20; ++i) w.add(ms[i]);
        return w.result();
    });
}
BENCHMARK(BM_TagWindow)->Unit(benchmark::kMicrosecond);

// Ten players, ten match ids each, as the live-game page asks for both teams.
void BM_Premades(benchmark::State& state) {
    if (!ready(state)) return;
    std::vector<analytics::PlayerMatches> players;
    for (int p = 0; p < 10; ++p) {
        std::vector<std::string> ids;
        // Integer division puts players in threes: 0 to 2 share ids 7000000000 to 7000000009,
        // while 3 to 5 start five higher. Neighbouring trios therefore overlap in five ids, and
        // player 9 overlaps with 6 to 8 alone.
        for (int i = 0; i < 10; ++i) ids.push_back("EUW1_" + std::to_string(7000000000 + (p / 3) * 5 + i));
        players.emplace_back("player-" + std::to_string(p), std::move(ids));
    }
    for (auto _ : state) {
        auto groups = analytics::group_premades(players);
        benchmark::DoNotOptimize(groups);
    }
}
BENCHMARK(BM_Premades)->Unit(benchmark::kMicrosecond);

// ---- one match ----

struct Largest {
    riot::MatchDto match;
    riot::MatchTimelineDto timeline;
    bool ok = false;
};

// Loaded once like window(). The match and the timeline carry the same id, because the timeline
// analyses read both together.
const Largest& largest() {
    static const Largest l = [] {
        Largest l;
        const auto docs = bench::load_real_documents("match-v5.timeline.NA1_4209556127");
        const auto matches = bench::load_real_documents("match-v5.match.NA1_4209556127");
        if (docs.empty() || matches.empty()) return l;
        auto t = riot::read_match_timeline_body(docs[0]);
        auto m = riot::read_match_body(matches[0]);
        if (!t || !m) return l;
        l.match = std::move(*m);
        l.timeline = std::move(*t);
        l.ok = true;
        return l;
    }();
    return l;
}

template <class F>
void run_one(benchmark::State& state, F f) {
    if (!largest().ok) {
        state.SkipWithError("no real documents folder");
        return;
    }
    for (auto _ : state) {
        auto r = f(largest());
        benchmark::DoNotOptimize(r);
    }
}

void BM_OneMatchViews(benchmark::State& state) {
    run_one(state, [](const Largest& l) {
        // The three sizes are added so that one returned value depends on all three analyses.
        return analytics::damage_breakdown(l.match).size() + analytics::vision_analysis(l.match).size() +
               analytics::skill_order_analysis(l.match).size();
    });
}
BENCHMARK(BM_OneMatchViews)->Unit(benchmark::kMicrosecond);

void BM_TimelineViews(benchmark::State& state) {
    run_one(state, [](const Largest& l) {
        return analytics::build_path_analysis(l.match, l.timeline).size() +
               analytics::early_game_analysis(l.match, l.timeline).size();
    });
}
BENCHMARK(BM_TimelineViews)->Unit(benchmark::kMicrosecond);

void BM_ExportCsv(benchmark::State& state) {
    run_one(state, [](const Largest& l) { return analytics::export_csv(l.match); });
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMicrosecond);

void BM_ExportJson(benchmark::State& state) {
    run_one(state, [](const Largest& l) { return riot::write_match_pretty(l.match); });
}
BENCHMARK(BM_ExportJson)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
