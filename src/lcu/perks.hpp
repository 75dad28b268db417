#pragma once
// Rune pages in the League client's form ("/lol-perks/v1/pages").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"

namespace tavrix::lcu {

// name, primaryStyleId, subStyleId and selectedPerkIds are required; id reads 0 and current false when absent. A
// key given twice, another JSON type (null included), a fraction or exponent for an integer or an integer beyond
// 64 bits fails the read. Written compact with all six members in this order.
struct LcuPerkPage {
    std::int64_t id = 0;
    std::string name;
    std::int64_t primaryStyleId = 0;
    std::int64_t subStyleId = 0;
    std::vector<std::int64_t> selectedPerkIds;
    bool current = false;
    friend bool operator==(const LcuPerkPage&, const LcuPerkPage&) = default;
    TAVRIX_JSON_RECORD(LcuPerkPage)
};

inline constexpr std::string_view kPerkPagesPath = "/lol-perks/v1/pages";

struct PerkPages {
    std::vector<LcuPerkPage> pages;
    // Each page as the client wrote it (every member kept), compact, in the same order.
    std::vector<std::string> raw;
};

// One JSON array of pages (white space around it allowed, nothing else). The error is the reader's message.
Result<PerkPages, std::string> read_perk_pages(std::string_view body);

// The first page, in list order, with an id above 0 that is not current: the one an import replaces.
std::optional<std::size_t> page_to_replace(const std::vector<LcuPerkPage>& pages);

}  // namespace tavrix::lcu
