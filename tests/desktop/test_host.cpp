// A test build of the desktop host (not the product): the real program with the hooks of the headless runner
// (--data-dir, --riot-key, --connect-to HOST:PORT:ADDR:PORT repeatable, --ca-file) and a page prelude for the
// end-to-end tests: --theme NAME puts the theme into the page's local storage before the page starts, and the
// main page reports, once its match list has drawn, "e2e-report:cards=N,page=ID" as a command name (which the
// bridge logs at debug level and answers as unknown).
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/gtk/program.hpp"
#include "http/client.hpp"

namespace {

std::string js_string(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}

// The page API, called by the host with the window label, wrapped in the prelude.
std::string wrap_page_api(std::string_view api, const std::string& theme) {
    std::string s = "(function (label) {\n";
    if (!theme.empty())
        s += "  try { localStorage.setItem('tavrix-theme', " + js_string(theme) + "); } catch (e) {}\n";
    s += "  (" + std::string(api) + ")(label);\n";
    s += R"js(  if (label !== 'main' || !window.tavrix) return;
  const timer = setInterval(() => {
    const cards = document.querySelectorAll('.match-card').length;
    const overlay = document.getElementById('loading-overlay');
    if (cards === 0 || !overlay || !overlay.classList.contains('hidden')) return;
    clearInterval(timer);
    const page = document.querySelector('.page.active');
    window.tavrix.core.invoke('e2e-report:cards=' + cards + ',page=' + (page ? page.id : '')).catch(() => {});
  }, 100);
}))js";
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    tavrix::desktop::ProgramOptions options;
    std::vector<std::string> connect_to;
    std::string ca_file;
    std::string theme;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "option %s needs a value\n", arg.c_str());
            return 2;
        }
        const std::string value = argv[++i];
        if (arg == "--data-dir") options.setup.app_data_dir = value;
        else if (arg == "--riot-key") options.setup.riot_api_key = value;
        else if (arg == "--connect-to") connect_to.push_back(value);
        else if (arg == "--ca-file") ca_file = value;
        else if (arg == "--theme") theme = value;
        else {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    if (!connect_to.empty() || !ca_file.empty()) tavrix::http::set_test_hooks(tavrix::http::TestHooks{connect_to, ca_file});
    options.page_api_script = [theme](std::string_view api) { return wrap_page_api(api, theme); };
    return tavrix::desktop::run_program(options);
}
