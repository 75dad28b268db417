// The relay's message rules, without any network code.
#include "base/redact.hpp"
#include "json/document.hpp"
#include "json/redact.hpp"
#include "host/app_handle.hpp"
#include "lcu_websocket/relay.hpp"
#include "logging/log.hpp"

namespace tavrix::lcu_websocket {

// append_escaped supplies the surrounding quotes as well as the escapes, so only the brackets, the
// 5 and the comma are written by hand.
std::string subscribe_message(std::string_view topic) {
    std::string out = "[5,";
    json::append_escaped(out, topic);
    out += ']';
    return out;
}

std::optional<std::string> handle_text_message(std::string_view text, host::AppHandle& app,
                                               std::string_view password) {
    auto doc = json::parse(text, kMaxEventDocumentBytes);
    // The size failure is told apart from other parse errors by its message text, so both calls
    // must be given the same limit. Other malformed text falls through to the next check and is
    // ignored.
    if (!doc && doc.error().message == json::memory_limit_message(kMaxEventDocumentBytes))
        return doc.error().to_string();
    if (!doc || !doc->is_array() || doc->size() < 3) return std::nullopt;
    const json::Document& kind = (*doc)[0];
    // Signed and unsigned integers are read through their own type. A floating 8.0 or a string "8"
    // does not count as an event.
    const bool eight = (kind.is_number_unsigned() && kind.get<std::uint64_t>() == 8) ||
                       (kind.is_number_integer() && !kind.is_number_unsigned() && kind.get<std::int64_t>() == 8);
    if (!eight) return std::nullopt;
    // The topic is matched as sent, so that a short password found inside a topic's name cannot hide the event;
    // only what is logged or emitted is masked.
    base::Secrets secrets;
    secrets.add_basic_credential("riot", password);
    const json::Document& topic_value = (*doc)[1];
    // A topic that is not a string becomes empty, matches none of the subscribed topics and ends
    // in the trace branch.
    const std::string topic = topic_value.is_string() ? topic_value.get<std::string>() : std::string();
    json::Document& event = (*doc)[2];
    const auto emit = [&app](std::string_view name, std::string payload) {
        try {
            app.emit(name, std::move(payload));
        } catch (...) {
            // A failed emission is ignored.
        }
    };
    if (topic == kChampSelectTopic) {
        log::debug(kLogTarget, "Champ select event received");
        // Masking changes the parsed document in place, so it has to come before the event is
        // serialised.
        json::redact_strings(event, secrets);
        emit("lcu-champ-select", json::to_compact_text(event));
    } else if (topic == kGameflowTopic) {
        if (!event.is_object()) return std::nullopt;
        auto data = event.find("data");
        // A phase event without a string under "data" is dropped without a log line, and the
        // session goes on.
        if (data == event.end() || !data->is_string()) return std::nullopt;
        // The masked copy serves both the log line and the payload. The pages receive a bare JSON
        // string here, not the whole event object.
        const std::string phase = secrets.redact(data->get_ref<const std::string&>());
        log::debug(kLogTarget, "Gameflow phase change", {{"phase", phase}});
        std::string payload;
        json::append_escaped(payload, phase);
        emit("lcu-gameflow-phase", std::move(payload));
    } else if (topic == kEndOfGameTopic) {
        log::debug(kLogTarget, "End-of-game stats received");
        json::redact_strings(event, secrets);
        emit("lcu-end-of-game", json::to_compact_text(event));
    } else {
        log::trace(kLogTarget, "Unhandled LCU WebSocket event", {{"topic", secrets.redact(topic)}});
    }
    return std::nullopt;
}

}  // namespace tavrix::lcu_websocket
