#pragma once
// The program's whole run: logger, context thread, dispatcher, start-up windows, setup hook, tray, main loop.
// `tavrix` runs it as it is; a test build of the host runs it with hooks.
#include <functional>
#include <string>
#include <string_view>

#include "app/setup.hpp"

namespace tavrix::desktop {

struct ProgramOptions {
    app::SetupOptions setup;
    // Given the page API script, answers the script to inject in its place (test hosts only); unset: as it is.
    std::function<std::string(std::string_view)> page_api_script;
    // Sees every command's answer before its page does: the name, whether it succeeded and its JSON text (test
    // hosts only; called on the thread that answers).
    std::function<void(std::string_view, bool, std::string_view)> answer_tap;
};

// The exit code.
int run_program(const ProgramOptions& options);

}  // namespace tavrix::desktop
