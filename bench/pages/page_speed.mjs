// Page speed (a benchmark, not a test):
//  - Chromium: script time to draw the profile with 20 match cards (search submitted to the last card drawn), from
//    the browser's own ScriptDuration metric, median of several runs. Goal: under 50 ms.
//  - Chromium: script time to open a real match with all ten participants (header, tables, OP Score, Team
//    Analysis) and draw the Timeline chart of its real timeline (card clicked to the chart drawn). Goal: under 50 ms.
//  - WebKitGTK: time from starting the program (its spawn) to the main window's first paint of its page: the first
//    moment the window's pixel inside the search page's game-name box has that box's colour (the style sheet's rule
//    for the box, so the page and its style sheet are drawn, not only the empty window or the page's background).
//    Fresh XDG folders each start. Printed beside it: the processor time that the program's processes (it and the
//    web view's processes) spent up to that paint, which a loaded machine stretches less than the clock.
//  - WebKitGTK: the engine's floor, measured the same way in turns with the program: a bare WebKitGTK window of the
//    same title and size whose page is the search page's frame in its cheapest form (bench_pages_engine_floor: the
//    top bar and the game-name box, drawn by a small style sheet at the same place and in the same colour), watched
//    at the same pixel. Goal: the program's median at most 1.1 times the floor's, rounds of one start each in turns.
//  - WebKitGTK: where the page's own time goes, from inside it (the test build of the host, where it is built): from
//    the page's navigation start to its commit, to the page script's first statement, to the end of init, to the
//    first contentful paint and to the load event.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" node bench/pages/page_speed.mjs [build dir, default build/ci]
//
// SKIP_CHROMIUM=1 measures only the program; PAGE_SPEED_RUNS sets the number of its starts (default 7). The paint is
// seen from outside, by a small X client of the benchmarks that reads the window's pixel every 2 ms.
// The program starts into a desktop session as a user's does: one session bus for all starts, its accessibility
// bus and registry already running (a desktop starts them at log-in; activating them is not the program's start).
// Uses the page tests' server, stub bridge and fixtures.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(process.argv[2] || path.join(root, 'build/ci'));
process.env.TAVRIX_UI_DIR ||= path.join(build, 'ui');
process.env.TAVRIX_PAGE_POLICIES ||= path.join(build, 'tests/pages/page-policies.json');
process.env.TAVRIX_FIXTURES_DIR ||= path.join(root, '../shared/fixtures/real');

const pages = path.join(root, 'tests/pages/support');
const { startPageServer } = await import(path.join(pages, 'server.mjs'));
const { launchBrowser, openPage } = await import(path.join(pages, 'browser.mjs'));
const { StubBridge } = await import(path.join(pages, 'bridge.mjs'));
const { searchAnswers } = await import(path.join(pages, 'main-page.mjs'));
const { lookupAnswer, realFixture, matches } = await import(path.join(pages, 'fixtures.mjs'));

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Twenty matches of one player: real documents of the shared fixtures where present, else built ones.
function twentyMatches() {
  const names = ['match-v5.match.EUW1_7261321891.json', 'match-v5.match.EUW1_6834713231.json', 'match-v5.match.NA1_5018382378.json',
    'match-v5.match.NA1_4209556127.json', 'match-v5.match.JP1_518347273.json', 'match-v5.match.JP1_498473890.json',
    'match-v5.match.JP1_566638130.json', 'match-v5.match.LA1_1568057368.json'];
  const docs = names.map(realFixture).filter((d) => d && d.info.participants.length > 0);
  if (docs.length === 0) return { puuid: 'puuid-player', list: matches(20) };
  const puuid = 'bench-player';
  const list = [];
  for (let i = 0; i < 20; ++i) {
    const m = structuredClone(docs[i % docs.length]);
    m.info.gameId = 1000 + i;
    m.metadata.matchId = `BENCH_${i}`;
    m.info.gameCreation = 1700000000000 - i * 3600000;
    m.info.participants[i % m.info.participants.length].puuid = puuid;
    list.push(m);
  }
  return { puuid, list };
}

async function chromiumProfile(runs = 9) {
  const server = await startPageServer();
  const browser = await launchBrowser();
  const { puuid, list } = twentyMatches();
  const times = [];
  try {
    for (let i = 0; i < runs; ++i) {
      const bridge = new StubBridge().answers(searchAnswers(lookupAnswer({ account: { puuid } }), {
        get_match_history: list.slice(0, 10), get_stored_match_history: list.slice(10),
      }));
      const ctx = await openPage({ browser, server }, { bridge });
      const cdp = await ctx.context.newCDPSession(ctx.page);
      await cdp.send('Performance.enable');
      await ctx.page.waitForFunction(() => document.readyState === 'complete');
      const metric = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'ScriptDuration').value;
      const before = await metric();
      await ctx.page.evaluate(() => {
        document.getElementById('input-game-name').value = 'Bench';
        document.getElementById('input-tag-line').value = 'EUW';
        document.getElementById('search-form').dispatchEvent(new Event('submit', { cancelable: true }));
      });
      await ctx.page.waitForFunction(() => document.querySelectorAll('.match-card').length === 20);
      await ctx.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
      times.push((await metric()) - before);
      await ctx.context.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
  return median(times) * 1000;
}

// The longest real ranked match of the fixtures (38 minutes) with ten participants and its timeline (39 frames), as
// the detail command answers it; null when the shared fixtures are absent.
function realDetail(id = 'NA1_4209556127') {
  const matchData = realFixture(`match-v5.match.${id}.json`);
  const timeline = realFixture(`match-v5.timeline.${id}.json`);
  if (!matchData || !timeline) return null;
  const puuid = matchData.info.participants[0].puuid;
  const performanceScores = matchData.info.participants.map((p, i) => ({
    puuid: p.puuid, championName: p.championName, performanceScore: 90 - i * 4.5, isMvp: i === 0, isSvp: i === 5, rank: i + 1,
  }));
  return { puuid, timeline, detail: { matchData, performanceScores, championNames: {}, ddragonVersion: '15.4.1' } };
}

async function chromiumMatchDetail(runs = 9) {
  const real = realDetail();
  if (!real) return null;
  const server = await startPageServer();
  const browser = await launchBrowser();
  const times = [];
  try {
    for (let i = 0; i < runs; ++i) {
      const bridge = new StubBridge().answers(searchAnswers(lookupAnswer({ account: { puuid: real.puuid } }), {
        get_match_history: [real.detail.matchData], get_match_detail: real.detail, get_match_timeline: real.timeline,
        get_game_notes: [], get_skill_order_analysis: [], get_build_path_analysis: [],
      }));
      const ctx = await openPage({ browser, server }, { bridge });
      const cdp = await ctx.context.newCDPSession(ctx.page);
      await cdp.send('Performance.enable');
      await ctx.page.waitForFunction(() => document.readyState === 'complete');
      await ctx.page.evaluate(() => {
        document.getElementById('input-game-name').value = 'Bench';
        document.getElementById('input-tag-line').value = 'NA';
        document.getElementById('search-form').dispatchEvent(new Event('submit', { cancelable: true }));
      });
      await ctx.page.waitForFunction(() => document.querySelectorAll('.match-card').length === 1
        && document.getElementById('loading-overlay').classList.contains('hidden'));
      await ctx.page.evaluate(() => new Promise((r) => setTimeout(r, 200)));
      const metric = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'ScriptDuration').value;
      const before = await metric();
      await ctx.page.evaluate(() => document.querySelector('.match-card').click());
      await ctx.page.waitForFunction(() => document.querySelectorAll('#match-detail-blue-table .match-detail-row').length === 5
        && document.querySelectorAll('#match-detail-red-table .match-detail-row').length === 5);
      await ctx.page.evaluate(() => document.querySelector('.md-tab[data-tab="timeline"]').click());
      await ctx.page.waitForFunction(() => document.querySelectorAll('#md-tab-timeline .tl-svg path').length === 2);
      await ctx.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
      times.push((await metric()) - before);
      await ctx.context.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
  return median(times) * 1000;
}

// A session bus with the accessibility bus and its registry running, as a desktop has them; its address and the
// process group to end it with.
async function startDesktopSession(runtimeDir) {
  const script = [
    'a=""',
    'for i in $(seq 200); do',
    '  a=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null) && break',
    '  sleep 0.05',
    'done',
    'a=$(echo $a)',
    '[ -n "$a" ] && dbus-send --bus="$a" --print-reply --dest=org.a11y.atspi.Registry /org/a11y/atspi/registry org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1',
    'echo "ready $DBUS_SESSION_BUS_ADDRESS a11y=$a"',
    'exec sleep 100000',
  ].join('\n');
  const session = spawn('dbus-run-session', ['--', 'sh', '-c', script], {
    env: { ...process.env, XDG_RUNTIME_DIR: runtimeDir }, stdio: ['ignore', 'pipe', 'ignore'], detached: true,
  });
  const line = await new Promise((resolve) => {
    let out = '';
    session.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/^ready (\S+) a11y=(.*)$/m);
      if (m) resolve(m);
    });
    session.once('exit', () => resolve(null));
  });
  if (!line) return null;
  if (!line[2]) console.log('webkitgtk: no accessibility bus in the session (at-spi2-core missing?)');
  return { address: line[1], end: () => { try { process.kill(-session.pid, 'SIGTERM'); } catch {} } };
}

// The watched pixel: inside the search page's game-name box at 1400 by 900, right of its placeholder and off the
// page's 40-pixel grid, in the box's colour (`--cp-bg-card` of the default theme). The floor draws its box there too.
const WATCH = { x: 620, y: 570, colour: '12121c' };

// One first start of `program` in a fresh home, through the watcher (bench_pages_paint_watch), which spawns it in a
// process group of its own and reads the window's pixel over its own display connection every 2 ms: the time from
// the spawn until that pixel shows the box, and the processor time of the group's processes up to then; null when
// no paint is seen in 20 s.
async function firstPaint(watcher, program, session, runtimeDir) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'tavrix-bench-'));
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: `${home}/data`, XDG_CONFIG_HOME: `${home}/config`,
    XDG_STATE_HOME: `${home}/state`, XDG_CACHE_HOME: `${home}/cache`, XDG_RUNTIME_DIR: runtimeDir, TAVRIX_LOG: '',
    DBUS_SESSION_BUS_ADDRESS: session.address };
  delete env.NO_AT_BRIDGE;
  delete env.GTK_A11Y;
  const watch = spawn(watcher, ['Tavrix', String(WATCH.x), String(WATCH.y), WATCH.colour, '20', program], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  watch.stdout.on('data', (d) => { out += d; });
  await new Promise((r) => watch.once('exit', r));
  const pid = Number((out.match(/^pid (\d+)$/m) || [])[1]);
  const painted = out.match(/^painted ([\d.]+) cpu ([\d.]+)$/m);
  if (pid > 0) {
    try { process.kill(-pid, 'SIGTERM'); } catch {}
    // The web view's own processes leave with the group; wait for them before the folder goes.
    const alive = () => { try { process.kill(-pid, 0); return true; } catch { return false; } };
    for (let t = 0; t < 100 && alive(); ++t) await new Promise((r) => setTimeout(r, 50));
  }
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  if (!painted) console.log(`webkitgtk: ${path.basename(program)}: no paint seen in 20 s (${out.trim().split('\n').pop()})`);
  return painted ? { ms: Number(painted[1]), cpu: Number(painted[2]) } : null;
}

// Where the page's own time goes, seen from inside it: the test build of the host (the program with the test hooks)
// started like the program, with a page script that notes, from the page's navigation start, the document's
// commit (the first script at document start), the page script's first statement (its theme, the first write of
// `data-theme`), the end of `init` (DOMContentLoaded), the load event and the first contentful paint, and reports
// them as a command name, which the bridge logs (at debug level, on standard output). Medians of `runs` starts; null without the host.
const PROBE = `if (label === 'main') {
  const at = { commit: performance.now() };
  let themes = 0;
  const set = Element.prototype.setAttribute;
  Element.prototype.setAttribute = function (n, v) {
    if (n === 'data-theme' && ++themes === 1) at.script = performance.now();
    return set.call(this, n, v);
  };
  document.addEventListener('DOMContentLoaded', () => setTimeout(() => { at.init = performance.getEntriesByType('navigation')[0].domContentLoadedEventEnd; }), { once: true });
  window.addEventListener('load', () => setTimeout(() => {
    at.load = performance.getEntriesByType('navigation')[0].loadEventStart;
    const fcp = performance.getEntriesByName('first-contentful-paint')[0];
    if (fcp) at.paint = fcp.startTime;
    window.tavrix.core.invoke('e2e-report:breakdown,' + Object.entries(at).map(([k, v]) => k + '=' + Math.round(v)).join(',')).catch(() => {});
  }, 300));
}`;

async function webkitBreakdown(session, runtimeDir, runs = 5) {
  const host = path.join(build, 'tests/desktop/tavrix-test-host');
  if (!fs.existsSync(host)) return null;
  const probe = path.join(runtimeDir, 'probe.js');
  fs.writeFileSync(probe, PROBE);
  const seen = [];
  for (let i = 0; i < runs; ++i) {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'tavrix-bench-'));
    const env = { ...process.env, HOME: home, XDG_DATA_HOME: `${home}/data`, XDG_CONFIG_HOME: `${home}/config`,
      XDG_STATE_HOME: `${home}/state`, XDG_CACHE_HOME: `${home}/cache`, XDG_RUNTIME_DIR: runtimeDir,
      TAVRIX_LOG: 'tavrix::desktop::bridge=debug', DBUS_SESSION_BUS_ADDRESS: session.address };
    const child = spawn(host, ['--data-dir', `${home}/app`, '--page-script', probe], { env, stdio: ['ignore', 'pipe', 'ignore'], detached: true });
    const line = await new Promise((resolve) => {
      let out = '';
      const timer = setTimeout(() => resolve(null), 20000);
      child.stdout.on('data', (d) => {
        out += d;
        const m = out.match(/e2e-report:breakdown,([\w=,]+)/);
        if (m) { clearTimeout(timer); resolve(m[1]); }
      });
      child.once('exit', () => { clearTimeout(timer); resolve(null); });
    });
    try { process.kill(-child.pid, 'SIGTERM'); } catch {}
    const alive = () => { try { process.kill(-child.pid, 0); return true; } catch { return false; } };
    for (let t = 0; t < 100 && alive(); ++t) await new Promise((r) => setTimeout(r, 50));
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    if (line) seen.push(Object.fromEntries(line.split(',').map((kv) => kv.split('=')).map(([k, v]) => [k, Number(v)])));
  }
  if (!seen.length) return undefined;
  const keys = ['commit', 'script', 'init', 'paint', 'load'];
  return Object.fromEntries(keys.filter((k) => seen.every((x) => k in x)).map((k) => [k, median(seen.map((x) => x[k]))]));
}

// The program's first paint, and beside it the engine's floor: a bare WebKitGTK window (bench_pages_engine_floor)
// started the same way, the two taking turns so that both see the same machine.
async function webkitFirstPaint(runs = Number(process.env.PAGE_SPEED_RUNS) || 7) {
  const program = path.join(build, 'desktop/tavrix');
  const floor = path.join(build, 'bench/bench_pages_engine_floor');
  const watcher = path.join(build, 'bench/bench_pages_paint_watch');
  if (!process.env.DISPLAY || !fs.existsSync(program) || !fs.existsSync(watcher)) return null;
  const runtimeDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavrix-bench-session-'));
  fs.chmodSync(runtimeDir, 0o700);
  const session = await startDesktopSession(runtimeDir);
  if (!session) {
    fs.rmSync(runtimeDir, { recursive: true, force: true });
    console.log('webkitgtk: no session bus could be started');
    return undefined;
  }
  const measured = { program: [], floor: [] };
  try {
    for (let i = 0; i < runs; ++i) {
      if (fs.existsSync(floor)) {
        const f = await firstPaint(watcher, floor, session, runtimeDir);
        if (f) measured.floor.push(f);
      }
      const p = await firstPaint(watcher, program, session, runtimeDir);
      if (p) measured.program.push(p);
    }
    measured.breakdown = await webkitBreakdown(session, runtimeDir);
  } finally {
    session.end();
    await new Promise((r) => setTimeout(r, 300));
    fs.rmSync(runtimeDir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
  const line = (name, xs) => console.log(`webkitgtk: ${name}: starts ${xs.map((x) => x.ms.toFixed(0)).join(', ')} ms`
    + ` (median ${median(xs.map((x) => x.ms)).toFixed(0)} ms); processor time of its processes up to the paint`
    + ` ${xs.map((x) => x.cpu.toFixed(0)).join(', ')} ms (median ${median(xs.map((x) => x.cpu)).toFixed(0)} ms)`);
  if (measured.floor.length) line('engine floor (a bare WebKitGTK window)', measured.floor);
  else console.log('webkitgtk: engine floor not measured (bench_pages_engine_floor not built)');
  if (measured.program.length) line('program', measured.program);
  const b = measured.breakdown;
  if (b) {
    console.log(`webkitgtk: inside the page (test build of the host, medians, ms from its navigation start): committed ${b.commit},`
      + ` page script's first statement ${b.script}, init done ${b.init}, first contentful paint ${b.paint}, load ${b.load}`);
  } else if (b === undefined) console.log('webkitgtk: inside the page: no report from the test build of the host');
  if (!measured.program.length) return undefined;
  const ms = median(measured.program.map((x) => x.ms));
  const floorMs = measured.floor.length ? median(measured.floor.map((x) => x.ms)) : null;
  return { ms, floorMs, rounds: runs };
}

if (!process.env.SKIP_CHROMIUM) {
  const profileMs = await chromiumProfile();
  console.log(`chromium: profile with 20 match cards: ${profileMs.toFixed(1)} ms of script time (goal < 50 ms)`);
  const detailMs = await chromiumMatchDetail();
  if (detailMs === null) console.log('chromium: match detail skipped (the shared fixtures are absent)');
  else console.log(`chromium: match detail of 10 participants and a 38-minute timeline chart: ${detailMs.toFixed(1)} ms of script time (goal < 50 ms)`);
}
const paintMs = await webkitFirstPaint();
if (paintMs === null) console.log('webkitgtk: skipped (needs an X display, the built program and the benchmarks)');
else if (paintMs === undefined) console.log('webkitgtk: the page was not seen painted in any start');
else {
  console.log(`webkitgtk: main window first paint ${paintMs.ms.toFixed(0)} ms after start`);
  if (paintMs.floorMs !== null) {
    console.log(`webkitgtk: first paint: program ${paintMs.ms.toFixed(0)} ms, engine floor ${paintMs.floorMs.toFixed(0)} ms,`
      + ` ratio ${(paintMs.ms / paintMs.floorMs).toFixed(2)} (goal at most 1.10; ${paintMs.rounds} rounds in turns, medians)`);
  }
}
