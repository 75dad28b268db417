// The live game page: the displayed player's running game with ranks, spells, bans, premade marks, champion
// experience and the objective note, its clock, and the two toasts of a failed load.
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { HOSTILE, deferred, lookupAnswer } from './support/fixtures.mjs';
import { search, searchAnswers } from './support/main-page.mjs';
import { liveAnswer, liveParticipant, liveParticipants } from './support/live.mjs';

const { pageTest } = pageSuite();

const activePage = (page) => page.$eval('.page.active', (el) => el.id);
const toasts = (page) => page.$$eval('#toast-container .toast', (els) => els.map((e) => e.textContent));
const cards = (page, list) => page.$$eval(`#${list} .live-player-card`, (els) => els.map((c) => ({
  puuid: c.dataset.puuid,
  team: c.classList.contains('team-blue-card') ? 'blue' : c.classList.contains('team-red-card') ? 'red' : '?',
  name: c.querySelector('.live-player-name').textContent,
  champion: c.querySelector('.live-champ-name').textContent,
  spells: [...c.querySelectorAll('.live-spell')].map((s) => s.textContent),
  rank: c.querySelector('.live-rank-badge').textContent,
  rankClass: [...c.querySelector('.live-rank-badge').classList].filter((k) => k !== 'live-rank-badge'),
  wr: c.querySelector('.live-winrate').textContent,
  wrClass: [...c.querySelector('.live-winrate').classList].filter((k) => k !== 'live-winrate'),
  premade: [...c.querySelectorAll('.premade-badge')].map((b) => `${b.textContent}|${b.title}`),
  experience: [...c.querySelectorAll('.live-pregame-stats')].map((b) => b.textContent),
})));
const bans = (page) => page.evaluate(() => ({
  blue: [...document.querySelectorAll('#blue-bans .ban-icon')].map((i) => `${i.alt}|${i.title}`),
  red: [...document.querySelectorAll('#red-bans .ban-icon')].map((i) => `${i.alt}|${i.title}`),
}));
async function until(condition, what) {
  const end = Date.now() + 20000;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

// Searches the default player and opens the live page through the profile's button.
async function openLive(page) {
  await search(page, 'Player', 'EUW');
  await page.waitForSelector('#page-profile.active');
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
  await page.click('#btn-live-game');
  await page.waitForSelector('#page-live.active');
}

const quiet = { detect_premades: [], get_pregame_analysis: null, get_live_objectives: null };

pageTest('the cards: names, champions, spells, solo rank before flex, win rates in their bands, teams and bans', async ({ page, bridge }) => {
  await openLive(page);
  assert.equal(await page.textContent('#live-mode'), 'Ranked Solo/Duo');
  const blue = await cards(page, 'blue-team-players');
  const red = await cards(page, 'red-team-players');
  assert.deepEqual(blue.map((c) => c.name), ['Player1', 'Player2', 'Player3', 'Player4', 'Player5']);
  assert.deepEqual(red.map((c) => c.name), ['Player6', 'Player7', 'Player8', 'Player9', 'Player10']);
  assert.ok([...blue, ...red].every((c, i) => c.team === (i < 5 ? 'blue' : 'red')));
  const by = Object.fromEntries([...blue, ...red].map((c) => [c.puuid, c]));
  assert.deepEqual(by['puuid-player'], {
    puuid: 'puuid-player', team: 'blue', name: 'Player1', champion: 'Ahri', spells: ['Flash', 'Ignite'],
    rank: 'DII 45LP', rankClass: ['rank-mid'], wr: '60.0%', wrClass: ['wr-high'], premade: [], experience: [],
  });
  // Solo first even when flex comes first in the list; flex alone when there is no solo entry.
  assert.deepEqual([by['puuid-p2'].rank, by['puuid-p2'].rankClass, by['puuid-p2'].wr, by['puuid-p2'].wrClass],
    ['MI 312LP', ['rank-high'], '50.0%', ['wr-mid']]);
  assert.deepEqual([by['puuid-p3'].rank, by['puuid-p3'].rankClass, by['puuid-p3'].wr], ['SIV 0LP', ['rank-low'], '47.5%']);
  assert.deepEqual(by['puuid-p3'].wrClass, ['wr-low']);
  // No games: 0% in the low colour. No entry: N/A and -.
  assert.deepEqual([by['puuid-p4'].rank, by['puuid-p4'].wr, by['puuid-p4'].wrClass], ['GI 10LP', '0%', ['wr-low']]);
  assert.deepEqual([by['puuid-p5'].rank, by['puuid-p5'].rankClass, by['puuid-p5'].wr, by['puuid-p5'].wrClass],
    ['N/A', ['rank-low'], '-', ['wr-mid']]);
  // A spell the tables do not know shows "?".
  assert.deepEqual(by['puuid-p6'].spells, ['Flash', '?']);
  assert.deepEqual(await bans(page), { blue: ['Garen|Garen'], red: ['Khazix|Khazix'] });
  assert.ok((await page.getAttribute('#blue-team-players .live-champ-icon', 'src')).includes('/cdn/15.4.1/img/champion/Ahri.png'));
}, {
  answers: searchAnswers(lookupAnswer(), {
    ...quiet,
    get_live_game: liveAnswer({
      participants: liveParticipants().map((p) => (p.puuid === 'puuid-p6' ? { ...p, spell2Id: 99 } : p)),
      participantRanks: {
        'puuid-player': [{ queueType: 'RANKED_SOLO_5x5', tier: 'DIAMOND', rank: 'II', leaguePoints: 45, wins: 60, losses: 40 }],
        'puuid-p2': [{ queueType: 'RANKED_FLEX_SR', tier: 'GOLD', rank: 'I', leaguePoints: 1, wins: 9, losses: 1 },
          { queueType: 'RANKED_SOLO_5x5', tier: 'MASTER', rank: 'I', leaguePoints: 312, wins: 50, losses: 50 }],
        'puuid-p3': [{ queueType: 'RANKED_FLEX_SR', tier: 'SILVER', rank: 'IV', leaguePoints: 0, wins: 19, losses: 21 }],
        'puuid-p4': [{ queueType: 'RANKED_SOLO_5x5', tier: 'GOLD', rank: 'I', leaguePoints: 10, wins: 0, losses: 0 }],
        'puuid-p5': [{ queueType: 'CHERRY', tier: 'GOLD', rank: 'I', leaguePoints: 10, wins: 3, losses: 0 }],
      },
      bannedChampions: [{ championId: 86, teamId: 100, pickTurn: 1 }, { championId: -1, teamId: 100, pickTurn: 2 },
        { championId: 0, teamId: 200, pickTurn: 3 }, { championId: 121, teamId: 200, pickTurn: 4 },
        { championId: 777, teamId: 200, pickTurn: 5 }],
    }),
  }),
});

for (const [label, gameInfo, want] of [
  ['a listed queue', { gameQueueConfigId: 450, gameMode: 'ARAM' }, 'ARAM'],
  ['an unknown queue shows the game mode', { gameQueueConfigId: 4242, gameMode: 'CLASSIC' }, 'CLASSIC'],
  ['an unknown queue without a mode', { gameQueueConfigId: 4242, gameMode: '' }, 'CUSTOM'],
  ['a hostile mode stays text', { gameQueueConfigId: 4242, gameMode: HOSTILE[0] }, HOSTILE[0]],
]) {
  pageTest(`the mode label: ${label}`, async ({ page }) => {
    await openLive(page);
    assert.equal(await page.textContent('#live-mode'), want);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
  }, { answers: searchAnswers(lookupAnswer(), { ...quiet, get_live_game: liveAnswer({ gameInfo }) }) });
}

pageTest('the clock: from the start time, ticking each second; stopped when the page is left', async ({ page }) => {
  await openLive(page);
  assert.equal(await page.textContent('#live-time'), '12:05');
  await page.clock.runFor(1000);
  assert.equal(await page.textContent('#live-time'), '12:06');
  await page.clock.runFor(59000);
  assert.equal(await page.textContent('#live-time'), '13:05');
  // Back to the profile: the clock stops and its interval is gone.
  await page.click('#btn-back');
  await page.waitForSelector('#page-profile.active');
  await page.clock.runFor(5000);
  assert.equal(await page.textContent('#live-time'), '13:05');
  // Opening again restarts it from the answer.
  await page.click('#btn-live-game');
  await page.waitForSelector('#page-live.active');
  await page.waitForFunction(() => document.getElementById('live-time').textContent === '13:10');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#page-profile.active');
  await page.clock.runFor(3000);
  assert.equal(await page.textContent('#live-time'), '13:10');
}, {
  clock: { time: 1700000725000 },
  answers: searchAnswers(lookupAnswer(), { ...quiet, get_live_game: liveAnswer({ gameStartTime: 1700000000000, gameLength: 1 }) }),
});

for (const [label, gameInfo, want] of [
  ['a start time in the future shows the game length', { gameStartTime: 1700000999000, gameLength: 725 }, ['12:05', '12:05']],
  ['the game-flow source (no start time, no length) stands at 0:00', { gameStartTime: 0, gameLength: 0, bannedChampions: [] }, ['0:00', '0:00']],
  ['no start time: the game length, standing still', { gameStartTime: 0, gameLength: 61 }, ['1:01', '1:01']],
]) {
  pageTest(`the clock: ${label}`, async ({ page }) => {
    await openLive(page);
    assert.equal(await page.textContent('#live-time'), want[0]);
    await page.clock.runFor(3000);
    assert.equal(await page.textContent('#live-time'), want[1]);
  }, { clock: { time: 1700000725000 }, answers: searchAnswers(lookupAnswer(), { ...quiet, get_live_game: liveAnswer({ gameInfo }) }) });
}

pageTest('the game-flow source: names from the display entries, no bans, the clock at 0:00', async ({ page }) => {
  await openLive(page);
  assert.deepEqual(await bans(page), { blue: [], red: [] });
  assert.equal((await cards(page, 'blue-team-players'))[0].name, 'Player1');
  assert.equal(await page.textContent('#live-time'), '0:00');
}, {
  answers: searchAnswers(lookupAnswer(), {
    ...quiet,
    get_live_game: liveAnswer({ gameInfo: { gameStartTime: 0, gameLength: 0, gameQueueConfigId: 420 }, bannedChampions: undefined }),
  }),
});

pageTest('an empty puuid, a bot and an unknown champion: "...", N/A and -, "Unknown" with a blank picture, no enrichment asked', async ({ page, bridge, outside }) => {
  outside.missing(/\/champion\/Unknown\.png/);
  await openLive(page);
  const blue = await cards(page, 'blue-team-players');
  assert.deepEqual(blue.map((c) => [c.puuid, c.name, c.champion, c.rank, c.wr]), [
    ['puuid-player', 'Player1', 'Ahri', 'DII 45LP', '60.0%'],
    ['', '...', 'Unknown', 'N/A', '-'],
    ['puuid-bot-xyz1', 'puuid-bo...', 'Unknown', 'N/A', '-'],
  ]);
  // The unknown champion's picture loses its address when it fails.
  await page.waitForFunction(() => [...document.querySelectorAll('#blue-team-players .live-champ-icon')]
    .filter((i) => i.alt === 'Unknown').every((i) => i.getAttribute('src') === ''));
  // Participants of other teams are not shown.
  assert.equal((await cards(page, 'red-team-players')).length, 1);
  // Every participant with a puuid is asked about, shown or not.
  await until(() => bridge.callsOf('get_pregame_analysis').length === 4, 'the experience requests');
  assert.deepEqual(bridge.callsOf('detect_premades'), [
    { puuids: ['puuid-player', 'puuid-bot-xyz1'], platform: 'NA' }, { puuids: ['puuid-p6'], platform: 'NA' },
  ]);
  assert.deepEqual(bridge.callsOf('get_pregame_analysis').map((a) => a.puuid), ['puuid-player', 'puuid-bot-xyz1', 'puuid-p6', 'puuid-p7']);
  assert.deepEqual(bridge.callsOf('get_pregame_analysis')[1], { puuid: 'puuid-bot-xyz1', championId: 9999, platform: 'NA' });
}, {
  answers: searchAnswers(lookupAnswer(), {
    ...quiet,
    get_live_game: liveAnswer({
      participants: [
        liveParticipant({ puuid: 'puuid-player', championId: 103, gameCustomizationObjects: [{ category: 'player-name-display', content: 'Player1' }] }),
        liveParticipant({ puuid: '', championId: 0, gameCustomizationObjects: [] }),
        liveParticipant({ puuid: 'puuid-bot-xyz1', championId: 9999, gameCustomizationObjects: [{ category: 'player-name-display', content: '' }, { category: 'other', content: 'x' }] }),
        liveParticipant({ puuid: 'puuid-p6', teamId: 200 }),
        liveParticipant({ puuid: 'puuid-p7', teamId: 300 }),
      ],
    }),
  }),
});

pageTest('names: the name-display entry, else the Riot ID of the spectator service, else the puuid\'s start; texts shown as text', async ({ page }) => {
  await openLive(page);
  const blue = await cards(page, 'blue-team-players');
  assert.deepEqual(blue.map((c) => c.name), ['Player1', 'Witt#123', 'Spec#EUW', 'puuid-p4...', 'puuid-p5...']);
  const red = await cards(page, 'red-team-players');
  assert.deepEqual(red.map((c) => c.name), [HOSTILE[0]]);
  assert.equal(await page.evaluate(() => window.__pwned ?? null), null);
}, {
  answers: searchAnswers(lookupAnswer(), {
    ...quiet,
    get_live_game: liveAnswer({
      participants: [
        liveParticipant({ puuid: 'puuid-player', gameCustomizationObjects: [{ category: 'player-name-display', content: 'Player1' }], riotId: 'Other#1' }),
        liveParticipant({ puuid: 'puuid-p2', gameCustomizationObjects: [], riotId: 'Witt#123' }),
        liveParticipant({ puuid: 'puuid-p3', gameCustomizationObjects: [{ category: 'player-name-display', content: '' }], riotId: 'Spec#EUW' }),
        liveParticipant({ puuid: 'puuid-p4', gameCustomizationObjects: [], riotId: null }),
        liveParticipant({ puuid: 'puuid-p5', gameCustomizationObjects: [], riotId: '' }),
        liveParticipant({ puuid: 'puuid-p6', teamId: 200, gameCustomizationObjects: [], riotId: HOSTILE[0] }),
      ],
    }),
  }),
});

pageTest('premades: a group of three reads DUO on all three cards; champion experience once per card', async ({ page, bridge }) => {
  await openLive(page);
  await page.waitForFunction(() => document.querySelectorAll('.premade-badge').length === 3
    && document.querySelectorAll('.live-pregame-stats').length === 10);
  const blue = await cards(page, 'blue-team-players');
  const red = await cards(page, 'red-team-players');
  const duo = 'DUO|Premade group detected';
  assert.deepEqual(blue.map((c) => c.premade), [[duo], [duo], [], [], []]);
  assert.deepEqual(red.map((c) => c.premade), [[], [], [], [], [duo]]);
  assert.deepEqual(blue[0].experience, ['M712G 58%']);
  assert.deepEqual(await page.$eval('#blue-team-players .live-pregame-stats', (b) => [...b.children].map((s) => `${s.className}:${s.textContent}`)),
    ['pregame-mastery:M7', 'pregame-games:12G 58%']);
  // A player without recent games shows 0%.
  assert.deepEqual(red[0].experience, ['M00G 0%']);
  // Each team is asked about its own players, in answer order.
  assert.deepEqual(bridge.callsOf('detect_premades'), [
    { puuids: ['puuid-player', 'puuid-p2', 'puuid-p3', 'puuid-p4', 'puuid-p5'], platform: 'NA' },
    { puuids: ['puuid-p6', 'puuid-p7', 'puuid-p8', 'puuid-p9', 'puuid-p10'], platform: 'NA' },
  ]);
}, {
  answers: searchAnswers(lookupAnswer(), {
    get_live_game: liveAnswer(),
    // A group of three across the two lists: each team marks only its own cards.
    detect_premades: (args) => (args.puuids.includes('puuid-player')
      ? [{ members: ['puuid-player', 'puuid-p2', 'puuid-p10'], teamId: 100 }]
      : [{ members: ['puuid-player', 'puuid-p2', 'puuid-p10'], teamId: 200 }]),
    get_pregame_analysis: (args) => (args.puuid === 'puuid-p6'
      ? { masteryLevel: 0, recentStats: { games: 0, wins: 0 } }
      : { masteryLevel: 7, recentStats: { games: 12, wins: 7 } }),
    get_live_objectives: null,
  }),
});

pageTest('opening twice: one objective note "Dragon: 5:00 | Baron: 6:00", one experience block per card', async ({ page }) => {
  await openLive(page);
  await page.waitForFunction(() => document.querySelector('#live-info .live-obj-info'));
  await page.waitForFunction(() => document.querySelectorAll('.live-pregame-stats').length === 10);
  assert.equal(await page.textContent('#live-info .live-obj-info'), 'Dragon: 5:00 | Baron: 6:00');
  // Its look is set on the element itself.
  assert.deepEqual(await page.$eval('.live-obj-info', (e) => [e.style.fontSize, e.style.marginLeft, e.style.fontFamily]),
    ['12px', '12px', 'var(--font-mono)']);
  // The timers do not count down.
  await page.clock.runFor(5000);
  assert.equal(await page.textContent('#live-info .live-obj-info'), 'Dragon: 5:00 | Baron: 6:00');

  await page.click('#btn-back');
  await page.waitForSelector('#page-profile.active');
  await page.click('#btn-live-game');
  await page.waitForSelector('#page-live.active');
  // The second timers answer comes after every second experience answer.
  await page.waitForFunction(() => document.querySelector('#live-info .live-obj-info').textContent === 'Dragon: 5:01 | Baron: 6:00');
  assert.equal(await page.$$eval('#live-info .live-obj-info', (els) => els.length), 1);
  // The second drawing replaced the cards; each new card got one block, from the second answers.
  assert.deepEqual((await cards(page, 'blue-team-players')).map((c) => c.experience), Array(5).fill(['M812G 58%']));
}, {
  clock: true,
  answers: searchAnswers(lookupAnswer(), (() => {
    let second;
    const secondDone = new Promise((r) => { second = r; });
    return {
      get_live_game: liveAnswer(),
      detect_premades: [],
      get_pregame_analysis: (args, n) => {
        if (n === 19) setTimeout(second, 0);
        return { masteryLevel: n < 10 ? 7 : 8, recentStats: { games: 12, wins: 7 } };
      },
      get_live_objectives: { dragonRespawnSec: 300, baronRespawnSec: 360 },
      get_objective_timers: async (args, n) => {
        if (n === 1) await secondDone;
        return { dragonRespawnSec: n === 0 ? 300 : 301, baronRespawnSec: 360, riftHeraldRespawnSec: 360 };
      },
    };
  })()),
});

for (const [label, objectives, timers, want] of [
  ['no game on this computer: no note', null, { dragonRespawnSec: 300, baronRespawnSec: 360 }, null],
  ['timers failing: no note', {}, 'failed', null],
  ['only the dragon known', {}, { dragonRespawnSec: 300, baronRespawnSec: 0 }, 'Dragon: 5:00'],
  ['neither known: no note', {}, { dragonRespawnSec: 0, baronRespawnSec: 0 }, null],
]) {
  pageTest(`the objective note: ${label}`, async ({ page, bridge }) => {
    await openLive(page);
    await until(() => bridge.callsOf('get_live_objectives').length === 1 && (objectives === null || bridge.callsOf('get_objective_timers').length === 1), 'the objective requests');
    await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
    const note = await page.$eval('#live-info', (e) => (e.querySelector('.live-obj-info') ? e.querySelector('.live-obj-info').textContent : null));
    assert.equal(note, want);
    if (objectives === null) assert.equal(bridge.callsOf('get_objective_timers').length, 0);
  }, {
    answers: searchAnswers(lookupAnswer(), {
      get_live_game: liveAnswer(), detect_premades: [], get_pregame_analysis: null, get_live_objectives: objectives,
      ...(timers === 'failed' ? {} : { get_objective_timers: timers }),
    }),
    rejects: timers === 'failed' ? { get_objective_timers: 'Game client not running' } : {},
  });
}

pageTest('enrichment failures leave the cards as drawn', async ({ page, bridge }) => {
  await openLive(page);
  await until(() => bridge.callsOf('get_pregame_analysis').length === 10 && bridge.callsOf('get_live_objectives').length === 1, 'the enrichment');
  await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
  assert.equal(await page.$$eval('.premade-badge, .live-pregame-stats, .live-obj-info', (els) => els.length), 0);
  assert.equal((await cards(page, 'blue-team-players')).length, 5);
}, {
  answers: searchAnswers(lookupAnswer(), { get_live_game: liveAnswer() }),
  rejects: { detect_premades: 'Riot API returned 500', get_pregame_analysis: 'Rate limited', get_live_objectives: 'Game client not running' },
});

pageTest('hostile names, champions, spells and ranks stay text', async ({ page }) => {
  await openLive(page);
  const blue = await cards(page, 'blue-team-players');
  assert.deepEqual([blue[0].name, blue[0].champion, blue[0].spells, blue[0].rank], [HOSTILE[0], HOSTILE[1], [HOSTILE[2], HOSTILE[3]], `${HOSTILE[4].charAt(0)}${HOSTILE[3]} 45LP`]);
  assert.deepEqual(await bans(page), { blue: [`${HOSTILE[1]}|${HOSTILE[1]}`], red: [] });
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
}, {
  answers: searchAnswers(lookupAnswer(), {
    ...quiet,
    get_live_game: liveAnswer({
      participants: [liveParticipant({ puuid: 'puuid-player', championId: 103, gameCustomizationObjects: [{ category: 'player-name-display', content: HOSTILE[0] }] })],
      participantRanks: { 'puuid-player': [{ queueType: 'RANKED_SOLO_5x5', tier: HOSTILE[4], rank: HOSTILE[3], leaguePoints: 45, wins: 1, losses: 1 }] },
      championNames: { 103: HOSTILE[1] },
      spellNames: { 4: HOSTILE[2], 14: HOSTILE[3] },
      bannedChampions: [{ championId: 103, teamId: 100 }],
    }),
  }),
});

for (const [label, error, want] of [
  ['the native text', 'Player is not currently in a game', 'Player is not currently in a live game'],
  ['the variant name', 'NotInGame', 'Player is not currently in a live game'],
  ['any other text', 'Riot API returned 503: <b>down</b>', 'Unable to load live game data'],
]) {
  pageTest(`a failed load: ${label} gives "${want}" and the page stays`, async ({ page, bridge }) => {
    await search(page, 'Player', 'EUW');
    await page.waitForSelector('#page-profile.active');
    await page.click('#btn-live-game');
    await page.waitForFunction(() => document.querySelector('#toast-container .toast'));
    assert.deepEqual(await toasts(page), [want]);
    assert.equal(await activePage(page), 'page-profile');
    assert.equal(await page.$eval('#btn-live-game', (b) => b.disabled), false);
    assert.equal(bridge.callsOf('detect_premades').length, 0);
  }, { answers: searchAnswers(), rejects: { get_live_game: error } });
}

pageTest('the button is busy while the game loads; two openings at once show the last answer', async ({ page, bridge }) => {
  await search(page, 'Player', 'EUW');
  await page.waitForSelector('#page-profile.active');
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
  const first = deferred();
  const second = deferred();
  bridge.answer('get_live_game', (args, n) => (n === 0 ? first.promise : second.promise));
  await page.click('#btn-live-game');
  await until(() => bridge.callsOf('get_live_game').length === 1, 'the first load');
  assert.equal(await page.$eval('#btn-live-game', (b) => b.disabled), true);
  // The game start event opens it as well while the first load waits.
  await bridge.emit('game-started', {});
  await until(() => bridge.callsOf('get_live_game').length === 2, 'the second load');
  first.resolve(liveAnswer({ gameInfo: { gameQueueConfigId: 440 } }));
  await page.waitForFunction(() => document.getElementById('live-mode').textContent === 'Ranked Flex');
  second.resolve(liveAnswer({ gameInfo: { gameQueueConfigId: 450 } }));
  await page.waitForFunction(() => document.getElementById('live-mode').textContent === 'ARAM');
  assert.equal(await page.$eval('#btn-live-game', (b) => b.disabled), false);
  assert.equal(await page.$$eval('#blue-team-players .live-player-card', (els) => els.length), 5);
}, { answers: searchAnswers(lookupAnswer(), quiet) });
