// The skill-order overlay: the local player's champion found in the game's document, its id through the names map,
// and the recommended order drawn with the levels reached dimmed and the next one highlighted.
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { HOSTILE } from './support/fixtures.mjs';
import { NAMES_MAP, calls, liveDoc, pollOnce, settle, smallPage, text, textIs, texts } from './overlays/support.mjs';

const { pageTest } = pageSuite();

const ORDER = ['Q', 'E', 'W', 'Q', 'Q', 'R', 'Q', 'E', 'Q', 'E', 'R', 'E', 'E', 'W', 'W', 'R', 'W', 'W'];

function recommendation(over = {}) {
  return { championId: 103, skillOrder: ORDER, maxOrder: 'Q>E>W', currentLevel: 0, nextSkill: '', ...over };
}

const meAsAhri = (active = {}) => liveDoc({ active: { summonerName: 'Me', ...active }, players: [{ summonerName: 'Me', championName: 'Ahri' }] });

async function cells(page) {
  return page.evaluate(() => [...document.querySelectorAll('.skill-cell')].map((c) => ({
    level: c.querySelector('.skill-level').textContent,
    key: c.querySelector('.skill-key').textContent,
    state: c.classList.contains('skill-next') ? 'next' : c.classList.contains('skill-past') ? 'past' : '',
    color: c.style.getPropertyValue('--skill-color').trim(),
  })));
}

async function nextLabel(page) {
  return page.evaluate(() => {
    const label = document.querySelector('.skill-next-label');
    if (!label) return null;
    const key = label.querySelector('span');
    return { text: label.textContent, color: getComputedStyle(key).color };
  });
}

pageTest('at level 1 the cell of level 2 is next, level 1 is dimmed, and the label names the second entry', async ({ page, bridge }) => {
  await textIs(page, '.skill-champ', 'Ahri');
  const strip = await cells(page);
  assert.equal(strip.length, 18);
  assert.deepEqual(strip.slice(0, 3), [
    { level: '1', key: 'Q', state: 'past', color: '#3be2e2' },
    { level: '2', key: 'E', state: 'next', color: '#f5e642' },
    { level: '3', key: 'W', state: '', color: '#4CAF50' },
  ]);
  assert.equal(strip[5].color, '#ff4e4e');
  assert.deepEqual(strip.filter((c) => c.state).map((c) => c.level), ['1', '2']);
  assert.equal(await text(page, '.skill-max-order'), 'Q>E>W');
  assert.deepEqual(await nextLabel(page), { text: 'Next: E', color: 'rgb(245, 230, 66)' });
  assert.deepEqual(bridge.callsOf('get_skill_recommendation'), [{ championId: 103, role: null }]);
  // The order is asked for again on every poll and drawn with the current level.
  await pollOnce(page, bridge, 2000, 'get_skill_recommendation');
  await textIs(page, '.skill-next-label', 'Next: R');
  const again = await cells(page);
  assert.deepEqual(again.filter((c) => c.state === 'past').map((c) => c.level), ['1', '2', '3', '4', '5']);
  assert.deepEqual(again.filter((c) => c.state === 'next').map((c) => c.level), ['6']);
}, smallPage('skill', {
  answers: {
    get_settings: {}, get_champion_names_map: NAMES_MAP,
    get_game_client_data: (args, n) => meAsAhri({ level: n === 0 ? 1 : 5 }),
    get_skill_recommendation: () => recommendation(),
  },
}));

// Level, order and the answer's own next ability → the strip and the label.
const STRIP_CASES = [
  { what: 'level 18 of 18: all dimmed, none next, the answer\'s own next ability', level: 18, rec: { nextSkill: 'W' },
    past: 18, next: null, label: 'Next: W' },
  { what: 'level 18 of 18 without an own next ability: no label', level: 18, rec: { nextSkill: '' }, past: 18, next: null, label: null },
  { what: 'an order longer than 18 shows 18 cells', level: 3, rec: { skillOrder: [...ORDER, 'Q', 'E'] }, cells: 18, past: 3, next: '4', label: 'Next: Q' },
  { what: 'a shorter order shows as many cells as it has', level: 2, rec: { skillOrder: ['Q', 'W', 'E', 'Q'] }, cells: 4, past: 2, next: '3', label: 'Next: E' },
  { what: 'a missing level counts as 1', level: undefined, rec: {}, past: 1, next: '2', label: 'Next: E' },
  { what: 'level 0 counts as 1', level: 0, rec: {}, past: 1, next: '2', label: 'Next: E' },
];
for (const c of STRIP_CASES) {
  pageTest(`strip: ${c.what}`, async ({ page }) => {
    await textIs(page, '.skill-champ', 'Ahri');
    const strip = await cells(page);
    assert.equal(strip.length, c.cells || 18);
    assert.equal(strip.filter((x) => x.state === 'past').length, c.past);
    assert.deepEqual(strip.filter((x) => x.state === 'next').map((x) => x.level), c.next ? [c.next] : []);
    const label = await nextLabel(page);
    assert.equal(label && label.text, c.label);
  }, smallPage('skill', {
    answers: {
      get_settings: {}, get_champion_names_map: NAMES_MAP,
      get_game_client_data: meAsAhri({ level: c.level }),
      get_skill_recommendation: recommendation(c.rec),
    },
  }));
}

pageTest('keys outside Q, W, E and R are drawn in #888 in the strip and #fff in the label', async ({ page }) => {
  await textIs(page, '.skill-champ', 'Ahri');
  const strip = await cells(page);
  assert.deepEqual(strip.map((c) => [c.key, c.color]), [['Q', '#3be2e2'], ['X', '#888'], ['constructor', '#888'], ['R', '#ff4e4e']]);
  assert.deepEqual(await nextLabel(page), { text: 'Next: X', color: 'rgb(255, 255, 255)' });
}, smallPage('skill', {
  answers: {
    get_settings: {}, get_champion_names_map: NAMES_MAP, get_game_client_data: meAsAhri({ level: 1 }),
    get_skill_recommendation: recommendation({ skillOrder: ['Q', 'X', 'constructor', 'R'] }),
  },
}));

pageTest('names, the max order and keys from the answers are shown as text', async ({ page }) => {
  await textIs(page, '.skill-max-order', HOSTILE[1]);
  assert.equal(await text(page, '.skill-champ'), HOSTILE[0]);
  assert.deepEqual((await cells(page)).map((c) => c.key), HOSTILE);
  assert.equal(await page.evaluate(() => window.__pwned ?? null), null);
}, smallPage('skill', {
  answers: {
    get_settings: {}, get_champion_names_map: { 103: HOSTILE[0] },
    get_game_client_data: liveDoc({ active: { summonerName: 'Me', level: 1 }, players: [{ summonerName: 'Me', championName: HOSTILE[0] }] }),
    get_skill_recommendation: recommendation({ skillOrder: HOSTILE, maxOrder: HOSTILE[1] }),
  },
}));

pageTest('without a game, or before the champion is known, the page shows "Detecting champion..."', async ({ page, bridge }) => {
  const idle = () => text(page, '#skill-content');
  await calls(page, bridge, 'get_game_client_data', 1);
  assert.equal(await idle(), 'Detecting champion...');  // null
  await pollOnce(page, bridge, 2000, 'get_game_client_data');
  assert.equal(await idle(), 'Detecting champion...');  // no allPlayers
  await pollOnce(page, bridge, 2000, 'get_game_client_data');
  assert.equal(await idle(), 'Detecting champion...');  // a champion the map does not know
  await pollOnce(page, bridge, 2000, 'get_skill_recommendation');
  await textIs(page, '#skill-content', 'No skill data');  // found; an answer without an order
  await pollOnce(page, bridge, 2000, 'get_skill_recommendation');
  await textIs(page, '#skill-content', 'No skill data');  // null
  // Found once, the champion is not looked up again, even when the document changes.
  await pollOnce(page, bridge, 2000, 'get_skill_recommendation');
  await textIs(page, '.skill-champ', 'Ahri');
  assert.deepEqual(bridge.callsOf('get_skill_recommendation').map((a) => a.championId), [103, 103, 103]);
}, smallPage('skill', {
  answers: {
    get_settings: {}, get_champion_names_map: NAMES_MAP,
    get_game_client_data: (args, n) => [
      null,
      { activePlayer: { summonerName: 'Me' } },
      liveDoc({ players: [{ summonerName: 'Me', championName: 'Nobody' }] }),
      meAsAhri(),
      meAsAhri(),
      liveDoc({ players: [{ summonerName: 'Me', championName: 'Jax' }] }),
    ][n],
    get_skill_recommendation: (args, n) => [recommendation({ skillOrder: [] }), null, recommendation()][n],
  },
}));

pageTest('a failed names map is asked for again on the next poll, and only until it is stored', async ({ page, bridge }) => {
  await calls(page, bridge, 'get_game_client_data', 1);
  assert.equal(await text(page, '.overlay-idle'), 'Detecting champion...');
  await pollOnce(page, bridge, 2000, 'get_skill_recommendation');
  await textIs(page, '.skill-champ', 'Ahri');
  await pollOnce(page, bridge, 2000, 'get_skill_recommendation');
  assert.equal(bridge.callsOf('get_champion_names_map').length, 2);
}, smallPage('skill', {
  answers: {
    get_settings: {},
    get_champion_names_map: (args, n) => {
      if (n === 0) throw 'Data Dragon is down';
      return NAMES_MAP;
    },
    get_game_client_data: meAsAhri(),
    get_skill_recommendation: recommendation(),
  },
}));

pageTest('a failed game document or recommendation leaves the content as it was', async ({ page, bridge }) => {
  await textIs(page, '.skill-champ', 'Ahri');
  const before = await page.evaluate(() => document.getElementById('skill-content').innerHTML);
  await pollOnce(page, bridge, 2000, 'get_game_client_data');  // fails
  await pollOnce(page, bridge, 2000, 'get_skill_recommendation');  // fails
  await settle(page);
  assert.equal(await page.evaluate(() => document.getElementById('skill-content').innerHTML), before);
  assert.deepEqual(await texts(page, '.skill-next-label'), ['Next: E']);
}, smallPage('skill', {
  answers: {
    get_settings: {}, get_champion_names_map: NAMES_MAP,
    get_game_client_data: (args, n) => {
      if (n === 1) throw 'error decoding response body';
      return meAsAhri({ level: 1 });
    },
    get_skill_recommendation: (args, n) => {
      if (n === 1) throw 'Workers API returned 500: boom';
      return recommendation();
    },
  },
}));
