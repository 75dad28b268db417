#pragma once
// DdragonService: the static game data of Data Dragon (latest version, champion ids by key, summoner-spell names by
// key, summoner-spell keys by id), each fetched on first use through RiotClient::get_url and kept for the run.
//
//   auto champions = co_await state.ddragon_cache->get_champion_map(*state.riot_client);
//
// Each slot has its own read-write lock, held only to copy or store a value, never across a request. Two first
// callers may both fetch; the later store wins. Failures are returned and leave the slot empty.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "json/document.hpp"
#include "riot_api/errors.hpp"
#include "runtime/runtime.hpp"

namespace tavrix::riot {
class RiotClient;
}

namespace tavrix::ddragon {

using ChampionMap = std::unordered_map<std::int64_t, std::string>;     // champion key -> champion "id"
using SpellNameMap = std::unordered_map<std::int64_t, std::string>;    // spell key -> spell "name"
using SpellKeyMap = std::unordered_map<std::string, std::int64_t>;     // spell "id" -> spell key

// What the read of one Data Dragon answer (the versions list, a table's document) may hold in memory, many times a
// real table's; past it the read fails with the JSON reader's "record larger than {} bytes in memory".
inline constexpr std::size_t kMaxReadBytes = std::size_t{32} << 20;

// A "key" text as a signed 64-bit integer: an optional "+" or "-" and one or more ASCII digits, nothing else,
// within range. Leading zeros are fine.
std::optional<std::int64_t> parse_key(std::string_view text);

// The entries of a table's "data" object in ascending byte order of their member names, as (key, value member)
// pairs; entries without a text "key" that parses or without a text value member are skipped. A later entry with
// the same key replaces an earlier one.
std::unordered_map<std::int64_t, std::string> walk_by_key(const json::Document& table, std::string_view value_member);
// The same walk keyed by the entries' "id" texts.
SpellKeyMap walk_by_id(const json::Document& table);

// Document addresses below a base address ("https://host"); the version is percent-encoded as a path segment.
std::string versions_url(std::string_view base);
std::string champion_table_url(std::string_view base, std::string_view version);
std::string summoner_table_url(std::string_view base, std::string_view version);

class DdragonService {
public:
    // The build's Data Dragon address.
    DdragonService();
    DdragonService(const DdragonService&) = delete;
    DdragonService& operator=(const DdragonService&) = delete;

    Task<riot::ApiResult<std::string>> get_latest_version(riot::RiotClient& client);
    Task<riot::ApiResult<ChampionMap>> get_champion_map(riot::RiotClient& client);
    Task<riot::ApiResult<SpellNameMap>> get_summoner_spell_names(riot::RiotClient& client);
    Task<riot::ApiResult<SpellKeyMap>> get_summoner_spell_keys(riot::RiotClient& client);

private:
    // The champion or summoner-spell table of the latest version, as one document.
    Task<riot::ApiResult<json::Document>> fetch_table(riot::RiotClient& client, bool champions);

    std::string base_;
    rt::RwLocked<std::optional<std::string>> latest_version_;
    rt::RwLocked<std::optional<ChampionMap>> champion_ids_by_key_;
    rt::RwLocked<std::optional<SpellNameMap>> spell_names_by_key_;
    rt::RwLocked<std::optional<SpellKeyMap>> spell_keys_by_id_;
};

}  // namespace tavrix::ddragon
