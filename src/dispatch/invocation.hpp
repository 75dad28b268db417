#pragma once
// One page call as the host hands it to the dispatcher.
#include <functional>
#include <string>

namespace tavrix::dispatch {

struct Invocation {
    std::string command;
    // The payload: JSON text (for all commands an object of named arguments), or raw bytes.
    std::string payload;
    bool payload_is_bytes = false;
    // Answers the page exactly once, from any thread: ok with the result's compact JSON, or not ok with the
    // error value's compact JSON (always a JSON string).
    std::function<void(bool ok, std::string json)> respond;
};

}  // namespace tavrix::dispatch
