// The five overlays and the post-game page as the real program (the test build of the host) draws them in WebKitGTK
// on the test's own X display (Xvfb), each in its window at the size its opener gives it (the Flash timers also at
// the smallest their window allows), in a whole fake game of every state (every Flash state with a running timer,
// the skill order with past and next cells, the objective timers in every urgency, the benchmarks against their
// averages, a ranked card among unranked ones, ten scored rows): in every theme, the Flash timers at font
// sizes 14 and 20 (set through the settings), with the fallback faces and with the web fonts as local faces. Each
// page measures itself with the page tests' audit script (no text below its contrast bound against its panel, none
// over another, no heading or label on two lines, the post-game rows and the overlays' rows on one line, nothing
// cut off without a scroll bar) and reports what it found; the test places every window where no other covers it
// (a covered window's page is taken off the screen and draws nothing, so a page waiting for its frames would wait
// for ever) and saves a picture of each page, theme and size.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "desktop/assets.hpp"
#include "host_process.hpp"
#include "overlay_game.hpp"
#include "own_screen.hpp"
#include "state/config.hpp"
// Last: Xlib's macros would rename words of the headers above.
#include "drawn_pages.hpp"

namespace tavrix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kArtifacts = TAVRIX_ARTIFACTS_DIR;

// Each small window: its title, the inner size its opener gives it and any further size it is measured at, where the
// test puts it (side by side, none over another; the main window goes below them all), and the number of states it
// is measured in.
struct Size {
    int width, height;
    friend bool operator==(const Size&, const Size&) = default;
};
struct SmallWindow {
    OverlayWindow window;
    std::vector<Size> sizes;
    int x, y;
    int audits;
};
const SmallWindow kSmall[] = {
    // The saved size (the defaults), then the smallest the window allows; each at font sizes 14 and 20.
    {kOverlayWindows[0], {{260, 160}, {200, 80}}, 0, 0, 40},
    {kOverlayWindows[1], {{300, 100}}, 280, 0, 10},
    {kOverlayWindows[2], {{250, 200}}, 600, 0, 10},
    {kOverlayWindows[3], {{220, 120}}, 870, 0, 10},
    {kOverlayWindows[4], {{800, 500}}, 0, 240, 10},
    {kPostgameWindow, {{500, 600}}, 1120, 240, 10},
};

// In every small window, once the page shows its content: it asks the test to place its window ("ready=LABEL"),
// checks which faces the system has for the web fonts ("fonts=LABEL:…"), then at each size (the test resizes the
// window when asked: "size=LABEL_WxH"), in each theme (and on the Flash timers at each font size) measures itself
// ("audit=LABEL_THEME_WxH[_FONTSIZE]:N:FAULTS") and, when SHOTS, asks for its picture ("shot=…"), and ends with
// "done=LABEL" (or "failed=LABEL:WHY"). A step that asks waits for the test's answer: the backend's detail of
// champion 10000 × (window number) + step, which the test serves once it has done what was asked. The post-game
// page's countdown is held, or its window would close 30 s after the rows came. Waits are SCALE times longer
// under the sanitizers.
const std::string kDrawSmallPages = R"js(
if (label !== 'main' && window.tavrix) {
  const invoke = window.tavrix.core.invoke;
  const LABELS = ['overlay', 'skill-overlay', 'objective-overlay', 'benchmark-overlay', 'loading-insights', 'postgame'];
  const say = (text) => invoke('e2e-report:' + text).catch(() => {});
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const until = async (what, f, ms = 60000) => {
    const end = Date.now() + ms * SCALE;
    while (!f()) {
      if (Date.now() > end) throw new Error('no ' + what + ' within ' + ms + ' ms');
      await sleep(50);
    }
  };
  const $ = (s) => document.querySelector(s);
  const count = (s) => document.querySelectorAll(s).length;
  let step = 0;
  const ask = async (text) => {
    step += 1;
    const id = 10000 * (LABELS.indexOf(label) + 1) + step;
    await say(text);
    for (;;) {
      try {
        await invoke('get_champion_detail', { championId: id, role: null });
        return;
      } catch (e) {
        await sleep(50);
      }
    }
  };
  const held = [];
  if (label === 'postgame') {
    const every = window.setInterval.bind(window);
    window.setInterval = (...args) => { const id = every(...args); held.push(id); return id; };
  }
  const SHOWN = {
    overlay: () => count('.timer-row') === 5 && $('.timer-status.running') && $('.timer-status.no-flash') && $('.timer-ci:not(:empty)'),
    'skill-overlay': () => $('.skill-cell.skill-past') && $('.skill-cell.skill-next') && $('.skill-next-label'),
    'objective-overlay': () => ['safe', 'warning', 'critical', 'spawned'].every((u) => $('.obj-row.urgency-' + u)),
    'benchmark-overlay': () => count('.bench-comp') === 3,
    'loading-insights': () => count('.player-card') === 10 && $('.player-card.tier-unranked') && $('.player-card:not(.tier-unranked)'),
    postgame: () => count('.pg-player') === 10,
  };
  const OPTIONS = { exclude: [], panel: label === 'postgame' ? undefined : '.overlay', controls: 'button, a, input, select',
    rows: '.pg-player-stats, .timer-row, .obj-row, .bench-row, .skill-header',
    oneLine: '.postgame-title, .postgame-timer, .insights-header, .team-label, .bench-header, .obj-header, .overlay-idle' };
  const fontSize = async (px) => {
    const content = $('#timer-list');
    if (content.style.fontSize === px + 'px') return;
    const settings = await invoke('get_settings', {});
    await invoke('save_settings', { config: { ...settings, overlayFontSize: px } });
    await until('font size ' + px + ' from the settings', () => content.style.fontSize === px + 'px', 20000);
  };
  const run = async () => {
    await until('loaded page', () => document.readyState === 'complete');
    pauseTransitions();
    if (label === 'overlay') {
      // The first enemy's Flash seen used, once the game's timers are there.
      await until('the timers', () => count('.timer-row') === 5, 120000);
      await invoke('start_flash_timer', { index: 0 });
    }
    await until('content', SHOWN[label], 120000);
    // Measured on the panel as the settings colour it, as over the game.
    if (label !== 'postgame') await until('the panel in the settings colour', () => $('.overlay').style.background !== '', 20000);
    held.forEach((id) => clearInterval(id));
    await ask('ready=' + label);
    await until('visible page', () => !document.hidden, 20000);
    await say('fonts=' + label + ':' + faces());
    const flash = label === 'overlay';
    let fonts = flash ? [14, 20] : [0];
    for (const [w, h] of SIZES[label]) {
      if (innerWidth !== w || innerHeight !== h) {
        await ask('size=' + label + '_' + w + 'x' + h);
        await until('window of ' + w + 'x' + h, () => innerWidth === w && innerHeight === h, 20000);
      }
      for (const size of fonts) {
        if (size) await fontSize(size);
        for (const theme of THEMES) {
          document.documentElement.setAttribute('data-theme', theme);
          restingAnimations();
          await drawnFrames();
          const name = label + '_' + theme + '_' + innerWidth + 'x' + innerHeight + (size ? '_' + size : '');
          await say('audit=' + name + ':' + auditLine(window.__tavrixAudit(OPTIONS)));
          if (SHOTS) await ask('shot=' + name);
        }
      }
      // The next size starts at the font size this one ended with.
      fonts = [...fonts].reverse();
    }
    await say('done=' + label);
  };
  const start = () => run().catch((e) => say('failed=' + label + ':' + encodeURIComponent(String((e && e.message) || e))));
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start); else start();
}
)js";

// The page's constants: the themes, the sizes of each window, whether to ask for pictures.
std::string constants_js(bool shots) {
    std::string out = "const THEMES = [";
    for (const std::string& t : kThemes) out += "'" + t + "',";
    out += "];\nconst SIZES = {";
    for (const SmallWindow& s : kSmall) {
        out += "'" + std::string(s.window.label) + "': [";
        for (const Size& z : s.sizes) out += "[" + std::to_string(z.width) + ", " + std::to_string(z.height) + "],";
        out += "],";
    }
    return out + "};\nconst SHOTS = " + (shots ? "true" : "false") + ";\n";
}

// What one small window did.
struct Progress {
    Window id = 0;
    int asked = 0;  // the steps answered
    int audits = 0;
    int shots = 0;
    std::string fonts;
    bool done = false;
    Pixels last;  // its last picture
};

void draw_small_pages(bool web_fonts) {
    const std::string set = web_fonts ? "web" : "fallback";
    const fs::path fonts = TAVRIX_WEB_FONTS_DIR;
    if (web_fonts && !fs::exists(fonts / "rajdhani")) GTEST_SKIP() << "the web-font packages are not installed (scripts/install-deps)";
    DrawnScreen screen;
    ASSERT_TRUE(screen.ok());
    // Screenshots of one set are enough: the two differ only in their faces, which the audit measures in both.
    const bool shots = !web_fonts;

    OverlayGame game(OverlayGame::Shows::every_state);
    TempDir home("tavrix-overlays-drawn-" + set);
    // The monitor's shortest pause, so that the end of the game is seen after three polls of 3 s.
    state::AppConfig config;
    config.spectatorPollIntervalSec = 3.0;
    game.prepare(home.path(), kStartMonitor + "\n" + read_file(TAVRIX_AUDIT_SCRIPT) + drawn_steps() + constants_js(shots) + kDrawSmallPages,
                 config);
    if (web_fonts) write_font_config(home.path(), {fonts / "rajdhani" / "files", fonts / "share-tech-mono" / "files"});
    const fs::path log = kArtifacts / ("overlays-drawn-" + set + ".log");
    HostProcess host(TAVRIX_TEST_HOST, home.path(), log, game.server, game.host_args(home.path()));
    ASSERT_TRUE(host.started());

    const std::string backend = host_of_url(build::kBackendBase);
    std::map<std::string, Progress> pages;
    // The number of a window in kSmall, -1 for none.
    auto number_of = [](const std::string& label) {
        for (std::size_t i = 0; i < std::size(kSmall); ++i)
            if (label == kSmall[i].window.label) return static_cast<int>(i);
        return -1;
    };
    auto answer = [&](const std::string& label) {
        const int id = 10000 * (number_of(label) + 1) + ++pages[label].asked;
        game.server.route(backend, "/api/v1/champion/" + std::to_string(id), {Reply::json(kStepDone)});
    };
    // Every window in its place as soon as it shows, so that none is covered for long (the main window, below the
    // others, with a strip left on the screen).
    Window main = 0;
    auto place = [&] {
        if (!main && (main = screen.find("Tavrix"))) screen.move(main, 0, kScreenHeight - 40);
        for (const SmallWindow& s : kSmall) {
            Progress& p = pages[s.window.label];
            if (p.id && p.id == screen.find(s.window.title)) continue;
            if ((p.id = screen.find(s.window.title))) screen.move(p.id, s.x, s.y);
        }
    };

    ReportLog reports(log);
    std::vector<std::string> faults;
    bool ended = false;
    auto last_report = std::chrono::steady_clock::now();
    while (!pages[kPostgameWindow.label].done) {
        place();
        bool overlays_done = true;
        for (const OverlayWindow& w : kOverlayWindows) overlays_done = overlays_done && pages[w.label].done;
        if (overlays_done && !ended) {
            // The game ends: the overlays go, and the post-game window comes with the scores.
            game.end();
            ended = true;
        }
        const std::optional<std::string> report = reports.next(250ms);
        ASSERT_FALSE(host.exited()) << host.log();
        if (!report) {
            ASSERT_LT(std::chrono::steady_clock::now() - last_report, scaled(std::chrono::milliseconds(180s)))
                << "the pages stopped reporting; " << host.log();
            continue;
        }
        last_report = std::chrono::steady_clock::now();
        const std::size_t eq = report->find('=');
        const std::string kind = report->substr(0, eq), rest = report->substr(eq + 1);
        // LABEL, then "_…" or ":…"
        const std::string label = rest.substr(0, rest.find_first_of("_:"));
        const int number = number_of(label);
        ASSERT_GE(number, 0) << *report;
        const SmallWindow& small = kSmall[number];
        Progress& page = pages[label];
        SCOPED_TRACE(*report);
        if (kind == "ready") {
            // Its window, at the size its opener gave it, placed before the page goes on.
            place();
            ASSERT_NE(page.id, 0u) << small.window.title << " is not on the screen";
            const auto [w, h] = screen.size(page.id);
            EXPECT_EQ((Size{w, h}), small.sizes.front()) << small.window.title << " is " << w << "x" << h;
            answer(label);
        } else if (kind == "size") {
            // As the user resizes it.
            const std::string size = rest.substr(label.size() + 1);
            screen.resize(page.id, std::stoi(size), std::stoi(size.substr(size.find('x') + 1)));
            answer(label);
        } else if (kind == "fonts") {
            page.fonts = rest.substr(label.size() + 1);
        } else if (kind == "audit") {
            ++page.audits;
            const std::string name = rest.substr(0, rest.find(':'));
            bool sized = false;
            for (const Size& z : small.sizes) sized = sized || name.find("_" + std::to_string(z.width) + "x" + std::to_string(z.height)) != std::string::npos;
            EXPECT_TRUE(sized) << "the page is drawn at none of its window's sizes";
            const std::string found = rest.substr(name.size() + 1);
            if (!found.starts_with("0:"))
                faults.push_back(found.substr(0, found.find(':')) + " in " + name + " (" + set + "): " +
                                 desktop::percent_decode(found.substr(found.find(':') + 1)));
        } else if (kind == "shot") {
            // Once the window shows something drawn, and something else than its last picture (a window repaints a
            // moment after its page has drawn).
            // A part left undrawn for 2 s is exposed again: the page must then draw it.
            Pixels shot;
            auto undrawn_since = std::chrono::steady_clock::now();
            wait_until([&] {
                shot = screen.capture(page.id);
                if (shot.undrawn() == 0) {
                    undrawn_since = std::chrono::steady_clock::now();
                } else if (std::chrono::steady_clock::now() - undrawn_since > 2s) {
                    screen.expose(page.id);
                    undrawn_since = std::chrono::steady_clock::now();
                }
                return shot.painted() && shot.undrawn() == 0 && shot.rgb != page.last.rgb;
            }, scaled(std::chrono::milliseconds(20s)));
            EXPECT_TRUE(shot.painted()) << "a blank window";
            EXPECT_EQ(shot.undrawn(), 0u) << "the web view left part of the window undrawn";
            EXPECT_EQ(screen.covering(page.id), "") << "other windows lie over this one";
            EXPECT_NE(shot.rgb, page.last.rgb) << "looks like the picture before";
            page.last = shot;
            ++page.shots;
            std::string file = rest;
            std::replace(file.begin(), file.end(), '_', '-');
            screen.save(std::move(shot), kArtifacts / "overlays-drawn" / (file + ".png"));
            answer(label);
        } else if (kind == "done") {
            page.done = true;
        } else {
            FAIL() << "the page of " << label << " failed: " << desktop::percent_decode(rest.substr(rest.find(':') + 1));
        }
    }

    for (const SmallWindow& s : kSmall) {
        SCOPED_TRACE(s.window.label);
        const Progress& page = pages[s.window.label];
        EXPECT_EQ(page.audits, s.audits);
        EXPECT_EQ(page.shots, shots ? s.audits : 0);
        // The web fonts as the system's own faces in the one set, none of them in the other.
        const std::string face = web_fonts ? "local" : "none";
        EXPECT_EQ(page.fonts, "ShareTechMono=" + face + ",Rajdhani=" + face);
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " drawn states with faults:\n" << [&] {
        std::string all;
        for (const std::string& f : faults) all += f + "\n";
        return all;
    }();
}

TEST(OverlaysDrawn, ReadableNothingOverOrCutOffInEveryThemeWithTheFallbackFaces) { draw_small_pages(false); }

TEST(OverlaysDrawn, ReadableNothingOverOrCutOffInEveryThemeWithTheWebFonts) { draw_small_pages(true); }

}  // namespace
}  // namespace tavrix::test
