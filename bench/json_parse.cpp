// Reading the real match and timeline documents: our parser into a document and our validating skip, against
// nlohmann::json::parse and simdjson's DOM parse of the same bytes. Throughput is reported as bytes/second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <simdjson.h>

#include "json/document.hpp"
#include "json/record.hpp"
#include "real_documents.hpp"

namespace {

using tavrix::bench::run_over_documents;

// A record with no members: reading it checks the whole text and skips every value.
struct Nothing {
    TAVRIX_JSON_RECORD(Nothing)
};
TAVRIX_JSON_DEFINE(Nothing, "Nothing")

void BM_TavrixParseDocument(benchmark::State& state) {
    run_over_documents(state, [](const std::string& s) {
        auto d = tavrix::json::parse(s);
        benchmark::DoNotOptimize(d);
    });
}

void BM_TavrixValidateSkip(benchmark::State& state) {
    run_over_documents(state, [](const std::string& s) {
        auto r = tavrix::json::from_text<Nothing>(s);
        benchmark::DoNotOptimize(r);
    });
}

void BM_NlohmannParse(benchmark::State& state) {
    run_over_documents(state, [](const std::string& s) {
        auto d = nlohmann::json::parse(s);
        benchmark::DoNotOptimize(d);
    });
}

void BM_SimdjsonDom(benchmark::State& state) {
    simdjson::dom::parser parser;
    run_over_documents(state, [&](const std::string& s) {
        simdjson::dom::element e;
        auto err = parser.parse(s).get(e);
        benchmark::DoNotOptimize(err);
        benchmark::DoNotOptimize(e);
    });
}

}  // namespace

// Argument 0: matches, 1: timelines.
BENCHMARK(BM_TavrixParseDocument)->Arg(0)->Arg(1);
BENCHMARK(BM_TavrixValidateSkip)->Arg(0)->Arg(1);
BENCHMARK(BM_NlohmannParse)->Arg(0)->Arg(1);
BENCHMARK(BM_SimdjsonDom)->Arg(0)->Arg(1);
BENCHMARK_MAIN();
