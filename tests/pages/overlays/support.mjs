// What the tests of the small windows (the five in-game overlays and the post-game page) share: their windows,
// a paused page clock, waiting on the stub bridge, and Live Client Data documents built from the fields a case is
// about.
import assert from 'node:assert/strict';
import { StubBridge } from '../support/bridge.mjs';

// Each small page, its window label and the size its opener gives the window.
export const SMALL_PAGES = {
  overlay: { path: '/overlay.html', label: 'overlay', viewport: { width: 260, height: 160 }, content: 'timer-list' },
  skill: { path: '/skill-overlay.html', label: 'skill-overlay', viewport: { width: 300, height: 100 }, content: 'skill-content' },
  objective: { path: '/objective-overlay.html', label: 'objective-overlay', viewport: { width: 250, height: 200 }, content: 'objective-content' },
  benchmark: { path: '/benchmark-overlay.html', label: 'benchmark-overlay', viewport: { width: 220, height: 120 }, content: 'benchmark-content' },
  loading: { path: '/loading-insights.html', label: 'loading-insights', viewport: { width: 800, height: 500 }, content: 'insights-content' },
  postgame: { path: '/postgame.html?matchId=EUW1_7261321891', label: 'postgame', viewport: { width: 500, height: 600 }, content: 'player-list' },
};

// The quiet answers of each small page: no game, nothing scored.
export const QUIET = {
  overlay: { get_settings: {}, get_flash_timers: [] },
  skill: { get_settings: {}, get_champion_names_map: {}, get_game_client_data: null },
  objective: { get_settings: {}, get_live_objectives: null },
  benchmark: { get_settings: {}, get_champion_names_map: {}, get_game_client_data: null },
  loading: { get_settings: {}, get_monitor_status: { active: false, inGame: false, puuid: null, platform: null }, get_game_client_data: null },
  postgame: { get_postgame_scores: null },
};
export const OVERLAYS = ['overlay', 'skill', 'objective', 'benchmark', 'loading'];
export const ALL = [...OVERLAYS, 'postgame'];

export const PAGE_TEXT = {
  overlay: { title: 'Flash Timers', close: false },
  skill: { title: 'Skill Order', close: true },
  objective: { title: 'Objective Timers', close: true },
  benchmark: { title: 'Benchmarks', close: true },
  loading: { title: 'Loading Insights', close: true },
  postgame: { title: 'Post-Game Analysis', close: false },
};

export const T0 = Date.UTC(2025, 0, 15, 20, 0, 0);

// Options of a case on one small page, with the page clock installed and paused before the page loads: no timer
// of the page fires unless the case runs the clock. `beforeLoad` still runs after the pause.
export function smallPage(name, options = {}) {
  const p = SMALL_PAGES[name];
  const { beforeLoad, ...rest } = options;
  return {
    path: p.path,
    label: p.label,
    viewport: p.viewport,
    clock: { time: T0 },
    beforeLoad: async (ctx) => {
      await ctx.page.clock.pauseAt(T0 + 1000);
      if (beforeLoad) await beforeLoad(ctx);
    },
    ...rest,
  };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits (in real time) until fn() holds; fails with `what` after `timeout` ms.
export async function until(fn, what = 'the condition', timeout = 20000) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await fn()) return;
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}`);
    await sleep(10);
  }
}

// Lets the page take in every answer already sent: a few round trips through its task queue.
export async function settle(page, rounds = 3) {
  for (let i = 0; i < rounds; ++i) await page.evaluate(() => new Promise((resolve) => queueMicrotask(resolve)));
}

// Waits until the page has called `cmd` `count` times in all, then lets it take in the answer.
export async function calls(page, bridge, cmd, count) {
  await until(() => bridge.callsOf(cmd).length >= count, `${count} calls of ${cmd} (have ${bridge.callsOf(cmd).length})`);
  await settle(page);
}

// Runs the page clock by `ms` and lets the page take in what it started.
export async function tick(page, ms) {
  await page.clock.runFor(ms);
  await settle(page);
}

// One tick of `ms` that ends in a call of `cmd`: waits for that call and lets the page take in its answer.
export async function pollOnce(page, bridge, ms, cmd) {
  const before = bridge.callsOf(cmd).length;
  await tick(page, ms);
  await calls(page, bridge, cmd, before + 1);
}

export async function html(page, id) {
  return page.evaluate((i) => document.getElementById(i).innerHTML, id);
}

export async function text(page, selector) {
  return page.evaluate((s) => {
    const el = document.querySelector(s);
    return el ? el.textContent : null;
  }, selector);
}

export async function texts(page, selector) {
  return page.evaluate((s) => [...document.querySelectorAll(s)].map((el) => el.textContent), selector);
}

export async function classes(page, selector) {
  return page.evaluate((s) => [...document.querySelectorAll(s)].map((el) => el.className), selector);
}

// Waits until the element's text reads `expected`.
export async function textIs(page, selector, expected) {
  await until(async () => (await text(page, selector)) === expected, `${selector} to read ${JSON.stringify(expected)} (reads ${JSON.stringify(await text(page, selector))})`);
}

// A Live Client Data document (allgamedata) with only what the overlays read.
export function liveDoc({ active = { summonerName: 'Me' }, players = [], gameTime = 600 } = {}) {
  return {
    activePlayer: { level: 6, currentGold: 500, ...active },
    allPlayers: players.map((p) => ({
      championName: 'Ahri', team: 'ORDER', scores: { creepScore: 0, kills: 0, deaths: 0, assists: 0, wardScore: 0 }, ...p,
    })),
    events: { Events: [] },
    gameData: { gameMode: 'CLASSIC', gameTime, mapNumber: 11 },
  };
}

// The names map of the static data (numeric id as text -> static-data id), for the champions the cases use.
export const NAMES_MAP = {
  1: 'Annie', 24: 'Jax', 103: 'Ahri', 64: 'LeeSin', 145: 'Kaisa', 20: 'Nunu', 62: 'MonkeyKing', 888: 'Renata',
  143: 'Zyra', 21: 'MissFortune', 31: 'Chogath', 7: 'Leblanc',
};

// A stub bridge whose page API the page cannot see until the case calls release(): window.tavrix reads as
// undefined until then, as in a window whose bridge comes up late.
export class LateBridge extends StubBridge {
  async attach(context) {
    await context.addInitScript(() => {
      const define = Object.defineProperty;
      Object.defineProperty = function (target, name, descriptor) {
        if (target === window && name === 'tavrix') {
          const api = descriptor.value;
          window.__releaseBridge = () => { window.__bridgeReleased = true; };
          return define(target, name, { configurable: true, get: () => (window.__bridgeReleased ? api : undefined) });
        }
        return define(target, name, descriptor);
      };
    });
    await super.attach(context);
  }

  async release() {
    await this.page.evaluate(() => window.__releaseBridge());
  }
}

// Loads the page again (the case's next load) and waits for its first call of `cmd` after it; returns that call's
// arguments.
export async function reloadFor(page, bridge, cmd) {
  const before = bridge.callsOf(cmd).length;
  await page.reload();
  await calls(page, bridge, cmd, before + 1);
  return bridge.callsOf(cmd)[before];
}
