// Typed reads of the real matches and timelines (the match fetch's road: parse, drop null members, read the
// record), side by side with nlohmann::json::parse and simdjson's DOM parse of the same bytes.
// Throughput is bytes/second over all documents of a kind.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#if __has_include(<simdjson.h>)
#include <simdjson.h>
#define TAVRIX_HAVE_SIMDJSON 1
#endif

#include "json/document.hpp"
#include "real_documents.hpp"
#include "riot_api/match_v5.hpp"

namespace {

using tavrix::bench::run_over_documents;

void BM_TypedRead(benchmark::State& state) {
    const bool matches = state.range(0) == 0;
    run_over_documents(state, [matches](const std::string& s) {
        if (matches) {
            auto m = tavrix::riot::read_match_body(s);
            benchmark::DoNotOptimize(m);
            return m.ok();
        }
        auto t = tavrix::riot::read_match_timeline_body(s);
        benchmark::DoNotOptimize(t);
        return t.ok();
    });
}

// The same result the slow way: our parse into a document, remove_null_members, then the document read.
void BM_TypedReadThroughDocument(benchmark::State& state) {
    const bool matches = state.range(0) == 0;
    run_over_documents(state, [matches](const std::string& s) {
        auto d = tavrix::json::parse(s);
        if (!d) return false;
        tavrix::json::remove_null_members(*d);
        if (matches) {
            auto m = tavrix::riot::read_match(*d);
            benchmark::DoNotOptimize(m);
            return m.ok();
        }
        auto t = tavrix::riot::read_match_timeline(*d);
        benchmark::DoNotOptimize(t);
        return t.ok();
    });
}

void BM_NlohmannParse(benchmark::State& state) {
    run_over_documents(state, [](const std::string& s) {
        auto d = nlohmann::json::parse(s);
        benchmark::DoNotOptimize(d);
        return !d.is_discarded();
    });
}

#ifdef TAVRIX_HAVE_SIMDJSON
void BM_SimdjsonDom(benchmark::State& state) {
    simdjson::dom::parser parser;
    run_over_documents(state, [&](const std::string& s) {
        simdjson::dom::element e;
        auto err = parser.parse(s).get(e);
        benchmark::DoNotOptimize(e);
        return err == simdjson::SUCCESS;
    });
}
BENCHMARK(BM_SimdjsonDom)->Arg(0)->Arg(1);
#endif

}  // namespace

BENCHMARK(BM_TypedRead)->Arg(0)->Arg(1);
BENCHMARK(BM_TypedReadThroughDocument)->Arg(0)->Arg(1);
BENCHMARK(BM_NlohmannParse)->Arg(0)->Arg(1);
BENCHMARK_MAIN();
