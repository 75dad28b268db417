#pragma once
// The single entry for the pages' command calls: matches the name against the command table and runs each call
// as its own task on the runtime.
//
//   state::Managed managed;
//   dispatch::Dispatcher dispatcher(runtime, managed, app_handle, app::command_table());
//   if (!dispatcher.invoke_handler(std::move(invocation)))
//       /* the host answers */ respond(false, json string of "Command {name} not found");
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "dispatch/command.hpp"
#include "dispatch/invocation.hpp"

namespace tavrix::dispatch {

class Dispatcher {
public:
    Dispatcher(rt::Runtime& runtime, state::Managed& managed, std::shared_ptr<host::AppHandle> app,
               std::span<const CommandEntry> table);

    // True when the name (compared byte for byte) has a body: the answer follows from the command's task.
    // False otherwise: the invocation is dropped unanswered and the host answers with not_found_text().
    // Never blocks: arguments are read in the task. A command with a fast body that answers at once is answered
    // on the calling thread before this returns.
    bool invoke_handler(Invocation invocation);

    // Whether a command of that name has a body.
    bool has(std::string_view name) const { return handlers_.contains(name); }

private:
    // The fast body's answer, sent at once; false when the task must run.
    bool try_at_once(const CommandEntry& entry, Invocation& invocation);
    // Owns everything it uses, so a task in flight never reaches back into the dispatcher.
    static Task<void> run(CommandEntry entry, Invocation invocation, std::shared_ptr<state::AppState> state,
                          std::shared_ptr<host::AppHandle> app, rt::Runtime* runtime);

    rt::Runtime& runtime_;
    state::Managed& managed_;
    std::shared_ptr<host::AppHandle> app_;
    // Rows with a body, by name.
    std::unordered_map<std::string_view, CommandEntry> handlers_;
};

// "Command {} not found"
std::string not_found_text(std::string_view name);

}  // namespace tavrix::dispatch
