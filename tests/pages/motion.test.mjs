// The main window's endless animations: what runs on each page while the window has the focus, the rest at the first
// frame once the window has been away from the focus for 10 s or when reduced motion is asked for, and nothing
// animated out of view. Timers run on Playwright's clock; the focus changes are the window's own events.
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { lookupAnswer, matches } from './support/fixtures.mjs';
import { mainPageAnswers, search, searchAnswers } from './support/main-page.mjs';
import { liveAnswer } from './support/live.mjs';

const { pageTest } = pageSuite();

// The running CSS animations as "name@element", the element named by its id or first class.
const running = (page) => page.evaluate(() => document.getAnimations()
  .filter((a) => a.animationName && a.playState === 'running')
  .map((a) => `${a.animationName}@${a.effect.target.id || a.effect.target.classList[0]}`)
  .sort());
const logoFilter = (page) => page.$eval('.logo-icon', (el) => getComputedStyle(el).filter);
const FIRST_GLOW = 'drop-shadow(rgba(59, 226, 226, 0.3) 0px 0px 8px)';
const windowEvent = (page, type) => page.evaluate((t) => window.dispatchEvent(new FocusEvent(t)), type);

async function showProfile(page) {
  await search(page, 'Player', 'EUW');
  await page.waitForSelector('#page-profile.active');
  await page.waitForSelector('#monitor-status.monitoring');
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
}
async function showLive(page) {
  await showProfile(page);
  await page.click('#btn-live-game');
  await page.waitForSelector('#page-live.active');
}
const quietLive = { get_live_game: liveAnswer(), detect_premades: [], get_pregame_analysis: null, get_live_objectives: null };

// Each page at rest with the focus: only its own endless animations run, nothing of the pages that are not shown.
const PAGES = [
  { name: 'search', open: async () => {}, animations: ['logo-glow@logo-icon'] },
  { name: 'profile with the monitor running', open: showProfile, animations: ['blink@monitor-status-dot'] },
  { name: 'live', open: showLive, animations: ['blink@live-dot'] },
];

for (const { name, open, animations } of PAGES) {
  pageTest(`${name}: its endless animations run while focused, rest after 10 s away from the focus and run again with it`, async ({ page }) => {
    await open(page);
    await page.waitForFunction((n) => document.getAnimations().filter((a) => a.animationName).length >= n, animations.length);
    assert.deepEqual(await running(page), animations);

    await windowEvent(page, 'blur');
    await page.clock.runFor(9999);
    assert.deepEqual(await running(page), animations, 'still running before 10 s');
    await page.clock.runFor(1);
    await page.waitForFunction(() => document.getAnimations().filter((a) => a.animationName).length === 0);
    assert.deepEqual(await running(page), []);

    await windowEvent(page, 'focus');
    await page.waitForFunction((n) => document.getAnimations().filter((a) => a.animationName).length >= n, animations.length);
    assert.deepEqual(await running(page), animations);
  }, { clock: true, answers: searchAnswers(lookupAnswer(), quietLive) });

  pageTest(`${name}: reduced motion rests every endless animation from the start`, async ({ page }) => {
    await open(page);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    assert.deepEqual(await running(page), []);
    // Focus events change nothing while reduced motion is asked for.
    await windowEvent(page, 'blur');
    await windowEvent(page, 'focus');
    assert.deepEqual(await running(page), []);
  }, { answers: searchAnswers(lookupAnswer(), quietLive), beforeLoad: ({ page }) => page.emulateMedia({ reducedMotion: 'reduce' }) });
}

pageTest('the logo glow is drawn over the emblem alone, which stays centred, 16 px above the title', async ({ page }) => {
  const box = (selector) => page.$eval(selector, (el) => { const r = el.getBoundingClientRect(); return { left: r.left, width: r.width, top: r.top, bottom: r.bottom }; });
  const [glowing, emblem, column] = [await box('.logo-icon'), await box('.logo-icon svg'), await box('.search-logo')];
  assert.deepEqual([glowing.left, glowing.width], [emblem.left, emblem.width], 'the glowing element spans only the emblem');
  assert.ok(Math.abs(emblem.left + emblem.width / 2 - (column.left + column.width / 2)) <= 0.5, 'the emblem is centred');
  const below = await page.$eval('.logo-icon', (el) => el.nextElementSibling.getBoundingClientRect().top);
  assert.ok(Math.abs(below - glowing.bottom - 16) <= 0.5, `16 px between the emblem and what follows it (${below - glowing.bottom})`);
}, { answers: mainPageAnswers() });

pageTest('the logo rests at its first frame (the 8 px glow), focused again it pulses from that frame', async ({ page }) => {
  await windowEvent(page, 'blur');
  await page.clock.runFor(10000);
  await page.waitForFunction(() => document.getAnimations().length === 0);
  assert.equal(await logoFilter(page), FIRST_GLOW);
  await windowEvent(page, 'focus');
  await page.waitForFunction(() => document.getAnimations().length === 1);
  const [glow] = await page.evaluate(() => document.getAnimations().map((a) => a.effect.getKeyframes()[0].filter));
  assert.equal(glow, FIRST_GLOW);
}, { clock: true, answers: mainPageAnswers() });

pageTest('reduced motion: the logo shows the first frame of its glow', async ({ page }) => {
  assert.equal(await logoFilter(page), FIRST_GLOW);
  assert.deepEqual(await running(page), []);
}, { answers: mainPageAnswers(), beforeLoad: ({ page }) => page.emulateMedia({ reducedMotion: 'reduce' }) });

pageTest('focus back within 10 s keeps the animations running, and the next absence counts its 10 s afresh', async ({ page }) => {
  const logo = ['logo-glow@logo-icon'];
  await windowEvent(page, 'blur');
  await page.clock.runFor(6000);
  await windowEvent(page, 'focus');
  await page.clock.runFor(1000);
  await windowEvent(page, 'blur');
  await page.clock.runFor(9000);
  assert.deepEqual(await running(page), logo);
  await page.clock.runFor(1000);
  await page.waitForFunction(() => document.getAnimations().length === 0);
  // An element's own blur (the focus leaving a field) is not the window's.
  await windowEvent(page, 'focus');
  await page.focus('#input-game-name');
  await page.$eval('#input-game-name', (el) => el.blur());
  await page.clock.runFor(20000);
  assert.deepEqual(await running(page), logo);
}, { clock: true, answers: mainPageAnswers() });

pageTest('a window that starts without the focus rests after 10 s', async ({ page }) => {
  await page.clock.runFor(9999);
  assert.deepEqual(await running(page), ['logo-glow@logo-icon']);
  await page.clock.runFor(1);
  await page.waitForFunction(() => document.getAnimations().length === 0);
}, {
  clock: true,
  answers: mainPageAnswers(),
  beforeLoad: ({ context }) => context.addInitScript(() => { Document.prototype.hasFocus = () => false; }),
});

pageTest('the monitor dot scrolled out of view does not blink; back in view it blinks again', async ({ page }) => {
  await showProfile(page);
  await page.waitForFunction(() => document.querySelectorAll('.match-card').length === 10);
  await page.waitForFunction(() => document.getAnimations().filter((a) => a.animationName).length === 1);
  assert.deepEqual(await running(page), ['blink@monitor-status-dot']);
  await page.$eval('#page-profile', (el) => { el.scrollTop = el.scrollHeight; });
  await page.waitForFunction(() => document.getAnimations().filter((a) => a.animationName).length === 0);
  await page.$eval('#page-profile', (el) => { el.scrollTop = 0; });
  await page.waitForFunction(() => document.getAnimations().filter((a) => a.animationName).length === 1);
  assert.deepEqual(await running(page), ['blink@monitor-status-dot']);
}, { viewport: { width: 1400, height: 500 }, answers: searchAnswers(lookupAnswer(), { get_match_history: matches(10) }) });
