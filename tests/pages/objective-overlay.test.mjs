// The objective-timer overlay: respawn countdowns of dragon, elder dragon, Baron and Rift Herald from the game's
// kill events, with their urgency at the game time of each poll.
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { realFixture } from './support/fixtures.mjs';
import { calls, pollOnce, settle, smallPage, text, textIs } from './overlays/support.mjs';

const { pageTest } = pageSuite();

const kill = (EventName, EventTime, extra = {}) => ({ EventID: 1, EventName, EventTime, ...extra });

async function rows(page) {
  return page.evaluate(() => [...document.querySelectorAll('#objective-content .obj-row')].map((row) => [
    row.className.replace('obj-row ', ''),
    row.querySelector('.obj-icon').textContent,
    row.querySelector('.obj-name').textContent,
    row.querySelector('.obj-timer').textContent,
  ]));
}

// Polls the page once per game time of `times` (the first at start) and checks what it shows at each.
async function walk(page, bridge, steps) {
  for (const [i, [, expected]] of steps.entries()) {
    if (i === 0) await calls(page, bridge, 'get_live_objectives', 1);
    else await pollOnce(page, bridge, 1000, 'get_live_objectives');
    assert.equal(await text(page, '.obj-header'), 'OBJECTIVES');
    assert.deepEqual(await rows(page), expected, `poll ${i}`);
  }
}

function answersAt(steps, events) {
  return { get_settings: {}, get_live_objectives: (args, n) => ({ gameTime: steps[n][0], events }) };
}

const DRAGON_AT_600 = [
  [600, [['urgency-safe', '\u{1F409}', 'Dragon', '5:00']]],
  [840, [['urgency-safe', '\u{1F409}', 'Dragon', '1:00']]],
  [841, [['urgency-warning', '\u{1F409}', 'Dragon', '0:59']]],
  [870, [['urgency-warning', '\u{1F409}', 'Dragon', '0:30']]],
  [870.5, [['urgency-critical', '\u{1F409}', 'Dragon', '0:29']]],
  [871, [['urgency-critical', '\u{1F409}', 'Dragon', '0:29']]],
  [899.6, [['urgency-critical', '\u{1F409}', 'Dragon', '0:00']]],
  [900, [['urgency-spawned', '\u{1F409}', 'Dragon', 'LIVE']]],
  [909.9, [['urgency-spawned', '\u{1F409}', 'Dragon', 'LIVE']]],
  [910, []],
];
pageTest('a dragon killed at 600 s counts down 5:00 from safe through warning and critical to LIVE, and goes at 910 s', async ({ page, bridge }) => {
  await walk(page, bridge, DRAGON_AT_600);
  assert.equal(await text(page, '.overlay-idle'), 'No active timers');
}, smallPage('objective', { answers: answersAt(DRAGON_AT_600, [kill('GameStart', 0), kill('DragonKill', 600, { DragonType: 'Fire' })]) }));

pageTest('the urgency colours and the pulse of a critical timer', async ({ page, bridge }) => {
  await calls(page, bridge, 'get_live_objectives', 1);
  const styles = await page.evaluate(() => [...document.querySelectorAll('.obj-row')].map((row) => {
    const timer = getComputedStyle(row.querySelector('.obj-timer'));
    return [row.className, timer.color, timer.animationName, timer.animationDuration, getComputedStyle(row).backgroundColor];
  }));
  const none = 'rgba(0, 0, 0, 0)';
  assert.deepEqual(styles, [
    ['obj-row urgency-critical', 'rgb(255, 107, 107)', 'obj-pulse', '0.8s', none],   // Dragon, 10 s left
    ['obj-row urgency-safe', 'rgb(76, 175, 80)', 'none', '0s', none],                 // Elder, 200 s
    ['obj-row urgency-warning', 'rgb(255, 193, 7)', 'none', '0s', none],              // Baron, 45 s
    ['obj-row urgency-spawned', 'rgb(59, 226, 226)', 'none', '0s', 'rgb(16, 65, 65)'], // Herald, spawned
  ]);
}, smallPage('objective', {
  answers: {
    get_settings: {},
    get_live_objectives: {
      gameTime: 1000,
      events: [kill('DragonKill', 710, { DragonType: 'Air' }), kill('DragonKill', 840, { DragonType: 'Elder' }),
        kill('BaronKill', 685), kill('HeraldKill', 640)],
    },
  },
}));

const CASES = [
  { what: 'an elder dragon counts 6:00 and leaves a running dragon alone', gameTime: 1500,
    events: [kill('DragonKill', 1400, { DragonType: 'Water' }), kill('DragonKill', 1500, { DragonType: 'Elder' })],
    rows: [['urgency-safe', '\u{1F409}', 'Dragon', '3:20'], ['urgency-safe', '\u{1F525}', 'Elder Dragon', '6:00']] },
  { what: 'two Baron kills: the row counts from the later one', gameTime: 1700,
    events: [kill('BaronKill', 1250), kill('BaronKill', 1620)],
    rows: [['urgency-safe', '\u{1F432}', 'Baron', '4:40']] },
  { what: 'a Rift Herald counts down 360 s', gameTime: 500,
    events: [kill('HeraldKill', 500)], rows: [['urgency-safe', '\u{1F41B}', 'Rift Herald', '6:00']] },
  { what: 'rows follow the display order, whatever the order of the kills', gameTime: 1300,
    events: [kill('HeraldKill', 1290), kill('BaronKill', 1280), kill('DragonKill', 1270, { DragonType: 'Elder' }), kill('DragonKill', 1260)],
    rows: [['urgency-safe', '\u{1F409}', 'Dragon', '4:20'], ['urgency-safe', '\u{1F525}', 'Elder Dragon', '5:30'],
      ['urgency-safe', '\u{1F432}', 'Baron', '5:40'], ['urgency-safe', '\u{1F41B}', 'Rift Herald', '5:50']] },
  { what: 'other events are ignored', gameTime: 900,
    events: [kill('ChampionKill', 800), kill('TurretKilled', 810), kill('HordeKill', 820), kill('InhibKilled', 830), {}, null],
    rows: [] },
  { what: 'a kill without a time counts from 0 s', gameTime: 100, events: [{ EventName: 'BaronKill' }],
    rows: [['urgency-safe', '\u{1F432}', 'Baron', '4:20']] },
  { what: 'a game without objective kills', gameTime: 300, events: [kill('GameStart', 0), kill('MinionsSpawning', 65)], rows: [] },
  { what: 'a game clock that is missing counts as 0', gameTime: undefined, events: [kill('HeraldKill', 0)],
    rows: [['urgency-safe', '\u{1F41B}', 'Rift Herald', '6:00']] },
];
for (const c of CASES) {
  pageTest(`objectives: ${c.what}`, async ({ page, bridge }) => {
    await calls(page, bridge, 'get_live_objectives', 1);
    assert.deepEqual(await rows(page), c.rows);
    assert.equal(await text(page, '.overlay-idle'), c.rows.length ? null : 'No active timers');
  }, smallPage('objective', { answers: { get_settings: {}, get_live_objectives: { gameTime: c.gameTime, events: c.events } } }));
}

pageTest('without an event list the timers stay as they were, unpruned; without a game "Waiting for game..."', async ({ page, bridge }) => {
  await calls(page, bridge, 'get_live_objectives', 1);
  assert.deepEqual(await rows(page), [['urgency-safe', '\u{1F432}', 'Baron', '5:00']]);
  // No list: kept, even long past the time it would be pruned.
  await pollOnce(page, bridge, 1000, 'get_live_objectives');
  assert.deepEqual(await rows(page), [['urgency-spawned', '\u{1F432}', 'Baron', 'LIVE']]);
  // No game: the idle line alone, the timers kept.
  await pollOnce(page, bridge, 1000, 'get_live_objectives');
  assert.equal(await text(page, '#objective-content'), 'Waiting for game...');
  await pollOnce(page, bridge, 1000, 'get_live_objectives');
  assert.deepEqual(await rows(page), [['urgency-critical', '\u{1F432}', 'Baron', '0:20']]);
  // A failed call leaves the content as it was.
  await pollOnce(page, bridge, 1000, 'get_live_objectives');
  await settle(page);
  assert.deepEqual(await rows(page), [['urgency-critical', '\u{1F432}', 'Baron', '0:20']]);
  // The list again: the kept timer is pruned by it.
  await pollOnce(page, bridge, 1000, 'get_live_objectives');
  await textIs(page, '.overlay-idle', 'No active timers');
}, smallPage('objective', {
  answers: {
    get_settings: {},
    get_live_objectives: (args, n) => {
      if (n === 4) throw 'timeout';
      return [
        { gameTime: 1060, events: [kill('BaronKill', 1000)] },
        { gameTime: 5000, events: {} },
        null,
        { gameTime: 1340 },
        null,
        { gameTime: 5000, events: [kill('BaronKill', 1000)] },
      ][n];
    },
  },
}));

pageTest('before the game answers the page shows "Waiting for game..."', async ({ page, bridge }) => {
  await calls(page, bridge, 'get_live_objectives', 1);
  assert.equal(await text(page, '#objective-content'), 'Waiting for game...');
  assert.deepEqual(await page.evaluate(() => document.querySelector('.overlay-idle').className), 'overlay-idle');
}, smallPage('objective', { answers: { get_settings: {}, get_live_objectives: null } }));

// The real Live Client documents, as get_live_objectives passes them on.
const REAL = [
  // Last dragon 1968.2 s at game time 2064.1; the herald (1109.6) long respawned.
  ['liveclient.allgamedata.end-of-game_2025-01.json', [['urgency-safe', '\u{1F409}', 'Dragon', '3:24']]],
  // Baron at 1411.4 s, 8 s before its respawn at 1762.9; the last dragon (1389.7) respawned over 10 s ago.
  ['liveclient.allgamedata.ranked_11.21.json', [['urgency-critical', '\u{1F432}', 'Baron', '0:08']]],
  ['liveclient.allgamedata.spectate-ranked_11.21.json', []],
];
for (const [file, expected] of REAL) {
  const doc = realFixture(file);
  pageTest(`the real document ${file}`, async ({ t, page, bridge }) => {
    if (!doc) return t.skip('no real fixtures');
    await calls(page, bridge, 'get_live_objectives', 1);
    assert.deepEqual(await rows(page), expected);
  }, smallPage('objective', {
    answers: { get_settings: {}, get_live_objectives: doc && { gameTime: doc.gameData.gameTime, events: doc.events.Events } },
  }));
}
