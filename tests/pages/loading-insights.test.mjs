// The loading-screen insights: both teams of the monitored player's game with champion, name, rank and win rate,
// loaded once; the window closes itself 30 s after the game client reports play has begun.
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { HOSTILE, deferred, leagueEntry, realFixture } from './support/fixtures.mjs';
import { calls, pollOnce, settle, smallPage, text, textIs, tick, until } from './overlays/support.mjs';

const { pageTest } = pageSuite();

const MONITOR = { active: true, inGame: true, puuid: 'puuid-me', platform: 'EUW1' };
const NOT_STARTED = { activePlayer: { level: 0 }, allPlayers: [], gameData: { gameTime: 0 } };
const CHAMPIONS = { 103: 'Ahri', 24: 'Jax', 64: 'LeeSin', 1: 'Annie', 143: 'Zyra' };

function participant(i, over = {}) {
  return {
    puuid: `puuid-${String(i).padStart(2, '0')}-abcdef`, teamId: i < 5 ? 100 : 200, championId: [103, 24, 64, 1, 143][i % 5],
    profileIconId: 1, bot: false, spell1Id: 4, spell2Id: 14, perks: { perkIds: [], perkStyle: 0, perkSubStyle: 0 },
    gameCustomizationObjects: [{ category: 'player-name-display', content: `Player${i}#EUW` }], ...over,
  };
}

function liveGame(participants, participantRanks = {}) {
  return {
    gameInfo: { gameQueueConfigId: 420, gameMode: 'CLASSIC', gameStartTime: 0, gameLength: 0, participants, bannedChampions: [] },
    participantRanks, championNames: CHAMPIONS, spellNames: { 4: 'Flash', 14: 'Ignite' }, ddragonVersion: '15.4.1',
  };
}

async function columns(page) {
  return page.evaluate(() => [...document.querySelectorAll('.team-col')].map((col) => ({
    label: [col.querySelector('.team-label').className, col.querySelector('.team-label').textContent],
    cards: [...col.querySelectorAll('.player-card')].map((card) => [
      card.className.replace('player-card ', ''),
      ...['.pc-champ', '.pc-name', '.pc-rank', '.pc-wr'].map((s) => card.querySelector(s).textContent),
    ]),
  })));
}

pageTest('ten participants: five cards a side in the answer\'s order; another team id joins the red side', async ({ page, bridge }) => {
  await textIs(page, '.insights-header', 'LOADING SCREEN INSIGHTS');
  assert.deepEqual(bridge.callsOf('get_monitor_status'), [{}]);
  assert.deepEqual(bridge.callsOf('get_live_game'), [{ puuid: 'puuid-me', platform: 'EUW1' }]);
  const [blue, red] = await columns(page);
  assert.deepEqual(blue.label, ['team-label team-blue', 'BLUE SIDE']);
  assert.deepEqual(red.label, ['team-label team-red', 'RED SIDE']);
  assert.deepEqual(blue.cards.map((c) => c[2]), ['Player0#EUW', 'Player2#EUW', 'Player3#EUW', 'Player4#EUW', 'Player6#EUW']);
  assert.deepEqual(red.cards.map((c) => c[2]), ['Player1#EUW', 'Player5#EUW', 'Player7#EUW', 'Player8#EUW', 'Player9#EUW']);
  assert.deepEqual(blue.cards[0], ['tier-gold', 'Ahri', 'Player0#EUW', 'Gold II', 'WR: 52%']);
  assert.deepEqual(red.cards[0], ['tier-unranked', 'Jax', 'Player1#EUW', 'Unranked', 'WR: --']);
  // The label colours and the tier border.
  const colors = await page.evaluate(() => ({
    blue: getComputedStyle(document.querySelector('.team-blue')).color,
    red: getComputedStyle(document.querySelector('.team-red')).color,
    gold: getComputedStyle(document.querySelector('.player-card.tier-gold')).borderLeftColor,
    unranked: getComputedStyle(document.querySelector('.player-card.tier-unranked')).borderLeftColor,
  }));
  assert.deepEqual(colors, { blue: 'rgb(74, 158, 255)', red: 'rgb(255, 107, 107)', gold: 'rgb(255, 215, 0)', unranked: 'rgb(140, 140, 168)' });
  // Loaded: nothing more is fetched but the game client's state.
  await pollOnce(page, bridge, 3000, 'get_game_client_data');
  await pollOnce(page, bridge, 3000, 'get_game_client_data');
  assert.equal(bridge.callsOf('get_live_game').length, 1);
  assert.equal(bridge.callsOf('get_monitor_status').length, 1);
}, smallPage('loading', {
  answers: {
    get_settings: {}, get_monitor_status: MONITOR, get_game_client_data: NOT_STARTED,
    get_live_game: liveGame(
      [0, 1, 2, 3, 4, 5, 6, 7, 8, 9].map((i) => participant(i, { teamId: [100, 300, 100, 100, 100, 200, 100, 200, 200, 200][i] })),
      { 'puuid-00-abcdef': [leagueEntry()] }),
  },
}));

// One participant's card from its rank entries and name objects.
const CARD_CASES = [
  { what: 'solo queue first', ranks: [leagueEntry({ queueType: 'RANKED_FLEX_SR', tier: 'SILVER', rank: 'I', wins: 1, losses: 1 }),
    leagueEntry({ tier: 'DIAMOND', rank: 'IV', wins: 12, losses: 8 })], card: ['tier-diamond', 'Diamond IV', 'WR: 60%'] },
  { what: 'flex queue only: its tier and its win rate', ranks: [leagueEntry({ queueType: 'RANKED_FLEX_SR', tier: 'PLATINUM', rank: 'III', wins: 3, losses: 1 })],
    card: ['tier-platinum', 'Platinum III', 'WR: 75%'] },
  { what: 'another queue first, flex second: the flex tier, the first entry\'s win rate',
    ranks: [leagueEntry({ queueType: 'CHERRY', tier: 'GOLD', rank: 'I', wins: 1, losses: 3 }),
      leagueEntry({ queueType: 'RANKED_FLEX_SR', tier: 'EMERALD', rank: 'II', wins: 9, losses: 1 })],
    card: ['tier-emerald', 'Emerald II', 'WR: 25%'] },
  { what: '0 wins and 0 losses', ranks: [leagueEntry({ tier: 'IRON', rank: 'IV', wins: 0, losses: 0 })], card: ['tier-iron', 'Iron IV', 'WR: --'] },
  { what: 'a win rate rounds to the nearest whole number', ranks: [leagueEntry({ tier: 'MASTER', rank: 'I', wins: 2, losses: 1 })],
    card: ['tier-master', 'Master I', 'WR: 67%'] },
  { what: 'no entries', ranks: [], card: ['tier-unranked', 'Unranked', 'WR: --'] },
  { what: 'no key at all', ranks: undefined, card: ['tier-unranked', 'Unranked', 'WR: --'] },
  { what: 'another queue only: unranked, with that queue\'s win rate', ranks: [leagueEntry({ queueType: 'CHERRY', wins: 1, losses: 1 })],
    card: ['tier-unranked', 'Unranked', 'WR: 50%'] },
];
pageTest('cards: rank and win rate from the solo entry, else flex; the win rate from solo, else the first entry', async ({ page }) => {
  await textIs(page, '.insights-header', 'LOADING SCREEN INSIGHTS');
  const [blue] = await columns(page);
  assert.deepEqual(blue.cards.map((c) => [c[0], c[3], c[4]]), CARD_CASES.map((c) => c.card));
}, smallPage('loading', {
  answers: {
    get_settings: {}, get_monitor_status: MONITOR, get_game_client_data: NOT_STARTED,
    get_live_game: liveGame(
      [...CARD_CASES.map((c, i) => participant(i, { teamId: 100, puuid: `p${i}` })), participant(9, { teamId: 200 })],
      Object.fromEntries(CARD_CASES.map((c, i) => [`p${i}`, c.ranks]).filter(([, r]) => r !== undefined))),
  },
}));

const NAME_CASES = [
  { over: {}, name: 'Player0#EUW', champion: 'Ahri' },
  { over: { gameCustomizationObjects: [] }, name: 'puuid-01', champion: 'Jax' },
  { over: { gameCustomizationObjects: [{ category: 'player-name-display', content: '' }] }, name: 'puuid-02', champion: 'LeeSin' },
  { over: { gameCustomizationObjects: [{ category: 'other', content: 'x' }, { category: 'player-name-display', content: 'Shown' }] }, name: 'Shown', champion: 'Annie' },
  { over: { gameCustomizationObjects: [], puuid: '' }, name: 'Player', champion: 'Zyra' },
  { over: { gameCustomizationObjects: undefined, puuid: null, championId: 999 }, name: 'Player', champion: 'Unknown' },
  { over: { championId: 0 }, name: 'Player6#EUW', champion: 'Unknown' },
  { over: { riotId: 'Other#1' }, name: 'Player7#EUW', champion: 'LeeSin' },
  { over: { gameCustomizationObjects: [], riotId: 'Witt#123' }, name: 'Witt#123', champion: 'Annie' },
  { over: { gameCustomizationObjects: [{ category: 'player-name-display', content: '' }], riotId: 'Spec#EUW' }, name: 'Spec#EUW', champion: 'Zyra' },
  { over: { gameCustomizationObjects: [], riotId: null }, name: 'puuid-10', champion: 'Ahri' },
  { over: { gameCustomizationObjects: [], riotId: '' }, name: 'puuid-11', champion: 'Jax' },
  { over: { gameCustomizationObjects: [], riotId: HOSTILE[0], championId: 6999 }, name: HOSTILE[0], champion: 'Unknown' },
  ...HOSTILE.map((content, i) => ({ over: { gameCustomizationObjects: [{ category: 'player-name-display', content }], championId: 7000 + i }, name: content, champion: content })),
];
pageTest('names: the name-display entry, else the Riot ID, else 8 characters of the puuid, else "Player"; texts are shown as text', async ({ page }) => {
  await textIs(page, '.insights-header', 'LOADING SCREEN INSIGHTS');
  const [blue] = await columns(page);
  assert.deepEqual(blue.cards.map((c) => [c[2], c[1]]), NAME_CASES.map((c) => [c.name, c.champion]));
  const cards = await page.evaluate(() => [...document.querySelectorAll('.player-card')].map((c) => c.className));
  assert.ok(cards.includes(`player-card tier-${HOSTILE[1].toLowerCase()}`), cards.join('\n'));
  assert.equal(await page.evaluate(() => window.__pwned ?? null), null);
}, smallPage('loading', {
  answers: {
    get_settings: {}, get_monitor_status: MONITOR, get_game_client_data: NOT_STARTED,
    get_live_game: {
      ...liveGame([...NAME_CASES.map((c, i) => participant(i, { teamId: 100, ...c.over })), participant(20, { teamId: 200 })],
        { 'puuid-07-abcdef': [leagueEntry({ tier: HOSTILE[1] })] }),
      championNames: { ...CHAMPIONS, ...Object.fromEntries(HOSTILE.map((h, i) => [7000 + i, h])) },
    },
  },
}));

pageTest('a single participant shows "Waiting for players..." for the rest of the page\'s life', async ({ page, bridge }) => {
  await textIs(page, '#insights-content', 'Waiting for players...');
  for (let i = 0; i < 3; ++i) await pollOnce(page, bridge, 3000, 'get_game_client_data');
  assert.equal(await text(page, '#insights-content'), 'Waiting for players...');
  assert.equal(bridge.callsOf('get_live_game').length, 1);
}, smallPage('loading', {
  answers: { get_settings: {}, get_monitor_status: MONITOR, get_game_client_data: NOT_STARTED, get_live_game: liveGame([participant(0)]) },
}));

const slowGame = deferred();
pageTest('no monitored player, then a failed load, then a slow one: each tick tries again until one answers', async ({ page, bridge }) => {
  await calls(page, bridge, 'get_monitor_status', 1);
  assert.equal(await text(page, '#insights-content'), 'No active monitor');
  assert.deepEqual(bridge.callsOf('get_live_game'), []);
  await pollOnce(page, bridge, 3000, 'get_monitor_status');
  assert.equal(await text(page, '#insights-content'), 'No active monitor');  // a puuid without platform
  await pollOnce(page, bridge, 3000, 'get_live_game');
  await textIs(page, '#insights-content', 'Loading game data...');  // Player is not currently in a game
  await pollOnce(page, bridge, 3000, 'get_monitor_status');
  await textIs(page, '#insights-content', 'Loading game data...');  // the monitor status failed
  assert.equal(bridge.callsOf('get_live_game').length, 1);
  // The slow answer: the ticks while it waits skip the load; the 15 s limit has not run out.
  await pollOnce(page, bridge, 3000, 'get_live_game');
  for (let i = 0; i < 4; ++i) await pollOnce(page, bridge, 3000, 'get_game_client_data');
  assert.equal(bridge.callsOf('get_monitor_status').length, 5);
  slowGame.resolve(liveGame([participant(0), participant(5)]));
  await textIs(page, '.insights-header', 'LOADING SCREEN INSIGHTS');
  await pollOnce(page, bridge, 3000, 'get_game_client_data');
  assert.equal(bridge.callsOf('get_monitor_status').length, 5);
}, smallPage('loading', {
  answers: {
    get_settings: {}, get_game_client_data: NOT_STARTED,
    get_monitor_status: (args, n) => {
      if (n === 3) throw 'stub failure';
      return [{ ...MONITOR, puuid: null, platform: null }, { ...MONITOR, platform: '' }, MONITOR, null, MONITOR][n];
    },
    get_live_game: (args, n) => {
      if (n === 0) throw 'Player is not currently in a game';
      return slowGame.promise;
    },
  },
}));

pageTest('a load that times out after 15 s shows "Loading game data..." and the next tick tries again', async ({ page, bridge }) => {
  await calls(page, bridge, 'get_live_game', 1);
  for (let i = 0; i < 4; ++i) await pollOnce(page, bridge, 3000, 'get_game_client_data');
  assert.equal(await text(page, '#insights-content'), '');
  await tick(page, 3000);  // 15 s: the limit ends the load; this tick found it still running
  await textIs(page, '#insights-content', 'Loading game data...');
  await pollOnce(page, bridge, 3000, 'get_live_game');
  await textIs(page, '.insights-header', 'LOADING SCREEN INSIGHTS');
}, smallPage('loading', {
  answers: {
    get_settings: {}, get_monitor_status: MONITOR, get_game_client_data: NOT_STARTED,
    get_live_game: (args, n) => (n === 0 ? new Promise(() => {}) : liveGame([participant(0), participant(5)])),
  },
}));

pageTest('with the active player at level 1 in the first game-client answer, the window closes 33 s after the start', async ({ page, bridge }) => {
  await textIs(page, '.insights-header', 'LOADING SCREEN INSIGHTS');
  assert.deepEqual(bridge.callsOf('get_game_client_data'), []);
  await pollOnce(page, bridge, 3000, 'get_game_client_data');  // 3 s: the first check
  await tick(page, 29999);
  assert.deepEqual(bridge.windowOps, []);
  // Started: the game client is not asked again.
  assert.equal(bridge.callsOf('get_game_client_data').length, 1);
  await tick(page, 1);
  await until(() => bridge.windowOps.includes('close'), 'the close');
  assert.deepEqual(bridge.windowOps, ['close']);
}, smallPage('loading', {
  answers: {
    get_settings: {}, get_monitor_status: MONITOR, get_live_game: liveGame([participant(0), participant(5)]),
    get_game_client_data: { activePlayer: { level: 1 }, allPlayers: [], gameData: { gameTime: 1.2 } },
  },
}));

pageTest('until the game client reports a level the window stays; failed checks change nothing', async ({ page, bridge }) => {
  await textIs(page, '.insights-header', 'LOADING SCREEN INSIGHTS');
  for (let i = 0; i < 4; ++i) await pollOnce(page, bridge, 3000, 'get_game_client_data');
  await tick(page, 40000);
  await settle(page);
  assert.deepEqual(bridge.windowOps, []);
  assert.ok(bridge.callsOf('get_game_client_data').length > 4);
}, smallPage('loading', {
  answers: {
    get_settings: {}, get_monitor_status: MONITOR, get_live_game: liveGame([participant(0), participant(5)]),
    get_game_client_data: (args, n) => {
      if (n === 1) throw 'timeout';
      return [null, null, { activePlayer: { error: 'Spectator mode' } }, NOT_STARTED][Math.min(n, 3)];
    },
  },
}));

// The real spectator answer (streamer-mode players have no puuid) as the game of get_live_game.
const spectator = realFixture('spectator-v5.active-game.KR_7942801892_2025-12.json');
pageTest('the real spectator game: ten cards, each player named by the Riot ID the service gives (a champion\'s name for a hidden player)', async ({ t, page }) => {
  if (!spectator) return t.skip('no real fixtures');
  await textIs(page, '.insights-header', 'LOADING SCREEN INSIGHTS');
  const [blue, red] = await columns(page);
  assert.equal(blue.cards.length, spectator.participants.filter((p) => p.teamId === 100).length);
  assert.equal(blue.cards.length + red.cards.length, 10);
  const names = [...blue.cards, ...red.cards].map((c) => c[2]);
  const expected = [...spectator.participants.filter((p) => p.teamId === 100), ...spectator.participants.filter((p) => p.teamId !== 100)]
    .map((p) => p.riotId || (p.puuid ? p.puuid.slice(0, 8) : 'Player'));
  assert.ok(expected.every((n) => n.length > 0 && n !== 'Player'), expected.join(', '));
  assert.deepEqual(names, expected);
}, smallPage('loading', {
  answers: {
    get_settings: {}, get_monitor_status: MONITOR, get_game_client_data: NOT_STARTED,
    get_live_game: spectator && { gameInfo: spectator, participantRanks: {}, championNames: {}, spellNames: {}, ddragonVersion: '' },
  },
}));
