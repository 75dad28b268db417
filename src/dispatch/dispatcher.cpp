/*
 * Matches a page call to its table row and gets it answered, either at once on the calling thread
 * or from a spawned task. A fast body is tried first; when it gives nothing or throws, the
 * untouched invocation goes on to the task.
 */
#include "dispatch/dispatcher.hpp"

#include <exception>

#include "logging/log.hpp"

namespace tavrix::dispatch {

Dispatcher::Dispatcher(rt::Runtime& runtime, state::Managed& managed, std::shared_ptr<host::AppHandle> app,
                       std::span<const CommandEntry> table)
    : runtime_(runtime), managed_(managed), app_(std::move(app)) {
    // The map's keys view the rows' name text, which must therefore outlive the dispatcher. Of two
    // rows with the same name the first is kept.
    for (const auto& e : table)
        if (e.handler) handlers_.emplace(e.name, e);
}

bool Dispatcher::invoke_handler(Invocation invocation) {
    const auto it = handlers_.find(invocation.command);
    if (it == handlers_.end()) return false;
    if (it->second.fast && try_at_once(it->second, invocation)) return true;
    // The state may still be null here; the task then refuses a body that takes it with the
    // state-not-managed text.
    runtime_.spawn(run(it->second, std::move(invocation), managed_.get(), app_, &runtime_));
    return true;
}

bool Dispatcher::try_at_once(const CommandEntry& entry, Invocation& invocation) {
    std::optional<Answer> answer;
    try {
        auto state = managed_.get();
        if (!state) return false;
        Call call(entry, invocation, std::move(state), app_, &runtime_);
        answer = entry.fast(call);
    } catch (const std::exception&) {
        return false;  // the task runs the body and answers its failure
    }
    if (!answer) return false;
    // Sent outside the try: if respond threw inside it, the false returned would start the task
    // and the page could be answered twice.
    if (invocation.respond) invocation.respond(answer->ok, std::move(answer->json));
    return true;
}

Task<void> Dispatcher::run(CommandEntry entry, Invocation invocation, std::shared_ptr<state::AppState> state,
                           std::shared_ptr<host::AppHandle> app, rt::Runtime* runtime) {
    Answer answer;
    try {
        // Call keeps references to entry and invocation; both are by-value parameters, held in the
        // coroutine frame while the handler is suspended.
        Call call(entry, invocation, std::move(state), std::move(app), runtime);
        answer = co_await entry.handler(call);
    } catch (const std::exception& e) {
        // A body that throws still answers its page once.
        log::error("tavrix::dispatch", "Command failed", {{"command", entry.name}, {"error", e.what()}});
        answer = Answer::error(std::string("Internal error: ") + e.what());
    }
    if (invocation.respond) invocation.respond(answer.ok, std::move(answer.json));
}

std::string not_found_text(std::string_view name) {
    std::string out = "Command ";
    out += name;
    out += " not found";
    return out;
}

}  // namespace tavrix::dispatch
