// Static game data and backend answers: the Data Dragon table walk on the real champion table, the backend
// cache's hit path, and reading a champion-detail answer (done on every call, cached or not).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "cache/ttl_cache.hpp"
#include "ddragon/service.hpp"
#include "json/document.hpp"
#include "json/record.hpp"
#include "runtime/runtime.hpp"
#include "workers_api/records.hpp"

namespace {

// The text both champion benchmarks parse: the fixture file when it holds anything, else a table
// built here, so they also run without the fixtures. Timings from the two sources are not directly
// comparable.
std::string champion_table() {
    std::ifstream in(std::filesystem::path(TAVRIX_FIXTURES_DIR) / "ddragon.champion.en_US.15.4.1.json",
                     std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // A file that cannot be opened adds nothing to the stream, so a missing file and an empty one
    // both fall through to the built table.
    if (!ss.str().empty()) return ss.str();
    // without the real document: a table of the same size and shape
    std::string t = R"({"type":"champion","version":"15.4.1","data":{)";
    for (int i = 0; i < 170; ++i) {
        // The comma goes before every entry but the first, since JSON allows none after the last.
        if (i) t += ',';
        // For i = 0 this adds "C0":{"key":"1","id":"C0",...}: key is a string one above the index,
        // so the keys run from "1" to "170" without repeats.
        t += "\"C" + std::to_string(i) + "\":{\"key\":\"" + std::to_string(i + 1) + "\",\"id\":\"C" +
             std::to_string(i) + "\",\"name\":\"Champion\",\"tags\":[\"Mage\"],\"stats\":{\"hp\":600}}";
    }
    return t + "}}";
}

// Times the parse and the walk together; the text is made once, before the loop.
void BM_ChampionTableParseAndWalk(benchmark::State& state) {
    const std::string text = champion_table();
    for (auto _ : state) {
        auto doc = tavrix::json::parse(text);
        auto map = tavrix::ddragon::walk_by_key(*doc, "id");
        benchmark::DoNotOptimize(map);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ChampionTableParseAndWalk);

// Parsing and walking happen before the loop, so a pass costs one copy of the finished map and its
// destruction.
void BM_ChampionMapCopy(benchmark::State& state) {
    auto doc = tavrix::json::parse(champion_table());
    const auto map = tavrix::ddragon::walk_by_key(*doc, "id");
    for (auto _ : state) {
        auto copy = map;  // what every call hands its caller
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_ChampionMapCopy);

void BM_BackendCacheHit(benchmark::State& state) {
    tavrix::cache::TtlCache cache(256, std::chrono::seconds(600), tavrix::rt::system_clock());
    const std::string body(64 * 1024, 'x');
    // Fills the cache with keys ending in 0 to 255, so the key looked up below, 128, is among
    // them.
    for (int i = 0; i < 256; ++i)
        cache.put("https://stats.tavrix.app/api/v1/champion/" + std::to_string(i), tavrix::cache::share_text(body));
    // Built outside the loop to keep string building out of the lookup's time.
    const std::string key = "https://stats.tavrix.app/api/v1/champion/128";
    for (auto _ : state) benchmark::DoNotOptimize(cache.share(key));
}
BENCHMARK(BM_BackendCacheHit);

void BM_ChampionDetailRead(benchmark::State& state) {
    std::string text = R"({"champion":{"id":103,"championKey":"Ahri","name":"Ahri","title":"the Nine-Tailed Fox",)"
                       R"("imageUrl":"https://img/Ahri.png","roles":["mid"]},"stats":{"role":"mid","tier":"S",)"
                       R"("winRate":0.515,"pickRate":0.1,"banRate":0.05,"avgKda":2.8,"matches":120000},"builds":[)";
    // Wrapping the separator in std::string makes each + below join strings; two bare literals
    // cannot be added.
    for (int i = 0; i < 20; ++i)
        text += std::string(i ? "," : "") +
                R"({"buildName":"Core","startingItems":[1056,2003],"coreItems":[6655,3020,4645],"boots":[3020],)"
                R"("situationalItems":[3089,3157,3135],"games":5000,"winRate":0.53})";
    text += R"(],"runes":[)";
    for (int i = 0; i < 10; ++i)
        text += std::string(i ? "," : "") +
                R"({"keystoneId":8112,"primaryTree":8100,"primaryRunes":[8139,8138,8135],"secondaryTree":8200,)"
                R"("secondaryRunes":[8226,8210],"statShards":[5008,5008,5002],"games":9000,"winRate":0.52,"pickRate":0.4})";
    text += R"(],"counters":[)";
    // Ids run from 1 to 30, one counter each.
    for (int i = 0; i < 30; ++i)
        text += std::string(i ? "," : "") + R"({"championId":)" + std::to_string(i + 1) +
                R"(,"championKey":"K","name":"N","imageUrl":"u","games":300,"winRate":0.47})";
    text += "]}";
    for (auto _ : state) {
        auto r = tavrix::json::from_text<tavrix::workers_api::ChampionDetail>(text);
        benchmark::DoNotOptimize(r);
    }
    // Bytes are the JSON text's length times the passes, so the rate describes input read, not the
    // size of the record produced.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ChampionDetailRead);

}  // namespace

BENCHMARK_MAIN();
