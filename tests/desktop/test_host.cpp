// A test build of the desktop host (not the product): the real program with the hooks of the headless runner
// (--data-dir, --riot-key, --connect-to HOST:PORT:ADDR:PORT repeatable, --ca-file) and a page prelude for the
// end-to-end tests: --theme NAME puts the theme into the page's local storage before the page starts; with
// --report-cards the main page reports, once its match list has drawn, "e2e-report:cards=N,page=ID" as a command
// name (which the bridge logs at debug level and answers as unknown; it looks ten times a second until then).
// --walk GAME_ID (which implies --report-cards) then opens that game's card and walks the match
// detail page: each tab in turn (reported as "e2e-report:tab=NAME,..." and held for a few seconds so that the test
// can take its picture), then the note (--note TEXT is typed and saved) and both exports; --walk GAME_ID with
// --read-note only opens the match and reports the note it shows.
// --page-script FILE runs the file's script in every page after the page API, with `label` the window's label.
// --drive FILE adds the script in FILE to the main page's prelude (it runs once the page has loaded and steps through
// the pages as a user would, reporting the same way, and "drive-failed:WHY" when a step throws); --client-tag TAG
// lets League client discovery see only the test's client process. --answers-to DIR writes the latest successful answer of every command into DIR/NAME.json
// (the benchmarks hand them to their floors).
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>

#include "desktop/gtk/program.hpp"
#include "http/client.hpp"
#include "lcu/discovery.hpp"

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

struct Walk {
    std::string game_id;
    std::string note;
    bool read_note = false;
};

// The walk through the match detail page, run once the match list has drawn.
std::string walk_script(const Walk& walk) {
    if (walk.game_id.empty()) return "";
    std::string s = "    const GAME = " + js_string(walk.game_id) + ", NOTE = " + js_string(walk.note) +
                    ", READ_NOTE = " + (walk.read_note ? "true" : "false") + ";\n";
    s += R"js(    const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
    const say = (text) => window.tavrix.core.invoke('e2e-report:' + text).catch(() => {});
    const until = async (cond, ms = 60000) => {
      const end = Date.now() + ms;
      while (!cond()) {
        if (Date.now() > end) return false;
        await sleep(100);
      }
      return true;
    };
    const toast = async (n) => {
      await until(() => document.querySelectorAll('#toast-container .toast').length >= n, 30000);
      const all = document.querySelectorAll('#toast-container .toast');
      return all.length >= n ? encodeURIComponent(all[n - 1].textContent) : 'none';
    };
    const count = (sel) => document.querySelectorAll(sel).length;
    const pane = (tab) => document.getElementById('md-tab-' + tab);
    const empty = (tab) => {
      const box = pane(tab).querySelector('.ta-empty');
      return box ? encodeURIComponent(box.textContent) : '';
    };
    const SUMMARY = {
      overview: () => 'rows=' + count('.match-detail-row') + ',skills=' + count('.skill-order-section .skill-order-entry') +
        ',builds=' + count('.build-path-section .skill-order-entry') + ',mode=' + encodeURIComponent(document.querySelector('.match-detail-mode').textContent),
      'op-score': () => 'cards=' + count('.ops-card') + ',user=' + count('.ops-card-user') + ',mvp=' + count('.ops-card-badge-mvp'),
      'team-analysis': () => 'cards=' + count('.ta-card') + ',bars=' + count('.ta-bar-row'),
      damage: () => 'entries=' + count('.dmg-entry') + ',empty=' + empty('damage'),
      'early-game': () => 'rows=' + count('.eg-row') + ',empty=' + empty('early-game'),
      vision: () => 'entries=' + count('.vision-entry') + ',empty=' + empty('vision'),
      timeline: () => {
        const paths = [...pane('timeline').querySelectorAll('.tl-svg path')];
        return 'paths=' + paths.length + ',points=' + paths.map((p) => (p.getAttribute('d').match(/[ML]/g) || []).length).join('+') +
          ',labels=' + count('.tl-svg text') + ',empty=' + empty('timeline');
      },
    };
    let analytics = true;
    try {
      await window.tavrix.core.invoke('get_game_notes', {});
    } catch (e) {
      analytics = !String(e).includes('not found');
    }
    const card = document.querySelector('.match-card[data-game-id="' + GAME + '"]');
    if (!card) return say('walk=no-card');
    card.click();
    await until(() => document.querySelector('#page-match-detail.active') && document.getElementById('loading-overlay').classList.contains('hidden'));
    if (!document.querySelector('#page-match-detail.active')) return say('walk=no-detail');
    if (READ_NOTE) {
      await until(() => document.getElementById('md-game-note').value !== '', 20000);
      return say('note-field=' + encodeURIComponent(document.getElementById('md-game-note').value));
    }
    say('analytics=' + analytics);
    if (analytics) await until(() => count('#md-tab-overview .skill-order-section') && count('#md-tab-overview .build-path-section'), 30000);
    for (const tab of ['overview', 'op-score', 'team-analysis', 'damage', 'early-game', 'vision', 'timeline']) {
      if (tab !== 'overview') document.querySelector('.md-tab[data-tab="' + tab + '"]').click();
      await until(() => !pane(tab).querySelector('.spinner'));
      await sleep(500);
      say('tab=' + tab + ',' + SUMMARY[tab]());
      await sleep(6000);
    }
    if (analytics) {
      const field = document.getElementById('md-game-note');
      field.value = NOTE;
      document.getElementById('btn-save-note').click();
      say('note=' + (await toast(1)));
      document.getElementById('btn-export-json').click();
      say('export-json=' + (await toast(2)));
      document.getElementById('btn-export-csv').click();
      say('export-csv=' + (await toast(3)));
    }
    say('walk=done');
)js";
    return s;
}

// The page API, called by the host with the window label, wrapped in the prelude.
std::string wrap_page_api(std::string_view api, const std::string& theme, bool report_cards, const Walk& walk,
                          const std::string& extra, const std::string& drive) {
    std::string s = "(function (label) {\n";
    if (!theme.empty())
        s += "  try { localStorage.setItem('tavrix-theme', " + js_string(theme) + "); } catch (e) {}\n";
    s += "  (" + std::string(api) + ")(label);\n";
    if (!extra.empty()) s += "  (function () {\n" + extra + "\n  })();\n";
    s += "  if (label !== 'main' || !window.tavrix) return;\n";
    if (report_cards || !walk.game_id.empty()) {
        s += R"js(  const timer = setInterval(() => {
    const cards = document.querySelectorAll('.match-card').length;
    const overlay = document.getElementById('loading-overlay');
    if (cards === 0 || !overlay || !overlay.classList.contains('hidden')) return;
    clearInterval(timer);
    const page = document.querySelector('.page.active');
    window.tavrix.core.invoke('e2e-report:cards=' + cards + ',page=' + (page ? page.id : '')).catch(() => {});
    walk();
  }, 100);
  async function walk() {
)js";
        s += walk_script(walk);
        s += "  }\n";
    }
    if (!drive.empty()) {
        s += "  const drive = async () => {\n" + drive + "\n  };\n";
        s += "  const start = () => drive().catch((e) => window.tavrix.core.invoke('e2e-report:drive-failed:' + encodeURIComponent(String((e && e.message) || e))).catch(() => {}));\n";
        s += "  if (document.readyState === 'complete') start(); else window.addEventListener('load', start);\n";
    }
    s += "})";
    return s;
}

// Writes each successful answer over the command's file, whole or not at all.
std::function<void(std::string_view, bool, std::string_view)> answers_to(const std::filesystem::path& dir) {
    auto lock = std::make_shared<std::mutex>();
    return [dir, lock](std::string_view command, bool ok, std::string_view json) {
        if (!ok || command.empty() || command.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") != std::string_view::npos)
            return;
        const std::lock_guard<std::mutex> hold(*lock);
        const std::filesystem::path file = dir / (std::string(command) + ".json");
        const std::filesystem::path part = dir / (std::string(command) + ".part");
        {
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            out.write(json.data(), static_cast<std::streamsize>(json.size()));
            if (!out) return;
        }
        std::error_code ec;
        std::filesystem::rename(part, file, ec);
    };
}

}  // namespace

int main(int argc, char** argv) {
    tavrix::desktop::ProgramOptions options;
    std::vector<std::string> connect_to;
    std::string ca_file;
    std::string theme;
    Walk walk;
    bool report_cards = false;
    std::string page_script;
    std::string drive;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--read-note" || arg == "--report-cards") {
            (arg == "--read-note" ? walk.read_note : report_cards) = true;
            continue;
        }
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
        else if (arg == "--walk") walk.game_id = value;
        else if (arg == "--note") walk.note = value;
        else if (arg == "--page-script") {
            std::ifstream in(value);
            if (!in.is_open()) {
                std::fprintf(stderr, "cannot read %s\n", value.c_str());
                return 2;
            }
            std::ostringstream text;
            text << in.rdbuf();
            page_script = text.str();
        }
        else if (arg == "--answers-to") {
            std::error_code ec;
            std::filesystem::create_directories(value, ec);
            options.answer_tap = answers_to(value);
        }
        else if (arg == "--client-tag") tavrix::lcu::set_test_client_tag(value);
        else if (arg == "--drive") {
            std::ifstream in(value);
            std::stringstream text;
            text << in.rdbuf();
            drive = text.str();
            if (!in || drive.empty()) {
                std::fprintf(stderr, "cannot read %s\n", value.c_str());
                return 2;
            }
        }
        else {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    if (!connect_to.empty() || !ca_file.empty()) tavrix::http::set_test_hooks(tavrix::http::TestHooks{connect_to, ca_file, {}});
    options.page_api_script = [theme, report_cards, walk, page_script, drive](std::string_view api) {
        return wrap_page_api(api, theme, report_cards, walk, page_script, drive);
    };
    return tavrix::desktop::run_program(options);
}
