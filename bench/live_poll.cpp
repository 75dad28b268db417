// One poll of the game client's document as the game monitor and the live-game command do it, on the real Live
// Client documents: read the typed document, copy the three static-data tables, build the inverse tables, convert
// into the spectator-format game and merge the League client's players; side by side with a bare
// nlohmann::json::parse of the same bytes. Goal: a poll in under half the time of that parse.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ddragon/service.hpp"
#include "game_client/live_game.hpp"
#include "json/document.hpp"
#include "real_documents.hpp"

namespace {

using namespace tavrix;

const std::vector<std::string>& live_documents() {
    static const std::vector<std::string> docs = bench::load_real_documents("liveclient.allgamedata.");
    return docs;
}

// The Data Dragon tables of the real 14.10.1 documents (empty without the fixtures).
const game_client::StaticTables& real_tables() {
    static const game_client::StaticTables tables = [] {
        game_client::StaticTables t;
        auto champions = bench::load_real_documents("ddragon.champion.en_US.14.10.1.json");
        auto spells = bench::load_real_documents("ddragon.summoner.en_US.14.10.1.json");
        if (champions.empty() || spells.empty()) return t;
        const auto c = json::parse(champions[0]).value();
        const auto s = json::parse(spells[0]).value();
        t.champion_ids_by_key = ddragon::walk_by_key(c, "id");
        t.spell_names_by_key = ddragon::walk_by_key(s, "name");
        t.spell_keys_by_id = ddragon::walk_by_id(s);
        return t;
    }();
    return tables;
}

// The League client's view of a document's game: every player with a puuid and perks.
riot::CurrentGameInfo session_of(const std::string& text) {
    riot::CurrentGameInfo lcu;
    auto doc = game_client::read_all_game_data(text);
    if (!doc) return lcu;
    const game_client::Lookups lookups(real_tables());
    lcu = game_client::to_current_game(*doc, "", lookups, 0);
    lcu.gameId = 5'000'000'000;
    lcu.gameQueueConfigId = 420;
    int n = 0;
    for (auto& p : lcu.participants) {
        p.puuid = "session-puuid-" + std::to_string(n++) + std::string(64, 'x');
        p.perks = riot::Perks{{8010, 9111, 9104, 8014, 8304, 8345, 5008, 5008, 5002}, 8000, 8300};
    }
    return lcu;
}

void BM_LivePoll(benchmark::State& state) {
    const auto& docs = live_documents();
    if (docs.empty() || real_tables().champion_ids_by_key.empty()) {
        state.SkipWithError("no real documents");
        return;
    }
    std::vector<riot::CurrentGameInfo> sessions;
    for (const auto& d : docs) sessions.push_back(session_of(d));
    std::size_t bytes = 0;
    for (const auto& d : docs) bytes += d.size();
    for (auto _ : state) {
        for (std::size_t i = 0; i < docs.size(); ++i) {
            auto doc = game_client::read_all_game_data(docs[i]);
            if (!doc) {
                state.SkipWithError("a document did not read");
                return;
            }
            const game_client::StaticTables tables = real_tables();  // the cache hands out copies
            const game_client::Lookups lookups(tables);
            auto game = game_client::to_current_game(*doc, "tracked-puuid", lookups, game_client::unix_millis_now());
            game_client::merge_live_participants(game, sessions[i]);
            benchmark::DoNotOptimize(game);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The typed read alone.
void BM_LiveRead(benchmark::State& state) {
    bench::run_over(state, live_documents(), [](const std::string& d) {
        auto doc = game_client::read_all_game_data(d);
        benchmark::DoNotOptimize(doc);
    });
}

void BM_LiveNlohmannParse(benchmark::State& state) {
    bench::run_over(state, live_documents(), [](const std::string& d) {
        auto parsed = nlohmann::json::parse(d);
        benchmark::DoNotOptimize(parsed);
    });
}

}  // namespace

BENCHMARK(BM_LivePoll);
BENCHMARK(BM_LiveRead);
BENCHMARK(BM_LiveNlohmannParse);
BENCHMARK_MAIN();
