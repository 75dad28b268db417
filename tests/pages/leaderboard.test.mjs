// The leaderboard (an apex league drawn twenty rows at a time as the page scrolls, names resolved per page, a row
// opening the player's profile) and the multi-search of several Riot IDs.
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { HOSTILE, deferred, lookupAnswer } from './support/fixtures.mjs';
import { searchAnswers, visibleText } from './support/main-page.mjs';

const { pageTest } = pageSuite();

function league(count, { named = () => null, prefix = 'p' } = {}) {
  return {
    tier: 'CHALLENGER', leagueId: 'l-1', queue: 'RANKED_SOLO_5x5', name: 'League',
    entries: Array.from({ length: count }, (_, i) => {
      const e = { puuid: `${prefix}${i + 1}`, leaguePoints: 2000 - i, rank: 'I', wins: 100 + i, losses: 50, veteran: false,
        inactive: false, freshBlood: false, hotStreak: false };
      const name = named(i);
      if (name !== null) e.summonerName = name;
      return e;
    }),
  };
}

// Every puuid answered with "Name{n}#T{n}".
const resolveAll = ({ puuids }) => puuids.map((p) => ({ puuid: p, name: `Name${p.slice(1)}#T${p.slice(1)}` }));

const lbRows = (page) => page.$$eval('#leaderboard-table .lb-row', (rows) => rows.map((r) => [...r.children].map((c) => c.textContent)));
const rowCount = (page) => page.$$eval('#leaderboard-table .lb-row', (rows) => rows.length);

async function until(condition, what) {
  const end = Date.now() + 20000;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

async function openLeaderboard(page) {
  await page.click('#btn-leaderboard');
  await page.waitForSelector('#page-leaderboard.active');
}

async function scrollToEnd(page) {
  await page.$eval('#page-leaderboard', (el) => { el.scrollTop = el.scrollHeight; });
}

pageTest('a league of 45 draws rows 1-20, then 21-40 and 41-45 as the page nears its end; further scrolling asks nothing', async ({ page, bridge }) => {
  await openLeaderboard(page);
  assert.equal(await page.$eval('#leaderboard-table', (el) => el.innerHTML), '', 'nothing loads on its own');
  await page.click('#btn-lb-load');
  await page.waitForFunction(() => document.querySelectorAll('.lb-row').length === 20);
  assert.deepEqual(bridge.callsOf('get_challenger_league'), [{ platform: 'NA', queue: 'RANKED_SOLO_5x5' }]);
  assert.deepEqual(await page.$$eval('.lb-header span', (els) => els.map((e) => e.textContent)), ['#', 'Player', 'LP', 'W', 'L', 'WR%']);
  const first = await lbRows(page);
  assert.deepEqual(first[0], ['1', 'Name1#T1', '2000', '100', '50', '66.7%']);
  assert.deepEqual(first[19][0], '20');
  assert.equal(await page.$eval('#btn-lb-load', (b) => b.disabled), false);
  // Names are asked only for the page drawn and only where the entry has none.
  assert.deepEqual(bridge.callsOf('resolve_summoner_names')[0], { puuids: Array.from({ length: 20 }, (_, i) => `p${i + 1}`).filter((p) => p !== 'p3'), platform: 'NA' });
  assert.equal(first[2][1], 'Known#EUW');

  await scrollToEnd(page);
  await page.waitForFunction(() => document.querySelectorAll('.lb-row').length === 40);
  await scrollToEnd(page);
  await page.waitForFunction(() => document.querySelectorAll('.lb-row').length === 45);
  const all = await lbRows(page);
  assert.deepEqual(all.map((r) => r[0]), Array.from({ length: 45 }, (_, i) => String(i + 1)));
  assert.deepEqual(all[44], ['45', 'Name45#T45', '1956', '144', '50', '74.2%']);
  assert.deepEqual(await page.$$eval('.lb-row', (rows) => rows.map((r) => r.dataset.lbIdx)).then((x) => x.slice(40)), ['40', '41', '42', '43', '44']);
  const asked = bridge.callsOf('resolve_summoner_names').length;
  assert.equal(asked, 3);
  await page.$eval('#page-leaderboard', (el) => { el.scrollTop = 0; });
  await scrollToEnd(page);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  assert.equal(bridge.callsOf('resolve_summoner_names').length, asked);
  assert.equal(await rowCount(page), 45);
  assert.equal(await page.$$eval('.lb-page-spinner', (els) => els.length), 0);
}, {
  viewport: { width: 1200, height: 600 },
  answers: searchAnswers(lookupAnswer(), {
    get_challenger_league: league(45, { named: (i) => (i === 2 ? 'Known#EUW' : null) }),
    resolve_summoner_names: resolveAll,
  }),
});

pageTest('names: a null name reads Unknown and ignores clicks, two "#" split at the last, no games read 0.0%, hostile names stay text', async ({ page, bridge }) => {
  await openLeaderboard(page);
  await page.selectOption('#lb-tier-select', 'master');
  await page.selectOption('#lb-queue-select', 'RANKED_FLEX_SR');
  await page.click('#btn-lb-load');
  await page.waitForFunction(() => document.querySelectorAll('.lb-row').length === 4);
  assert.deepEqual(bridge.callsOf('get_master_league'), [{ platform: 'NA', queue: 'RANKED_FLEX_SR' }]);
  assert.deepEqual(await lbRows(page), [
    ['1', 'Unknown', '900', '0', '0', '0.0%'],
    ['2', 'Ab#c#KR1', '899', '101', '50', '66.9%'],
    ['3', HOSTILE[0], '898', '102', '50', '67.1%'],
    ['4', '#lead', '897', '103', '50', '67.3%'],
  ]);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  await page.click('.lb-row[data-lb-idx="0"]');
  await page.click('.lb-row[data-lb-idx="3"]');
  assert.deepEqual(bridge.callsOf('lookup_player'), []);
  await page.click('.lb-row[data-lb-idx="1"]');
  await page.waitForSelector('#page-profile.active');
  assert.deepEqual(bridge.callsOf('lookup_player'), [{ gameName: 'Ab#c', tagLine: 'KR1', platform: 'NA' }]);
  assert.equal(await visibleText(page, '#header-player-name'), 'Ab#c#KR1');
  assert.equal(await page.textContent('#player-name'), 'Player');
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
  assert.deepEqual(bridge.callsOf('get_match_history')[0], { puuid: 'puuid-player', platform: 'NA', count: 10 });
  assert.deepEqual(bridge.callsOf('start_monitoring'), [], 'a row does not restart the monitor');
}, {
  answers: searchAnswers(lookupAnswer(), {
    get_master_league: (() => {
      const l = league(4, { prefix: 'q' });
      l.entries = l.entries.map((e, i) => ({ ...e, leaguePoints: 900 - i, wins: i === 0 ? 0 : 100 + i, losses: i === 0 ? 0 : 50 }));
      l.entries[2].summonerName = HOSTILE[0];
      l.entries[3].summonerName = '#lead';
      return l;
    })(),
    resolve_summoner_names: [{ puuid: 'q1', name: null }, { puuid: 'q2', name: 'Ab#c#KR1' }],
  }),
});

pageTest('LOAD again while page two resolves names: the new league\'s first rows, and the late page adds nothing', async ({ page, bridge }) => {
  const pageTwo = deferred();
  bridge.answer('resolve_summoner_names', (args, n) => (n === 1 ? pageTwo.promise : resolveAll(args)));
  bridge.answer('get_challenger_league', (args, n) => (n === 0 ? league(45) : league(30, { prefix: 'z' })));
  await openLeaderboard(page);
  await page.click('#btn-lb-load');
  await page.waitForFunction(() => document.querySelectorAll('.lb-row').length === 20);
  await scrollToEnd(page);
  await until(() => bridge.callsOf('resolve_summoner_names').length === 2, 'page two');
  assert.equal(await page.$$eval('.lb-page-spinner', (els) => els.length), 1);
  await page.click('#btn-lb-load');
  await until(() => bridge.callsOf('resolve_summoner_names').length === 3, 'the new league\'s names');
  await page.waitForFunction(() => document.querySelectorAll('.lb-row').length === 20 && !document.getElementById('btn-lb-load').disabled);
  pageTwo.resolve(resolveAll(bridge.callsOf('resolve_summoner_names')[1]));
  await page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
  const rows = await lbRows(page);
  assert.equal(rows.length, 20);
  assert.equal(rows[0][2], '2000');
  assert.deepEqual(bridge.callsOf('resolve_summoner_names')[2].puuids.slice(0, 2), ['z1', 'z2']);
  // The new league scrolls on by itself.
  await scrollToEnd(page);
  await page.waitForFunction(() => document.querySelectorAll('.lb-row').length === 30);
  assert.deepEqual((await lbRows(page)).map((r) => r[0]), Array.from({ length: 30 }, (_, i) => String(i + 1)));
}, { viewport: { width: 1200, height: 600 }, answers: searchAnswers() });

pageTest('league failures and empty leagues as messages; a failing name lookup draws Unknown; the button comes back', async ({ page, bridge }) => {
  await openLeaderboard(page);
  const table = () => page.textContent('#leaderboard-table');
  await page.click('#btn-lb-load');
  await page.waitForFunction(() => /Failed to load/.test(document.getElementById('leaderboard-table').textContent));
  assert.equal((await table()).trim(), `Failed to load leaderboard: ${HOSTILE[0]}`);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(await page.$eval('#btn-lb-load', (b) => b.disabled), false);
  await page.selectOption('#lb-tier-select', 'grandmaster');
  await page.click('#btn-lb-load');
  await page.waitForFunction(() => /No entries/.test(document.getElementById('leaderboard-table').textContent));
  assert.equal((await table()).trim(), 'No entries found.');
  await page.selectOption('#lb-tier-select', 'master');
  await page.click('#btn-lb-load');
  await page.waitForFunction(() => document.querySelectorAll('.lb-row').length === 2);
  assert.deepEqual((await lbRows(page)).map((r) => r[1]), ['Unknown', 'Unknown']);
  assert.deepEqual(bridge.callsOf('get_grandmaster_league'), [{ platform: 'NA', queue: 'RANKED_SOLO_5x5' }]);
}, {
  answers: searchAnswers(lookupAnswer(), { get_grandmaster_league: { tier: 'GRANDMASTER', entries: [] }, get_master_league: league(2) }),
  rejects: { get_challenger_league: HOSTILE[0], resolve_summoner_names: 'rate limited' },
});

pageTest('a row whose lookup fails shows the error as a toast and the leaderboard stays', async ({ page, bridge }) => {
  await openLeaderboard(page);
  await page.click('#btn-lb-load');
  await page.waitForFunction(() => document.querySelectorAll('.lb-row').length === 1);
  await page.click('.lb-row');
  await page.waitForSelector('.toast');
  assert.equal(await page.textContent('.toast'), 'Player not found');
  assert.equal(await page.$eval('#page-leaderboard', (p) => p.classList.contains('active')), true);
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
  assert.deepEqual(bridge.callsOf('lookup_player'), [{ gameName: 'Name1', tagLine: 'T1', platform: 'NA' }]);
}, {
  answers: searchAnswers(lookupAnswer(), { get_challenger_league: league(1), resolve_summoner_names: resolveAll }),
  rejects: { lookup_player: 'Player not found' },
});

pageTest('multi-search: lines without "#" dropped, names and tags trimmed, a third part dropped, the chosen platform', async ({ page, bridge }) => {
  await page.click('#btn-multi-search-nav');
  await page.waitForSelector('#page-multi-search.active');
  assert.equal(await page.getAttribute('#multi-search-input', 'placeholder'), 'Player1#NA1\nPlayer2#EUW\nPlayer3#KR');
  assert.deepEqual(await page.$$eval('#ms-platform option', (els) => els.map((o) => o.value)), ['NA', 'EUW', 'EUNE', 'KR']);
  await page.fill('#multi-search-input', '   no tag here\n\n  ');
  await page.click('#btn-multi-search');
  await page.waitForSelector('.toast');
  assert.equal(await page.textContent('.toast'), 'Enter at least one Riot ID');
  assert.deepEqual(bridge.callsOf('multi_search'), []);

  await page.fill('#multi-search-input', '  Faker  #  KR1 \nplain line\nA#B#C\r\nFaker#KR1\n  Unranked One#EUW');
  await page.selectOption('#ms-platform', 'EUNE');
  await page.click('#btn-multi-search');
  await page.waitForSelector('.ms-row');
  assert.deepEqual(bridge.callsOf('multi_search'), [{ players: [['Faker', 'KR1'], ['A', 'B'], ['Faker', 'KR1'], ['Unranked One', 'EUW']], platform: 'EUNE' }]);
  assert.deepEqual(await page.$$eval('.ms-header span', (els) => els.map((e) => e.textContent)), ['Player', 'Rank', 'LP', 'Games', 'WR%']);
  assert.deepEqual(await page.$$eval('.ms-row', (rows) => rows.map((r) => [...r.children].map((c) => c.textContent))), [
    ['Faker#KR1', 'CHALLENGER I', '1500', '300', '61.2%'],
    [`${HOSTILE[1]}#`, 'UNRANKED ', '0', '0', '0.0%'],
  ]);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(await page.$eval('#btn-multi-search', (b) => b.disabled), false);
}, {
  answers: searchAnswers(lookupAnswer(), {
    multi_search: [
      { gameName: 'Faker', tagLine: 'KR1', tier: 'CHALLENGER', rank: 'I', leaguePoints: 1500, games: 300, winRate: 0.6123 },
      { gameName: HOSTILE[1], tagLine: '', tier: 'UNRANKED', rank: '', leaguePoints: 0, games: 0, winRate: 0 },
    ],
  }),
});

pageTest('multi-search: waiting, no players found, and a failure without its text', async ({ page, bridge }) => {
  const slow = deferred();
  bridge.answer('multi_search', (args, n) => {
    if (n === 0) return slow.promise;
    throw 'secret backend text';
  });
  await page.click('#btn-multi-search-nav');
  await page.fill('#multi-search-input', 'Nobody#NA1');
  await page.click('#btn-multi-search');
  await page.waitForFunction(() => /Searching/.test(document.getElementById('multi-search-results').textContent));
  assert.equal(await page.$eval('#multi-search-results .ta-empty .spinner', () => true), true);
  assert.equal(await page.$eval('#btn-multi-search', (b) => b.disabled), true);
  slow.resolve([]);
  await page.waitForFunction(() => /No players found/.test(document.getElementById('multi-search-results').textContent));
  await page.click('#btn-multi-search');
  await page.waitForFunction(() => /Search failed/.test(document.getElementById('multi-search-results').textContent));
  assert.equal((await page.textContent('#multi-search-results')).trim(), 'Search failed.');
}, { answers: searchAnswers() });
