// The match detail's own loads: the Timeline chart, the Damage, Early Game and Vision tabs, the Skill Order and
// Build Paths sections, the game note and the export as a downloaded file.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';
import { pageSuite } from './support/harness.mjs';
import { HOSTILE, deferred, lookupAnswer, match } from './support/fixtures.mjs';
import { search, searchAnswers, watchToasts } from './support/main-page.mjs';
import { loadPiece } from './support/units.mjs';
import { detailAnswer, detailParticipant, timelineAnswer } from './support/match-detail.mjs';

const { pageTest } = pageSuite();

const toasts = (page) => page.$$eval('#toast-container .toast', (els) => els.map((e) => e.textContent));
async function until(condition, what) {
  const end = Date.now() + 20000;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

function withDetail(over = {}, detail = detailAnswer()) {
  return searchAnswers(lookupAnswer(), {
    get_match_history: [match({ matchId: detail.matchData.metadata.matchId, gameId: 7001 })],
    get_match_detail: detail,
    get_game_notes: [],
    get_skill_order_analysis: [],
    get_build_path_analysis: [],
    ...over,
  });
}

async function openDetail(page) {
  await search(page, 'Player', 'EUW');
  await page.waitForSelector('.match-card');
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
  await page.click('.match-card');
  await page.waitForSelector('#page-match-detail.active');
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
}

const tab = (page, name) => page.click(`.md-tab[data-tab="${name}"]`);
const chart = (page) => page.$eval('#md-tab-timeline .tl-svg', (svg) => ({
  viewBox: svg.getAttribute('viewBox'),
  paths: [...svg.querySelectorAll('path')].map((p) => `${p.style.stroke}|${p.getAttribute('fill')}|${p.getAttribute('stroke-width')}|${p.getAttribute('d')}`),
  values: [...svg.querySelectorAll('text[text-anchor="end"]')].map((t) => `${t.getAttribute('x')},${t.getAttribute('y')}:${t.textContent}`),
  times: [...svg.querySelectorAll('text[text-anchor="middle"]')].map((t) => t.textContent),
  timeX: [...svg.querySelectorAll('text[text-anchor="middle"]')].map((t) => Number(t.getAttribute('x')).toFixed(1)),
  grid: [...svg.querySelectorAll('line')].map((l) => `${l.getAttribute('x1')},${l.getAttribute('y1')}-${l.getAttribute('x2')},${l.getAttribute('y2')}`),
}));

// The chart's path of a series, written as the page must write it.
function expectedPath(points, side, last, top) {
  const span = Math.max(last, 1);
  return points.map((p, i) => `${i === 0 ? 'M' : 'L'}${(55 + (p.time / span) * 625).toFixed(1)},${(20 + 230 - (p[side] / top) * 230).toFixed(1)}`).join('');
}

pageTest('Timeline: loading, sub-tabs, team icons, the gold chart; XP and CS redraw; a second click fetches nothing', async ({ page, bridge }) => {
  const slow = deferred();
  bridge.answer('get_match_timeline', () => slow.promise);
  await openDetail(page);
  await tab(page, 'timeline');
  assert.equal(await page.textContent('#md-tab-timeline .ta-empty'), 'Loading timeline...');
  assert.equal(await page.$$eval('#md-tab-timeline .ta-empty .spinner', (s) => s.length), 1);
  assert.deepEqual(bridge.callsOf('get_match_timeline'), [{ matchId: 'EUW1_7001', platform: 'NA' }]);
  // Participant 11 belongs to no team: left out of both sums.
  slow.resolve(timelineAnswer({ participantIds: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11] }));
  await page.waitForSelector('#md-tab-timeline .tl-svg');
  assert.deepEqual(await page.$$eval('.tl-sub-tab', (bs) => bs.map((b) => `${b.dataset.tl}:${b.textContent}:${b.classList.contains('active')}`)),
    ['gold:Gold over time:true', 'xp:XP over time:false', 'cs:CS over time:false']);
  assert.deepEqual(await page.$$eval('.tl-team-side', (ss) => ss.map((s) => `${s.querySelector('.tl-team-label').textContent}:${[...s.querySelectorAll('.tl-champ-icon')].map((i) => i.alt).join(',')}`)),
    ['Blue Team:Ahri,Aatrox,LeeSin,Jinx,Thresh', 'Red Team:Akali,Caitlyn,Morgana,Garen,Khazix']);

  const gold = Array.from({ length: 31 }, (_, k) => ({ time: k * 60000, blue: 2500 + 100 * k * 15, red: 2500 + 100 * k * 40 }));
  const top = gold[30].red;
  const c = await chart(page);
  assert.equal(c.viewBox, '0 0 700 280');
  assert.deepEqual(c.paths, [
    `var(--cp-cyan)|none|2|${expectedPath(gold, 'blue', 1800000, top)}`,
    `var(--cp-red)|none|2|${expectedPath(gold, 'red', 1800000, top)}`,
  ]);
  // Worked by hand: blue starts at 2500 of 122500 and reaches 4000 after a minute.
  assert.ok(c.paths[0].split('|')[3].startsWith('M55.0,245.3L75.8,242.5L'), c.paths[0]);
  assert.deepEqual(c.values, ['47,24:122.5k', '47,81.5:91.9k', '47,139:61.3k', '47,196.5:30.6k', '47,254:0']);
  assert.deepEqual(c.grid, ['55,20-680,20', '55,77.5-680,77.5', '55,135-680,135', '55,192.5-680,192.5', '55,250-680,250']);
  assert.deepEqual(c.times, ['0m', '2m', '4m', '6m', '8m', '10m', '12m', '14m', '16m', '18m', '20m', '22m', '24m', '26m', '28m', '30m']);

  await page.click('.tl-sub-tab[data-tl="cs"]');
  assert.deepEqual(await page.$$eval('.tl-sub-tab.active', (bs) => bs.map((b) => b.dataset.tl)), ['cs']);
  // CS: 5 a minute for each player, 4 more a minute for the two junglers (3 and 8).
  const cs = Array.from({ length: 31 }, (_, k) => ({ time: k * 60000, blue: 25 * k + 4 * k, red: 25 * k + 4 * k }));
  assert.equal((await chart(page)).paths[1].split('|')[3], expectedPath(cs, 'red', 1800000, cs[30].red));
  await page.click('.tl-sub-tab[data-tl="xp"]');
  const xp = Array.from({ length: 31 }, (_, k) => ({ time: k * 60000, blue: 50 * k * 15, red: 50 * k * 40 }));
  assert.equal((await chart(page)).paths[0].split('|')[3], expectedPath(xp, 'blue', 1800000, xp[30].red));

  await tab(page, 'overview');
  await tab(page, 'timeline');
  assert.equal(bridge.callsOf('get_match_timeline').length, 1);
  assert.equal(await page.$$eval('#md-tab-timeline .tl-svg', (s) => s.length), 1);
}, { answers: withDetail() });

pageTest('Timeline: a failed load shows its text and the next click tries again; no frames count as loaded', async ({ page, bridge }) => {
  bridge.answer('get_match_timeline', (args, n) => {
    if (n === 0) throw 'Riot API returned 404';
    return { metadata: {}, info: { frames: [] } };
  });
  await openDetail(page);
  await tab(page, 'timeline');
  await page.waitForFunction(() => document.querySelector('#md-tab-timeline .ta-empty').textContent === 'Timeline data not available for this match.');
  await tab(page, 'overview');
  await tab(page, 'timeline');
  await until(() => bridge.callsOf('get_match_timeline').length === 2, 'the second try');
  await page.waitForFunction(() => document.querySelector('#md-tab-timeline .ta-empty').textContent === 'Timeline data not available for this match.'
    && !document.querySelector('#md-tab-timeline .spinner'));
  await tab(page, 'overview');
  await tab(page, 'timeline');
  await page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
  assert.equal(bridge.callsOf('get_match_timeline').length, 2);
}, { answers: withDetail() });

for (const [label, times, want] of [
  ['a last frame before 2 minutes: 0m alone', [0, 60000, 119999], ['0m']],
  ['a last frame at exactly 10 minutes: every 2 minutes', [0, 300000, 600000], ['0m', '2m', '4m', '6m', '8m', '10m']],
  ['a last frame at 600001 ms: every 3 minutes', [0, 300000, 600001], ['0m', '3m', '6m', '9m']],
  ['a last frame at 31 minutes: every 3 minutes to 30m', [0, 1860000], ['0m', '3m', '6m', '9m', '12m', '15m', '18m', '21m', '24m', '27m', '30m']],
  ['a last frame at 20 minutes: every 2 minutes', [0, 1200000], ['0m', '2m', '4m', '6m', '8m', '10m', '12m', '14m', '16m', '18m', '20m']],
  ['a long game: at most 15 steps', [0, 4200000], ['0m', '5m', '10m', '15m', '20m', '25m', '30m', '35m', '40m', '45m', '50m', '55m', '60m', '65m', '70m']],
]) {
  pageTest(`Timeline labels: ${label}`, async ({ page }) => {
    await openDetail(page);
    await tab(page, 'timeline');
    await page.waitForSelector('#md-tab-timeline .tl-svg');
    const c = await chart(page);
    assert.deepEqual(c.times, want);
    const last = times[times.length - 1];
    assert.deepEqual(c.timeX, want.map((m) => (55 + ((parseInt(m, 10) * 60000) / last) * 625).toFixed(1)));
  }, { answers: withDetail({ get_match_timeline: timelineAnswer({ times }) }) });
}

pageTest('Timeline: every value 0 gives the top value 1 and the labels 1, 1, 1, 0, 0', async ({ page }) => {
  await openDetail(page);
  await tab(page, 'timeline');
  await page.waitForSelector('#md-tab-timeline .tl-svg');
  const c = await chart(page);
  assert.deepEqual(c.values.map((v) => v.split(':')[1]), ['1', '1', '1', '0', '0']);
  assert.equal(c.paths[0].split('|')[3], 'M55.0,250.0L367.5,250.0L680.0,250.0');
}, { answers: withDetail({ get_match_timeline: timelineAnswer({ times: [0, 60000, 120000], value: () => ({ totalGold: 0, xp: 0, minionsKilled: 0, jungleMinionsKilled: 0 }) }) }) });

pageTest('Timeline: a single frame at 0 draws a valid path', async ({ page }) => {
  await openDetail(page);
  await tab(page, 'timeline');
  await page.waitForSelector('#md-tab-timeline .tl-svg');
  const c = await chart(page);
  // Blue 5 × 500, red 5 × 500: both at the top of the plot, at its left edge.
  assert.deepEqual(c.paths.map((p) => p.split('|')[3]), ['M55.0,20.0', 'M55.0,20.0']);
  assert.deepEqual(c.times, ['0m']);
  assert.ok(!c.paths.join().includes('NaN'));
}, { answers: withDetail({ get_match_timeline: timelineAnswer({ times: [0] }) }) });

pageTest('Damage: split bars, totals and tooltips in answer order; an empty bar for 0; shares of 101 leave true empty; each click fetches', async ({ page, bridge }) => {
  await openDetail(page);
  await tab(page, 'damage');
  await page.waitForSelector('.dmg-grid');
  const entries = await page.$$eval('.dmg-entry', (es) => es.map((e) => ({
    icon: e.querySelector('.dmg-icon').alt,
    name: e.querySelector('.dmg-name').textContent,
    segs: [...e.querySelectorAll('.dmg-bar-seg')].map((s) => `${s.classList[1]}:${s.style.width}:${s.title}`),
    total: e.querySelector('.dmg-total').textContent,
  })));
  assert.deepEqual(entries, [
    { icon: 'Ahri', name: 'Ahri', segs: ['dmg-phys:20%:Physical: 5.0k', 'dmg-magic:70%:Magic: 17.5k', 'dmg-true:10%:True: 2.5k'], total: '25.0k' },
    { icon: 'Garen', name: 'Garen', segs: ['dmg-phys:0%:Physical: 0', 'dmg-magic:0%:Magic: 0', 'dmg-true:0%:True: 0'], total: '0' },
    { icon: 'Jinx', name: 'Jinx', segs: ['dmg-phys:51%:Physical: 505', 'dmg-magic:50%:Magic: 495', 'dmg-true:0%:True: 0'], total: '1.0k' },
  ]);
  assert.deepEqual(await page.$$eval('.dmg-legend .dmg-leg', (ls) => ls.map((l) => `${l.classList[1]}:${l.textContent}`)),
    ['dmg-phys-leg:Physical', 'dmg-magic-leg:Magic', 'dmg-true-leg:True']);
  await tab(page, 'overview');
  await tab(page, 'damage');
  await until(() => bridge.callsOf('get_damage_breakdown').length === 2, 'the second fetch');
  assert.deepEqual(bridge.callsOf('get_damage_breakdown'), [{ matchId: 'EUW1_7001', platform: 'NA' }, { matchId: 'EUW1_7001', platform: 'NA' }]);
}, {
  answers: withDetail({
    get_damage_breakdown: [
      { championName: 'Ahri', physicalDamage: 5000, magicDamage: 17500, trueDamage: 2500, totalDamage: 25000 },
      { championName: 'Garen', physicalDamage: 0, magicDamage: 0, trueDamage: 0, totalDamage: 0 },
      { championName: 'Jinx', physicalDamage: 505, magicDamage: 495, trueDamage: 0, totalDamage: 1000 },
    ],
  }),
});

test('diffStr and diffClass', () => {
  const { diffStr, diffClass } = loadPiece('main.js', '72-match-tabs.js', ['diffStr', 'diffClass'], { state: {}, dom: {}, document: {}, window: {} });
  assert.deepEqual([35, 0, -120].map(diffStr), ['+35', '0', '-120']);
  assert.deepEqual([35, 0, -120].map(diffClass), ['diff-pos', 'diff-neutral', 'diff-neg']);
});

pageTest('Early Game: the captions and one row of signed differences per entry', async ({ page }) => {
  await openDetail(page);
  await tab(page, 'early-game');
  await page.waitForSelector('.eg-table');
  assert.deepEqual(await page.$$eval('.eg-header > *', (cs) => cs.map((c) => c.textContent)),
    ['Champion', 'Gold @10', 'Gold @15', 'CS @10', 'CS @15', 'XP @10', 'XP @15']);
  assert.deepEqual(await page.$$eval('.eg-row', (rs) => rs.map((r) => [r.querySelector('.eg-champ').textContent, r.querySelector('.eg-icon').alt,
    ...[...r.children].slice(1).map((c) => `${c.className}:${c.textContent}`)])), [
    ['Ahri', 'Ahri', 'diff-pos:+35', 'diff-neutral:0', 'diff-neg:-120', 'diff-pos:+8', 'diff-neg:-1', 'diff-neutral:0'],
  ]);
}, {
  answers: withDetail({
    get_early_game_analysis: [{ championName: 'Ahri', goldDiffAt10: 35, goldDiffAt15: 0, csDiffAt10: -120, csDiffAt15: 8, xpDiffAt10: -1, xpDiffAt15: 0 }],
  }),
});

pageTest('Vision: eight cells per entry and the rating classes', async ({ page }) => {
  await openDetail(page);
  await tab(page, 'vision');
  await page.waitForSelector('.vision-grid');
  assert.deepEqual(await page.$$eval('.vision-entry', (es) => es.map((e) => [...e.children].map((c) => (c.tagName === 'IMG' ? `img:${c.alt}` : `${c.className}:${c.textContent}`)))), [
    ['img:Ahri', 'vis-name:Ahri', 'vis-score:42', 'vis-wards:15 placed', 'vis-killed:4 killed', 'vis-ctrl:3 CW', 'vis-pm:1.4/min', 'vis-rating vis-excellent:Excellent'],
    ['img:Jinx', 'vis-name:Jinx', 'vis-score:20', 'vis-wards:8 placed', 'vis-killed:1 killed', 'vis-ctrl:0 CW', 'vis-pm:0.7/min', 'vis-rating vis-good:Good'],
    ['img:Garen', 'vis-name:Garen', 'vis-score:12', 'vis-wards:6 placed', 'vis-killed:0 killed', 'vis-ctrl:1 CW', 'vis-pm:0.4/min', 'vis-rating vis-avg:Average'],
    ['img:Thresh', 'vis-name:Thresh', 'vis-score:5', 'vis-wards:2 placed', 'vis-killed:0 killed', 'vis-ctrl:0 CW', 'vis-pm:0.2/min', 'vis-rating vis-low:Below Average'],
    ['img:Akali', 'vis-name:Akali', 'vis-score:1', 'vis-wards:0 placed', 'vis-killed:0 killed', 'vis-ctrl:0 CW', 'vis-pm:0.0/min', `vis-rating vis-low:${HOSTILE[0]}`],
  ]);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
}, {
  answers: withDetail({
    get_vision_analysis: [
      ['Ahri', 42, 15, 4, 3, 1.35, 'Excellent'], ['Jinx', 20, 8, 1, 0, 0.66, 'Good'], ['Garen', 12, 6, 0, 1, 0.39, 'Average'],
      ['Thresh', 5, 2, 0, 0, 0.16, 'Below Average'], ['Akali', 1, 0, 0, 0, 0, HOSTILE[0]],
    ].map(([championName, visionScore, wardsPlaced, wardsKilled, controlWardsPurchased, visionScorePerMinute, visionRating]) => ({
      championName, visionScore, wardsPlaced, wardsKilled, controlWardsPurchased, visionScorePerMinute, visionRating,
    })),
  }),
});

for (const [name, cmd, text] of [
  ['damage', 'get_damage_breakdown', 'Damage data not available.'],
  ['early-game', 'get_early_game_analysis', 'Early game data not available.'],
  ['vision', 'get_vision_analysis', 'Vision data not available.'],
]) {
  pageTest(`${name}: the loading text, then "${text}" on a failure; no error text of the command shows`, async ({ page, bridge }) => {
    const slow = deferred();
    bridge.answer(cmd, () => slow.promise);
    await openDetail(page);
    await tab(page, name);
    assert.equal(await page.textContent(`#md-tab-${name} .ta-empty`), 'Loading...');
    assert.equal(await page.$$eval(`#md-tab-${name} .ta-empty .spinner`, (s) => s.length), 1);
    slow.reject(HOSTILE[0]);
    await page.waitForFunction(([n, t]) => document.querySelector(`#md-tab-${n} .ta-empty`).textContent === t, [name, text]);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
  }, { answers: withDetail() });
}

pageTest('Overview sections: skill order keys and build paths (six items at most, no zeros), in order of arrival', async ({ page, bridge, outside }) => {
  outside.missing(/\/item\/6672\.png/);
  const skills = deferred();
  bridge.answer('get_skill_order_analysis', () => skills.promise);
  await openDetail(page);
  await page.waitForSelector('#md-tab-overview .build-path-section');
  skills.resolve([{ championName: 'Ahri', skillOrder: ['Q', 'E', 'W', 'R', 'X'] }, { championName: HOSTILE[0], skillOrder: [HOSTILE[1]] }]);
  await page.waitForSelector('#md-tab-overview .skill-order-section');
  // Build paths arrived first, so they stand first, after the team tables.
  assert.deepEqual(await page.$$eval('#md-tab-overview > *', (cs) => cs.map((c) => c.className)),
    ['match-detail-teams', 'build-path-section', 'skill-order-section']);
  assert.deepEqual(await page.$$eval('.skill-order-section .section-title, .build-path-section .section-title', (hs) => hs.map((h) => `${h.tagName}:${h.textContent}`)),
    ['H4:BUILD PATHS', 'H4:SKILL ORDER']);
  assert.deepEqual(await page.$$eval('.skill-order-section .skill-order-entry', (es) => es.map((e) => [e.querySelector('.so-name').textContent, e.querySelector('.so-icon').alt,
    ...[...e.querySelectorAll('.so-key')].map((k) => `${k.className}:${k.textContent}`)])), [
    ['Ahri', 'Ahri', 'so-key q-key:Q', 'so-key e-key:E', 'so-key w-key:W', 'so-key r-key:R', 'so-key r-key:X'],
    [HOSTILE[0], HOSTILE[0], `so-key r-key:${HOSTILE[1]}`],
  ]);
  assert.deepEqual(await page.$$eval('.build-path-section .skill-order-entry', (es) => es.map((e) => [e.querySelector('.so-name').textContent,
    ...[...e.querySelectorAll('.build-item-icon')].map((i) => i.getAttribute('src').replace(/^.*\/item\//, ''))])), [
    ['Jinx', '3031.png', '6672.png', '3094.png', '3036.png', '3072.png'],
    ['Ahri', '1001.png', '1002.png', '1003.png', '1004.png', '1005.png', '1006.png'],
  ]);
  await page.waitForFunction(() => document.querySelector('.build-item-icon[src$="/6672.png"]').classList.contains('picture-failed'));
  assert.equal(await page.$eval('.build-item-icon[src$="/6672.png"]', (i) => `${getComputedStyle(i).visibility} ${i.getBoundingClientRect().width}`), 'hidden 28');
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
}, {
  answers: withDetail({ get_build_path_analysis: [
    { championName: 'Jinx', finalItems: [3031, 0, 6672, 3094, 3036, 3072, 3026] },
    { championName: 'Ahri', finalItems: [1001, 1002, 1003, 1004, 1005, 1006, 1007] },
  ] }),
});

pageTest('Overview sections: empty or failing answers add nothing', async ({ page, bridge }) => {
  await openDetail(page);
  await until(() => bridge.callsOf('get_build_path_analysis').length === 1 && bridge.callsOf('get_skill_order_analysis').length === 1, 'the sections');
  await page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
  assert.deepEqual(await page.$$eval('#md-tab-overview > *', (cs) => cs.map((c) => c.className)), ['match-detail-teams']);
}, { answers: withDetail({ get_skill_order_analysis: null }), rejects: { get_build_path_analysis: 'Riot API returned 500' } });

pageTest('the note: loaded for the match, saved as typed, an empty note saved, failures told by toasts', async ({ page, bridge }) => {
  let fail = false;
  bridge.answer('save_game_note', () => {
    if (fail) throw 'cannot write game_notes.json';
    return null;
  });
  await openDetail(page);
  await page.waitForFunction(() => document.getElementById('md-game-note').value === 'mine');
  assert.equal(await page.getAttribute('#md-game-note', 'placeholder'), 'Add a note about this game...');
  await page.fill('#md-game-note', `  ${HOSTILE[0]}\n `);
  const toastsShown = await watchToasts(page);
  await page.click('#btn-save-note');
  await toastsShown.until(1);
  assert.deepEqual(bridge.callsOf('save_game_note'), [{ matchId: 'EUW1_7001', note: `  ${HOSTILE[0]}\n ` }]);
  assert.deepEqual(await toastsShown.shown(), ['Note saved']);
  await page.fill('#md-game-note', '');
  await page.click('#btn-save-note');
  await toastsShown.until(2);
  assert.deepEqual(bridge.callsOf('save_game_note')[1], { matchId: 'EUW1_7001', note: '' });
  fail = true;
  await page.click('#btn-save-note');
  await toastsShown.until(3);
  assert.deepEqual(await toastsShown.shown(), ['Note saved', 'Note saved', 'Failed to save note']);
  // Saving does not reload the notes.
  assert.equal(bridge.callsOf('get_game_notes').length, 1);
}, { answers: withDetail({ get_game_notes: [{ matchId: 'EUW1_700', note: 'other' }, { matchId: 'EUW1_7001', note: 'mine' }] }) });

pageTest('the note: a failed load keeps the field as it was', async ({ page, bridge }) => {
  await search(page, 'Player', 'EUW');
  await page.waitForSelector('.match-card');
  await page.evaluate(() => { document.getElementById('md-game-note').value = 'typed before'; });
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
  await page.click('.match-card');
  await page.waitForSelector('#page-match-detail.active');
  await until(() => bridge.callsOf('get_game_notes').length === 1, 'the notes');
  await page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
  assert.equal(await page.inputValue('#md-game-note'), 'typed before');
}, { answers: withDetail(), rejects: { get_game_notes: 'cannot read game_notes.json' } });

for (const [format, type, body] of [
  ['json', 'application/json', '{\n  "metadata": {}\n}'],
  ['csv', 'text/csv', 'puuid,champion,kills,deaths,assists,damage,cs,vision,gold,win\np1,Ahri,1,2,3,4,5,6,7,true\n'],
]) {
  pageTest(`export as ${format}: a download named after the match id, and the toast`, async ({ page, bridge }) => {
    await openDetail(page);
    await page.evaluate(() => {
      // Which file object the page offered, seen through the object URL it made.
      const make = URL.createObjectURL;
      window.__offered = [];
      URL.createObjectURL = (blob) => {
        window.__offered.push(blob.type);
        return make.call(URL, blob);
      };
    });
    const [download] = await Promise.all([page.waitForEvent('download'), page.click(`#btn-export-${format}`)]);
    assert.equal(download.suggestedFilename(), `EUW1_7001.${format}`);
    assert.equal(fs.readFileSync(await download.path(), 'utf8'), body);
    assert.deepEqual(await page.evaluate(() => window.__offered), [type]);
    assert.deepEqual(bridge.callsOf('export_match_data'), [{ matchId: 'EUW1_7001', platform: 'NA', format }]);
    await page.waitForFunction(() => document.querySelector('#toast-container .toast'));
    assert.deepEqual(await toasts(page), [`Exported as ${format.toUpperCase()}`]);
    // The link is gone again.
    assert.equal(await page.$$eval('a[download]', (as) => as.length), 0);
  }, { answers: withDetail({ export_match_data: body }) });
}

pageTest('export: a match id with other characters is named with "_" in their place', async ({ page }) => {
  await openDetail(page);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#btn-export-json')]);
  assert.equal(download.suggestedFilename(), 'EUW1_7001_______etc_passwd__b_.json');
}, { answers: withDetail({ export_match_data: '{}' }, detailAnswer({ matchId: 'EUW1_7001/../../etc/passwd <b>' })) });

pageTest('export: a failed command shows "Export failed" and offers no file', async ({ page }) => {
  await openDetail(page);
  let downloads = 0;
  page.on('download', () => { downloads += 1; });
  await page.click('#btn-export-csv');
  await page.waitForFunction(() => document.querySelector('#toast-container .toast'));
  assert.deepEqual(await toasts(page), ['Export failed']);
  assert.equal(downloads, 0);
}, { answers: withDetail(), rejects: { export_match_data: 'Riot API returned 500' } });

test('export file names: the match id with every character outside [A-Za-z0-9_-] made "_"', () => {
  const { exportFileName } = loadPiece('main.js', '72-match-tabs.js', ['exportFileName'], { state: {}, dom: {}, document: {}, window: {} });
  for (const [id, format, want] of [
    ['EUW1_7261321891', 'json', 'EUW1_7261321891.json'], ['NA1-1', 'csv', 'NA1-1.csv'], ['a/b\\c', 'json', 'a_b_c.json'],
    ['..', 'csv', '__.csv'], ['é😀', 'json', '__.json'], ['', 'json', '.json'],
  ]) assert.equal(exportFileName(id, format), want, id);
});

pageTest('the footer buttons do nothing before a match is shown', async ({ page, bridge }) => {
  await page.waitForFunction(() => document.readyState === 'complete');
  await page.evaluate(() => {
    for (const id of ['btn-save-note', 'btn-export-json', 'btn-export-csv']) document.getElementById(id).click();
    document.querySelector('.md-tab[data-tab="damage"]').click();
    document.querySelector('.md-tab[data-tab="timeline"]').click();
  });
  await page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
  for (const cmd of ['save_game_note', 'export_match_data', 'get_damage_breakdown', 'get_match_timeline']) assert.equal(bridge.callsOf(cmd).length, 0, cmd);
}, { answers: searchAnswers() });
