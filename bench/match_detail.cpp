// get_match_detail on cached real matches: the whole command on cache hits (match body and static data kept),
// side by side with the bare typed read of the same bytes and with the scoring and answer writing alone.
// The goal: scoring and writing add under half of the read's time. Throughput is bytes/second of match bodies.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "commands/match_detail.hpp"
#include "ddragon/service.hpp"
#include "json/document.hpp"
#include "real_documents.hpp"
#include "riot_api/match_v5.hpp"
#include "runtime/runtime.hpp"
#include "scoring/scoring.hpp"
#include "state/state.hpp"
#include "support/fake_server.hpp"
#include "support/files.hpp"
#include "support/test_ca.hpp"
#include "tavrix/build_config.hpp"

namespace {

using namespace tavrix;

std::string fixture(const char* name) {
    return test::read_file(std::filesystem::path(TAVRIX_FIXTURES_DIR) / name);
}

// The result is dereferenced without a check, so every document passed in has to be one that
// read_match_body accepts.
std::vector<riot::MatchDto> read_all(const std::vector<std::string>& docs) {
    std::vector<riot::MatchDto> out;
    for (const auto& d : docs) out.push_back(*riot::read_match_body(d));
    return out;
}

// A fixture that does not parse gives an empty map, not an error, so BM_ScoreAndWrite still runs
// then, with no champions to look up.
commands::ChampionMap champion_map() {
    auto doc = json::parse(fixture("ddragon.champion.en_US.15.4.1.json"));
    if (!doc) return {};
    return ddragon::walk_by_key(*doc, "id");
}

void BM_TypedRead(benchmark::State& state) {
    // The returned flag tells the shared loop whether this document read.
    bench::run_over_documents(state, [](const std::string& s) {
        auto m = riot::read_match_body(s);
        benchmark::DoNotOptimize(m);
        return m.ok();
    });
}

// What the command adds to the read: the scores and the written answer.
void BM_ScoreAndWrite(benchmark::State& state) {
    const auto& docs = bench::real_documents(state);
    if (docs.empty()) return state.SkipWithError("no real documents");
    // Reading happens before the timed loop, so the loop measures only what comes after the read.
    const auto matches = read_all(docs);
    const auto champions = champion_map();
    std::size_t bytes = 0;
    for (const auto& d : docs) bytes += d.size();
    for (auto _ : state) {
        for (const auto& m : matches) {
            auto scores = scoring::compute_performance_scores(m);
            auto text = commands::write_match_detail_response(m, scores, "15.4.1", champions);
            benchmark::DoNotOptimize(text);
        }
    }
    // One iteration covers all documents, so the total is the sum of their sizes times the
    // iterations: bodies of 60 kB and 40 kB over 10 iterations count as 1 MB. This keeps the rate
    // comparable with the typed read's.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The same loop without the writing; the time BM_ScoreAndWrite takes beyond this one is the cost
// of the answer text.
void BM_ScoreOnly(benchmark::State& state) {
    const auto& docs = bench::real_documents(state);
    if (docs.empty()) return state.SkipWithError("no real documents");
    const auto matches = read_all(docs);
    for (auto _ : state) {
        for (const auto& m : matches) {
            auto scores = scoring::compute_performance_scores(m);
            benchmark::DoNotOptimize(scores);
        }
    }
}

// The command itself on a runtime, every request answered from the caches after one warm-up call per match.
void BM_GetMatchDetailCached(benchmark::State& state) {
    const auto& docs = bench::real_documents(state);
    const std::string versions = fixture("ddragon.versions.2026_16.13.1.json");
    const std::string champions = fixture("ddragon.champion.en_US.15.4.1.json");
    if (docs.empty() || versions.empty() || champions.empty()) return state.SkipWithError("no real documents");

    test::FakeServer server;
    test::ScopedTestHooks hooks(server.test_hooks());
    const std::string ddragon = test::host_of_url(build::kDdragonBase);
    server.route(ddragon, "/api/versions.json", {test::Reply::json(versions)});
    // The path carries the version of the versions fixture, while the body is the 15.4.1 table.
    server.route(ddragon, "/cdn/16.13.1/data/en_US/champion.json", {test::Reply::json(champions)});
    std::vector<std::pair<std::string, std::string>> ids;  // match id, platform
    for (const auto& d : docs) {
        const auto m = *riot::read_match_body(d);
        const std::string& id = m.metadata.matchId;
        // The platform is the part of the match id before the underscore: "EUW1_123" gives "EUW1",
        // which the next line maps to europe.
        const std::string platform = id.substr(0, id.find('_'));
        const std::string host = platform == "EUW1" ? "europe" : platform == "JP1" ? "asia" : "americas";
        server.route(host + ".api.riotgames.com", "/lol/match/v5/matches/" + id, {test::Reply::json(d)});
        ids.emplace_back(id, platform);
    }
    // A new directory for the app state, declared before it so that it outlives the state built on
    // it.
    test::TempDir dir("tavrix-bench");
    auto built = state::build_app_state(dir.path(), "RGAPI-bench");
    if (!built) return state.SkipWithError("no state");
    state::AppState& app = **built;
    rt::Runtime runtime(2);
    // Serves as both the warm-up and the timed body, so the timed calls ask for exactly the
    // matches that were cached. It stops at the first failed answer.
    auto run_all = [&]() -> bool {
        for (const auto& [id, platform] : ids) {
            auto answer = runtime.block_on(commands::get_match_detail(app, runtime, id, platform));
            if (!answer) return false;
            benchmark::DoNotOptimize(answer);
        }
        return true;
    };
    if (!run_all()) return state.SkipWithError("a warm-up call failed");
    // Taken after the warm-up, whose requests are expected; from here on the count must stand
    // still.
    const std::size_t requests = server.request_count();
    std::size_t bytes = 0;
    for (const auto& d : docs) bytes += d.size();
    for (auto _ : state) {
        if (!run_all()) return state.SkipWithError("a call failed");
    }
    // A changed count means that some timed call reached the server, so the run is reported as an
    // error and not as a cache-hit time.
    if (server.request_count() != requests) state.SkipWithError("a cached call made a request");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

}  // namespace

// Argument 0 selects the matches, as in bench/match_read.cpp, where any other value means
// timelines.
BENCHMARK(BM_TypedRead)->Arg(0);
BENCHMARK(BM_ScoreAndWrite)->Arg(0);
BENCHMARK(BM_ScoreOnly)->Arg(0);
// Wall time is used because the calling thread waits in block_on, and its own CPU time would leave
// out work done on the runtime's threads.
BENCHMARK(BM_GetMatchDetailCached)->Arg(0)->UseRealTime();
BENCHMARK_MAIN();
