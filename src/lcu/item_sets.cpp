/*
 * Builds and edits the client's item-set document. The document stays generic JSON and only the
 * set being added is typed, so unknown keys and other sets pass through an edit unchanged.
 */
#include "lcu/item_sets.hpp"

#include "json/document.hpp"

namespace tavrix::lcu {

TAVRIX_JSON_DEFINE(LcuItemSetItem, "LcuItemSetItem", json::required<&LcuItemSetItem::id>("id"),
                   json::required<&LcuItemSetItem::count>("count"))

TAVRIX_JSON_DEFINE(LcuItemSetBlock, "LcuItemSetBlock", json::required<&LcuItemSetBlock::type>("type"),
                   json::required<&LcuItemSetBlock::items>("items"))

TAVRIX_JSON_DEFINE(LcuItemSet, "LcuItemSet", json::required<&LcuItemSet::title>("title"),
                   json::required<&LcuItemSet::type>("type"), json::required<&LcuItemSet::map>("map"),
                   json::required<&LcuItemSet::mode>("mode"), json::member<&LcuItemSet::priority>("priority"),
                   json::member<&LcuItemSet::sortrank>("sortrank"), json::required<&LcuItemSet::blocks>("blocks"),
                   json::member<&LcuItemSet::associatedChampions>("associatedChampions"),
                   json::member<&LcuItemSet::associatedMaps>("associatedMaps"))

json::Document new_item_set_document() {
    // The itemSets array must exist from the start, since add_item_set refuses a document without
    // one.
    json::Document doc = json::Document::object();
    doc["accountId"] = 0;
    doc["itemSets"] = json::Document::array();
    doc["timestamp"] = 0;
    return doc;
}

bool add_item_set(json::Document& document, const LcuItemSet& set) {
    if (!document.is_object()) return false;
    auto sets = document.find("itemSets");
    // Both shape checks come before any change, so false means the document is untouched.
    if (sets == document.end() || !sets->is_array()) return false;
    auto& list = sets->get_ref<json::Document::array_t&>();
    // Adding replaces by exact title: with sets A, B, A, adding a new A leaves B, then the new A.
    // Entries that are not objects or have no text title are kept.
    std::erase_if(list, [&](const json::Document& s) {
        if (!s.is_object()) return false;
        auto title = s.find("title");
        return title != s.end() && title->is_string() && title->get_ref<const std::string&>() == set.title;
    });
    list.push_back(json::to_document(set));
    return true;
}

std::string write_item_set_document(const json::Document& document) { return json::to_compact_text(document); }

}  // namespace tavrix::lcu
