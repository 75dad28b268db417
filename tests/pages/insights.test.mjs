// The profile's insight sections: tags with Clash badges, the champion pool, the roles and the LP chart; each
// hidden until its data arrive, none showing an error, answers of an earlier profile dropped.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pageSuite } from './support/harness.mjs';
import { HOSTILE, deferred, lookupAnswer } from './support/fixtures.mjs';
import { search, searchAnswers } from './support/main-page.mjs';
import { loadPiece } from './support/units.mjs';

const { pageTest } = pageSuite();

async function until(condition, what) {
  const end = Date.now() + 20000;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}
const shown = (page, id) => page.$eval(`#${id}`, (el) => !el.classList.contains('hidden'));
const chips = (page) => page.$$eval('#player-tags .player-tag', (cs) => cs.map((c) => `${c.className.replace('player-tag ', '')}|${c.textContent}|${c.title}`));
const settled = (page) => page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
const SECTIONS = ['player-tags-section', 'champion-pool-section', 'role-stats-section', 'lp-history-section'];

async function profile(page) {
  await search(page, 'Player', 'EUW');
  await page.waitForSelector('#page-profile.active');
}

const poolEntry = (over = {}) => ({ championId: 103, championName: 'Ahri', games: 12, wins: 7, winRate: 0.58, avgKda: 3.44, masteryLevel: 7, ...over });

test('win rates in whole percent, halves upward, and their bands', () => {
  const helpers = loadPiece('main.js', '20-helpers.js', ['wrClass'], { state: {}, window: {}, document: {}, localStorage: {} });
  const { wholePercent } = loadPiece('main.js', '55-insights.js', ['wholePercent'], { state: {}, dom: {}, document: {}, window: {} });
  for (const [fraction, percent, band] of [[0.549, 55, 'wr-high'], [0.55, 55, 'wr-high'], [0.475, 48, 'wr-mid'], [0.474, 47, 'wr-low'],
    [0.565, 57, 'wr-high'], [0.48, 48, 'wr-mid'], [0, 0, 'wr-low'], [1, 100, 'wr-high'], [0.005, 1, 'wr-low']]) {
    assert.equal(wholePercent(fraction), percent, String(fraction));
    assert.equal(helpers.wrClass(wholePercent(fraction)), band, String(fraction));
  }
});

pageTest('all five loads start at once with the profile; the sections stay hidden without data', async ({ page, bridge }) => {
  await profile(page);
  await until(() => bridge.callsOf('get_lp_history').length === 1, 'the loads');
  const order = bridge.commandNames().filter((c) => ['get_champion_pool', 'get_role_stats', 'get_player_tags', 'record_lp_snapshot', 'get_clash_player'].includes(c));
  assert.deepEqual(order, ['get_champion_pool', 'get_role_stats', 'get_player_tags', 'record_lp_snapshot', 'get_clash_player']);
  for (const cmd of ['get_champion_pool', 'get_role_stats', 'get_player_tags', 'record_lp_snapshot', 'get_clash_player']) {
    assert.deepEqual(bridge.callsOf(cmd), [{ puuid: 'puuid-player', platform: 'NA' }], cmd);
  }
  assert.deepEqual(bridge.callsOf('get_lp_history'), [{ puuid: 'puuid-player' }]);
  await settled(page);
  for (const id of SECTIONS) assert.equal(await shown(page, id), false, id);
}, { answers: searchAnswers() });

pageTest('the champion pool: the first ten rows with picture, name, mastery, games, banded win rate, KDA and bar', async ({ page }) => {
  await profile(page);
  await page.waitForSelector('#champion-pool-section:not(.hidden)');
  const rows = await page.$$eval('.cp-entry', (rs) => rs.map((r) => ({
    img: `${r.querySelector('.cp-champ-icon').getAttribute('src').replace(/^.*\/champion\//, '')}|${r.querySelector('.cp-champ-icon').alt}`,
    text: [...r.querySelectorAll('.cp-name, .cp-mastery, .cp-games, .cp-wr, .cp-kda')].map((e) => e.textContent),
    wr: r.querySelector('.cp-wr').className,
    bar: r.querySelector('.cp-bar-fill').style.width,
  })));
  assert.equal(rows.length, 10);
  assert.deepEqual(rows[0], { img: 'Ahri.png|', text: ['Ahri', 'M7', '12G', '58%', '3.4 KDA'], wr: 'cp-wr wr-high', bar: '58%' });
  assert.deepEqual(rows[1], { img: 'Jinx.png|', text: ['Jinx', 'M5', '9G', '48%', '2.0 KDA'], wr: 'cp-wr wr-mid', bar: '48%' });
  assert.deepEqual(rows[2].text.slice(3), ['47%', '0.0 KDA']);
  assert.equal(rows[2].wr, 'cp-wr wr-low');
  assert.deepEqual(rows.map((r) => r.text[0]).slice(3), ['C3', 'C4', 'C5', 'C6', 'C7', 'C8', 'C9']);
}, {
  answers: searchAnswers(lookupAnswer(), {
    get_champion_pool: [poolEntry(), poolEntry({ championName: 'Jinx', games: 9, winRate: 0.475, avgKda: 2, masteryLevel: 5 }),
      poolEntry({ championName: 'Garen', winRate: 0.474, avgKda: 0 }),
      ...Array.from({ length: 11 }, (_, i) => poolEntry({ championName: `C${i + 3}` }))],
  }),
});

pageTest('roles: one card per role in order, with icon, display name, games, banded win rate and KDA', async ({ page }) => {
  await profile(page);
  await page.waitForSelector('#role-stats-section:not(.hidden)');
  assert.deepEqual(await page.$$eval('.role-card', (cs) => cs.map((c) => [
    c.querySelector('.role-icon').textContent, c.querySelector('.role-name').textContent,
    ...[...c.querySelectorAll('.role-stat')].map((s) => `${s.querySelector('.role-stat-label').textContent}=${s.querySelector('.role-stat-val').textContent}:${s.querySelector('.role-stat-val').className}`),
  ])), [
    ['\u2B50', 'MID', 'GAMES=12:role-stat-val', 'WR=55%:role-stat-val wr-high', 'KDA=6.2/3.1/8.0:role-stat-val'],
    ['\u2694', 'TOP', 'GAMES=5:role-stat-val', 'WR=48%:role-stat-val wr-mid', 'KDA=1.0/2.0/3.0:role-stat-val'],
    ['\u{1F332}', 'JUNGLE', 'GAMES=3:role-stat-val', 'WR=47%:role-stat-val wr-low', 'KDA=0.0/0.0/0.0:role-stat-val'],
    ['\u{1F3F9}', 'ADC', 'GAMES=2:role-stat-val', 'WR=100%:role-stat-val wr-high', 'KDA=1.0/1.0/1.0:role-stat-val'],
    ['\u{1F6E1}', 'SUPPORT', 'GAMES=1:role-stat-val', 'WR=0%:role-stat-val wr-low', 'KDA=1.0/1.0/1.0:role-stat-val'],
    ['\u2753', 'UNKNOWN', 'GAMES=1:role-stat-val', 'WR=0%:role-stat-val wr-low', 'KDA=1.0/1.0/1.0:role-stat-val'],
    ['\u2753', HOSTILE[0], 'GAMES=1:role-stat-val', 'WR=0%:role-stat-val wr-low', 'KDA=1.0/1.0/1.0:role-stat-val'],
  ]);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
}, {
  answers: searchAnswers(lookupAnswer(), {
    get_role_stats: [
      { role: 'MIDDLE', games: 12, wins: 7, winRate: 0.549, avgKills: 6.24, avgDeaths: 3.06, avgAssists: 8 },
      { role: 'TOP', games: 5, wins: 2, winRate: 0.475, avgKills: 1, avgDeaths: 2, avgAssists: 3 },
      { role: 'JUNGLE', games: 3, wins: 1, winRate: 0.474, avgKills: 0, avgDeaths: 0, avgAssists: 0 },
      { role: 'BOTTOM', games: 2, wins: 2, winRate: 1, avgKills: 1, avgDeaths: 1, avgAssists: 1 },
      { role: 'UTILITY', games: 1, wins: 0, winRate: 0, avgKills: 1, avgDeaths: 1, avgAssists: 1 },
      { role: 'UNKNOWN', games: 1, wins: 0, winRate: 0, avgKills: 1, avgDeaths: 1, avgAssists: 1 },
      { role: HOSTILE[0], games: 1, wins: 0, winRate: 0, avgKills: 1, avgDeaths: 1, avgAssists: 1 },
    ],
  }),
});

pageTest('tags: one chip per tag in order with its colour class and description; unknown tags get the default class', async ({ page }) => {
  await profile(page);
  await page.waitForSelector('#player-tags-section:not(.hidden)');
  assert.deepEqual(await chips(page), [
    'tag-hot|Hot Streak|Won 5 in a row', 'tag-hot|Win Streaker|w', 'tag-good|KDA Player|k', 'tag-good|Safe Player|s',
    'tag-bad|Tilted|t', 'tag-vision|Vision Master|v', 'tag-fb|First Blood King|f', 'tag-default|Lucky|l',
    `tag-default|${HOSTILE[0]}|${HOSTILE[1]}`,
  ]);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
}, {
  answers: searchAnswers(lookupAnswer(), {
    get_player_tags: [['Hot Streak', 'Won 5 in a row'], ['Win Streaker', 'w'], ['KDA Player', 'k'], ['Safe Player', 's'], ['Tilted', 't'],
      ['Vision Master', 'v'], ['First Blood King', 'f'], ['Lucky', 'l'], [HOSTILE[0], HOSTILE[1]]].map(([tag, description]) => ({ tag, description })),
  }),
});

pageTest('Clash: badges of the registration, team and tournament, after the tag chips even when they come first', async ({ page, bridge }) => {
  const tags = deferred();
  bridge.answer('get_player_tags', () => tags.promise);
  await profile(page);
  await page.waitForFunction(() => document.querySelectorAll('#player-tags .player-tag').length === 3);
  assert.equal(await shown(page, 'player-tags-section'), true);
  tags.resolve([{ tag: 'Tilted', description: 'Lost 3' }]);
  await page.waitForFunction(() => document.querySelectorAll('#player-tags .player-tag').length === 4);
  assert.deepEqual(await chips(page), [
    'tag-bad|Tilted|Lost 3', 'tag-good|CLASH PLAYER|Registered in 2 clash team(s)', `tag-good|TEAM: ${HOSTILE[2]}|Clash team: ${HOSTILE[2]}`,
    'tag-fb|CLASH: bandle_city|Next clash tournament',
  ]);
  assert.deepEqual(bridge.callsOf('get_clash_team'), [{ teamId: 'team-1', platform: 'NA' }]);
  assert.deepEqual(bridge.callsOf('get_clash_tournaments'), [{ platform: 'NA' }]);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
}, {
  answers: searchAnswers(lookupAnswer(), {
    get_clash_player: [{ puuid: 'puuid-player', teamId: 'team-1', position: 'MIDDLE', role: 'CAPTAIN' }, { puuid: 'puuid-player', teamId: 'team-2', position: 'TOP', role: 'MEMBER' }],
    get_clash_team: { id: 'team-1', tournamentId: 1, name: HOSTILE[2], iconId: 1, tier: 1, captain: 'x', abbreviation: 'X', players: [] },
    get_clash_tournaments: [{ id: 9, themeId: 1, nameKey: 'bandle_city', nameKeySecondary: 'day_1', schedule: [] }, { id: 10, nameKey: 'later' }],
  }),
});

for (const [label, registrations, team, tournaments, want, rejects = {}] of [
  ['no tags, a registration without a team id: the section with the Clash badges alone',
    [{ puuid: 'puuid-player', teamId: '', position: 'UNSELECTED', role: 'MEMBER' }], undefined, [{ id: 9, nameKey: 'ionia' }],
    ['tag-good|CLASH PLAYER|Registered in 1 clash team(s)', 'tag-fb|CLASH: ionia|Next clash tournament']],
  ['a tournament without a name key: "CLASH: Upcoming"',
    [{ puuid: 'puuid-player', position: 'UNSELECTED', role: 'MEMBER' }], undefined, [{ id: 9 }],
    ['tag-good|CLASH PLAYER|Registered in 1 clash team(s)', 'tag-fb|CLASH: Upcoming|Next clash tournament']],
  ['a team without a name and no tournaments: the registration alone',
    [{ puuid: 'puuid-player', teamId: 'team-1' }], { id: 'team-1', name: '' }, [],
    ['tag-good|CLASH PLAYER|Registered in 1 clash team(s)']],
  ['a failing team still lets the tournament show',
    [{ puuid: 'puuid-player', teamId: 'team-1' }], undefined, [{ id: 9, nameKey: 'shurima' }],
    ['tag-good|CLASH PLAYER|Registered in 1 clash team(s)', 'tag-fb|CLASH: shurima|Next clash tournament'], { get_clash_team: 'Riot API returned 404' }],
  ['a failing tournament list leaves the others',
    [{ puuid: 'puuid-player', teamId: 'team-1' }], { id: 'team-1', name: 'Wolves' }, undefined,
    ['tag-good|CLASH PLAYER|Registered in 1 clash team(s)', 'tag-good|TEAM: Wolves|Clash team: Wolves'], { get_clash_tournaments: 'Riot API returned 500' }],
]) {
  pageTest(`Clash: ${label}`, async ({ page, bridge }) => {
    await profile(page);
    await until(() => bridge.callsOf('get_clash_tournaments').length === 1, 'the tournaments');
    await page.waitForFunction((n) => document.querySelectorAll('#player-tags .player-tag').length === n, want.length);
    await settled(page);
    assert.deepEqual(await chips(page), want);
    assert.equal(await shown(page, 'player-tags-section'), true);
    if (!registrations[0].teamId) assert.equal(bridge.callsOf('get_clash_team').length, 0);
  }, {
    answers: searchAnswers(lookupAnswer(), {
      get_clash_player: registrations,
      ...(team === undefined ? {} : { get_clash_team: team }),
      ...(tournaments === undefined ? {} : { get_clash_tournaments: tournaments }),
    }),
    rejects,
  });
}

pageTest('Clash: no registration asks nothing more and shows nothing', async ({ page, bridge }) => {
  await profile(page);
  await until(() => bridge.callsOf('get_clash_player').length === 1, 'the registration');
  await settled(page);
  assert.equal(await shown(page, 'player-tags-section'), false);
  assert.equal(bridge.callsOf('get_clash_tournaments').length, 0);
}, { answers: searchAnswers(lookupAnswer(), { get_clash_player: null }) });

const lp = (points, queueType = 'RANKED_SOLO_5x5') => points.map((leaguePoints, i) => ({
  timestamp: 1700000000000 + i * 86400000, queueType, tier: 'GOLD', rank: 'II', leaguePoints, wins: 10 + i, losses: 10,
}));
const lpChart = (page) => page.$eval('#lp-history-chart .lp-svg', (svg) => ({
  viewBox: svg.getAttribute('viewBox'),
  path: svg.querySelector('path').getAttribute('d'),
  stroke: `${svg.querySelector('path').style.stroke}|${svg.querySelector('path').getAttribute('fill')}|${svg.querySelector('path').getAttribute('stroke-width')}`,
  labels: [...svg.querySelectorAll('text')].map((t) => `${t.getAttribute('x')},${t.getAttribute('y')}:${t.textContent}`),
  lines: [...svg.querySelectorAll('line')].map((l) => `${l.getAttribute('x1')}-${l.getAttribute('x2')}@${l.getAttribute('y1')}`),
  order: [...svg.children].map((c) => c.tagName.toLowerCase()).join(','),
}));

for (const [label, snapshots, path, labels] of [
  ['the worked example 20, 45, 30', [...lp([20]), ...lp([99], 'RANKED_FLEX_SR'), ...lp([45, 30])], 'M50.0,155.0L317.5,15.0L585.0,99.0', ['45', '37', '28', '20']],
  ['two equal snapshots: a flat line along the bottom', lp([50, 50]), 'M50.0,155.0L585.0,155.0', ['60', '57', '53', '50']],
  ['a new division draws a drop', lp([95, 15]), 'M50.0,15.0L585.0,155.0', ['95', '68', '42', '15']],
]) {
  pageTest(`the LP chart: ${label}`, async ({ page, bridge }) => {
    await profile(page);
    await page.waitForSelector('#lp-history-section:not(.hidden)');
    const c = await lpChart(page);
    assert.equal(c.viewBox, '0 0 600 180');
    assert.equal(c.path, path);
    assert.equal(c.stroke, 'var(--cp-cyan)|none|2');
    assert.deepEqual(c.labels, ['45,19', '45,65.67', '45,112.33', '45,159'].map((at, i) => `${at}:${labels[i]}`));
    assert.deepEqual(c.lines, ['50-585@15', '50-585@61.67', '50-585@108.33', '50-585@155']);
    // The grid is drawn over the curve.
    assert.equal(c.order, 'path,text,line,text,line,text,line,text,line');
    // The snapshot is recorded before the history is read.
    const names = bridge.commandNames();
    assert.ok(names.indexOf('record_lp_snapshot') < names.indexOf('get_lp_history'));
  }, { answers: searchAnswers(lookupAnswer(), { get_lp_history: { puuid: 'puuid-player', snapshots } }) });
}

for (const [label, snapshots] of [
  ['flex snapshots only', lp([10, 20, 30], 'RANKED_FLEX_SR')],
  ['one solo snapshot', [...lp([10]), ...lp([20, 30], 'RANKED_FLEX_SR')]],
  ['no history', null],
]) {
  pageTest(`the LP chart stays hidden with ${label}`, async ({ page, bridge }) => {
    await profile(page);
    await until(() => bridge.callsOf('get_lp_history').length === 1, 'the history');
    await settled(page);
    assert.equal(await shown(page, 'lp-history-section'), false);
  }, { answers: searchAnswers(lookupAnswer(), { get_lp_history: snapshots && { puuid: 'puuid-player', snapshots } }) });
}

pageTest('a failed snapshot still lets the history be read; every other failure shows nothing', async ({ page, bridge }) => {
  await profile(page);
  await page.waitForSelector('#lp-history-section:not(.hidden)');
  await until(() => ['get_champion_pool', 'get_role_stats', 'get_player_tags', 'get_clash_player'].every((c) => bridge.callsOf(c).length === 1), 'the loads');
  await settled(page);
  for (const id of ['player-tags-section', 'champion-pool-section', 'role-stats-section']) assert.equal(await shown(page, id), false, id);
  assert.equal(await page.$$eval('#page-profile .error-message:not(.hidden)', (e) => e.length), 0);
}, {
  answers: searchAnswers(lookupAnswer(), { get_lp_history: { puuid: 'puuid-player', snapshots: lp([1, 2]) } }),
  rejects: {
    record_lp_snapshot: 'Riot API returned 500', get_champion_pool: 'Riot API returned 429', get_role_stats: HOSTILE[0],
    get_player_tags: 'x', get_clash_player: 'Riot API returned 403',
  },
});

pageTest('switching to another player before the first one\'s answers arrive: they are never shown', async ({ page, bridge }) => {
  const first = { pool: deferred(), tags: deferred(), clash: deferred(), lp: deferred(), roles: deferred() };
  const byPuuid = (slot, answer) => (args) => (args.puuid === 'puuid-player' ? first[slot].promise : answer);
  bridge.answer('get_champion_pool', byPuuid('pool', [poolEntry({ championName: 'Second' })]));
  bridge.answer('get_role_stats', byPuuid('roles', []));
  bridge.answer('get_player_tags', byPuuid('tags', []));
  bridge.answer('get_clash_player', byPuuid('clash', []));
  bridge.answer('get_lp_history', byPuuid('lp', { puuid: 'other', snapshots: [] }));
  bridge.answer('lookup_player', (args) => (args.gameName === 'Player' ? lookupAnswer() : lookupAnswer({ account: { puuid: 'puuid-other', gameName: 'Other', tagLine: 'KR' } })));
  await profile(page);
  await until(() => bridge.callsOf('get_lp_history').length === 1, 'the first loads');
  await page.click('#btn-back');
  await search(page, 'Other', 'KR');
  await page.waitForFunction(() => document.querySelector('.cp-name') && document.querySelector('.cp-name').textContent === 'Second');
  first.pool.resolve([poolEntry({ championName: 'First' })]);
  first.roles.resolve([{ role: 'TOP', games: 1, winRate: 1, avgKills: 1, avgDeaths: 1, avgAssists: 1 }]);
  first.tags.resolve([{ tag: 'Tilted', description: 'x' }]);
  first.clash.resolve([{ puuid: 'puuid-player', teamId: '' }]);
  first.lp.resolve({ puuid: 'puuid-player', snapshots: lp([1, 2]) });
  await settled(page);
  assert.deepEqual(await page.$$eval('.cp-name', (ns) => ns.map((n) => n.textContent)), ['Second']);
  for (const id of ['player-tags-section', 'role-stats-section', 'lp-history-section']) assert.equal(await shown(page, id), false, id);
  assert.equal(bridge.callsOf('get_clash_tournaments').length, 0);
}, { answers: searchAnswers() });
