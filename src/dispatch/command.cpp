/*
 * Looks up the payload arguments of one command call and words the errors the page receives. The
 * argument readers ask find() for one key at a time; the first lookup parses the payload, and the
 * outcome, good or bad, is kept for the later ones. Document pointers handed out point into that
 * kept parse, so they must not outlive the Call.
 */
#include "dispatch/command.hpp"

#include "json/document.hpp"
#include "json/member_text.hpp"
#include "json/writer.hpp"

namespace tavrix::dispatch {

struct Call::Parsed {
    bool ok = false;
    json::Document doc;
    std::string error;
};

Answer Answer::error(std::string_view text) {
    std::string out;
    json::append_escaped(out, text);
    return {false, std::move(out)};
}

Call::Call(const CommandEntry& entry, const Invocation& invocation, std::shared_ptr<state::AppState> state,
           std::shared_ptr<host::AppHandle> app, rt::Runtime* runtime)
    : entry_(entry), invocation_(invocation), state_(std::move(state)), app_(std::move(app)), runtime_(runtime) {}

// Parsed is only declared in the header, so the delete must stand here, where the type is
// complete. The pointer is still null when no key was looked up.
Call::~Call() { delete parsed_; }

Result<const json::Document*, std::string> Call::find(std::string_view key) {
    if (invocation_.payload_is_bytes) {
        std::string inner = "command ";
        inner += entry_.name;
        inner += " expected a value for key ";
        inner += key;
        inner += " but the IPC call used a bytes payload";
        return Err{invalid_args(key, inner)};
    }
    if (!parsed_) {
        parsed_ = new Parsed;
        // Blank text is not valid JSON, so it is caught before the parser; a command whose
        // arguments are all optional can then be called without a payload.
        if (invocation_.payload.find_first_not_of(" \t\r\n") == std::string::npos) {
            parsed_->ok = true;  // no payload: every key is absent
        } else if (auto doc = json::parse(invocation_.payload)) {
            parsed_->ok = true;
            parsed_->doc = std::move(*doc);
        } else {
            parsed_->error = doc.error().to_string();
        }
    }
    // The kept parse error is reported under whichever key is asked for, not the place of the
    // fault.
    if (!parsed_->ok) return Err{invalid_args(key, parsed_->error)};
    const json::Document& doc = parsed_->doc;
    if (!doc.is_object()) return static_cast<const json::Document*>(nullptr);
    const auto it = doc.find(std::string(key));
    if (it == doc.end()) return static_cast<const json::Document*>(nullptr);
    return &*it;
}

std::optional<std::string_view> Call::text_of(std::string_view key) const {
    if (invocation_.payload_is_bytes) return std::nullopt;
    return json::member_text(invocation_.payload, key);
}

std::string Call::invalid_args(std::string_view key, std::string_view inner) const {
    std::string out = "invalid args `";
    out += key;
    out += "` for command `";
    out += entry_.name;
    out += "`: ";
    out += inner;
    return out;
}

// Passed as the inner text of invalid_args(): for key puuid of start_monitoring the page gets
// "invalid args `puuid` for command `start_monitoring`: command start_monitoring missing required
// key puuid".
std::string Call::missing_key(std::string_view key) const {
    std::string out = "command ";
    out += entry_.name;
    out += " missing required key ";
    out += key;
    return out;
}

std::string Call::state_not_managed() const {
    std::string out = "state not managed for field `state` on command `";
    out += entry_.name;
    out += "`. You must call `.manage()` before using this command";
    return out;
}

namespace detail {
std::string compact_document(const json::Document& doc) { return json::to_compact_text(doc); }
bool is_null(const json::Document& doc) { return doc.is_null(); }
}  // namespace detail

}  // namespace tavrix::dispatch
