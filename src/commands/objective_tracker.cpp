/*
 * Serves fixed respawn times and two views of the game client's live document. Both views go
 * through fetch_document, which separates three outcomes: a document, no game client (an empty
 * optional, answered as null) and an error text. One view writes the whole document back, the
 * other only its event list and clock.
 */
#include "commands/objective_tracker.hpp"

#include "game_client/all_game_data.hpp"
#include "http/client.hpp"
#include "json/document.hpp"
#include "json/writer.hpp"

namespace tavrix::commands {

TAVRIX_JSON_DEFINE(ObjectiveTimers, "ObjectiveTimers",
    json::member<&ObjectiveTimers::dragonRespawnSec>("dragonRespawnSec"),
    json::member<&ObjectiveTimers::baronRespawnSec>("baronRespawnSec"),
    json::member<&ObjectiveTimers::heraldRespawnSec>("heraldRespawnSec"),
    json::member<&ObjectiveTimers::inhibitorRespawnSec>("inhibitorRespawnSec"))

namespace {

// The HTTP client's text for a body that did not decode as JSON.
constexpr std::string_view kDecodeError = "error decoding response body";

// The game client's document as a generic value; none when nothing answers or the status is not 2xx.
Task<Result<std::optional<json::Document>, std::string>> fetch_document(state::AppState& state) {
    auto res = co_await state.local_client->send(game_client::all_game_data_request());
    // The status is tested before body_error, so a 404 whose body also broke off counts as no game
    // client, not as an error.
    if (!res || res->status < 200 || res->status > 299) co_return std::optional<json::Document>{};
    if (res->body_error) co_return Err{*res->body_error};
    auto doc = json::parse(res->body, game_client::kMaxReadBytes);
    // The parser's own message is replaced by one fixed text, whatever was wrong with the body.
    if (!doc) co_return Err{std::string(kDecodeError)};
    co_return std::optional<json::Document>{std::move(*doc)};
}

}  // namespace

Task<ObjectiveTimers> get_objective_timers() { co_return ObjectiveTimers{}; }

Task<Result<dispatch::RawJson, std::string>> get_live_objectives(state::AppState& state) {
    auto doc = co_await fetch_document(state);
    if (!doc) co_return Err{std::move(doc.error())};
    // The outer test was for an error; this one looks at the optional inside, which is empty when
    // no client answered.
    if (!*doc) co_return dispatch::RawJson{"null"};
    const json::Document& d = **doc;

    // Stays 0.0 when gameData or gameTime is missing or has the wrong type, so the clock is always
    // written as a number.
    double game_time = 0.0;
    if (auto data = d.find("gameData"); d.is_object() && data != d.end() && data->is_object()) {
        if (auto t = data->find("gameTime"); t != data->end()) {
            if (auto v = json::number_value(*t)) game_time = *v;
        }
    }
    // Points into doc, which therefore has to live until the writer has copied the events.
    const json::Document* events = nullptr;
    if (auto e = d.find("events"); d.is_object() && e != d.end() && e->is_object()) {
        if (auto list = e->find("Events"); list != e->end() && list->is_array()) events = &*list;
    }

    json::Writer w(json::Writer::Style::Compact);
    w.begin_object();
    w.key("events");
    if (events) w.document(*events);
    else {
        // Without an Events array an empty one is written, so readers of the answer always find a
        // list under this key.
        w.begin_array();
        w.end_array();
    }
    w.key("gameTime");
    w.number(game_time);
    w.end_object();
    co_return dispatch::RawJson{w.take()};
}

Task<Result<dispatch::RawJson, std::string>> get_game_client_data(state::AppState& state) {
    auto doc = co_await fetch_document(state);
    if (!doc) co_return Err{std::move(doc.error())};
    if (!*doc) co_return dispatch::RawJson{"null"};
    co_return dispatch::RawJson{json::to_compact_text(**doc)};
}

}  // namespace tavrix::commands
