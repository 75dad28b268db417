#include "lcu/perks.hpp"

#include "json/document.hpp"
#include "lcu/request.hpp"

namespace tavrix::lcu {

TAVRIX_JSON_DEFINE(LcuPerkPage, "LcuPerkPage", json::member<&LcuPerkPage::id>("id"),
                   json::required<&LcuPerkPage::name>("name"),
                   json::required<&LcuPerkPage::primaryStyleId>("primaryStyleId"),
                   json::required<&LcuPerkPage::subStyleId>("subStyleId"),
                   json::required<&LcuPerkPage::selectedPerkIds>("selectedPerkIds"),
                   json::member<&LcuPerkPage::current>("current"))

Result<PerkPages, std::string> read_perk_pages(std::string_view body) {
    // The records and the document of the same text are held together: each may take half of the read's bound.
    auto pages = json::from_text<std::vector<LcuPerkPage>>(body, kMaxReadBytes / 2);
    if (!pages) return Err{pages.error().to_string()};
    // The same text read again as a document: every member of each page is kept for a restore.
    auto doc = json::parse(body, kMaxReadBytes / 2);
    if (!doc || !doc->is_array() || doc->size() != pages->size()) return Err{std::string("invalid page list")};
    PerkPages out;
    out.pages = std::move(*pages);
    for (const auto& element : *doc) out.raw.push_back(json::to_compact_text(element));
    return out;
}

std::optional<std::size_t> page_to_replace(const std::vector<LcuPerkPage>& pages) {
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i].id > 0 && !pages[i].current) return i;
    return std::nullopt;
}

}  // namespace tavrix::lcu
