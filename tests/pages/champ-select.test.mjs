// The champ-select page: both teams from the League client's session, the ARAM bench, recommendations for the
// looked-up player, the build panel of the local pick and its rune-page and item-set imports.
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { HOSTILE, deferred, realFixture } from './support/fixtures.mjs';
import { mainPageAnswers, watchToasts } from './support/main-page.mjs';
import { pieceInstance } from './support/units.mjs';

const { pageTest } = pageSuite();

const V = 'https://ddragon.leagueoflegends.com/cdn/15.4.1/img';
const NAMES = { 157: 'Yasuo', 103: 'Ahri', 22: 'Ashe', 99: 'Lux', 64: 'LeeSin', 238: 'Zed', 1: 'Annie', 86: 'Garen' };

function member(cellId, championId, over = {}) {
  return { cellId, championId, championPickIntent: 0, assignedPosition: '', summonerId: 0, team: 1, spell1Id: 4, spell2Id: 14, ...over };
}

function session({ my = [member(1, 103, { assignedPosition: 'MIDDLE' })], their = [], local = 1, bench = [], phase = 'BAN_PICK', timer } = {}) {
  return {
    gameId: 1, localPlayerCellId: local, myTeam: my, theirTeam: their, benchChampions: bench.map((championId) => ({ championId })),
    bans: { myTeamBans: [], theirTeamBans: [] }, actions: [],
    timer: timer === undefined ? { phase, adjustedTimeLeftInPhase: 1000, totalTimeInPhase: 30000 } : timer,
  };
}

function detail(over = {}) {
  return {
    champion: { name: 'Ahri', championKey: 'Ahri', title: 'the Nine-Tailed Fox' },
    stats: { role: 'mid', tier: 'S', winRate: 0.523, pickRate: 0.081 },
    runes: [{ keystoneId: 8112, primaryTree: 8100, primaryRunes: [8112, 8143], secondaryTree: 8200, secondaryRunes: [8237],
      statShards: [5008, 5002], winRate: 0.54, games: 1800 }],
    spells: [{ spell1: 'Flash', spell2: 'Ignite', winRate: 0.52, games: 1500 }],
    builds: [{ startingItems: [1056, 0], coreItems: [6655, 3020], boots: [], situationalItems: [3089], winRate: 0.55, games: 2100 }],
    skillOrders: [{ maxOrder: 'Q>E>W', skillOrder: ['Q', 'W', 'E', 'Q'] }],
    counters: [],
    ...over,
  };
}

const RUNES = [{ slots: {
  '0': [{ id: 8112, name: 'Electrocute', iconUrl: 'https://raw.communitydragon.org/x/electrocute.png' },
    { id: 8010, name: 'Conqueror', iconUrl: '' }],
  '1': [{ id: 8143, name: 'Sudden Impact', iconUrl: 'https://raw.communitydragon.org/x/sudden.png' },
    { id: 8237, name: 'Scorch', iconUrl: 'https://raw.communitydragon.org/x/scorch.png' }],
  '2': [{ id: 5008, name: 'Adaptive Force', iconUrl: 'https://raw.communitydragon.org/x/adaptive.png' },
    { id: 5002, iconUrl: 'https://raw.communitydragon.org/x/armor.png' }],
} }];

function answers(over = {}) {
  return mainPageAnswers({
    get_champ_select_session: session(), get_champion_names_map: NAMES, get_current_queue_id: 420,
    get_all_runes: RUNES, get_champion_detail: detail(), get_champion_recommendations: [], ...over,
  });
}

const PIECES = ['10-state.js', '20-helpers.js', '30-frame.js', '60-events.js', '78-champ-select.js', '80-tier-list.js', '82-champion-detail.js'];

// A fresh copy of the page's pieces over its document; `player` stands for a looked-up player.
async function setup(page, player) {
  await page.evaluate(pieceInstance('main.js', PIECES, ['state', 'loadChampSelect', 'loadEndOfGameStats', 'showPage']));
  await page.evaluate((p) => {
    const u = window.__unit;
    u.state.ddragonVersion = '15.4.1';
    if (p) {
      u.state.playerData = { account: { puuid: p.puuid, gameName: 'Player', tagLine: 'EUW' } };
      u.state.platform = p.platform;
    }
    u.showPage('champ-select');
  }, player || null);
}

const load = (page) => page.evaluate(() => window.__unit.loadChampSelect());
const buildChamp = (page) => page.evaluate(() => window.__unit.state.champSelectBuildChampId);
const hidden = (page, id) => page.$eval(`#${id}`, (el) => el.classList.contains('hidden'));
const picks = (page, id) => page.$$eval(`#${id} .cs-pick`, (rows) => rows.map((r) => [
  r.querySelector('img.cs-pick-icon')?.getAttribute('src').replace(/.*\//, '') ?? r.querySelector('.cs-pick-icon-placeholder').textContent,
  r.querySelector('.cs-pick-name').textContent, r.querySelector('.cs-pick-position')?.textContent ?? null]));
const toasts = (page) => page.$$eval('#toast-container .toast', (els) => els.map((e) => e.textContent));

async function until(condition, what) {
  const end = Date.now() + 20000;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

pageTest('no session: the phase text, the message, an empty enemy column, everything else hidden, the build champion reset', async ({ page, bridge }) => {
  bridge.answer('get_champ_select_session', (args, n) => (n === 1 ? null : session({ my: [member(1, 157)] })));
  await setup(page);
  await load(page);
  assert.equal(await hidden(page, 'cs-build-panel'), false);
  assert.equal(await buildChamp(page), 157);
  await load(page);
  assert.equal(await page.textContent('#cs-phase'), 'Not in champ select');
  assert.equal(await page.$eval('#cs-my-team', (el) => el.innerHTML), '<div class="ta-empty">No active champion select session.</div>');
  assert.equal(await page.$eval('#cs-their-team', (el) => el.innerHTML), '');
  for (const id of ['cs-bench', 'cs-recommendations', 'cs-build-panel']) assert.equal(await hidden(page, id), true, id);
  assert.equal(await buildChamp(page), 0);
  await load(page);
  assert.equal(bridge.callsOf('get_champion_detail').length, 2, 'the same champion is asked for again after the reset');
  assert.deepEqual(bridge.callsOf('get_champ_select_session'), [{}, {}, {}]);
  assert.deepEqual(bridge.callsOf('get_current_queue_id'), [{}, {}, {}]);
}, { answers: answers() });

pageTest('the layout: a centred column up to 960px with 16px gaps, the phase level with the title; narrow windows stack the teams', async ({ page }) => {
  await setup(page);
  await load(page);
  const look = () => page.evaluate(() => {
    const css = (sel) => getComputedStyle(document.querySelector(sel));
    const box = (sel) => document.querySelector(sel).getBoundingClientRect();
    return {
      maxWidth: css('.champ-select-container').maxWidth, gap: css('.champ-select-container').rowGap,
      padding: css('.champ-select-container').padding, headerAlign: css('.cs-header').alignItems,
      teams: css('.cs-teams').flexDirection, teamGap: css('.cs-teams').columnGap,
      centred: Math.round(box('.champ-select-container').left - box('#page-champ-select').left)
        === Math.round(box('#page-champ-select').right - box('.champ-select-container').right),
    };
  });
  assert.deepEqual(await look(), { maxWidth: '960px', gap: '16px', padding: '24px 32px', headerAlign: 'center', teams: 'row',
    teamGap: '20px', centred: true });
  await page.setViewportSize({ width: 800, height: 700 });
  const narrow = await look();
  assert.equal(narrow.padding, '16px');
  assert.equal(narrow.teams, 'column');
}, { answers: answers() });

pageTest('the teams: a hovered champion like a pick, unknown and empty champions, positions as given, hostile texts', async ({ page }) => {
  await setup(page);
  await load(page);
  assert.equal(await page.textContent('#cs-phase'), 'BAN_PICK');
  assert.deepEqual(await picks(page, 'cs-my-team'), [
    ['Yasuo.png', 'Yasuo', 'TOP'],
    ['?', '...', 'jungle'],
    ['?', '...', null],
    [`${encodeURIComponent(HOSTILE[0])}.png`, HOSTILE[0], HOSTILE[1]],
    ['Ahri.png', 'Ahri', 'UTILITY'],
  ]);
  assert.deepEqual(await picks(page, 'cs-their-team'), [['Zed.png', 'Zed', null]]);
  assert.equal(await page.$eval('#cs-my-team .cs-pick', (r) => r.querySelector('img').getAttribute('src')), `${V}/champion/Yasuo.png`);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
}, {
  answers: answers({
    get_champ_select_session: session({
      my: [member(1, 0, { championPickIntent: 157, assignedPosition: 'TOP' }), member(2, 0, { assignedPosition: 'jungle' }),
        member(3, 555), member(4, 7, { assignedPosition: HOSTILE[1] }), member(5, 103, { championPickIntent: 157, assignedPosition: 'UTILITY' })],
      their: [member(6, 238)], local: 9,
    }),
    get_champion_names_map: { ...NAMES, 7: HOSTILE[0] },
  }),
});

pageTest('no timer leaves the phase empty; a failing picture has its source cleared and keeps its row', async ({ page, outside }) => {
  outside.missing(/\/champion\/Zed\.png/);
  await setup(page);
  await load(page);
  assert.equal(await page.textContent('#cs-phase'), '');
  await page.waitForFunction(() => document.querySelector('#cs-their-team img.cs-pick-icon').getAttribute('src') === '');
  assert.equal(await page.textContent('#cs-their-team .cs-pick-name'), 'Zed');
}, { answers: answers({ get_champ_select_session: session({ their: [member(6, 238)], timer: null }) }) });

pageTest('the bench: hidden outside ARAM, shown in every ARAM queue, unknown champions skipped, the label alone when none is known', async ({ page, bridge }) => {
  const cases = [[420, true], [450, false], [2400, false], [2401, false], [2403, false], [2405, false], [1700, true]];
  let queue = 420;
  bridge.answer('get_current_queue_id', () => queue);
  await setup(page);
  for (const [q, hide] of cases) {
    queue = q;
    await load(page);
    assert.equal(await hidden(page, 'cs-bench'), hide, `queue ${q}`);
    if (!hide) {
      assert.equal(await page.textContent('#cs-bench .cs-bench-label'), 'AVAILABLE CHAMPIONS');
      assert.deepEqual(await page.$$eval('.cs-bench-champ', (els) => els.map((e) => [e.querySelector('img').getAttribute('src').replace(/.*\//, ''),
        e.querySelector('.cs-bench-name').textContent])), [['Lux.png', 'Lux'], ['Garen.png', 'Garen']]);
    }
  }
  bridge.answer('get_champ_select_session', session({ bench: [4242, 4343] }));
  queue = 450;
  await load(page);
  assert.equal(await hidden(page, 'cs-bench'), false);
  assert.equal(await page.$eval('#cs-bench', (el) => el.innerHTML), '<div class="cs-bench-label">AVAILABLE CHAMPIONS</div><div class="cs-bench-grid"></div>');
}, { answers: answers({ get_champ_select_session: session({ bench: [99, 4242, 86] }) }) });

pageTest('recommendations: asked only for a looked-up player with the allied picks and the position; eight at most', async ({ page, bridge }) => {
  await setup(page);
  await load(page);
  assert.deepEqual(bridge.callsOf('get_champion_recommendations'), [], 'no player looked up');
  assert.equal(await hidden(page, 'cs-recommendations'), true);
  await setup(page, { puuid: 'p-1', platform: 'EUW' });
  await load(page);
  await page.waitForFunction(() => !document.getElementById('cs-recommendations').classList.contains('hidden'));
  assert.deepEqual(bridge.callsOf('get_champion_recommendations'), [
    { puuid: 'p-1', platform: 'EUW', teamChampionIds: [103, 22], position: 'UTILITY' },
  ]);
  const cards = await page.$$eval('.cs-rec-card', (els) => els.map((c) => [c.querySelector('img').getAttribute('src').replace(/.*\//, ''),
    c.querySelector('.cs-rec-name').textContent, c.querySelector('.cs-rec-wr').textContent, c.querySelector('.cs-rec-reason').textContent]));
  assert.equal(cards.length, 8);
  assert.deepEqual(cards[0], ['Lux.png', 'Lux', '57% WR (12G)', HOSTILE[0]]);
  assert.deepEqual(cards[7], ['C7.png', 'C7', '50% WR (3G)', 'r7']);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
}, {
  answers: answers({
    get_champ_select_session: session({ my: [member(1, 103, { assignedPosition: 'UTILITY' }), member(2, 0, { championPickIntent: 64 }), member(3, 22)] }),
    get_champion_recommendations: [{ championId: 99, championName: 'Lux', winRate: 0.567, games: 12, reason: HOSTILE[0] },
      ...Array.from({ length: 9 }, (_, i) => ({ championId: 500 + i, championName: `C${i + 1}`, winRate: 0.5, games: 3, reason: `r${i + 1}` }))],
  }),
});

pageTest('recommendations in ARAM keep only bench champions, hide when none is left, and hide on a failure', async ({ page, bridge }) => {
  let bench = [99, 86];
  bridge.answer('get_champ_select_session', () => session({ my: [member(1, 103), member(2, 22)], bench }));
  let fail = false;
  bridge.answer('get_champion_recommendations', () => {
    if (fail) throw 'backend down';
    return [{ championId: 86, championName: 'Garen', winRate: 0.5, games: 9, reason: 'x' },
      { championId: 1, championName: 'Annie', winRate: 0.6, games: 9, reason: 'y' }];
  });
  await setup(page, { puuid: 'p-1', platform: 'KR' });
  await load(page);
  await page.waitForFunction(() => !document.getElementById('cs-recommendations').classList.contains('hidden'));
  assert.deepEqual(await page.$$eval('.cs-rec-name', (els) => els.map((e) => e.textContent)), ['Garen']);
  assert.deepEqual(bridge.callsOf('get_champion_recommendations')[0].teamChampionIds, [103, 22]);
  bench = [99];
  await load(page);
  await until(() => bridge.callsOf('get_champion_recommendations').length === 2, 'the second request');
  await page.waitForFunction(() => document.getElementById('cs-recommendations').classList.contains('hidden'));
  bench = [86];
  await load(page);
  await page.waitForFunction(() => !document.getElementById('cs-recommendations').classList.contains('hidden'));
  fail = true;
  await load(page);
  await page.waitForFunction(() => document.getElementById('cs-recommendations').classList.contains('hidden'));
}, { answers: answers({ get_current_queue_id: 450 }) });

pageTest('the build request: the position table by exact match, one request per pick, a failure not asked again', async ({ page, bridge }) => {
  let my = [member(1, 103, { assignedPosition: 'UTILITY' })];
  bridge.answer('get_champ_select_session', () => session({ my }));
  bridge.answer('get_champion_detail', (args) => {
    if (args.championId === 22) throw 'no data';
    return detail();
  });
  await setup(page);
  await load(page);
  await load(page);
  assert.deepEqual(bridge.callsOf('get_champion_detail'), [{ championId: 103, role: 'support' }], 'unchanged pick: one request');
  assert.equal(await hidden(page, 'cs-build-panel'), false);
  assert.deepEqual(bridge.callsOf('get_all_runes'), [{}]);
  const cases = [['utility', 157, null], ['', 64, null], ['TOP', 238, 'top'], ['JUNGLE', 99, 'jungle'], ['MIDDLE', 1, 'mid'], ['BOTTOM', 86, 'adc']];
  for (const [position, id, role] of cases) {
    my = [member(1, id, { assignedPosition: position })];
    await load(page);
    assert.deepEqual(bridge.callsOf('get_champion_detail').at(-1), { championId: id, role }, position);
  }
  my = [member(1, 22, { assignedPosition: 'BOTTOM' })];
  await load(page);
  assert.equal(await hidden(page, 'cs-build-panel'), true, 'a failed detail hides the panel');
  await load(page);
  assert.equal(bridge.callsOf('get_champion_detail').filter((a) => a.championId === 22).length, 1, 'not asked again');
  my = [member(1, 0, { championPickIntent: 103, assignedPosition: 'BOTTOM' })];
  await load(page);
  assert.equal(await buildChamp(page), 0, 'a pick intent is no pick');
  assert.equal(await hidden(page, 'cs-build-panel'), true);
  my = [member(1, 22, { assignedPosition: 'BOTTOM' })];
  await load(page);
  assert.equal(bridge.callsOf('get_champion_detail').filter((a) => a.championId === 22).length, 2, 'asked again after a change');
  assert.deepEqual(bridge.callsOf('get_all_runes'), [{}], 'the rune map once per run');
}, { answers: answers() });

pageTest('a build answer for a pick no longer shown is dropped: after a change of pick and after the session ended', async ({ page, bridge }) => {
  const slow = deferred();
  let my = [member(1, 103)];
  let inSession = true;
  bridge.answer('get_champ_select_session', () => (inSession ? session({ my }) : null));
  bridge.answer('get_champion_detail', (args, n) => (n === 0 ? slow.promise : detail({ champion: { name: `Pick ${args.championId}`, championKey: 'Ashe' } })));
  await setup(page);
  const first = page.evaluate(() => window.__unit.loadChampSelect());
  await until(() => bridge.callsOf('get_champion_detail').length === 1, 'the first request');
  my = [member(1, 22)];
  await load(page);
  assert.equal(await page.textContent('.cs-build-champ-name'), 'Pick 22');
  slow.resolve(detail({ champion: { name: 'Pick 103', championKey: 'Ahri' } }));
  await first;
  assert.equal(await page.textContent('.cs-build-champ-name'), 'Pick 22', 'the late answer for 103 is not drawn');

  // The session ends while the detail of a new pick is on its way.
  const late = deferred();
  bridge.answer('get_champion_detail', () => late.promise);
  my = [member(1, 157)];
  const third = page.evaluate(() => window.__unit.loadChampSelect());
  await until(() => bridge.callsOf('get_champion_detail').length === 3, 'the request for 157');
  inSession = false;
  await load(page);
  late.resolve(detail({ champion: { name: 'Yasuo', championKey: 'Yasuo' } }));
  await third;
  assert.equal(await hidden(page, 'cs-build-panel'), true);
  assert.equal(await page.textContent('#cs-phase'), 'Not in champ select');
}, { answers: answers() });

pageTest('a failing queue id: the not-available message in my column, everything else as it was', async ({ page, bridge }) => {
  let fail = false;
  bridge.answer('get_current_queue_id', () => {
    if (fail) throw 'client gone';
    return 420;
  });
  await setup(page);
  await load(page);
  const before = await page.$eval('#cs-their-team', (el) => el.innerHTML);
  fail = true;
  await load(page);
  assert.equal(await page.$eval('#cs-my-team', (el) => el.innerHTML), '<div class="ta-empty">Champion select not available.</div>');
  assert.equal(await page.$eval('#cs-their-team', (el) => el.innerHTML), before);
  assert.equal(await page.textContent('#cs-phase'), 'BAN_PICK');
  assert.equal(await hidden(page, 'cs-build-panel'), false);
  assert.equal(bridge.callsOf('get_champion_detail').length, 1);
}, { answers: answers({ get_champ_select_session: session({ their: [member(6, 238)] }) }) });

// The items row: a list of empty slots only is left out, label and all; an arrow stands only between two lists.
const ITEM_ROW_CASES = [
  ['start, core and boots', { startingItems: [1056], coreItems: [6655], boots: [3020] },
    [['Start', '1056.png', '\u2192', 'Core', '6655.png', '\u2192', 'Boots', '3020.png']]],
  ['no boots: nothing after the core', { startingItems: [1056], coreItems: [6655, 3089], boots: [] },
    [['Start', '1056.png', '\u2192', 'Core', '6655.png', '3089.png']]],
  ['a start of empty slots only: no start', { startingItems: [0, 0], coreItems: [6655], boots: [3020] },
    [['Core', '6655.png', '\u2192', 'Boots', '3020.png']]],
  ['core and boots of empty slots: the start alone', { startingItems: [1056], coreItems: [0], boots: [0, 0] }, [['Start', '1056.png']]],
  ['situational of empty slots only: no second row', { startingItems: [1056], coreItems: [], boots: [], situationalItems: [0] },
    [['Start', '1056.png']]],
];
for (const [label, build, rows] of ITEM_ROW_CASES) {
  pageTest(`the items row: ${label}`, async ({ page }) => {
    await setup(page);
    await load(page);
    await page.waitForSelector('#cs-build-panel .cs-build-section');
    const shown = await page.evaluate(() => {
      const items = [...document.querySelectorAll('#cs-build-panel .cs-build-section')].find((s) => s.querySelector('.cs-build-section-title').textContent === 'ITEMS');
      return [...items.querySelectorAll('.cs-build-section-row')].map((r) => [...r.querySelectorAll('.cs-build-item-label, .cs-build-item-icon, .cs-build-item-arrow')]
        .map((c) => (c.tagName === 'IMG' ? c.getAttribute('src').replace(/.*\//, '') : c.textContent)));
    });
    assert.deepEqual(shown, rows);
  }, { answers: answers({ get_champion_detail: detail({ builds: [{ situationalItems: [], winRate: 0.55, games: 2100, ...build }] }) }) });
}

pageTest('the panel: header, runes with the keystone, spells, items, skill order and hard counters', async ({ page }) => {
  await setup(page);
  await load(page);
  const panel = await page.evaluate(() => {
    const p = document.getElementById('cs-build-panel');
    const t = (s) => p.querySelector(s)?.textContent.replace(/\s+/g, ' ').trim() ?? null;
    const imgs = (s) => [...p.querySelectorAll(s)].map((i) => `${i.className}|${i.getAttribute('src').replace(/.*\//, '')}|${i.alt}|${i.title}`);
    const sections = [...p.querySelectorAll('.cs-build-section')];
    return {
      headerImg: p.querySelector('.cs-build-header img').getAttribute('src'),
      name: t('.cs-build-champ-name'),
      meta: [...p.querySelectorAll('.cs-build-champ-meta span')].map((s) => s.textContent),
      tier: t('.cs-build-tier'),
      titles: sections.map((s) => s.querySelector('.cs-build-section-title').textContent),
      stats: sections.map((s) => s.querySelector('.cs-build-stats-row')?.textContent ?? null),
      runeRow: [...sections[0].querySelector('.cs-build-section-row').children].map((c) => (c.tagName === 'IMG'
        ? `${c.className}|${c.getAttribute('src').replace(/.*\//, '')}|${c.alt}|${c.title}` : `${c.className}:${c.textContent}`)),
      spells: imgs('.cs-build-spell-icon'),
      spellMeta: t('.cs-build-spell-meta'),
      itemRows: [...sections[2].querySelectorAll('.cs-build-section-row')].map((r) => [...r.querySelectorAll('.cs-build-item-label, .cs-build-item-icon, .cs-build-item-arrow')]
        .map((c) => (c.tagName === 'IMG' ? c.getAttribute('src').replace(/.*\//, '') : c.textContent))),
      buttons: [...p.querySelectorAll('.cs-build-import-btn')].map((b) => `${b.id}:${b.textContent}:${b.disabled}`),
      max: [...p.querySelectorAll('.cs-build-skill-max > span')].map((s) => `${s.className}:${s.textContent}`),
      header: [...p.querySelectorAll('.cs-build-skill-header span')].map((s) => s.textContent).join(','),
      grid: [...p.querySelectorAll('.cs-build-skill-row')].map((r) => `${r.querySelector('.cs-build-skill-key').textContent}:${[...r.querySelectorAll('.cs-build-skill-cell')]
        .map((c) => c.className.replace('cs-build-skill-cell', '').trim() || '.').join(' ')}`),
      counters: [...p.querySelectorAll('.cs-build-counter-row')].map((r) => [r.querySelector('img').getAttribute('src').replace(/.*\//, ''),
        r.querySelector('.cs-build-counter-name').textContent, r.querySelector('.cs-build-counter-wr').textContent]),
    };
  });
  const dots = (n) => Array.from({ length: n }, () => '.').join(' ');
  assert.deepEqual(panel, {
    headerImg: `${V}/champion/Ahri.png`, name: HOSTILE[0], meta: ['MID', '52.3% WR', '8.1% Pick'], tier: 'S',
    titles: ['RUNES', 'SUMMONER SPELLS', 'ITEMS', 'SKILL ORDER', 'HARD COUNTERS'],
    stats: ['54.0% WR \u00b7 1.8k games', null, '55.0% WR \u00b7 2.1k games', null, null],
    runeRow: [
      'cs-build-rune-tree-label:Domination',
      'cs-build-rune-icon|sudden.png|Sudden Impact|Sudden Impact',
      'cs-build-rune-divider:', 'cs-build-rune-tree-label:', 'cs-build-rune-icon|scorch.png|Scorch|Scorch',
      'cs-build-rune-divider:', 'cs-build-rune-icon|adaptive.png|Adaptive Force|Adaptive Force', 'cs-build-rune-icon|armor.png||Shard 5002',
    ],
    spells: ['cs-build-spell-icon|SummonerBoost.png|Cleanse|', 'cs-build-spell-icon|SummonerSnowball.png|Mark|'],
    spellMeta: '\u00b7 7 games',
    itemRows: [['Start', '1056.png', '\u2192', 'Core', '6655.png', '3020.png'], ['Situational', '3089.png']],
    buttons: ['cs-import-runes:IMPORT RUNES:false', 'cs-import-items:IMPORT ITEMS:false'],
    max: [':Max:', 'so-key q-key:Q', ':>', 'so-key e-key:E', ':>', 'so-key w-key:W'],
    header: Array.from({ length: 18 }, (_, i) => i + 1).join(','),
    grid: [`Q:cs-cell-active-q . . cs-cell-active-q ${dots(14)}`, `W:. cs-cell-active-w ${dots(16)}`, `E:. . cs-cell-active-e ${dots(15)}`, `R:${dots(18)}`],
    counters: [['Zed.png', 'Zed', '45.0% WR'], ['Fizz.png', 'Fizz', '48.0% WR']],
  });
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
}, {
  answers: answers({
    get_champion_detail: detail({
      champion: { name: HOSTILE[0], championKey: 'Ahri' },
      // The keystone has no icon: no keystone picture, the next rune keeps the plain size.
      runes: [{ primaryTree: 8100, primaryRunes: [8010, 8143], secondaryTree: 9999, secondaryRunes: [8237, 1234], statShards: [5008, 5002],
        winRate: 0.54, games: 1800 }],
      spells: [{ spell1: 'Cleanse', spell2: 'Mark', games: 7 }],
      counters: [{ championKey: 'Fizz', name: 'Fizz', winRate: 0.48 }, { championKey: 'Zed', name: 'Zed', winRate: 0.45 },
        { championKey: 'Talon', name: 'Talon', winRate: 0.52 }, { championKey: 'Kata', name: 'Katarina' }],
    }),
  }),
});

pageTest('the panel without runes or builds has neither section nor button; an unlisted spell and no tier', async ({ page }) => {
  await setup(page);
  await load(page);
  assert.deepEqual(await page.$$eval('.cs-build-section-title', (els) => els.map((e) => e.textContent)), ['SUMMONER SPELLS']);
  assert.deepEqual(await page.$$eval('.cs-build-import-btn', (els) => els.length), 0);
  assert.deepEqual(await page.$$eval('.cs-build-spell-icon', (els) => els.map((e) => e.getAttribute('src').replace(/.*\//, ''))),
    ['SummonerKleptomancy.png', 'SummonerFlash.png']);
  assert.equal(await page.$('.cs-build-tier'), null);
  assert.deepEqual(await page.$$eval('.cs-build-champ-meta span', (els) => els.map((e) => e.textContent)), []);
}, {
  answers: answers({ get_champion_detail: { champion: { name: 'Ahri' }, stats: {}, spells: [{ spell1: 'Kleptomancy', games: 1, winRate: 0.5 }] } }),
});

pageTest('importing runes: the page built from the first rune entry, the button busy until the answer, the toasts', async ({ page, bridge }) => {
  const first = deferred();
  bridge.answer('import_rune_page', (args, n) => {
    if (n === 0) return first.promise;
    throw 'Failed to import rune page: {"message":"secret detail"}';
  });
  await setup(page);
  await load(page);
  const toastsShown = await watchToasts(page);
  await page.click('#cs-import-runes');
  await until(() => bridge.callsOf('import_rune_page').length === 1, 'the import');
  assert.deepEqual(bridge.callsOf('import_rune_page'), [{ page: {
    name: 'Tavrix: Yasuo', primaryStyleId: 8000, subStyleId: 8400, selectedPerkIds: [8010, 9111, 8473, 5008], current: true } }]);
  assert.equal(await page.$eval('#cs-import-runes', (b) => b.disabled), true);
  await page.evaluate(() => document.getElementById('cs-import-runes').click());
  first.resolve(null);
  await page.waitForFunction(() => !document.getElementById('cs-import-runes').disabled);
  assert.equal(bridge.callsOf('import_rune_page').length, 1, 'one import at a time');
  await toastsShown.until(1);
  assert.deepEqual(await toastsShown.shown(), ['Rune page imported']);
  await page.click('#cs-import-runes');
  await toastsShown.until(2);
  assert.deepEqual(await toastsShown.shown(), ['Rune page imported', 'Failed to import rune page']);
}, {
  answers: answers({
    get_champ_select_session: session({ my: [member(1, 157)] }),
    get_champion_detail: detail({ champion: { championKey: 'Yasuo' },
      runes: [{ primaryTree: 8000, primaryRunes: [8010, 9111], secondaryTree: 8400, secondaryRunes: [8473], statShards: [5008] }] }),
  }),
});

pageTest('importing items: the set built from the first build, zeros dropped, an all-zero list still a block; the toasts', async ({ page, bridge }) => {
  let fail = false;
  bridge.answer('import_item_set', () => {
    if (fail) throw 'Cannot get current summoner';
    return null;
  });
  await setup(page);
  await load(page);
  const toastsShown = await watchToasts(page);
  await page.click('#cs-import-items');
  await toastsShown.until(1);
  assert.deepEqual(bridge.callsOf('import_item_set'), [{ itemSet: {
    title: 'Tavrix: Ahri', type: 'custom', map: 'any', mode: 'any',
    blocks: [{ type: 'Starting Items', items: [] }, { type: 'Core Build', items: [{ id: '6655', count: 1 }, { id: '3020', count: 1 }] },
      { type: 'Situational', items: [{ id: '3089', count: 1 }] }],
    associatedChampions: [103], associatedMaps: [], priority: false, sortrank: 0 } }]);
  assert.deepEqual(await toastsShown.shown(), ['Item set imported']);
  fail = true;
  await page.click('#cs-import-items');
  await toastsShown.until(2);
  assert.deepEqual(await toastsShown.shown(), ['Item set imported', 'Failed to import item set']);
  assert.equal(await page.$eval('#cs-import-items', (b) => b.disabled), false);
}, {
  answers: answers({ get_champion_detail: detail({ builds: [{ startingItems: [0, 0], coreItems: [6655, 0, 3020], boots: [], situationalItems: [3089] },
    { startingItems: [1], coreItems: [], boots: [], situationalItems: [] }] }) }),
});

pageTest('end-of-game statistics: a toast for an answer, nothing for null or a failure', async ({ page, bridge }) => {
  bridge.answer('get_end_of_game_stats', (args, n) => {
    if (n === 0) return null;
    if (n === 1) throw 'no client';
    return { gameId: 1 };
  });
  await setup(page);
  for (let i = 0; i < 3; ++i) await page.evaluate(() => window.__unit.loadEndOfGameStats());
  assert.deepEqual(await toasts(page), ['End of game stats received']);
  assert.deepEqual(bridge.callsOf('get_end_of_game_stats'), [{}, {}, {}]);
}, { answers: answers() });

pageTest('a real session of the League client: ten picks with their champions, positions as the client gives them', async ({ page, t }) => {
  const real = realFixture('lcu.champ-select.session.2024-01-12T184815_finalization.json');
  if (!real) {
    t.skip('the shared fixtures are absent');
    return;
  }
  await setup(page);
  await load(page);
  assert.equal(await page.textContent('#cs-phase'), 'FINALIZATION');
  assert.deepEqual((await picks(page, 'cs-my-team')).map((p) => [p[1], p[2]]),
    [['Aatrox', 'top'], ['Viego', 'jungle'], ['Leona', 'utility'], ['Xayah', 'bottom'], ['Katarina', 'middle']]);
  assert.deepEqual((await picks(page, 'cs-their-team')).map((p) => p[1]), ['Sylas', 'Darius', 'Senna', 'Kayn', 'Samira']);
}, {
  answers: answers({
    get_champ_select_session: () => realFixture('lcu.champ-select.session.2024-01-12T184815_finalization.json'),
    get_champion_names_map: () => {
      const table = realFixture('ddragon.champion.en_US.15.4.1.json');
      return table ? Object.fromEntries(Object.values(table.data).map((c) => [c.key, c.id])) : {};
    },
  }),
});
