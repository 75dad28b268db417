// The benchmark overlay: the local player's creep score and gold per minute and KDA, each beside its difference
// from the champion's average once that is known.
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { deferred, realFixture } from './support/fixtures.mjs';
import { NAMES_MAP, calls, liveDoc, pollOnce, reloadFor, settle, smallPage, text, textIs, tick } from './overlays/support.mjs';

const { pageTest } = pageSuite();

function benchmark(over = {}) {
  return { csPerMin: 0, goldPerMin: 0, kda: 0, avgCsPerMin: 6.2, avgGoldPerMin: 400, avgKda: 3, ...over };
}

function doc({ cs = 0, kills = 0, deaths = 0, assists = 0, gold = 0, gameTime = 600, champion = 'Ahri', active = {} } = {}) {
  return liveDoc({
    active: { summonerName: 'Me', currentGold: gold, ...active },
    players: [
      { summonerName: 'Other', championName: 'Jax', scores: { creepScore: 999, kills: 9, deaths: 9, assists: 9 } },
      { summonerName: 'Me', championName: champion, scores: { creepScore: cs, kills, deaths, assists } },
    ],
    gameTime,
  });
}

async function rows(page) {
  return page.evaluate(() => [...document.querySelectorAll('#benchmark-content .bench-row')].map((row) => [...row.children].map(
    (span) => (span.classList.contains('bench-comp') ? `${span.textContent} ${span.className.replace('bench-comp ', '')}` : span.textContent))));
}

const FIGURE_CASES = [
  { what: '93 creep score at 750 s against 6.2: 7.4 and +1.2 above', doc: { cs: 93, gameTime: 750 }, bench: {},
    row: 0, expected: ['CS/min', '7.4', '+1.2 comp-above'] },
  { what: 'at 20 s the minutes count as 0.5: 1,250 gold is 2500.0 a minute', doc: { gold: 1250, gameTime: 20 }, bench: { avgGoldPerMin: 2500 },
    row: 1, expected: ['Gold/min', '2500.0', '= comp-neutral'] },
  { what: 'at 0 s too', doc: { gold: 100, gameTime: 0 }, bench: { avgGoldPerMin: 0 }, row: 1, expected: ['Gold/min', '200.0', '+200.0 comp-above'] },
  { what: 'the gold held now, not the gold earned', doc: { gold: 600, gameTime: 600, active: { summonerName: 'Me', totalGold: 9000 } },
    bench: { avgGoldPerMin: 60 }, row: 1, expected: ['Gold/min', '60.0', '= comp-neutral'] },
  { what: '3 kills, 0 deaths and 4 assists: KDA 7.0', doc: { kills: 3, deaths: 0, assists: 4 }, bench: { avgKda: 7 },
    row: 2, expected: ['KDA', '7.0', '= comp-neutral'] },
  { what: '3 kills, 2 deaths and 4 assists: KDA 3.5', doc: { kills: 3, deaths: 2, assists: 4 }, bench: { avgKda: 3 },
    row: 2, expected: ['KDA', '3.5', '+0.5 comp-above'] },
  { what: '6.3 against 6.2 is not above by more than 0.1: "="', doc: { cs: 63, gameTime: 600 }, bench: {},
    row: 0, expected: ['CS/min', '6.3', '= comp-neutral'] },
  { what: '0.4 against 0.5 is not below by more than 0.1: "="', doc: { cs: 4, gameTime: 600 }, bench: { avgCsPerMin: 0.5 },
    row: 0, expected: ['CS/min', '0.4', '= comp-neutral'] },
  { what: '6.1 against 6.2 is just below by more than 0.1', doc: { cs: 61, gameTime: 600 }, bench: {},
    row: 0, expected: ['CS/min', '6.1', '-0.1 comp-below'] },
  { what: '4.0 against 6.2: -2.2 below', doc: { cs: 40, gameTime: 600 }, bench: {}, row: 0, expected: ['CS/min', '4.0', '-2.2 comp-below'] },
  { what: 'an average of 0 is compared like any other', doc: { cs: 0, gameTime: 600 }, bench: { avgCsPerMin: 0 },
    row: 0, expected: ['CS/min', '0.0', '= comp-neutral'] },
  { what: 'missing scores count as 0', doc: { kills: undefined, deaths: undefined, assists: undefined }, bench: { avgKda: 1 },
    row: 2, expected: ['KDA', '0.0', '-1.0 comp-below'] },
];
let figureCase = FIGURE_CASES[0];
pageTest('the figures and their comparison with the averages', async ({ page, bridge }) => {
  for (const [i, c] of FIGURE_CASES.entries()) {
    figureCase = c;
    if (i === 0) await calls(page, bridge, 'get_benchmark_data', 1);
    else await reloadFor(page, bridge, 'get_benchmark_data');
    await until2(page, (r) => r[c.row] && r[c.row].length === 3);
    assert.deepEqual((await rows(page))[c.row], c.expected, c.what);
  }
}, smallPage('benchmark', {
  answers: {
    get_settings: {}, get_champion_names_map: NAMES_MAP,
    get_game_client_data: () => doc(figureCase.doc), get_benchmark_data: () => benchmark(figureCase.bench),
  },
}));

async function until2(page, fn) {
  const end = Date.now() + 20000;
  while (!fn(await rows(page))) {
    if (Date.now() > end) assert.fail(`rows: ${JSON.stringify(await rows(page))}`);
    await new Promise((r) => setTimeout(r, 10));
  }
}

const slowBenchmark = deferred();
pageTest('before the benchmark is stored each row has its label and value only; from then on the comparison too', async ({ page, bridge }) => {
  await calls(page, bridge, 'get_game_client_data', 1);
  // The first poll found no champion (the names map failed): figures alone.
  assert.deepEqual(await rows(page), [['CS/min', '7.4'], ['Gold/min', '40.0'], ['KDA', '3.5']]);
  assert.deepEqual(bridge.callsOf('get_benchmark_data'), []);
  // The map now: the champion is found and the benchmark asked for; it answers null, so it is asked again.
  await pollOnce(page, bridge, 1000, 'get_benchmark_data');
  assert.deepEqual(await rows(page), [['CS/min', '7.4'], ['Gold/min', '40.0'], ['KDA', '3.5']]);
  await pollOnce(page, bridge, 1000, 'get_benchmark_data');  // fails
  await pollOnce(page, bridge, 1000, 'get_benchmark_data');  // slow
  slowBenchmark.resolve(benchmark());
  await until2(page, (r) => r[0].length === 3);
  assert.deepEqual(await rows(page), [['CS/min', '7.4', '+1.2 comp-above'], ['Gold/min', '40.0', '-360.0 comp-below'], ['KDA', '3.5', '+0.5 comp-above']]);
  // Above the average in the success colour, below it in the negative one.
  assert.deepEqual(await page.evaluate(() => ['.comp-above', '.comp-below'].map((s) => getComputedStyle(document.querySelector(s)).color)),
    ['rgb(76, 175, 80)', 'rgb(255, 107, 107)']);
  // Stored: neither the map nor the benchmark is asked for again.
  await pollOnce(page, bridge, 1000, 'get_game_client_data');
  await pollOnce(page, bridge, 1000, 'get_game_client_data');
  assert.equal(bridge.callsOf('get_benchmark_data').length, 3);
  assert.equal(bridge.callsOf('get_champion_names_map').length, 2);
  assert.deepEqual(bridge.callsOf('get_benchmark_data'), [1, 2, 3].map(() => ({ championId: 103, role: null })));
}, smallPage('benchmark', {
  answers: {
    get_settings: {},
    get_champion_names_map: (args, n) => {
      if (n === 0) throw 'Data Dragon is down';
      return NAMES_MAP;
    },
    get_game_client_data: doc({ cs: 93, gameTime: 750, gold: 500, kills: 3, deaths: 2, assists: 4 }),
    get_benchmark_data: (args, n) => {
      if (n === 1) throw 'Workers API request failed: refused';
      return [null, null, slowBenchmark.promise][n];
    },
  },
}));

const PLAYER_CASES = [
  { what: 'an empty Riot ID game name: matched by summoner name', active: { riotIdGameName: '', summonerName: 'Me' },
    players: [{ riotIdGameName: 'Someone', summonerName: 'Me', scores: { creepScore: 600 } }, { riotIdGameName: '', summonerName: 'Me', scores: { creepScore: 60 } }],
    cs: '6.0' },
  { what: 'the Riot ID game name when there is one', active: { riotIdGameName: 'Me', summonerName: 'Old' },
    players: [{ summonerName: 'Old', scores: { creepScore: 600 } }, { riotIdGameName: 'Me', scores: { creepScore: 120 } }], cs: '12.0' },
  { what: 'an active "name#tag": the player named without the tag', active: { summonerName: 'Me#EUW' },
    players: [{ summonerName: 'Other', scores: { creepScore: 600 } }, { summonerName: 'Me', scores: { creepScore: 30 } }], cs: '3.0' },
  { what: 'a player whose riotId is the active name', active: { summonerName: 'Me#EUW' },
    players: [{ summonerName: 'Other', scores: { creepScore: 600 } }, { summonerName: 'Someone', riotId: 'Me#EUW', scores: { creepScore: 90 } }], cs: '9.0' },
  { what: 'two players with the same name: the first', active: { summonerName: 'Me' },
    players: [{ summonerName: 'Me', scores: { creepScore: 10 } }, { summonerName: 'Me', scores: { creepScore: 600 } }], cs: '1.0' },
  { what: 'nobody of that name: waiting', active: { summonerName: 'Me' }, players: [{ summonerName: 'Other', scores: {} }], cs: null },
];
let playerCase = PLAYER_CASES[0];
pageTest('the local player: by name, else by riotId or by the name without its "#tag"', async ({ page, bridge }) => {
  for (const [i, c] of PLAYER_CASES.entries()) {
    playerCase = c;
    if (i === 0) await calls(page, bridge, 'get_game_client_data', 1);
    else await reloadFor(page, bridge, 'get_game_client_data');
    if (c.cs === null) {
      await settle(page);
      assert.equal(await text(page, '#benchmark-content'), 'Waiting for game...', c.what);
    } else {
      await textIs(page, '.bench-value', c.cs);
    }
  }
  // Only the cases that found the player asked for its champion's averages.
  assert.equal(bridge.callsOf('get_benchmark_data').length, PLAYER_CASES.filter((c) => c.cs !== null).length);
}, smallPage('benchmark', {
  answers: {
    get_settings: {}, get_champion_names_map: NAMES_MAP,
    get_game_client_data: () => liveDoc({ active: playerCase.active, players: playerCase.players, gameTime: 600 }),
    get_benchmark_data: benchmark(),
  },
}));

const slowDoc = deferred();
pageTest('a game document that times out leaves the figures; a null one shows "Waiting for game..."', async ({ page, bridge }) => {
  await calls(page, bridge, 'get_game_client_data', 1);
  await textIs(page, '.bench-value', '7.4');
  await pollOnce(page, bridge, 1000, 'get_game_client_data');  // does not answer within 3 s
  for (let i = 0; i < 3; ++i) await tick(page, 1000);
  assert.equal(bridge.callsOf('get_game_client_data').length, 2);
  await settle(page);
  assert.equal(await text(page, '.bench-value'), '7.4');
  await pollOnce(page, bridge, 1000, 'get_game_client_data');  // fails
  await settle(page);
  assert.equal(await text(page, '.bench-value'), '7.4');
  await pollOnce(page, bridge, 1000, 'get_game_client_data');  // null: no game
  await textIs(page, '#benchmark-content', 'Waiting for game...');
  await pollOnce(page, bridge, 1000, 'get_game_client_data');
  await textIs(page, '.bench-value', '8.0');
  slowDoc.resolve(doc({ cs: 1, gameTime: 600 }));
  await settle(page);
  assert.equal(await text(page, '.bench-value'), '8.0');
}, smallPage('benchmark', {
  answers: {
    get_settings: {}, get_champion_names_map: NAMES_MAP, get_benchmark_data: benchmark(),
    get_game_client_data: (args, n) => {
      if (n === 2) throw 'error decoding response body';
      return [doc({ cs: 93, gameTime: 750 }), slowDoc.promise, null, null, doc({ cs: 80, gameTime: 600 })][n];
    },
  },
}));

// The real Live Client documents: figures of the local player, and its champion's benchmark.
const names15 = realFixture('ddragon.champion.en_US.15.4.1.json');
const namesMap = names15 && Object.fromEntries(Object.values(names15.data).map((c) => [c.key, c.id]));
const REAL = [
  // LugnutsK on Zyra: 30 creep score, 1605.7 gold held at 1762.9 s; 3/3/8.
  ['liveclient.allgamedata.ranked_11.21.json', 143, [['CS/min', '1.0'], ['Gold/min', '54.6'], ['KDA', '3.7']]],
  // "c4ldas#EU10" on Wukong: 270 creep score, 4183.0 gold at 2064.1 s; 16/1/4.
  ['liveclient.allgamedata.end-of-game_2025-01.json', 62, [['CS/min', '7.8'], ['Gold/min', '121.6'], ['KDA', '20.0']]],
];
for (const [file, id, figures] of REAL) {
  const live = realFixture(file);
  pageTest(`the real document ${file}`, async ({ t, page, bridge }) => {
    if (!live || !namesMap) return t.skip('no real fixtures');
    await calls(page, bridge, 'get_benchmark_data', 1);
    assert.deepEqual(bridge.callsOf('get_benchmark_data'), [{ championId: id, role: null }]);
    await until2(page, (r) => r.length === 3);
    assert.deepEqual((await rows(page)).map((r) => r.slice(0, 2)), figures);
  }, smallPage('benchmark', {
    answers: { get_settings: {}, get_champion_names_map: namesMap, get_game_client_data: live, get_benchmark_data: benchmark() },
  }));
}

const spectator = realFixture('liveclient.allgamedata.spectate-ranked_11.21.json');
pageTest('the real spectator document has no local player: "Waiting for game..."', async ({ t, page, bridge }) => {
  if (!spectator || !namesMap) return t.skip('no real fixtures');
  await calls(page, bridge, 'get_game_client_data', 1);
  await pollOnce(page, bridge, 1000, 'get_game_client_data');
  assert.equal(await text(page, '#benchmark-content'), 'Waiting for game...');
  assert.deepEqual(bridge.callsOf('get_benchmark_data'), []);
}, smallPage('benchmark', { answers: { get_settings: {}, get_champion_names_map: namesMap, get_game_client_data: spectator } }));
