/*
 * Answers the champ-select commands by sending HTTP requests to the local League client. Each
 * command copies the client's endpoint from the shared state once and uses that copy for all its
 * requests. The three reads treat a missing endpoint or a status outside 2xx as an empty success,
 * while the two imports fail without an endpoint. Both imports read the client's present state
 * before they change it, so the order of their requests matters.
 */
#include "commands/champ_select.hpp"

#include <limits>

#include "json/document.hpp"
#include "lcu/request.hpp"
#include "lcu/summoner.hpp"
#include "logging/log.hpp"

namespace tavrix::commands {

namespace {

using riot::ApiError;
using riot::ApiResult;

constexpr std::string_view kChampSelectTarget = "tavrix::commands::champ_select";

ApiError not_connected() { return ApiError::internal("LCU not connected"); }
ApiError body_not_decodable() { return ApiError::json(std::string(lcu::kBodyDecodeError)); }

// A 2xx body, or the error for a body that cannot be read in full.
ApiResult<std::string> body_of(http::Response& res) {
    auto text = lcu::take_text(res);
    if (!text) return Err{ApiError::json(std::move(text.error()))};
    return std::move(*text);
}


}  // namespace

Task<ApiResult<std::optional<lcu::ChampSelectSession>>> get_champ_select_session(state::AppState& state) {
    using Out = std::optional<lcu::ChampSelectSession>;
    auto endpoint = co_await lcu::copy_endpoint(state);
    // Null is a success both here and for the status check below, so a caller cannot tell a
    // missing client from a refused request. Only a failed send or an unreadable body becomes an
    // error.
    if (!endpoint) co_return Out{};
    auto res = co_await lcu::send(*state.local_client, *endpoint, http::Method::Get, lcu::kChampSelectSessionPath);
    if (!res) co_return Err{ApiError::http(std::move(res.error()))};
    if (!lcu::is_success(res->status)) co_return Out{};
    auto body = body_of(*res);
    if (!body) co_return Err{std::move(body.error())};
    auto session = lcu::read_champ_select_session(*body);
    if (!session) co_return Err{body_not_decodable()};
    co_return Out{std::move(*session)};
}

Task<ApiResult<std::int64_t>> get_current_queue_id(state::AppState& state) {
    auto endpoint = co_await lcu::copy_endpoint(state);
    if (!endpoint) co_return std::int64_t{0};
    auto res = co_await lcu::send(*state.local_client, *endpoint, http::Method::Get, "/lol-gameflow/v1/session");
    if (!res) co_return Err{ApiError::http(std::move(res.error()))};
    // The same 0 as for a missing client; a request that could not be sent is reported as an error
    // instead.
    if (!lcu::is_success(res->status)) co_return std::int64_t{0};
    auto body = body_of(*res);
    if (!body) co_return Err{std::move(body.error())};
    auto id = lcu::read_queue_id(*body);
    if (!id) co_return Err{body_not_decodable()};
    co_return *id;
}

Task<ApiResult<std::vector<lcu::LcuPerkPage>>> get_rune_pages(state::AppState& state) {
    using Out = std::vector<lcu::LcuPerkPage>;
    auto endpoint = co_await lcu::copy_endpoint(state);
    if (!endpoint) co_return Out{};
    auto res = co_await lcu::send(*state.local_client, *endpoint, http::Method::Get, lcu::kPerkPagesPath);
    if (!res) co_return Err{ApiError::http(std::move(res.error()))};
    if (!lcu::is_success(res->status)) co_return Out{};
    auto body = body_of(*res);
    if (!body) co_return Err{std::move(body.error())};
    auto pages = lcu::read_perk_pages(*body);
    if (!pages) co_return Err{body_not_decodable()};
    // Only the parsed pages leave here. The raw texts read beside them are for import_rune_page,
    // which may have to post one back.
    co_return std::move(pages->pages);
}

Task<ApiResult<Unit>> import_rune_page(state::AppState& state, dispatch::UniqueKeys<lcu::LcuPerkPage> argument) {
    // The reference stays valid across every co_await because the argument is held by value in the
    // coroutine's frame.
    const lcu::LcuPerkPage& page = argument.value;
    auto endpoint = co_await lcu::copy_endpoint(state);
    if (!endpoint) co_return Err{not_connected()};
    http::HttpClient& client = *state.local_client;
    auto listed = co_await lcu::send(client, *endpoint, http::Method::Get, lcu::kPerkPagesPath);
    if (!listed) co_return Err{ApiError::http(std::move(listed.error()))};

    // The page deleted to make room, as the client wrote it, while its delete succeeded.
    std::optional<std::string> deleted;
    // A refused listing does not stop the import: the delete is skipped and the new page is posted
    // anyway. A successful listing that cannot be read does stop it, before anything has been
    // changed.
    if (lcu::is_success(listed->status)) {
        auto body = body_of(*listed);
        if (!body) co_return Err{std::move(body.error())};
        auto pages = lcu::read_perk_pages(*body);
        if (!pages) co_return Err{body_not_decodable()};
        // The index is used for both pages and raw, so the two lists must stay parallel. With ids
        // 0, 51 (current) and 52, the index is 2 and the delete goes to the perk pages path
        // followed by "/52".
        if (auto i = lcu::page_to_replace(pages->pages)) {
            const std::string path = std::string(lcu::kPerkPagesPath) + "/" + std::to_string(pages->pages[*i].id);
            auto del = co_await lcu::send(client, *endpoint, http::Method::Delete, path);
            // After a failed delete this stays empty, so the post is still tried but no restore
            // can follow and duplicate a page that was never removed.
            if (del && lcu::is_success(del->status)) deleted = std::move(pages->raw[*i]);
        }
    }

    std::optional<std::string> page_text = json::to_compact(page);
    auto posted = co_await lcu::send(client, *endpoint, http::Method::Post, lcu::kPerkPagesPath, std::move(page_text));
    // The error is kept rather than returned at once, so that the restore below can run first.
    std::optional<ApiError> failure;
    if (!posted) {
        failure = ApiError::http(std::move(posted.error()));
    } else if (lcu::is_success(posted->status)) {
        log::info(kChampSelectTarget, "Rune page imported successfully", {{"name", page.name}});
        co_return Unit{};
    } else {
        const std::string body = lcu::quoted_body(*posted, *endpoint);
        log::warn(kChampSelectTarget, "Failed to import rune page", {{"body", body}});
        failure = ApiError::internal("Failed to import rune page: " + body);
    }
    // The page goes back as the client's own text, not rebuilt from LcuPerkPage, so nothing
    // depends on that type holding every field.
    if (deleted) {
        std::optional<std::string> restore_body = std::move(*deleted);
        auto restored =
            co_await lcu::send(client, *endpoint, http::Method::Post, lcu::kPerkPagesPath, std::move(restore_body));
        // A failed restore is only logged. The caller still gets the error of the post, which is
        // the reason the import failed.
        if (!restored || !lcu::is_success(restored->status)) {
            const std::string why = !restored ? restored.error() : restored->status_line();
            log::warn(kChampSelectTarget, "Failed to restore the deleted rune page", {{"error", why}});
        }
    }
    co_return Err{std::move(*failure)};
}

Task<ApiResult<Unit>> import_item_set(state::AppState& state, dispatch::UniqueKeys<lcu::LcuItemSet> argument) {
    const lcu::LcuItemSet& item_set = argument.value;
    auto endpoint = co_await lcu::copy_endpoint(state);
    if (!endpoint) co_return Err{not_connected()};
    http::HttpClient& client = *state.local_client;

    // The summoner id is part of the item-sets path, so it has to be known before the sets can be
    // read or written.
    auto summoner = co_await lcu::send(client, *endpoint, http::Method::Get, lcu::kCurrentSummonerPath);
    if (!summoner) co_return Err{ApiError::http(std::move(summoner.error()))};
    if (!lcu::is_success(summoner->status)) co_return Err{ApiError::internal("Cannot get current summoner")};
    auto summoner_body = body_of(*summoner);
    if (!summoner_body) co_return Err{std::move(summoner_body.error())};
    auto summoner_doc = json::parse(*summoner_body, lcu::kMaxReadBytes);
    if (!summoner_doc) co_return Err{riot::json_error(std::move(summoner_doc.error()))};
    // Only a real summoner id: sets are never written for summoner 0.
    std::int64_t summoner_id = 0;
    if (summoner_doc->is_object()) {
        auto it = summoner_doc->find("summonerId");
        if (it != summoner_doc->end() && it->is_number_integer()) {
            // is_number_integer is also true for unsigned values, which may not fit the signed id.
            // For example, 9223372036854775808 is one above the limit, so the id stays 0 and is
            // refused below instead of wrapping to a negative number.
            if (it->is_number_unsigned()) {
                const auto u = it->get<std::uint64_t>();
                if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    summoner_id = static_cast<std::int64_t>(u);
            } else {
                summoner_id = it->get<std::int64_t>();
            }
        }
    }
    // Catches a body that is no object, a missing or non-integer id, an id too large, and zero or
    // negative ids alike.
    if (summoner_id <= 0) co_return Err{ApiError::internal("Cannot get current summoner")};

    // One path serves both the read and the write; for summoner 42 it is
    // "/lol-item-sets/v1/item-sets/42/sets".
    const std::string path = "/lol-item-sets/v1/item-sets/" + std::to_string(summoner_id) + "/sets";
    auto current = co_await lcu::send(client, *endpoint, http::Method::Get, path);
    if (!current) co_return Err{ApiError::http(std::move(current.error()))};
    json::Document document;
    // Only 404 counts as having no sets. On any other failure, starting from a new document would
    // write over sets that exist but could not be read, so the branch below gives up instead.
    if (current->status == 404) {
        document = lcu::new_item_set_document();  // none yet
    } else {
        const auto unreadable = [] { return ApiError::internal("Failed to import item set: cannot read item sets"); };
        if (!lcu::is_success(current->status)) co_return Err{unreadable()};
        auto text = lcu::take_text(*current);
        if (!text) co_return Err{unreadable()};
        auto parsed = json::parse(*text, lcu::kMaxReadBytes);
        if (!parsed) co_return Err{unreadable()};
        document = std::move(*parsed);
    }
    // Changes the document in place, keeping it as the base of what is written back. A refusal
    // here comes before the PUT, so the client's sets are untouched.
    if (!lcu::add_item_set(document, item_set))
        co_return Err{ApiError::internal("Failed to import item set: unexpected item-set document")};

    std::optional<std::string> document_text = lcu::write_item_set_document(document);
    auto put = co_await lcu::send(client, *endpoint, http::Method::Put, path, std::move(document_text));
    if (!put) co_return Err{ApiError::http(std::move(put.error()))};
    if (lcu::is_success(put->status)) {
        log::info(kChampSelectTarget, "Item set imported successfully", {{"title", item_set.title}});
        co_return Unit{};
    }
    const std::string body = lcu::quoted_body(*put, *endpoint);
    log::warn(kChampSelectTarget, "Failed to import item set", {{"body", body}});
    co_return Err{ApiError::internal("Failed to import item set: " + body)};
}

}  // namespace tavrix::commands
