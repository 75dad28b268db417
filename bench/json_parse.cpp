// Reading the real match and timeline documents: our parser into a document and our validating skip, against
// nlohmann::json::parse and simdjson's DOM parse of the same bytes. Throughput is reported as bytes/second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <simdjson.h>

#include "json/document.hpp"
#include "json/record.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> load(const char* prefix) {
    std::vector<std::string> out;
    const fs::path dir = TAVRIX_FIXTURES_DIR;
    if (!fs::is_directory(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        out.push_back(ss.str());
    }
    return out;
}

const std::vector<std::string>& docs(int which) {
    static const std::vector<std::string> matches = load("match-v5.match.");
    static const std::vector<std::string> timelines = load("match-v5.timeline.");
    return which == 0 ? matches : timelines;
}

std::size_t total(const std::vector<std::string>& v) {
    std::size_t n = 0;
    for (const auto& s : v) n += s.size();
    return n;
}

// A record with no members: reading it checks the whole text and skips every value.
struct Nothing {
    TAVRIX_JSON_RECORD(Nothing)
};
TAVRIX_JSON_DEFINE(Nothing, "Nothing")

template <class F>
void run(benchmark::State& state, F&& f) {
    const auto& v = docs(static_cast<int>(state.range(0)));
    if (v.empty()) {
        state.SkipWithError("no fixtures");
        return;
    }
    for (auto _ : state) {
        for (const auto& s : v) f(s);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total(v)));
}

void BM_TavrixParseDocument(benchmark::State& state) {
    run(state, [](const std::string& s) {
        auto d = tavrix::json::parse(s);
        benchmark::DoNotOptimize(d);
    });
}

void BM_TavrixValidateSkip(benchmark::State& state) {
    run(state, [](const std::string& s) {
        auto r = tavrix::json::from_text<Nothing>(s);
        benchmark::DoNotOptimize(r);
    });
}

void BM_NlohmannParse(benchmark::State& state) {
    run(state, [](const std::string& s) {
        auto d = nlohmann::json::parse(s);
        benchmark::DoNotOptimize(d);
    });
}

void BM_SimdjsonDom(benchmark::State& state) {
    simdjson::dom::parser parser;
    run(state, [&](const std::string& s) {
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
