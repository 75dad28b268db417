// The fetch road of the real matches and timelines beside simdjson On-Demand reading the same bytes into the same
// records, in turns.
//
// BM_FetchRoad/0 (matches), /1 (timelines): what fetch_kept_match does with a body: its compact text
// (compact_from_text_as_document with null members removed), then the record read from that text (from_text).
// BM_CacheHit/0, /1: a cache hit, from_text of the kept text, beside On-Demand over the same kept text.
// BM_DocumentRoad/0, /1: from_text_as_document straight into the record (the read the fetch road replaced).
// Each case first checks that both sides give the same record, then runs TAVRIX_FETCH_ROUNDS rounds (default 9);
// a round times the program's pass over every document and the floor's, in turns (which goes first alternates),
// each repeated to about 50 ms of the thread's processor time. Printed: the medians of the rounds in MB/s of
// input, and their ratio. Goals: the fetch road at least 0.5 times On-Demand on matches and 0.3 times on timelines.
//
// The floor is simdjson's On-Demand front end as the build's flags give it (its kernel is printed), reading each
// record through the program's own member tables (json::Record): the same keys, types and records, so what
// differs is the reading of the text. Null members read as absent, as the fetch road removes them.
//
// BM_Once/<road>/<kind> runs one pass of a road (0 fetch, 1 cache hit, 2 document road, 3 On-Demand, 4 On-Demand
// over the kept texts) over every document of a kind, for instruction counts:
//   valgrind --tool=callgrind --toggle-collect='*counted_pass*' build/release/bench/bench_fetch_read
//     --benchmark_filter='BM_Once/0/1/'
// and the instructions over the bytes printed are the instructions per byte.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <simdjson.h>

#include "json/record.hpp"
#include "real_documents.hpp"
#include "riot_api/match_v5.hpp"

namespace {

namespace json = tavrix::json;
namespace od = simdjson::ondemand;
using tavrix::riot::MatchDto;
using tavrix::riot::MatchTimelineDto;

// ---------------------------------------------------------------- the floor: On-Demand through the member tables

bool od_value(const json::Codec& c, od::value v, void* dst);

bool od_int(const json::Codec& c, od::value v, void* dst) {
    using json::Kind;
    if (c.kind == Kind::U8 || c.kind == Kind::U16 || c.kind == Kind::U32 || c.kind == Kind::U64) {
        std::uint64_t u = 0;
        if (v.get_uint64().get(u)) return false;
        switch (c.kind) {
            case Kind::U8: if (u > UINT8_MAX) return false; *static_cast<std::uint8_t*>(dst) = static_cast<std::uint8_t>(u); return true;
            case Kind::U16: if (u > UINT16_MAX) return false; *static_cast<std::uint16_t*>(dst) = static_cast<std::uint16_t>(u); return true;
            case Kind::U32: if (u > UINT32_MAX) return false; *static_cast<std::uint32_t*>(dst) = static_cast<std::uint32_t>(u); return true;
            default: *static_cast<std::uint64_t*>(dst) = u; return true;
        }
    }
    std::int64_t i = 0;
    if (v.get_int64().get(i)) return false;
    switch (c.kind) {
        case Kind::I8: if (i < INT8_MIN || i > INT8_MAX) return false; *static_cast<std::int8_t*>(dst) = static_cast<std::int8_t>(i); return true;
        case Kind::I16: if (i < INT16_MIN || i > INT16_MAX) return false; *static_cast<std::int16_t*>(dst) = static_cast<std::int16_t>(i); return true;
        case Kind::I32: if (i < INT32_MIN || i > INT32_MAX) return false; *static_cast<std::int32_t*>(dst) = static_cast<std::int32_t>(i); return true;
        default: *static_cast<std::int64_t*>(dst) = i; return true;
    }
}

bool od_record(const json::Record& rec, od::value v, void* dst) {
    od::object obj;
    if (v.get_object().get(obj)) return false;
    std::uint64_t set = 0;  // the records read here have at most 64 members
    for (auto field : obj) {
        std::string_view key;
        if (field.unescaped_key().get(key)) return false;
        const int idx = rec.find(key);
        if (idx < 0) continue;  // On-Demand skips the value
        od::value val = field.value();
        bool null = false;
        if (val.is_null().get(null)) return false;
        if (null) continue;
        const json::Member& m = rec.members[static_cast<std::size_t>(idx)];
        if (!od_value(*m.codec, val, m.get(dst))) return false;
        set |= std::uint64_t{1} << idx;
    }
    for (std::size_t i = 0; i < rec.members.size(); ++i)
        if (rec.members[i].required && !(set >> i & 1)) return false;
    return true;
}

bool od_value(const json::Codec& c, od::value v, void* dst) {
    using json::Kind;
    switch (c.kind) {
        case Kind::String: {
            std::string_view s;
            if (v.get_string().get(s)) return false;
            static_cast<std::string*>(dst)->assign(s);
            return true;
        }
        case Kind::Bool: {
            bool b = false;
            if (v.get_bool().get(b)) return false;
            *static_cast<bool*>(dst) = b;
            return true;
        }
        case Kind::I8: case Kind::I16: case Kind::I32: case Kind::I64:
        case Kind::U8: case Kind::U16: case Kind::U32: case Kind::U64: return od_int(c, v, dst);
        case Kind::F32: case Kind::F64: {
            double d = 0;
            if (v.get_double().get(d)) return false;
            if (c.kind == Kind::F32) *static_cast<float*>(dst) = static_cast<float>(d);
            else *static_cast<double*>(dst) = d;
            return true;
        }
        case Kind::Optional: {
            const auto& ops = *static_cast<const json::OptOps*>(c.ops);
            bool null = false;
            if (v.is_null().get(null)) return false;
            if (null) {
                ops.reset(dst);
                return true;
            }
            return od_value(*ops.inner, v, ops.emplace(dst));
        }
        case Kind::Seq: {
            const auto& ops = *static_cast<const json::SeqOps*>(c.ops);
            od::array arr;
            if (v.get_array().get(arr)) return false;
            ops.clear(dst);
            for (auto element : arr) {
                od::value e;
                if (element.get(e)) return false;
                if (!od_value(*ops.elem, e, ops.push(dst))) return false;
            }
            return true;
        }
        case Kind::Map: {
            const auto& ops = *static_cast<const json::MapOps*>(c.ops);
            if (ops.key_kind != json::KeyKind::String) return false;
            od::object obj;
            if (v.get_object().get(obj)) return false;
            ops.clear(dst);
            for (auto field : obj) {
                std::string_view key;
                if (field.unescaped_key().get(key)) return false;
                od::value val = field.value();
                bool null = false;
                if (val.is_null().get(null)) return false;
                if (null) continue;
                if (!od_value(*ops.elem, val, ops.slot(dst, key))) return false;
            }
            return true;
        }
        case Kind::Record: return od_record(*static_cast<const json::Record*>(c.ops), v, dst);
        case Kind::Document:
        case Kind::Tuple: return false;  // no member of these records
    }
    return false;
}

template <class T>
bool on_demand(od::parser& parser, const simdjson::padded_string& text, T& out) {
    od::document doc;
    if (parser.iterate(text).get(doc)) return false;
    od::value root;
    if (doc.get_value().get(root)) return false;
    out = T{};
    return od_value(*json::CodecOf<T>::get(), root, &out);
}

// ---------------------------------------------------------------- the program's roads

template <class T>
bool fetch_road(const std::string& body, T& out) {
    auto kept = json::compact_from_text_as_document<T>(body, json::Nulls::Remove);
    if (!kept) return false;
    auto read = json::from_text<T>(*kept);
    if (!read) return false;
    out = std::move(*read);
    return true;
}

template <class T>
bool cache_hit(const std::string& kept, T& out) {
    auto read = json::from_text<T>(kept);
    if (!read) return false;
    out = std::move(*read);
    return true;
}

template <class T>
bool document_road(const std::string& body, T& out) {
    auto read = json::from_text_as_document<T>(body, json::Nulls::Remove);
    if (!read) return false;
    out = std::move(*read);
    return true;
}

// ---------------------------------------------------------------- timing

int rounds() {
    const char* v = std::getenv("TAVRIX_FETCH_ROUNDS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 9;
}

double thread_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The inputs of one kind: the bodies, their kept texts, and padded copies of both for On-Demand.
struct Inputs {
    std::vector<std::string> bodies, kept;
    std::vector<simdjson::padded_string> padded_bodies, padded_kept;
    std::size_t body_bytes = 0, kept_bytes = 0;
};

template <class T>
const Inputs& inputs(int kind) {
    static const Inputs in = [kind] {
        Inputs r;
        r.bodies = tavrix::bench::load_real_documents(kind == 0 ? "match-v5.match." : "match-v5.timeline.");
        for (const auto& b : r.bodies) {
            auto kept = json::compact_from_text_as_document<T>(b, json::Nulls::Remove);
            r.kept.push_back(kept ? std::move(*kept) : std::string());
            r.padded_bodies.emplace_back(b);
            r.padded_kept.emplace_back(r.kept.back());
            r.body_bytes += b.size();
            r.kept_bytes += r.kept.back().size();
        }
        return r;
    }();
    return in;
}

enum Road { Fetch, Hit, DocumentRoad, OnDemand, OnDemandKept };

// One pass of a road over every document; false when one did not read.
template <class T>
[[gnu::noinline]] bool measured_pass(Road road, const Inputs& in, od::parser& parser, std::vector<T>& out) {
    for (std::size_t i = 0; i < in.bodies.size(); ++i) {
        bool ok = false;
        switch (road) {
            case Fetch: ok = fetch_road(in.bodies[i], out[i]); break;
            case Hit: ok = cache_hit(in.kept[i], out[i]); break;
            case DocumentRoad: ok = document_road(in.bodies[i], out[i]); break;
            case OnDemand: ok = on_demand(parser, in.padded_bodies[i], out[i]); break;
            case OnDemandKept: ok = on_demand(parser, in.padded_kept[i], out[i]); break;
        }
        if (!ok) return false;
    }
    return true;
}

// The pass whose instructions are counted (the warm-up pass before it is not).
template <class T>
[[gnu::noinline]] bool counted_pass(Road road, const Inputs& in, od::parser& parser, std::vector<T>& out) {
    return measured_pass(road, in, parser, out);
}

const char* road_name(Road r) {
    switch (r) {
        case Fetch: return "fetch road (compact text, then from_text)";
        case Hit: return "cache hit (from_text of the kept text)";
        case DocumentRoad: return "document road (from_text_as_document)";
        case OnDemand: return "On-Demand";
        case OnDemandKept: return "On-Demand over the kept text";
    }
    return "";
}

template <class T>
void in_turns(benchmark::State& state, Road road, Road floor) {
    const int kind = static_cast<int>(state.range(0));
    const Inputs& in = inputs<T>(kind);
    if (in.bodies.empty()) return state.SkipWithError("no real documents");
    od::parser parser;
    std::vector<T> ours(in.bodies.size()), theirs(in.bodies.size());
    // the same records first
    if (!measured_pass(road, in, parser, ours) || !measured_pass(floor, in, parser, theirs))
        return state.SkipWithError("a document did not read");
    for (std::size_t i = 0; i < ours.size(); ++i)
        if (json::to_compact(ours[i]) != json::to_compact(theirs[i]))
            return state.SkipWithError("the roads read different records");
    // repeated to about 50 ms a turn
    const double t0 = thread_seconds();
    measured_pass(road, in, parser, ours);
    const double once = std::max(thread_seconds() - t0, 1e-6);
    const int reps = std::max(1, static_cast<int>(0.05 / once));
    const auto turn = [&](Road r, std::vector<T>& out) {
        const double start = thread_seconds();
        for (int k = 0; k < reps; ++k) measured_pass(r, in, parser, out);
        return thread_seconds() - start;
    };
    const std::size_t bytes = road == Hit ? in.kept_bytes : in.body_bytes;
    const double mb = static_cast<double>(bytes) * reps / 1e6;
    std::vector<double> figure, base, ratios;
    for (auto _ : state) {
        for (int r = 0; r < rounds(); ++r) {
            double a = 0, b = 0;
            if (r % 2 == 0) {
                a = turn(road, ours);
                b = turn(floor, theirs);
            } else {
                b = turn(floor, theirs);
                a = turn(road, ours);
            }
            figure.push_back(mb / a);
            base.push_back(mb / b);
            ratios.push_back(b / a);
        }
    }
    const double f = median(figure), fl = median(base), ra = f / fl;
    state.counters["MB_per_s"] = f;
    state.counters["floor_MB_per_s"] = fl;
    state.counters["ratio"] = ra;
    std::fprintf(stderr,
                 "%s, %s (%zu documents, %zu bytes): %.1f MB/s; floor, %s (simdjson %s kernel): %.1f MB/s; "
                 "ratio %.3f (median of the rounds' own ratios %.3f, %d rounds)\n",
                 road_name(road), kind == 0 ? "matches" : "timelines", in.bodies.size(), bytes, f, road_name(floor),
                 simdjson::builtin_implementation()->name().c_str(), fl, ra, median(ratios), rounds());
}

void BM_FetchRoad(benchmark::State& state) {
    if (state.range(0) == 0) in_turns<MatchDto>(state, Fetch, OnDemand);
    else in_turns<MatchTimelineDto>(state, Fetch, OnDemand);
}

void BM_CacheHit(benchmark::State& state) {
    if (state.range(0) == 0) in_turns<MatchDto>(state, Hit, OnDemandKept);
    else in_turns<MatchTimelineDto>(state, Hit, OnDemandKept);
}

void BM_DocumentRoad(benchmark::State& state) {
    if (state.range(0) == 0) in_turns<MatchDto>(state, DocumentRoad, OnDemand);
    else in_turns<MatchTimelineDto>(state, DocumentRoad, OnDemand);
}

template <class T>
void once(benchmark::State& state, Road road, int kind) {
    const Inputs& in = inputs<T>(kind);
    if (in.bodies.empty()) return state.SkipWithError("no real documents");
    od::parser parser;
    std::vector<T> out(in.bodies.size());
    if (!measured_pass(road, in, parser, out)) return state.SkipWithError("a document did not read");  // warm
    for (auto _ : state)
        if (!counted_pass(road, in, parser, out)) return state.SkipWithError("a document did not read");
    const std::size_t bytes = road == Hit || road == OnDemandKept ? in.kept_bytes : in.body_bytes;
    std::fprintf(stderr, "%s, %s: one pass over %zu bytes\n", road_name(road), kind == 0 ? "matches" : "timelines",
                 bytes);
}

void BM_Once(benchmark::State& state) {
    const auto road = static_cast<Road>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    if (kind == 0) once<MatchDto>(state, road, kind);
    else once<MatchTimelineDto>(state, road, kind);
}

}  // namespace

BENCHMARK(BM_FetchRoad)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheHit)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentRoad)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Once)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
