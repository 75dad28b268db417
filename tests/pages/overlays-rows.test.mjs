// The overlays write only what changed between two polls: rows whose text is the same keep their elements, a
// changed text is set in place (a running pulse goes on), and an element whose classes changed is replaced.
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { calls, pollOnce, smallPage } from './overlays/support.mjs';

const { pageTest } = pageSuite();

function timer(over = {}) {
  return {
    enemyIndex: 0, championName: 'Ahri', riotId: '', rankTier: '', rankDivision: '', hasFlash: true,
    hasCosmicInsight: false, state: 'ready', remainingSeconds: 0, ...over,
  };
}

// Notes every element and text node of the content, and from now on every change made to it.
async function watch(page, id) {
  await page.evaluate((i) => {
    const root = document.getElementById(i);
    window.__nodes = [...root.querySelectorAll('*')];
    window.__changes = [];
    new MutationObserver((list) => {
      for (const m of list) window.__changes.push(m.type === 'characterData' ? `text ${m.target.nodeValue}` : `${m.type} ${m.target.className || m.target.id}`);
    }).observe(root, { subtree: true, childList: true, characterData: true, attributes: true });
  }, id);
}
// Per element noted by watch(): whether it is still in the content.
const kept = (page, id) => page.evaluate((i) => window.__nodes.map((n) => document.getElementById(i).contains(n)), id);
const changes = (page) => page.evaluate(() => window.__changes.slice());

// Poll by poll: the flash list, then which noted elements are still there and the changes made.
const FLASH_STEPS = [
  // the first timer's seconds go down: only its status text is set
  [[timer({ state: 'running', remainingSeconds: 100.5 }), timer({ enemyIndex: 1, championName: 'Zed' })],
    [true, true, true, true, true, true, true, true], ['text 1:40']],
  // nothing shown changes (100.2 s is still 1:40): nothing is written
  [[timer({ state: 'running', remainingSeconds: 100.2 }), timer({ enemyIndex: 1, championName: 'Zed' })],
    [true, true, true, true, true, true, true, true], []],
];

pageTest('flash rows: an unchanged row and an unchanged poll write nothing, a new time sets one text', async ({ page, bridge }) => {
  await calls(page, bridge, 'get_flash_timers', 1);
  await watch(page, 'timer-list');
  for (const [, expectedKept, expectedChanges] of FLASH_STEPS) {
    await page.evaluate(() => { window.__changes = []; });
    await pollOnce(page, bridge, 100, 'get_flash_timers');
    assert.deepEqual(await kept(page, 'timer-list'), expectedKept);
    assert.deepEqual(await changes(page), expectedChanges);
  }
  // A timer that turns ready changes its status element's class: that element is replaced, the rest stays.
  await page.evaluate(() => { window.__changes = []; });
  await pollOnce(page, bridge, 100, 'get_flash_timers');
  assert.deepEqual(await kept(page, 'timer-list'), [true, true, true, false, true, true, true, true]);
  assert.deepEqual(await page.$$eval('#timer-list .timer-status', (els) => els.map((e) => `${e.className}|${e.textContent}`)),
    ['timer-status ready|READY', 'timer-status ready|READY']);
  // One row fewer: the second row goes, the first stays.
  await pollOnce(page, bridge, 100, 'get_flash_timers');
  assert.deepEqual(await page.$$eval('#timer-list .timer-row', (els) => els.map((e) => e.textContent)), ['AhriREADY']);
  assert.equal(await page.evaluate(() => window.__nodes[0] === document.querySelector('#timer-list .timer-row')), true);
}, smallPage('overlay', {
  answers: {
    get_settings: {},
    get_flash_timers: (args, n) => [
      [timer({ state: 'running', remainingSeconds: 101.5 }), timer({ enemyIndex: 1, championName: 'Zed' })],
      ...FLASH_STEPS.map(([list]) => list),
      [timer(), timer({ enemyIndex: 1, championName: 'Zed' })],
      [timer()],
    ][Math.min(n, FLASH_STEPS.length + 2)],
  },
}));

pageTest('a critical objective timer pulses on while its seconds count down', async ({ page, bridge }) => {
  await calls(page, bridge, 'get_live_objectives', 1);
  const first = await page.evaluate(() => {
    const [pulse] = document.getAnimations();
    window.__pulse = pulse;
    window.__row = document.querySelector('.obj-row');
    return [pulse.animationName, document.querySelector('.obj-timer').textContent];
  });
  assert.deepEqual(first, ['obj-pulse', '0:20']);
  await pollOnce(page, bridge, 1000, 'get_live_objectives');
  const second = await page.evaluate(() => [
    document.querySelector('.obj-timer').textContent,
    document.querySelector('.obj-row') === window.__row,
    document.getAnimations().length === 1 && document.getAnimations()[0] === window.__pulse,
  ]);
  assert.deepEqual(second, ['0:19', true, true]);
}, smallPage('objective', {
  answers: {
    get_settings: {},
    get_live_objectives: (args, n) => ({ gameTime: 880 + n, events: [{ EventName: 'DragonKill', EventTime: 600, DragonType: 'Fire' }] }),
  },
}));
