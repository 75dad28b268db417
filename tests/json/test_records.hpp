#pragma once
// Small records that exercise every member kind of the engine.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/document.hpp"
#include "json/record.hpp"

namespace tavrix::json::testing {

struct Player {
    std::string puuid;
    std::int32_t icon = 0;
    std::int64_t revision = 0;
    std::int64_t level = 0;
    TAVRIX_JSON_RECORD(Player)
};

struct Inner {
    std::int64_t id = 0;
    TAVRIX_JSON_RECORD(Inner)
};

// A map whose keys are integers written as texts.
struct ById {
    std::map<std::int64_t, std::int32_t> by_id;
    TAVRIX_JSON_RECORD(ById)
};

struct Sample {
    std::string name;                        // required
    std::optional<std::string> tag;          // optional
    std::int32_t small = 0;
    std::uint32_t count = 0;
    double ratio = 0;
    bool flag = false;
    std::vector<std::int64_t> list;
    std::map<std::string, Inner> by_name;
    std::optional<Inner> inner;
    Document raw;
    TAVRIX_JSON_RECORD(Sample)
};

// A defaulted member between required ones: a short array names the first missing required member.
struct Gapped {
    std::string first;
    std::int32_t middle = 0;
    std::string last;
    TAVRIX_JSON_RECORD(Gapped)
};

// A required member whose null reads as its initializer.
struct NullableName {
    std::string name = "unset";
    std::int32_t n = 0;
    TAVRIX_JSON_RECORD(NullableName)
};

// Read only from objects; `alias` takes a string and passes over anything else.
struct Loose {
    std::string name;
    std::optional<std::string> alias;
    TAVRIX_JSON_RECORD(Loose)
};

struct Single {
    std::string only;
    TAVRIX_JSON_RECORD(Single)
};

}  // namespace tavrix::json::testing
