#pragma once
// The command bridge between a page and the native side, free of any toolkit: one message from a page in, one
// answer out. Pages post JSON text: {"cmd": name, "payload": value} or {"cmd": name, "bytes": base64}. Answers are
// "[true,<result json>]" or "[false,<error json string>]".
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/capability.hpp"
#include "dispatch/invocation.hpp"
#include "json/result.hpp"

namespace tavrix::desktop {

// True for a page of our own scheme and origin.
bool is_app_page(std::string_view uri);

struct Sender {
    std::string_view label;
    std::string_view uri;  // the page's address at the time of the call
};

// The framework operations of the calling window, run on the UI thread.
class FrameworkOps {
public:
    virtual ~FrameworkOps() = default;
    virtual void minimize() = 0;
    virtual void toggle_maximize() = 0;
    // The same close-request path as the system's close button.
    virtual void close() = 0;
    virtual void start_dragging() = 0;
    virtual std::uint64_t listen(std::string event) = 0;
    virtual void unlisten(std::uint64_t id) = 0;
    virtual Result<Unit, std::string> open_url(const std::string& url) = 0;
    virtual Result<Unit, std::string> autostart_enable() = 0;
    virtual Result<Unit, std::string> autostart_disable() = 0;
    virtual Result<bool, std::string> autostart_is_enabled() = 0;
};

// Answers the page; callable once, from any thread.
using Reply = std::function<void(bool ok, std::string json)>;
// Takes a command call; false when the name is unknown (the invocation is then not answered by it).
using CommandHandler = std::function<bool(dispatch::Invocation)>;

// "[true,<json>]" or "[false,<json>]", made in the answer's own buffer where it has the room.
std::string reply_envelope(bool ok, std::string json);
std::string json_string(std::string_view text);
std::string command_not_found(std::string_view name);

class Bridge {
public:
    Bridge(Capability capability, CommandHandler commands);

    void set_command_handler(CommandHandler commands);
    const Capability& capability() const { return capability_; }

    // Handles one page message. `reply` receives the answer exactly once: framework operations and refusals
    // before this returns, commands whenever their task ends.
    void handle(const Sender& sender, std::string_view message, FrameworkOps& ops, Reply reply) const;

private:
    Capability capability_;
    CommandHandler commands_;
};


}  // namespace tavrix::desktop
