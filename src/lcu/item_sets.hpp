#pragma once
// Item sets: the set to import (LcuItemSet) and the edit of the client's item-set document of one summoner
// ("/lol-item-sets/v1/item-sets/{summonerId}/sets"), which is held as a generic JSON value so that every member the
// program does not touch is written back as it came.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"

namespace tavrix::lcu {

struct LcuItemSetItem {
    std::string id;
    std::int32_t count = 0;
    friend bool operator==(const LcuItemSetItem&, const LcuItemSetItem&) = default;
    TAVRIX_JSON_RECORD(LcuItemSetItem)
};

struct LcuItemSetBlock {
    std::string type;
    std::vector<LcuItemSetItem> items;
    friend bool operator==(const LcuItemSetBlock&, const LcuItemSetBlock&) = default;
    TAVRIX_JSON_RECORD(LcuItemSetBlock)
};

// title, type, map, mode and blocks are required; priority false, sortrank 0 and the association lists empty when
// absent.
struct LcuItemSet {
    std::string title;
    std::string type;
    std::string map;
    std::string mode;
    bool priority = false;
    std::int32_t sortrank = 0;
    std::vector<LcuItemSetBlock> blocks;
    std::vector<std::int64_t> associatedChampions;
    std::vector<std::int64_t> associatedMaps;
    friend bool operator==(const LcuItemSet&, const LcuItemSet&) = default;
    TAVRIX_JSON_RECORD(LcuItemSet)
};

// {"accountId":0,"itemSets":[],"timestamp":0}: the document of a summoner who has none yet.
json::Document new_item_set_document();

// Removes every set whose "title" is a text equal to the new set's title (byte for byte), keeps the others in
// their order and appends the converted set. False, and the document untouched, when it is not an object with an
// "itemSets" array.
bool add_item_set(json::Document& document, const LcuItemSet& set);

// The document as sent back: compact, every object's members in byte order of their keys.
std::string write_item_set_document(const json::Document& document);

}  // namespace tavrix::lcu
