#pragma once
// The real match and timeline documents of the shared fixtures, for the reading benchmarks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavrix::bench {

// The texts of every fixture whose name starts with prefix (none when the folder is absent).
inline std::vector<std::string> load_real_documents(const char* prefix) {
    std::vector<std::string> out;
    const std::filesystem::path dir = TAVRIX_FIXTURES_DIR;
    if (!std::filesystem::is_directory(dir)) return out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().filename().string().rfind(prefix, 0) != 0) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        out.push_back(ss.str());
    }
    return out;
}

// Argument 0 of a benchmark: the matches; 1: the timelines.
inline const std::vector<std::string>& real_documents(const benchmark::State& state) {
    static const std::vector<std::string> matches = load_real_documents("match-v5.match.");
    static const std::vector<std::string> timelines = load_real_documents("match-v5.timeline.");
    return state.range(0) == 0 ? matches : timelines;
}

// Runs f over every document of `docs` and reports bytes per second; an f that answers false (the document did
// not read) stops the benchmark with an error.
template <class F>
void run_over(benchmark::State& state, const std::vector<std::string>& docs, F&& f) {
    if (docs.empty()) {
        state.SkipWithError("no real documents");
        return;
    }
    std::size_t bytes = 0;
    for (const auto& d : docs) bytes += d.size();
    for (auto _ : state) {
        for (const auto& d : docs) {
            if constexpr (std::is_same_v<decltype(f(d)), bool>) {
                if (!f(d)) {
                    state.SkipWithError("a document did not read");
                    return;
                }
            } else {
                f(d);
            }
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The same over every document of the benchmark's kind.
template <class F>
void run_over_documents(benchmark::State& state, F&& f) {
    run_over(state, real_documents(state), std::forward<F>(f));
}

}  // namespace tavrix::bench
