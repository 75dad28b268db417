// The tier list page: the list of one role from the backend, its cells, the local search and tier filter, sorting
// by the headers, failures as text, and a row opening the champion's detail.
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { HOSTILE, deferred } from './support/fixtures.mjs';
import { isHidden, mainPageAnswers, visibleText } from './support/main-page.mjs';

const { pageTest } = pageSuite();

function entry(over = {}) {
  return {
    championId: 103, championKey: 'Ahri', name: 'Ahri', role: 'mid', tier: 'A', winRate: 0.523, winRateChange: 0.012,
    banRate: 0.051, pickRate: 0.087, matches: 1234, avgKda: 2.9, imageUrl: 'https://example.invalid/x.png', counters: [], ...over,
  };
}

const rows = (page) => page.$$eval('#tl-table-body tr', (trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent.trim())));
const names = async (page) => (await rows(page)).map((r) => r[2]);

async function openTierList(page, bridge) {
  const before = bridge.callsOf('get_tier_list').length;
  await page.click('#btn-tier-list');
  await page.waitForSelector('#page-tier-list.active');
  await page.waitForFunction(() => document.getElementById('tl-loading').classList.contains('hidden'));
  assert.equal(bridge.callsOf('get_tier_list').length, before + 1);
}

pageTest('the button shows the page and asks for all roles; a row\'s cells; hostile names stay text', async ({ page, bridge, outside }) => {
  const answer = deferred();
  bridge.answer('get_tier_list', () => answer.promise);
  await page.click('#btn-tier-list');
  await page.waitForSelector('#page-tier-list.active');
  assert.equal(await page.$eval('#btn-tier-list', (b) => b.classList.contains('active')), true);
  assert.equal(await visibleText(page, '#tl-loading'), 'Loading tier list...');
  assert.equal(await isHidden(page, '#tl-empty'), true);
  answer.resolve([
    entry({ counters: [{ championKey: 'Zed', name: 'Zed', winRate: 0.55, championId: 238 }] }),
    entry({ championId: 22, championKey: 'Ashe', name: HOSTILE[1], role: 'adc', tier: 'S+', winRate: null, winRateChange: null,
      banRate: undefined, pickRate: 0.2, matches: 1234567 }),
    entry({ championId: 0, championKey: HOSTILE[2], name: 'Nobody', role: HOSTILE[0], tier: '', matches: 999, winRate: 1 }),
  ]);
  await page.waitForFunction(() => document.getElementById('tl-loading').classList.contains('hidden'));
  assert.deepEqual(bridge.callsOf('get_tier_list'), [{ role: null }]);
  assert.deepEqual(await page.$$eval('.tl-table th', (ths) => ths.map((t) => [t.textContent, t.dataset.sort ?? null])), [
    ['#', 'rank'], ['Role', 'role'], ['Champion', 'name'], ['Tier', 'tier'], ['Win %', 'winRate'], ['WR +/-', 'winRateChange'],
    ['Ban %', 'banRate'], ['Pick %', 'pickRate'], ['Matches', 'matches'], ['Countered By', null],
  ]);
  assert.deepEqual(await rows(page), [
    ['1', 'MID', 'Ahri', 'A', '52.3%', '+1.2%', '5.1%', '8.7%', '1.2k', ''],
    ['2', 'ADC', HOSTILE[1], 'S+', '-', '0.0%', '-', '20.0%', '1234.6k', ''],
    ['3', HOSTILE[0].toUpperCase(), 'Nobody', '', '100.0%', '+1.2%', '5.1%', '8.7%', '999', ''],
  ]);
  const details = await page.$$eval('#tl-table-body tr', (trs) => trs.map((tr) => ({
    id: tr.dataset.championId, role: tr.dataset.role, icon: tr.querySelector('.tl-champ-icon').getAttribute('src'),
    badge: tr.querySelector('.tl-tier').className,
    counters: [...tr.querySelectorAll('.tl-counter-icon')].map((i) => [i.getAttribute('src').replace(/.*\//, ''), i.alt, i.title]),
  })));
  assert.deepEqual(details, [
    { id: '103', role: 'mid', icon: 'https://ddragon.leagueoflegends.com/cdn/15.4.1/img/champion/Ahri.png', badge: 'tl-tier tl-tier-A',
      counters: [['Zed.png', 'Zed', 'Zed']] },
    { id: '22', role: 'adc', icon: 'https://ddragon.leagueoflegends.com/cdn/15.4.1/img/champion/Ashe.png', badge: 'tl-tier tl-tier-Splus', counters: [] },
    { id: '', role: HOSTILE[0], icon: `https://ddragon.leagueoflegends.com/cdn/15.4.1/img/champion/${encodeURIComponent(HOSTILE[2])}.png`,
      badge: 'tl-tier tl-tier-C', counters: [] },
  ]);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(await page.$$eval('.tl-table th', (ths) => ths.some((t) => /tl-sort-/.test(t.className))), false, 'no mark before a click');
  await page.waitForFunction(() => [...document.querySelectorAll('.tl-champ-icon')].every((i) => i.complete));
  assert.ok(outside.imageRequests('/champion/Ahri.png').length >= 1);
}, { answers: mainPageAnswers() });

pageTest('the win-rate change: the sign and colour follow the unrounded value', async ({ page, bridge }) => {
  await openTierList(page, bridge);
  const cells = await page.$$eval('#tl-table-body tr', (trs) => trs.map((tr) => {
    const td = tr.children[5];
    const span = td.querySelector('span');
    return [td.textContent, span ? span.className : null, span ? getComputedStyle(span).color : null];
  }));
  assert.deepEqual(cells, [
    ['0.0%', null, null],
    ['+0.0%', 'tl-wr-positive', 'rgb(76, 175, 80)'],
    ['-0.0%', 'tl-wr-negative', 'rgb(255, 107, 107)'],
    ['0.0%', null, null],
    ['-1.5%', 'tl-wr-negative', 'rgb(255, 107, 107)'],
  ]);
}, {
  answers: mainPageAnswers({ get_tier_list: [0, 0.0004, -0.0004, undefined, -0.015].map((c, i) => entry({ championId: i + 1, name: `C${i}`, winRateChange: c })) }),
});

pageTest('tier badges and the tier sort: OP first and unknown tiers last ascending, first descending', async ({ page, bridge }) => {
  await openTierList(page, bridge);
  assert.deepEqual(await page.$$eval('.tl-tier', (els) => els.map((e) => e.className.replace('tl-tier ', ''))),
    ['tl-tier-B', 'tl-tier-Z', 'tl-tier-OP', 'tl-tier-Splus', 'tl-tier-D', 'tl-tier-S', 'tl-tier-C', 'tl-tier-A']);
  const [unknown, cell] = await page.$eval('.tl-tier-Z', (e) => [getComputedStyle(e).color, getComputedStyle(e.parentElement).color]);
  assert.equal(unknown, cell, 'no rule styles an unknown tier');
  // The fixed badge colours in their shades that read in each theme.
  for (const [theme, op, s] of [['dark-cyber', 'rgb(255, 78, 12)', 'rgb(255, 215, 0)'], ['dark-green', 'rgb(255, 108, 53)', 'rgb(255, 215, 0)'],
    ['light', 'rgb(175, 47, 0)', 'rgb(118, 99, 0)'], ['light-green', 'rgb(175, 47, 0)', 'rgb(118, 99, 0)']]) {
    await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    assert.deepEqual(await page.evaluate(() => ['.tl-tier-OP', '.tl-tier-S'].map((sel) => getComputedStyle(document.querySelector(sel)).color)),
      [op, s], theme);
  }
  await page.click('th[data-sort="tier"]');
  assert.deepEqual(await names(page), ['Cc', 'Dd', 'Ff', 'Hh', 'Aa', 'Gg', 'Ee', 'Bb']);
  assert.equal(await page.getAttribute('th[data-sort="tier"]', 'class'), 'tl-sort-asc');
  await page.click('th[data-sort="tier"]');
  assert.deepEqual(await names(page), ['Bb', 'Ee', 'Gg', 'Aa', 'Hh', 'Ff', 'Dd', 'Cc']);
  assert.equal(await page.getAttribute('th[data-sort="tier"]', 'class'), 'tl-sort-desc');
}, {
  answers: mainPageAnswers({ get_tier_list: [['Aa', 'B'], ['Bb', 'Z'], ['Cc', 'OP'], ['Dd', 'S+'], ['Ee', 'D'], ['Ff', 'S'], ['Gg', 'C'], ['Hh', 'A']]
    .map(([name, tier], i) => entry({ championId: i + 1, name, tier })) }),
});

pageTest('sorting by the other headers: numbers low first, names by character codes, equal values keep their order', async ({ page, bridge }) => {
  await openTierList(page, bridge);
  const order = ['ahri', 'Zed', 'Annie', 'zoe', '\u00c4lice'];
  assert.deepEqual(await names(page), order, 'the answer\'s order under "rank"');
  await page.click('th[data-sort="winRate"]');
  assert.deepEqual(await names(page), ['Annie', '\u00c4lice', 'ahri', 'zoe', 'Zed'], 'absent counts as 0; ties keep their order');
  assert.equal(await page.getAttribute('th[data-sort="winRate"]', 'class'), 'tl-sort-asc');
  await page.click('th[data-sort="winRate"]');
  assert.deepEqual(await names(page), ['Zed', 'ahri', 'zoe', 'Annie', '\u00c4lice'], 'descending keeps ties in their order too');
  await page.click('th[data-sort="name"]');
  assert.deepEqual(await names(page), ['ahri', 'Annie', 'Zed', 'zoe', '\u00c4lice']);
  assert.equal(await page.$$eval('.tl-table th.tl-sort-asc, .tl-table th.tl-sort-desc', (els) => els.map((e) => e.dataset.sort).join()), 'name');
  await page.click('th[data-sort="rank"]');
  assert.deepEqual(await names(page), order);
  await page.click('th[data-sort="rank"]');
  assert.deepEqual(await names(page), order, 'rank descending keeps the answer\'s order');
  await page.click('th[data-sort="role"]');
  assert.deepEqual(await names(page), ['\u00c4lice', 'Zed', 'ahri', 'Annie', 'zoe']);
  assert.deepEqual((await rows(page)).map((r) => r[0]), ['1', '2', '3', '4', '5']);
}, {
  answers: mainPageAnswers({ get_tier_list: [
    entry({ championId: 1, name: 'ahri', winRate: 0.5, role: 'mid' }),
    entry({ championId: 2, name: 'Zed', winRate: 0.6, role: 'JUNGLE' }),
    entry({ championId: 3, name: 'Annie', winRate: undefined, role: 'support' }),
    entry({ championId: 4, name: 'zoe', winRate: 0.5, role: 'support' }),
    entry({ championId: 5, name: '\u00c4lice', winRate: 0, role: undefined }),
  ] }),
});

pageTest('the search and the tier filter narrow the list in the page; nothing kept or an empty answer says so', async ({ page, bridge }) => {
  await openTierList(page, bridge);
  await page.fill('#tl-search', '  AHR ');
  assert.deepEqual(await names(page), ['Ahri']);
  await page.fill('#tl-search', 'nothing like it');
  assert.deepEqual(await rows(page), []);
  assert.equal(await visibleText(page, '#tl-empty'), 'No champions found');
  await page.fill('#tl-search', '');
  await page.selectOption('#tl-tier-filter', 'S');
  assert.deepEqual(await names(page), ['Garen']);
  assert.equal(await isHidden(page, '#tl-empty'), true);
  assert.deepEqual(await page.$$eval('#tl-tier-filter option', (els) => els.map((o) => [o.value, o.textContent])),
    [['', 'All Tiers'], ['OP', 'OP'], ['S+', 'S+'], ['S', 'S'], ['A', 'A'], ['B', 'B'], ['C', 'C'], ['D', 'D']]);
  assert.equal(bridge.callsOf('get_tier_list').length, 1, 'the search and filter never ask the backend');
  // An empty answer.
  await page.selectOption('#tl-tier-filter', '');
  await page.selectOption('#tl-role-filter', 'jungle');
  await page.waitForFunction(() => !document.getElementById('tl-empty').classList.contains('hidden'));
  assert.equal(await visibleText(page, '#tl-empty'), 'No champions found');
  assert.deepEqual(bridge.callsOf('get_tier_list'), [{ role: null }, { role: 'jungle' }]);
}, {
  answers: mainPageAnswers({ get_tier_list: (args) => (args.role ? null : [
    entry({ name: 'Ahri', tier: 'S+' }), entry({ championId: 86, name: 'Garen', tier: 'S' }), entry({ championId: 1, name: 'Annie', tier: 'OP' }),
  ]) }),
});

pageTest('role choices ask again; a failure shows its text and keeps the list loaded before for the next render', async ({ page, bridge }) => {
  await openTierList(page, bridge);
  assert.deepEqual(await page.$$eval('#tl-role-filter option', (els) => els.map((o) => [o.value, o.textContent])),
    [['', 'All Roles'], ['top', 'Top'], ['jungle', 'Jungle'], ['mid', 'Mid'], ['adc', 'ADC'], ['support', 'Support']]);
  assert.deepEqual(await names(page), ['Ahri', 'Garen']);
  await page.selectOption('#tl-role-filter', 'adc');
  await page.waitForFunction(() => !document.getElementById('tl-empty').classList.contains('hidden'));
  assert.equal(await visibleText(page, '#tl-empty'), `Failed to load tier list: ${HOSTILE[0]}`);
  assert.deepEqual(await rows(page), []);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  await page.fill('#tl-search', 'gar');
  assert.deepEqual(await names(page), ['Garen']);
  assert.equal(await isHidden(page, '#tl-empty'), true);
  assert.deepEqual(bridge.callsOf('get_tier_list'), [{ role: null }, { role: 'adc' }]);
}, {
  answers: mainPageAnswers({
    get_tier_list: (args) => {
      if (args.role) throw HOSTILE[0];
      return [entry({ name: 'Ahri' }), entry({ championId: 86, name: 'Garen' })];
    },
  }),
});

pageTest('counters: the first three with a key or a name; a counter with neither is skipped, not replaced', async ({ page, bridge }) => {
  await openTierList(page, bridge);
  const icons = await page.$$eval('#tl-table-body tr', (trs) => trs.map((tr) => [...tr.querySelectorAll('.tl-counter-icon')]
    .map((i) => [i.getAttribute('src').replace(/.*\//, ''), i.alt])));
  assert.deepEqual(icons, [
    [['Zed.png', 'Zed'], ['Yasuo.png', 'Yasuo'], ['Fizz.png', 'Fizz']],
    [['Zed.png', 'Zed'], ['Kassadin.png', 'Kassadin']],
  ]);
}, {
  answers: mainPageAnswers({ get_tier_list: [
    entry({ counters: ['Zed', 'Yasuo', 'Fizz', 'Talon', 'Akali'].map((k) => ({ championKey: k, name: k, winRate: 0.5, championId: 1 })) }),
    entry({ championId: 2, name: 'Lux', counters: [{ championKey: 'Zed', name: 'Zed' }, { winRate: 0.5 }, { name: 'Kassadin' }, { championKey: 'Fizz', name: 'Fizz' }] }),
  ] }),
});

pageTest('a row opens the champion\'s detail for its role; a row without a champion id opens nothing', async ({ page, bridge }) => {
  await openTierList(page, bridge);
  await page.click('#tl-table-body tr:nth-child(2) .tl-tier');
  assert.equal(await page.$eval('#page-tier-list', (p) => p.classList.contains('active')), true);
  assert.deepEqual(bridge.callsOf('get_champion_detail'), []);
  await page.click('#tl-table-body tr:nth-child(1) td:nth-child(5)');
  await page.waitForSelector('#page-champion-detail.active');
  assert.deepEqual(bridge.callsOf('get_champion_detail'), [{ championId: 103, role: 'mid' }]);
  assert.equal(await page.$eval('#btn-tier-list', (b) => b.classList.contains('active')), true);
  await page.waitForSelector('.cd-champ-name');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#page-tier-list.active');
  assert.deepEqual(await names(page), ['Ahri', 'Nobody'], 'back to the list as it was');
  assert.equal(bridge.callsOf('get_tier_list').length, 1, 'not fetched again');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#page-search.active');
}, {
  answers: mainPageAnswers({
    get_tier_list: [entry(), entry({ championId: 0, name: 'Nobody', role: 'top' })],
    get_champion_detail: { champion: { name: 'Ahri', championKey: 'Ahri', title: 'the Nine-Tailed Fox' }, stats: {} },
    get_all_runes: [],
  }),
});
