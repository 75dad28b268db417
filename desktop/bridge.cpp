/*
 * Carries calls from the program's pages to native code and brings each answer back as JSON.
 * Bridge::handle first checks the sender's address and window label, then parses the message and
 * takes out the command name and payload. Names starting with "plugin:" pass a capability check
 * and run directly on FrameworkOps through run_framework. Other names become an Invocation for the
 * command handler, which may answer later through a shared OnceReply. Errors travel the same way
 * as results, as a JSON string with ok set to false.
 */
#include "desktop/bridge.hpp"

#include <atomic>

#include "desktop/csp.hpp"
#include "base/base64.hpp"
#include "json/document.hpp"
#include "json/member_text.hpp"
#include "json/writer.hpp"
#include "logging/log.hpp"

namespace tavrix::desktop {

// The slash belongs to the prefix: without it, an address whose host merely begins with our
// origin's text would match as well.
bool is_app_page(std::string_view uri) {
    const std::string prefix = std::string(kAppOrigin) + "/";
    return uri.substr(0, prefix.size()) == prefix;
}

std::string json_string(std::string_view text) {
    std::string out;
    json::append_escaped(out, text);
    return out;
}

// `json` must already be JSON text, as it is not escaped here: true with "null" gives
// "[true,null]", and an error text has to pass through json_string first.
std::string reply_envelope(bool ok, std::string json) {
    const std::string_view head = ok ? "[true," : "[false,";
    // Strictly greater leaves room for the closing bracket too: "[true," takes 6 characters, so at
    // least 7 must be free. Otherwise one exact reservation avoids growing the string twice.
    if (json.capacity() - json.size() > head.size()) {
        // in the answer's own buffer: a large answer is not copied
        json.insert(0, head);
        json.push_back(']');
        return json;
    }
    std::string out;
    out.reserve(head.size() + json.size() + 1);
    out += head;
    out += json;
    out += ']';
    return out;
}

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

namespace {

// Answers at most once; an invocation dropped unanswered still gets an answer.
class OnceReply {
public:
    explicit OnceReply(Reply reply) : reply_(std::move(reply)) {}
    // Runs when the last holder lets go of the object. If an answer was given before, the flag
    // makes this call do nothing.
    ~OnceReply() { answer(false, json_string("the command ended without an answer")); }
    OnceReply(const OnceReply&) = delete;
    OnceReply& operator=(const OnceReply&) = delete;
    void answer(bool ok, std::string json) {
        // The exchange lets exactly one caller see false, even when two threads answer at the same
        // moment; later answers are dropped silently.
        if (done_.exchange(true)) return;
        reply_(ok, std::move(json));
    }

private:
    Reply reply_;
    std::atomic<bool> done_{false};
};

void fail(const Reply& reply, std::string_view text) { reply(false, json_string(text)); }

std::string invalid_arg(std::string_view key, std::string_view op, std::string_view inner) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(op) + "`: " + std::string(inner);
}

// On failure the error has already been sent through `reply`, so a caller that gets nothing must
// return without answering again.
std::optional<std::string> text_arg(const json::Document& payload, std::string_view op, std::string_view key,
                                     const Reply& reply) {
    if (!payload.is_object() || !payload.contains(key)) {
        fail(reply, invalid_arg(key, op, "command " + std::string(op) + " missing required key " + std::string(key)));
        return std::nullopt;
    }
    const json::Document& v = payload[std::string(key)];
    if (!v.is_string()) {
        fail(reply, invalid_arg(key, op, "invalid type: expected a string"));
        return std::nullopt;
    }
    return v.get<std::string>();
}

// A bool result is sent as its value; for other types success carries no data and the page
// receives null.
template <class T>
void answer_result(const Reply& reply, const Result<T, std::string>& r) {
    if (!r.ok()) return fail(reply, r.error());
    if constexpr (std::is_same_v<T, bool>) reply(true, r.value() ? "true" : "false");
    else reply(true, "null");
}

// Each path must reply exactly once. Branches with a result or an error of their own return at
// once; the window actions and unlisten fall through to the common null answer at the end.
void run_framework(const std::string& op, const json::Document& payload, FrameworkOps& ops, const Reply& reply) {
    if (op == "plugin:window|minimize") {
        ops.minimize();
    } else if (op == "plugin:window|toggle_maximize" || op == "plugin:window|internal_toggle_maximize") {
        ops.toggle_maximize();
    } else if (op == "plugin:window|close") {
        ops.close();
    } else if (op == "plugin:window|start_dragging") {
        ops.start_dragging();
    } else if (op == "plugin:event|listen") {
        auto event = text_arg(payload, op, "event", reply);
        if (!event) return;
        // The listener's number goes to the page as a plain JSON number, the form in which
        // unlisten expects it back as eventId.
        return reply(true, std::to_string(ops.listen(std::move(*event))));
    } else if (op == "plugin:event|unlisten") {
        const char* key = "eventId";
        if (!payload.is_object() || !payload.contains(key))
            return fail(reply, invalid_arg(key, op, "command " + op + " missing required key " + key));
        const json::Document& v = payload[key];
        // Accepts a non-negative value stored as a signed integer as well; -1 or a text is refused
        // before the conversion to an unsigned number could change its meaning.
        if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<std::int64_t>() >= 0))
            return fail(reply, invalid_arg(key, op, "invalid type: expected an unsigned integer"));
        ops.unlisten(v.get<std::uint64_t>());
    } else if (op == "plugin:shell|open") {
        auto url = text_arg(payload, op, "url", reply);
        if (!url) return;
        return answer_result(reply, ops.open_url(*url));
    } else if (op == "plugin:autostart|enable") {
        return answer_result(reply, ops.autostart_enable());
    } else if (op == "plugin:autostart|disable") {
        return answer_result(reply, ops.autostart_disable());
    } else if (op == "plugin:autostart|is_enabled") {
        return answer_result(reply, ops.autostart_is_enabled());
    } else {
        return fail(reply, command_not_found(op));
    }
    reply(true, "null");
}

}  // namespace

Bridge::Bridge(Capability capability, CommandHandler commands)
    : capability_(std::move(capability)), commands_(std::move(commands)) {}

// Replaces the handler that `handle` reads without a lock, so it must not run at the same time as
// a call.
void Bridge::set_command_handler(CommandHandler commands) { commands_ = std::move(commands); }

void Bridge::handle(const Sender& sender, std::string_view message, FrameworkOps& ops, Reply reply) const {
    // The sender is checked before its message is parsed, so a refused page or window costs no
    // parsing and learns nothing about the message format.
    if (!is_app_page(sender.uri)) return fail(reply, "calls are accepted only from the application's own pages");
    if (!capability_.window_allowed(sender.label))
        return fail(reply, "window `" + std::string(sender.label) + "` may not call the native side");

    auto parsed = json::parse(message);
    if (!parsed.ok()) return fail(reply, "invalid bridge message: " + parsed.error().to_string());
    json::Document& msg = *parsed;
    if (!msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string())
        return fail(reply, "invalid bridge message: no command name");
    std::string cmd = msg["cmd"].get<std::string>();

    // When both members are present, "bytes" wins and "payload" is ignored. The decoded bytes then
    // travel in the same string field, told apart by payload_is_bytes.
    const bool bytes = msg.contains("bytes");
    std::string payload;
    if (bytes) {
        if (!msg["bytes"].is_string()) return fail(reply, "invalid bridge message: bytes are not Base64 text");
        auto decoded = base::base64_decode(msg["bytes"].get<std::string>());
        if (!decoded) return fail(reply, "invalid bridge message: bytes are not Base64 text");
        payload = std::move(*decoded);
    } else if (msg.contains("payload")) {
        // As the page wrote it: a parsed copy would keep only the later of two equal keys.
        auto text = json::member_text(message, "payload");
        payload = text ? std::string(*text) : json::to_compact_text(msg["payload"]);
    } else {
        payload = "{}";
    }

    if (cmd.starts_with("plugin:")) {
        if (!capability_.allows(cmd, sender.label, true))
            return fail(reply, cmd + " not allowed on window `" + std::string(sender.label) + "`");
        static const json::Document kEmpty = json::Document::object();
        // Framework commands take no bytes. Such a call sees an empty object, so one that needs an
        // argument fails with the missing-key error.
        const json::Document& args = bytes ? kEmpty : (msg.contains("payload") ? msg["payload"] : kEmpty);
        return run_framework(cmd, args, ops, reply);
    }

    // Shared because the handler may keep `respond`, and copies of it, after this function has
    // returned. The reply is moved in here, so from this point on answers have to go through
    // `once`.
    auto once = std::make_shared<OnceReply>([cmd, reply = std::move(reply)](bool ok, std::string json) {
        log::debug("tavrix::desktop::bridge", "Command answered", {{"command", cmd}, {"ok", ok}});
        reply(ok, std::move(json));
    });
    dispatch::Invocation inv;
    inv.command = cmd;
    inv.payload = std::move(payload);
    inv.payload_is_bytes = bytes;
    inv.respond = [once](bool ok, std::string json) { once->answer(ok, std::move(json)); };
    // A missing handler and one that returns false both mean an unknown command. The local `once`
    // is still alive here, so this text is sent before the destructor's general one, and it is
    // ignored if the handler has already answered.
    if (!commands_ || !commands_(std::move(inv))) once->answer(false, json_string(command_not_found(cmd)));
}


}  // namespace tavrix::desktop
