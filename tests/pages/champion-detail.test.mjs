// The champion detail page: opened from a tier-list row, the header and its six sections, the rune map loaded
// once per run beside the detail, failures as text.
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { HOSTILE, deferred } from './support/fixtures.mjs';
import { mainPageAnswers } from './support/main-page.mjs';

const { pageTest } = pageSuite();

const V = 'https://ddragon.leagueoflegends.com/cdn/15.4.1/img';

const RUNES = [
  { treeId: 8100, slots: { '0': [{ id: 8112, name: 'Electrocute', iconUrl: 'https://raw.communitydragon.org/x/electrocute.png', runeKey: 'Electrocute' }],
    '1': [{ id: 8143, name: 'Sudden Impact', iconUrl: 'https://raw.communitydragon.org/x/sudden.png' }] } },
  { treeId: 8200, slots: { '3': [{ id: 8237, name: 'Scorch', iconUrl: '' }], '1': [{ id: 8143, name: 'Sudden Impact (later)', iconUrl: 'https://raw.communitydragon.org/x/sudden2.png' }] } },
  { treeId: 5000, slots: { '0': [{ id: 5008, name: 'Adaptive Force', iconUrl: 'https://raw.communitydragon.org/x/adaptive.png' }] } },
];

function fullDetail() {
  return {
    champion: { id: 103, championKey: 'Ahri', name: 'Ahri', title: 'the Nine-Tailed Fox', imageUrl: 'x', roles: ['mid'] },
    stats: { tier: 'S+', role: 'mid', winRate: 0.523, pickRate: 0.081, banRate: 0.046, avgKda: 2.876, matches: 45210, winRateChange: 0.012 },
    spells: [
      { spell1: 'Flash', spell2: 'Ignite', games: 1500, winRate: 0.523 },
      { spell1: 'Snowball', spell2: '', games: 12 },
    ],
    builds: [
      { buildName: 'Burst', winRate: 0.55, games: 2100, startingItems: [1056, 0, 2003], coreItems: [6655, 3020], boots: [], situationalItems: [3089] },
      { winRate: null, games: 10, startingItems: [], coreItems: [3165], boots: [3020], situationalItems: [] },
      // Lists of empty slots only are left out with their labels.
      { winRate: null, games: 4, startingItems: [0, 0], coreItems: [], boots: [0], situationalItems: [3089] },
    ],
    runes: [
      { keystoneId: 8112, primaryTree: 8100, primaryRunes: [8112, 8143], secondaryTree: 8200, secondaryRunes: [8237, 9999],
        statShards: [5008, 5002], winRate: 0.54, pickRate: 0.12, games: 1800 },
      { keystoneId: 0, primaryTree: 8500, primaryRunes: [], secondaryTree: 8000, secondaryRunes: [], statShards: [], games: 3 },
    ],
    counters: Array.from({ length: 12 }, (_, i) => ({ championKey: `W${i}`, name: `Weak${i}`, winRate: i === 0 ? 1.2 : 0.4, championId: i })),
    strongCounters: [{ championKey: '', name: 'Lux', winRate: 0.61 }],
    skillOrders: [
      { skillOrder: ['Q', 'W', 'E', 'Q', 'Q', 'R', 'Q', 'E', 'Q', 'E', 'R', 'E', 'E', 'W', 'W', 'R', 'W', 'W', 'Q', 'Q'], maxOrder: 'Q > E > W', games: 1200, winRate: 0.53 },
      { skillOrder: ['Q', 'X', 'E', 'Q', 'Q', 'R', 'Q', 'E', 'Q', 'E'], maxOrder: 'Q>X', games: 5 },
      { skillOrder: [], maxOrder: '', games: 1, winRate: 0.5 },
    ],
  };
}

const tierRow = { championId: 103, championKey: 'Ahri', name: 'Ahri', role: 'mid', tier: 'S+', winRate: 0.52, counters: [] };

async function openFromTierList(page, row = 1) {
  await page.click('#btn-tier-list');
  await page.waitForSelector('#tl-table-body tr');
  await page.click(`#tl-table-body tr:nth-child(${row}) td:nth-child(3)`);
  await page.waitForSelector('#page-champion-detail.active');
}

const text = (page, sel) => page.$eval(sel, (el) => el.textContent.replace(/\s+/g, ' ').trim());
const srcs = (page, sel) => page.$$eval(sel, (els) => els.map((e) => e.getAttribute('src')));

pageTest('a full answer: header, performance, spells, builds, rune pages, matchups and skill orders', async ({ page, bridge }) => {
  await openFromTierList(page);
  await page.waitForSelector('.cd-champ-name');
  assert.deepEqual(bridge.callsOf('get_champion_detail'), [{ championId: 103, role: 'mid' }]);
  // Header.
  assert.equal(await page.getAttribute('.cd-champ-icon', 'src'), `${V}/champion/Ahri.png`);
  assert.equal(await text(page, '.cd-champ-name'), 'Ahri');
  assert.equal(await text(page, '.cd-champ-title'), 'the Nine-Tailed Fox');
  assert.equal(await page.getAttribute('.cd-header-right .tl-tier', 'class'), 'tl-tier tl-tier-Splus cd-tier-badge');
  const statCards = (sel) => page.$$eval(`${sel} .cd-stat-card`, (els) => els.map((e) => `${e.children[0].textContent}=${e.children[1].textContent}`));
  assert.deepEqual(await statCards('.cd-header-stats'), ['WIN RATE=52.3%', 'PICK RATE=8.1%', 'BAN RATE=4.6%', 'ROLE=MID']);
  assert.deepEqual(await statCards('#cd-tab-overview'), ['KDA=2.88', 'MATCHES=45.2k', 'WIN RATE=52.3%', 'WR CHANGE=+1.2%']);
  assert.equal(await text(page, '#cd-tab-overview .cd-section-title'), 'PERFORMANCE');
  // Spells: Snowball is not in the table, an empty name is Flash with an empty alternative text.
  assert.equal(await text(page, '#cd-tab-spells .cd-section-title'), 'SUMMONER SPELLS');
  assert.deepEqual(await page.$$eval('.cd-spell-entry', (els) => els.map((e) => [
    ...[...e.querySelectorAll('.cd-spell-icon')].map((i) => `${i.getAttribute('src').replace(/.*\//, '')}|${i.alt}`),
    e.querySelector('.cd-spell-rate').textContent, e.querySelector('.cd-spell-wr').textContent])), [
    ['SummonerFlash.png|Flash', 'SummonerDot.png|Ignite', '1.5k games', '52.3% WR'],
    ['SummonerSnowball.png|Snowball', 'SummonerFlash.png|', '12 games', ''],
  ]);
  // Builds: no row for an empty list or one of empty slots only, item 0 skipped, "Build 2" without a name.
  assert.deepEqual(await page.$$eval('.cd-build-card', (els) => els.map((c) => ({
    label: c.querySelector('.cd-build-label').textContent, stats: c.querySelector('.cd-build-stats').textContent,
    rows: [...c.querySelectorAll('.cd-build-section')].map((r) => [r.querySelector('.cd-build-section-label').textContent,
      ...[...r.querySelectorAll('.cd-item-icon')].map((i) => i.getAttribute('src').replace(/.*\//, ''))]),
  }))), [
    { label: 'Burst', stats: '55.0% WR \u00b7 2.1k games', rows: [['Starting', '1056.png', '2003.png'], ['Core', '6655.png', '3020.png'], ['Situational', '3089.png']] },
    { label: 'Build 2', stats: ' \u00b7 10 games', rows: [['Core', '3165.png'], ['Boots', '3020.png']] },
    { label: 'Build 3', stats: ' \u00b7 4 games', rows: [['Situational', '3089.png']] },
  ]);
  // Rune pages: the keystone's name, names and icons from the rune map (a later id overwrites), unknown ids as text.
  const pages = await page.$$eval('.cd-rune-page', (els) => els.map((p) => ({
    label: p.querySelector('.cd-build-label').textContent, stats: p.querySelector('.cd-build-stats').textContent,
    trees: [...p.querySelectorAll('.cd-rune-tree')].map((t) => [t.querySelector('.cd-rune-tree-name').textContent,
      ...[...t.querySelectorAll('.cd-rune-slot')].map((s) => `${s.querySelector('img')?.getAttribute('src') ?? '-'}|${s.querySelector('.cd-rune-name').textContent}`)]),
    shards: [...p.querySelectorAll('.cd-rune-shards > *')].map((s) => (s.classList.contains('cd-shard') ? `shard ${s.textContent}`
      : `${s.querySelector('img').className}|${s.querySelector('.cd-rune-name').textContent}`)),
  })));
  assert.deepEqual(pages, [
    { label: 'Electrocute', stats: '54.0% WR \u00b7 12.0% Pick \u00b7 1.8k games',
      trees: [['Domination', 'https://raw.communitydragon.org/x/electrocute.png|Electrocute', 'https://raw.communitydragon.org/x/sudden2.png|Sudden Impact (later)'],
        ['Sorcery', '-|Scorch', '-|Rune 9999']],
      shards: ['cd-rune-icon cd-shard-icon|Adaptive Force', 'shard 5002'] },
    { label: 'Rune Page 2', stats: ' \u00b7  \u00b7 3 games', trees: [['Tree 8500'], ['Precision']], shards: [] },
  ]);
  // Matchups: ten of twelve, a rate of 1.2 fills the bar and reads 120.0%.
  const cols = await page.$$eval('.cd-counter-col', (els) => els.map((c) => ({
    title: c.querySelector('.cd-section-title').textContent,
    rows: [...c.querySelectorAll('.cd-counter-row')].map((r) => [r.querySelector('img').getAttribute('src').replace(/.*\//, ''),
      r.querySelector('.cd-counter-name').textContent, r.querySelector('.cd-counter-bar-fill').className, r.querySelector('.cd-counter-bar-fill').style.width,
      r.querySelector('.cd-counter-wr').textContent]),
  })));
  assert.equal(cols[0].title, 'STRONG AGAINST');
  assert.deepEqual(cols[0].rows, [['Lux.png', 'Lux', 'cd-counter-bar-fill cd-bar-win', '61%', '61.0%']]);
  assert.equal(cols[1].title, 'WEAK AGAINST');
  assert.equal(cols[1].rows.length, 10);
  assert.deepEqual(cols[1].rows[0], ['W0.png', 'Weak0', 'cd-counter-bar-fill cd-bar-loss', '100%', '120.0%']);
  assert.deepEqual(cols[1].rows[9], ['W9.png', 'Weak9', 'cd-counter-bar-fill cd-bar-loss', '40%', '40.0%']);
  // Skill orders.
  const orders = await page.$$eval('.cd-skill-order-entry', (els) => els.map((o) => ({
    label: o.querySelector('.cd-skill-label').textContent, stats: o.querySelector('.cd-build-stats').textContent,
    max: o.querySelector('.cd-skill-max') ? [...o.querySelectorAll('.cd-skill-max .so-key')].map((k) => `${k.className}:${k.textContent}`) : null,
    levels: [...o.querySelectorAll('.cd-skill-lv')].map((l) => l.textContent).join(','),
    rows: [...o.querySelectorAll('.cd-skill-chart-row')].map((r) => `${r.querySelector('.cd-skill-key').textContent}:${[...r.querySelectorAll('.cd-skill-cell')]
      .map((c) => (c.classList.contains('cd-cell-active') ? c.className.replace('cd-skill-cell ', '').replace(' cd-cell-active', '') : '.')).join(' ')}`),
  })));
  const lv = Array.from({ length: 18 }, (_, i) => i + 1).join(',');
  assert.deepEqual(orders, [
    { label: 'Most Popular', stats: '1.2k games \u00b7 53.0% WR', max: ['so-key q-key:Q', 'so-key e-key:E', 'so-key w-key:W'], levels: lv,
      rows: [
        'Q:cd-cell-q . . cd-cell-q cd-cell-q . cd-cell-q . cd-cell-q . . . . . . . . .',
        'W:. cd-cell-w . . . . . . . . . . . cd-cell-w cd-cell-w . cd-cell-w cd-cell-w',
        'E:. . cd-cell-e . . . . cd-cell-e . cd-cell-e . cd-cell-e cd-cell-e . . . . .',
        'R:. . . . . cd-cell-r . . . . cd-cell-r . . . . cd-cell-r . .',
      ] },
    { label: 'Alternative 1', stats: '5 games \u00b7 ', max: ['so-key q-key:Q', 'so-key r-key:X'], levels: lv,
      rows: [
        'Q:cd-cell-q . . cd-cell-q cd-cell-q . cd-cell-q . cd-cell-q . . . . . . . . .',
        'W:. . . . . . . . . . . . . . . . . .',
        'E:. . cd-cell-e . . . . cd-cell-e . cd-cell-e . . . . . . . .',
        'R:. . . . . cd-cell-r . . . . . . . . . . . .',
      ] },
    { label: 'Alternative 2', stats: '1 games \u00b7 50.0% WR', max: null, levels: '', rows: [] },
  ]);
  assert.deepEqual(bridge.callsOf('get_all_runes'), [{}]);
}, {
  answers: mainPageAnswers({ get_tier_list: [tierRow], get_champion_detail: fullDetail(), get_all_runes: RUNES }),
});

pageTest('an answer with only empty lists shows the header and the performance card; rates absent read "-", -0.015 as -1.5%', async ({ page }) => {
  await openFromTierList(page);
  await page.waitForSelector('.cd-champ-name');
  for (const id of ['cd-tab-spells', 'cd-tab-builds', 'cd-tab-runes', 'cd-tab-counters', 'cd-tab-abilities']) {
    assert.equal(await page.$eval(`#${id}`, (el) => el.innerHTML), '', id);
  }
  const statCards = (sel) => page.$$eval(`${sel} .cd-stat-card`, (els) => els.map((e) => `${e.children[0].textContent}=${e.children[1].textContent}`));
  assert.deepEqual(await statCards('.cd-header-stats'), ['WIN RATE=-', 'PICK RATE=-', 'BAN RATE=-', 'ROLE=']);
  assert.deepEqual(await statCards('#cd-tab-overview'), ['KDA=-', 'MATCHES=0', 'WIN RATE=-', 'WR CHANGE=-1.5%']);
  assert.equal(await page.getAttribute('.cd-header-right .tl-tier', 'class'), 'tl-tier tl-tier-C cd-tier-badge');
  assert.equal(await text(page, '.cd-champ-name'), HOSTILE[0]);
  assert.equal(await page.getAttribute('.cd-champ-icon', 'src'), `${V}/champion/${encodeURIComponent(HOSTILE[0])}.png`);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);

  // A change of 0 reads 0.0%; only counters draw an empty "STRONG AGAINST" column beside them.
  await page.click('#btn-back');
  await page.click('#tl-table-body tr:nth-child(2) td:nth-child(3)');
  await page.waitForFunction(() => document.querySelector('.cd-counter-col'));
  assert.deepEqual(await page.$$eval('#cd-tab-overview .cd-stat-value', (els) => els.map((e) => e.textContent)), ['3.00', '999', '50.0%', '0.0%']);
  assert.deepEqual(await page.$$eval('.cd-counter-col', (els) => els.map((c) => [c.querySelector('h3').textContent, c.querySelectorAll('.cd-counter-row').length])),
    [['STRONG AGAINST', 0], ['WEAK AGAINST', 1]]);
  assert.equal(await text(page, '#cd-tab-counters .cd-overview-section > .cd-section-title'), 'MATCHUPS');
}, {
  answers: mainPageAnswers({
    get_tier_list: [{ ...tierRow, name: HOSTILE[0] }, { ...tierRow, championId: 1, role: '' }],
    get_champion_detail: (args) => (args.championId === 103
      ? { champion: { name: HOSTILE[0] }, stats: { winRateChange: -0.015 }, spells: [], builds: [], runes: [], counters: [], strongCounters: [], skillOrders: [] }
      : { champion: { name: 'Annie', championKey: 'Annie' }, stats: { avgKda: 3, matches: 999, winRate: 0.5, winRateChange: 0 },
        counters: [{ championKey: 'Zed', name: 'Zed', winRate: 0.4 }] }),
    get_all_runes: RUNES,
  }),
});

pageTest('the request: an id parsed from the row, an empty role as null, no patch; detail and rune data asked together', async ({ page, bridge }) => {
  const detail = deferred();
  const runes = deferred();
  bridge.answer('get_champion_detail', () => detail.promise);
  bridge.answer('get_all_runes', () => runes.promise);
  await openFromTierList(page);
  assert.equal(await text(page, '#cd-header'), 'Loading champion data...');
  assert.equal(await page.$eval('#cd-header .tl-loading', () => true), true);
  const end = Date.now() + 20000;
  while (bridge.callsOf('get_all_runes').length === 0 && Date.now() < end) await new Promise((r) => setTimeout(r, 25));
  assert.deepEqual(bridge.callsOf('get_champion_detail'), [{ championId: 1, role: null }]);
  assert.deepEqual(bridge.callsOf('get_all_runes'), [{}], 'asked before the detail answered');
  runes.resolve(RUNES);
  detail.resolve({ champion: { name: 'Annie', championKey: 'Annie' }, stats: {} });
  await page.waitForSelector('.cd-champ-name');
}, { answers: mainPageAnswers({ get_tier_list: [{ ...tierRow, championId: 1, role: '' }] }) });

pageTest('a failing detail shows its text in the header and leaves the sections empty', async ({ page }) => {
  await openFromTierList(page);
  await page.waitForSelector('#cd-header .tl-empty');
  assert.equal(await text(page, '#cd-header .tl-empty'), `Failed to load champion detail: ${HOSTILE[3]}`);
  for (const id of ['cd-tab-overview', 'cd-tab-spells', 'cd-tab-builds', 'cd-tab-runes', 'cd-tab-counters', 'cd-tab-abilities']) {
    assert.equal(await page.$eval(`#${id}`, (el) => el.innerHTML), '', id);
  }
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
}, { answers: mainPageAnswers({ get_tier_list: [tierRow], get_all_runes: RUNES }), rejects: { get_champion_detail: HOSTILE[3] } });

pageTest('failing rune data: a console warning, runes by id, pages by number, bare shards, no icons; never asked again', async ({ page, bridge }) => {
  const warnings = [];
  page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); });
  await openFromTierList(page);
  await page.waitForSelector('.cd-rune-page');
  assert.deepEqual(warnings, ['Failed to load rune data: runes offline']);
  assert.deepEqual(await page.$$eval('.cd-rune-page .cd-build-label', (els) => els.map((e) => e.textContent)), ['Rune Page 1', 'Rune Page 2']);
  assert.deepEqual(await page.$$eval('.cd-rune-page:first-of-type .cd-rune-name', (els) => els.map((e) => e.textContent)),
    ['Rune 8112', 'Rune 8143', 'Rune 8237', 'Rune 9999']);
  assert.deepEqual(await page.$$eval('.cd-rune-page:first-of-type .cd-shard', (els) => els.map((e) => e.textContent)), ['5008', '5002']);
  assert.deepEqual(await srcs(page, '#cd-tab-runes img'), []);
  await page.click('#btn-back');
  await page.click('#tl-table-body tr td:nth-child(3)');
  const end = Date.now() + 20000;
  while (bridge.callsOf('get_champion_detail').length < 2 && Date.now() < end) await new Promise((r) => setTimeout(r, 25));
  await page.waitForSelector('.cd-rune-page');
  assert.equal(bridge.callsOf('get_all_runes').length, 1, 'the empty map stays for the run');
  assert.equal(warnings.length, 1);
}, { answers: mainPageAnswers({ get_tier_list: [tierRow], get_champion_detail: fullDetail() }), rejects: { get_all_runes: 'runes offline' } });

pageTest('pictures that fail hide themselves, their text stays; a rune icon from a host outside the policy too', async ({ page, outside }) => {
  outside.missing(/\/item\/1056\.png|\/champion\/W1\.png/);
  await openFromTierList(page);
  await page.waitForSelector('.cd-rune-page');
  await page.waitForFunction(() => [...document.querySelectorAll('#cd-content img')].every((i) => i.complete));
  const hidden = await page.$$eval('#cd-content img.hidden', (els) => els.map((e) => e.getAttribute('src').replace(/.*\//, '')));
  assert.deepEqual(hidden.sort(), ['1056.png', 'W1.png', 'electrocute.png'].sort());
  assert.equal(await page.$$eval('.cd-counter-name', (els) => els.map((e) => e.textContent).includes('Weak1')), true);
}, {
  allowViolations: true,
  answers: mainPageAnswers({
    get_tier_list: [tierRow], get_champion_detail: fullDetail(),
    get_all_runes: [{ slots: { '0': [{ id: 8112, name: 'Electrocute', iconUrl: 'https://cdn.example.invalid/electrocute.png' }] } }],
  }),
});
