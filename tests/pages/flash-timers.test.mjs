// The flash-timer overlay: each enemy's Flash state as the native list gives it, ten polls a second while the
// document is visible, none while it is hidden.
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { HOSTILE, deferred } from './support/fixtures.mjs';
import { calls, classes, html, pollOnce, settle, smallPage, texts, tick, until } from './overlays/support.mjs';

const { pageTest } = pageSuite();

function timer(over = {}) {
  return {
    enemyIndex: 0, championName: 'Ahri', riotId: 'Enemy#EUW', rankTier: 'GOLD', rankDivision: 'II', hasFlash: true,
    hasCosmicInsight: false, state: 'ready', remainingSeconds: 0, ...over,
  };
}

async function rows(page) {
  return page.evaluate(() => [...document.querySelectorAll('#timer-list .timer-row')].map((row) => {
    const [champ, ci, status] = row.children;
    return [champ.textContent, ci.textContent, status.className, status.textContent];
  }));
}

const ROW_CASES = [
  // timer fields, then [name, CI marker, status classes, status text]
  [{ state: 'running', remainingSeconds: 254.237 }, ['Ahri', '', 'timer-status running', '4:14']],
  [{ state: 'running', remainingSeconds: 60 }, ['Ahri', '', 'timer-status running', '1:00']],
  [{ state: 'running', remainingSeconds: 59.9 }, ['Ahri', '', 'timer-status running', '0:59']],
  [{ state: 'running', remainingSeconds: 9.5 }, ['Ahri', '', 'timer-status running', '0:09']],
  [{ state: 'running', remainingSeconds: 0.4 }, ['Ahri', '', 'timer-status running', '0:00']],
  [{ state: 'ready' }, ['Ahri', '', 'timer-status ready', 'READY']],
  [{ state: 'cooling' }, ['Ahri', '', 'timer-status ready', 'READY']],
  [{ hasFlash: false, state: 'running', remainingSeconds: 120 }, ['Ahri', '', 'timer-status no-flash', 'No Flash']],
  [{ hasFlash: false, state: 'ready' }, ['Ahri', '', 'timer-status no-flash', 'No Flash']],
  [{ hasCosmicInsight: true, state: 'running', remainingSeconds: 230.5 }, ['Ahri', 'CI', 'timer-status running', '3:50']],
  [{ championName: undefined }, ['', '', 'timer-status ready', 'READY']],
  [{ championName: 'Kog<Maw' }, ['Kog<Maw', '', 'timer-status ready', 'READY']],
  [{ championName: 0 }, ['0', '', 'timer-status ready', 'READY']],
  ...HOSTILE.map((name) => [{ championName: name }, [name, '', 'timer-status ready', 'READY']]),
];

pageTest('every timer is one row in the order received: name, Cosmic Insight marker and status', async ({ page, bridge }) => {
  await calls(page, bridge, 'get_flash_timers', 1);
  assert.deepEqual(await rows(page), ROW_CASES.map(([, row]) => row));
  assert.equal(await page.evaluate(() => window.__pwned ?? null), null);
  // The status colours: ready, running, no Flash.
  const colors = await page.evaluate(() => Object.fromEntries(['ready', 'running', 'no-flash'].map((c) => [c,
    getComputedStyle(document.querySelector(`.timer-status.${c}`)).color])));
  assert.deepEqual(colors, { ready: 'rgb(76, 175, 80)', running: 'rgb(232, 232, 240)', 'no-flash': 'rgb(140, 140, 168)' });
}, smallPage('overlay', { answers: { get_settings: {}, get_flash_timers: ROW_CASES.map(([t]) => timer(t)) } }));

pageTest('an empty list or null shows "No active game"', async ({ page, bridge }) => {
  for (const [n, expected] of [[1, 'No active game'], [2, 'Ahri'], [3, 'No active game']]) {
    if (n > 1) await pollOnce(page, bridge, 100, 'get_flash_timers');
    else await calls(page, bridge, 'get_flash_timers', 1);
    assert.deepEqual(await texts(page, '#timer-list > *'), [expected === 'Ahri' ? 'AhriREADY' : expected]);
  }
  assert.deepEqual(await classes(page, '#timer-list > *'), ['overlay-idle']);
}, smallPage('overlay', { answers: { get_settings: {}, get_flash_timers: (args, n) => [[], [timer()], null][n] } }));

pageTest('a font size of 20 makes the names 20 px and the CI marker 15 px; the status keeps its width', async ({ page, bridge }) => {
  await calls(page, bridge, 'get_flash_timers', 1);
  await calls(page, bridge, 'get_settings', 1);
  const sizes = await page.evaluate(() => {
    const style = (s) => getComputedStyle(document.querySelector(s));
    return {
      list: document.getElementById('timer-list').style.fontSize,
      name: style('.timer-champ').fontSize,
      ci: style('.timer-ci').fontSize,
      status: style('.timer-status').minWidth,
    };
  });
  assert.deepEqual(sizes, { list: '20px', name: '20px', ci: '15px', status: '56px' });
}, smallPage('overlay', {
  answers: { get_settings: { overlayOpacity: 0.85, overlayFontSize: 20 }, get_flash_timers: [timer({ hasCosmicInsight: true })] },
}));

pageTest('the page polls every 100 ms; a failed poll leaves the rows as they were and the next one tries again', async ({ page, bridge }) => {
  await calls(page, bridge, 'get_flash_timers', 1);
  assert.deepEqual(await texts(page, '.timer-status'), ['4:14']);
  await pollOnce(page, bridge, 100, 'get_flash_timers');
  assert.deepEqual(await texts(page, '.timer-status'), ['4:14']);
  await pollOnce(page, bridge, 100, 'get_flash_timers');
  assert.deepEqual(await texts(page, '.timer-status'), ['4:13']);
  // 99 ms after a poll no other poll has run.
  await tick(page, 99);
  assert.equal(bridge.callsOf('get_flash_timers').length, 3);
  await pollOnce(page, bridge, 1, 'get_flash_timers');
  assert.deepEqual(bridge.callsOf('get_flash_timers'), [{}, {}, {}, {}]);
  assert.deepEqual(await texts(page, '.timer-status'), ['READY']);
}, smallPage('overlay', {
  answers: {
    get_settings: {},
    get_flash_timers: (args, n) => {
      if (n === 1) throw 'stub failure';
      return [[timer({ state: 'running', remainingSeconds: 254.2 })], null, [timer({ state: 'running', remainingSeconds: 253.1 })],
        [timer()]][n];
    },
  },
}));

const late = deferred();
pageTest('a call that outlasts its 1.5 s limit ends the poll; its late answer is dropped and the next poll calls again', async ({ page, bridge }) => {
  await calls(page, bridge, 'get_flash_timers', 1);
  assert.deepEqual(await texts(page, '.timer-champ'), ['Annie']);
  await pollOnce(page, bridge, 100, 'get_flash_timers');  // the slow call
  // The ticks inside the running poll are skipped.
  for (let i = 0; i < 14; ++i) await tick(page, 100);
  assert.equal(bridge.callsOf('get_flash_timers').length, 2);
  await tick(page, 99);
  assert.equal(bridge.callsOf('get_flash_timers').length, 2);
  // At 1500 ms the limit ends the poll; the tick at that moment finds it still running, the next one polls.
  await tick(page, 1);
  await pollOnce(page, bridge, 100, 'get_flash_timers');
  assert.deepEqual(await texts(page, '.timer-champ'), ['Zed']);
  late.resolve([timer({ championName: 'Late' })]);
  await settle(page);
  await tick(page, 0);
  assert.deepEqual(await texts(page, '.timer-champ'), ['Zed']);
}, smallPage('overlay', {
  answers: {
    get_settings: {},
    get_flash_timers: (args, n) => (n === 1 ? late.promise : [timer({ championName: n === 0 ? 'Annie' : 'Zed' })]),
  },
}));

async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await settle(page);
}

pageTest('while the document is hidden no command is called; shown again, the page polls at once', async ({ page, bridge }) => {
  await calls(page, bridge, 'get_flash_timers', 1);
  await pollOnce(page, bridge, 100, 'get_flash_timers');
  await setHidden(page, true);
  const names = bridge.commandNames().length;
  await tick(page, 5000);
  assert.equal(bridge.commandNames().length, names);
  // Visible again: one poll at once, without the clock moving, then one every 100 ms.
  await setHidden(page, false);
  await calls(page, bridge, 'get_flash_timers', 3);
  await pollOnce(page, bridge, 100, 'get_flash_timers');
  assert.equal(bridge.callsOf('get_flash_timers').length, 4);
  // Hidden and shown twice in a row: still one timer.
  await setHidden(page, true);
  await setHidden(page, false);
  await calls(page, bridge, 'get_flash_timers', 5);
  await setHidden(page, false);
  await settle(page);
  assert.equal(bridge.callsOf('get_flash_timers').length, 5);
  await pollOnce(page, bridge, 100, 'get_flash_timers');
  await settle(page);
  assert.equal(bridge.callsOf('get_flash_timers').length, 6);
  assert.match(await html(page, 'timer-list'), /No active game/);
}, smallPage('overlay', { answers: { get_settings: {}, get_flash_timers: [] } }));

pageTest('a poll whose rows are unchanged leaves the list untouched; a changed one writes it again', async ({ page, bridge }) => {
  await calls(page, bridge, 'get_flash_timers', 1);
  await page.evaluate(() => {
    window.__writes = 0;
    new MutationObserver((records) => { window.__writes += records.length; })
      .observe(document.getElementById('timer-list'), { childList: true, subtree: true, characterData: true });
  });
  // Polls 2 and 3 answer what poll 1 did; poll 4 a new time, poll 5 the same again, poll 6 the empty list twice.
  const writes = [];
  for (let n = 2; n <= 7; ++n) {
    await pollOnce(page, bridge, 100, 'get_flash_timers');
    await settle(page);
    writes.push(await page.evaluate(() => window.__writes));
  }
  assert.deepEqual(writes.map((w, i) => w > (i ? writes[i - 1] : 0)), [false, false, true, false, true, false]);
  assert.match(await html(page, 'timer-list'), /No active game/);
}, smallPage('overlay', {
  answers: {
    get_settings: {},
    get_flash_timers: (args, n) => {
      if (n <= 2) return [timer({ state: 'running', remainingSeconds: 254.2 })];
      if (n <= 4) return [timer({ state: 'running', remainingSeconds: 253.1 })];
      return [];
    },
  },
}));
