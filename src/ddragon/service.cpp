/*
 * Fetches Data Dragon's version list and its champion and summoner spell tables, and turns the
 * tables into lookup maps. Each getter looks in its own cache slot first; on a miss it downloads,
 * parses and fills the slot. The table getters go through fetch_table, which needs
 * get_latest_version first because the version is part of the table address. A failed step leaves
 * the slot it was to fill empty, so the next call tries again.
 */
#include "ddragon/service.hpp"

#include <limits>
#include <vector>

#include "riot_api/client.hpp"
#include "tavrix/build_config.hpp"

namespace tavrix::ddragon {

using riot::ApiError;
using riot::ApiResult;

// Accepts one optional sign and then digits only; empty text, a lone sign and values outside the
// signed 64-bit range give none.
std::optional<std::int64_t> parse_key(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulate as a negative number so that the lowest value fits.
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        const int digit = ch - '0';
        // Tests before multiplying, since signed overflow is undefined. With value
        // -922337203685477580, digit 8 passes and gives exactly the minimum; for digit 9 the bound
        // is -922337203685477579, so it is refused.
        if (value < (kMin + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    // The minimum has no positive counterpart, so 9223372036854775808 is refused without a minus
    // sign.
    if (value == kMin) return std::nullopt;
    return -value;
}

namespace {

// Calls fn(key, value text) for each entry that counts, in byte order of the member names (the document keeps its
// object members in that order).
template <class F>
void walk(const json::Document& table, std::string_view value_member, F fn) {
    // A table of another shape yields no entries rather than an error, so the callers end up with
    // an empty map.
    if (!table.is_object()) return;
    auto data = table.find("data");
    if (data == table.end() || !data->is_object()) return;
    for (const auto& [name, entry] : data->items()) {
        (void)name;
        if (!entry.is_object()) continue;
        auto key = entry.find("key");
        auto value = entry.find(value_member);
        // An entry lacking either member, or holding one that is not a string, is skipped on its
        // own; the rest still count.
        if (key == entry.end() || !key->is_string() || value == entry.end() || !value->is_string()) continue;
        const auto& key_text = key->template get_ref<const std::string&>();
        if (key_text.empty()) continue;
        auto parsed = parse_key(key_text);
        if (!parsed) continue;
        fn(*parsed, value->template get_ref<const std::string&>());
    }
}

}  // namespace

// Two entries can give the same number, as "1" and "+1" do; the one later in the walk order then
// overwrites the earlier.
std::unordered_map<std::int64_t, std::string> walk_by_key(const json::Document& table,
                                                          std::string_view value_member) {
    std::unordered_map<std::int64_t, std::string> out;
    walk(table, value_member, [&](std::int64_t key, const std::string& value) { out[key] = value; });
    return out;
}

// The reverse direction, from "id" to numeric key; here too a repeated id keeps the last entry.
SpellKeyMap walk_by_id(const json::Document& table) {
    SpellKeyMap out;
    walk(table, "id", [&](std::int64_t key, const std::string& id) { out[id] = key; });
    return out;
}

std::string versions_url(std::string_view base) { return std::string(base) + "/api/versions.json"; }

// The version comes from a downloaded list, so it is encoded to stay a single path segment.
std::string champion_table_url(std::string_view base, std::string_view version) {
    return std::string(base) + "/cdn/" + riot::encode_path_segment(version) + "/data/en_US/champion.json";
}

std::string summoner_table_url(std::string_view base, std::string_view version) {
    return std::string(base) + "/cdn/" + riot::encode_path_segment(version) + "/data/en_US/summoner.json";
}

DdragonService::DdragonService() : base_(build::kDdragonBase) {}

namespace {

// The slot's value when filled.
template <class T>
Task<std::optional<T>> copy_slot(rt::RwLocked<std::optional<T>>& slot) {
    // The value is copied while the read lock is held and the lock ends with this coroutine, so no
    // caller holds it during a download.
    auto ref = co_await slot.read();
    co_return *ref;
}

template <class T>
Task<void> store_slot(rt::RwLocked<std::optional<T>>& slot, const T& value) {
    auto ref = co_await slot.write();
    *ref = value;
}

}  // namespace

// Callers that arrive together while the slot is empty each send a request, and the last store
// stays. Once the slot is filled, later calls get that version without a request.
Task<ApiResult<std::string>> DdragonService::get_latest_version(riot::RiotClient& client) {
    if (auto cached = co_await copy_slot(latest_version_)) co_return std::move(*cached);
    auto body = co_await client.get_url(versions_url(base_));
    if (!body) co_return Err{std::move(body.error())};
    auto versions = json::from_text<std::vector<std::string>>(*body, kMaxReadBytes);
    if (!versions) co_return Err{riot::json_error(std::move(versions.error()))};
    // Must precede the front() below, which is undefined on an empty vector.
    if (versions->empty()) co_return Err{ApiError::internal("Data Dragon versions list is empty")};
    std::string latest = std::move(versions->front());
    co_await store_slot(latest_version_, latest);
    co_return latest;
}

// Downloads and parses a table on every call; only the maps built from it are kept by the getters.
Task<ApiResult<json::Document>> DdragonService::fetch_table(riot::RiotClient& client, bool champions) {
    auto version = co_await get_latest_version(client);
    if (!version) co_return Err{std::move(version.error())};
    const std::string url = champions ? champion_table_url(base_, *version) : summoner_table_url(base_, *version);
    auto body = co_await client.get_url(url);
    if (!body) co_return Err{std::move(body.error())};
    auto doc = json::parse(*body, kMaxReadBytes);
    if (!doc) co_return Err{riot::json_error(std::move(doc.error()))};
    co_return std::move(*doc);
}

// The map is stored by copy and then returned, so the caller may change its own without affecting
// the cache.
Task<ApiResult<ChampionMap>> DdragonService::get_champion_map(riot::RiotClient& client) {
    if (auto cached = co_await copy_slot(champion_ids_by_key_)) co_return std::move(*cached);
    auto table = co_await fetch_table(client, true);
    if (!table) co_return Err{std::move(table.error())};
    ChampionMap map = walk_by_key(*table, "id");
    co_await store_slot(champion_ids_by_key_, map);
    co_return map;
}

Task<ApiResult<SpellNameMap>> DdragonService::get_summoner_spell_names(riot::RiotClient& client) {
    if (auto cached = co_await copy_slot(spell_names_by_key_)) co_return std::move(*cached);
    auto table = co_await fetch_table(client, false);
    if (!table) co_return Err{std::move(table.error())};
    SpellNameMap map = walk_by_key(*table, "name");
    co_await store_slot(spell_names_by_key_, map);
    co_return map;
}

// Reads the same table as get_summoner_spell_names but has its own slot, so using both getters
// downloads the table twice.
Task<ApiResult<SpellKeyMap>> DdragonService::get_summoner_spell_keys(riot::RiotClient& client) {
    if (auto cached = co_await copy_slot(spell_keys_by_id_)) co_return std::move(*cached);
    auto table = co_await fetch_table(client, false);
    if (!table) co_return Err{std::move(table.error())};
    SpellKeyMap map = walk_by_id(*table);
    co_await store_slot(spell_keys_by_id_, map);
    co_return map;
}

}  // namespace tavrix::ddragon
