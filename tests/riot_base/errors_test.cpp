/*
 * Checks the text that each kind of ApiError displays and how a JSON reader's error is turned into
 * one. A small record with one required field produces real reader errors, which json_error wraps
 * under the JSON prefix while keeping the reader's own text. The last test looks at the stored
 * alternative directly instead of at its text.
 */
#include <gtest/gtest.h>

#include "json/document.hpp"
#include "riot_api/errors.hpp"

namespace tavrix::riot {
namespace {

// The texts are compared exactly, including the trailing space left by an empty body after 503.
// The largest wait is 2^64 - 1, so the seconds must be held and printed as an unsigned 64-bit
// number.
TEST(ApiError, DisplayTexts) {
    const std::pair<ApiError, const char*> cases[] = {
        {ApiError::http("connection refused"), "HTTP request failed: connection refused"},
        {ApiError::api(500, "oops"), "Riot API returned 500: oops"},
        {ApiError::api(503, ""), "Riot API returned 503: "},
        {ApiError::api(401, "API key is invalid or expired"), "Riot API returned 401: API key is invalid or expired"},
        {ApiError::not_found(), "Player not found"},
        {ApiError::rate_limited(0), "Rate limited, retry after 0 seconds"},
        {ApiError::rate_limited(18446744073709551615u), "Rate limited, retry after 18446744073709551615 seconds"},
        {ApiError::not_in_game(), "Player is not currently in a game"},
        {ApiError::json("x"), "JSON parsing failed: x"},
        {ApiError::internal("Unknown platform: mars"), "Internal error: Unknown platform: mars"},
    };
    for (const auto& [err, text] : cases) EXPECT_EQ(err.to_string(), text);
}

// Has only puuid, so gameName in the body below is an unknown key and is skipped before the
// missing field is reported.
struct Account {
    std::string puuid;
    TAVRIX_JSON_RECORD(Account)
};
TAVRIX_JSON_DEFINE(Account, "Account", json::required<&Account::puuid>("puuid"))

TEST(ApiError, JsonErrorCarriesTheReaderTextWithPosition) {
    auto html = json::from_text<Account>("<!DOCTYPE html>");
    ASSERT_FALSE(html);
    const ApiError e = json_error(html.error());
    ASSERT_TRUE(e.is<ApiError::Json>());
    EXPECT_EQ(e.to_string(), "JSON parsing failed: expected value at line 1 column 1");

    auto missing = json::from_text<Account>(R"({"gameName":"x"})");
    EXPECT_EQ(json_error(missing.error()).to_string(), "JSON parsing failed: missing field `puuid` at line 1 column 16");

    // a document-road error has no position
    auto doc = json::from_document<Account>(json::Document::object());
    EXPECT_EQ(json_error(doc.error()).to_string(), "JSON parsing failed: missing field `puuid`");
}

TEST(ApiError, VariantsCanBeInspected) {
    const ApiError e = ApiError::rate_limited(7);
    // Fatal, because the next line dereferences the same pointer.
    ASSERT_NE(e.get_if<ApiError::RateLimited>(), nullptr);
    EXPECT_EQ(e.get_if<ApiError::RateLimited>()->seconds, 7u);
    EXPECT_FALSE(e.is<ApiError::NotFound>());
    // Fixes the place of this alternative in the variant: adding or moving one ahead of it changes
    // the index.
    EXPECT_EQ(ApiError::not_found().variant().index(), 2u);
}

}  // namespace
}  // namespace tavrix::riot
