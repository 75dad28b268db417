// The profile page: header, ranked cards, match cards, and the match history merged from the Riot service, the
// League client (only for the client's own player) and the store, without repeats, newest first, loaded page by
// page as the list scrolls.
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { HOSTILE, deferred, leagueEntry, lookupAnswer, match, matches, participant, realFixture } from './support/fixtures.mjs';
import { isHidden, search, searchAnswers } from './support/main-page.mjs';
import { pieceInstance } from './support/units.mjs';

const { pageTest } = pageSuite();

const cards = (page) => page.$$eval('#match-history-list .match-card', (els) => els.map((e) => ({
  gameId: Number(e.dataset.gameId),
  champion: e.querySelector('.match-champion-name').textContent,
})));
const cardIds = async (page) => (await cards(page)).map((c) => c.gameId);
const listLoaded = (page) => page.waitForFunction(() => document.getElementById('match-history-loading').classList.contains('hidden')
  && (document.querySelector('.match-card') || !document.getElementById('match-history-empty').classList.contains('hidden')));
// Scrolls, then lets two frames pass, so the list's visibility watcher has seen the new position.
const frames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
const scrollToEnd = async (page) => {
  await frames(page);
  await page.$eval('#match-history-sentinel', (el) => el.scrollIntoView());
  await frames(page);
};
// Waits (up to 20 s) until a condition on the test's side holds, such as a command having been asked.
async function until(condition, what) {
  const end = Date.now() + 20000;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}
const scrollToTop = async (page) => {
  await frames(page);
  await page.$eval('#page-profile', (el) => { el.scrollTop = 0; });
  await frames(page);
};

// A copy of one game as another source delivers it: same game id and creation, another champion name.
function copyOf(m, championName) {
  const c = structuredClone(m);
  c.metadata.matchId = `${m.metadata.matchId}_copy_${championName}`;
  for (const p of c.info.participants) if (p.puuid === 'puuid-player') p.championName = championName;
  return c;
}

const CLIENT = { gameName: 'Player', tagLine: 'EUW', platform: 'EUW1' };

pageTest('the header and the ranked cards: only flex shows solo unranked, another queue is ignored, hot streak on its card', async ({ page, outside }) => {
  await search(page, 'Player', 'EUW');
  await page.waitForSelector('#page-profile.active');
  assert.equal(await page.textContent('#player-level'), 'Lv 321');
  assert.equal(await page.textContent('#player-name'), 'Player');
  assert.equal(await page.textContent('#player-tagline'), '#EUW');
  assert.equal(await page.getAttribute('#profile-icon', 'alt'), 'Profile Icon');
  const icon = 'https://ddragon.leagueoflegends.com/cdn/15.4.1/img/profileicon/4568.png';
  assert.equal(await page.getAttribute('#profile-icon', 'src'), icon);
  assert.equal(await page.getAttribute('#nav-player-avatar', 'src'), icon);
  await page.waitForFunction(() => document.getElementById('profile-icon').complete);
  assert.ok(outside.imageRequests('/profileicon/4568.png').length >= 1);

  const ranked = await page.$$eval('.ranked-card', (els) => els.map((c) => ({
    queue: c.querySelector('.ranked-queue-name').textContent,
    hot: c.querySelector('.ranked-hot-streak')?.textContent ?? null,
    unranked: c.querySelector('.ranked-unranked')?.textContent ?? null,
    tier: c.querySelector('.ranked-tier')?.textContent ?? null,
    rank: c.querySelector('.ranked-rank')?.textContent ?? null,
    lp: c.querySelector('.ranked-lp')?.textContent ?? null,
    stats: [...c.querySelectorAll('.ranked-stat')].map((s) => `${s.children[0].textContent}=${s.children[1].textContent}`),
    bar: c.querySelector('.winrate-bar-fill')?.style.width ?? null,
  })));
  assert.deepEqual(ranked, [
    { queue: 'SOLO/DUO', hot: null, unranked: 'UNRANKED', tier: null, rank: null, lp: null, stats: [], bar: null },
    { queue: 'FLEX', hot: 'HOT STREAK', unranked: null, tier: 'PLATINUM', rank: 'IV', lp: '12 LP',
      stats: ['WINS=52', 'LOSSES=48', 'WINRATE=52.0%', 'GAMES=100'], bar: '52%' },
  ]);
}, {
  answers: searchAnswers(lookupAnswer({ rankedEntries: [
    leagueEntry({ queueType: 'RANKED_TFT', tier: 'DIAMOND', hotStreak: true }),
    leagueEntry({ queueType: 'RANKED_FLEX_SR', tier: 'PLATINUM', rank: 'IV', leaguePoints: 12, hotStreak: true }),
  ] })),
});

pageTest('ranked cards: no games reads 0%, hostile tier and division texts stay text', async ({ page }) => {
  await search(page, 'Player', 'EUW');
  await page.waitForSelector('#page-profile.active');
  const solo = await page.$eval('.ranked-card', (c) => ({
    tier: c.querySelector('.ranked-tier').textContent, rank: c.querySelector('.ranked-rank').textContent,
    wr: c.querySelectorAll('.ranked-stat-value')[2].textContent, bar: c.querySelector('.winrate-bar-fill').style.width,
  }));
  assert.deepEqual(solo, { tier: HOSTILE[1], rank: HOSTILE[2], wr: '0%', bar: '0%' });
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(await page.textContent('.ranked-card:nth-child(2) .ranked-unranked'), 'UNRANKED');
}, { answers: searchAnswers(lookupAnswer({ rankedEntries: [leagueEntry({ tier: HOSTILE[1], rank: HOSTILE[2], wins: 0, losses: 0 })] })) });

pageTest('a match card shows the player\'s game: result, champion, queue, KDA, CS, damage, seven item slots, duration', async ({ page, outside }) => {
  await search(page, 'Player', 'EUW');
  await listLoaded(page);
  const shown = await page.$$eval('.match-card', (els) => els.map((c) => ({
    classes: c.className,
    result: c.querySelector('.match-result-indicator').textContent,
    resultClass: c.querySelector('.match-result-indicator').className,
    name: c.querySelector('.match-champion-name').textContent,
    icon: c.querySelector('.match-champion-icon').getAttribute('src'),
    alt: c.querySelector('.match-champion-icon').getAttribute('alt'),
    queue: c.querySelector('.match-queue-type').textContent,
    kda: c.querySelector('.match-kda').firstElementChild.textContent,
    ratio: c.querySelector('.match-kda-ratio').textContent,
    cs: c.querySelector('.match-cs').textContent,
    dmg: c.querySelector('.match-damage').textContent,
    items: [...c.querySelector('.match-items').children].map((i) => (i.tagName === 'IMG' ? i.getAttribute('src').replace(/.*\//, '') : '-')),
    duration: c.querySelector('.match-duration').textContent,
  })));
  assert.deepEqual(shown, [
    { classes: 'match-card win', result: 'WIN', resultClass: 'match-result-indicator win', name: 'Ahri',
      icon: 'https://ddragon.leagueoflegends.com/cdn/15.4.1/img/champion/Ahri.png', alt: 'Ahri', queue: 'Ranked Solo/Duo',
      kda: '7 / 2 / 9', ratio: '8.0 KDA', cs: '187 CS', dmg: '23.4k dmg', items: ['3089.png', '3020.png', '3165.png', '-', '-', '-', '3340.png'],
      duration: '28:05' },
    { classes: 'match-card loss', result: 'LOSS', resultClass: 'match-result-indicator loss', name: 'Lux',
      icon: 'https://ddragon.leagueoflegends.com/cdn/15.4.1/img/champion/Lux.png', alt: 'Lux', queue: 'Custom',
      kda: '5 / 0 / 3', ratio: '8.0 KDA', cs: '0 CS', dmg: '950 dmg', items: ['-', '-', '-', '-', '-', '-', '-'], duration: '30:05' },
    { classes: 'match-card win', result: 'WIN', resultClass: 'match-result-indicator win', name: 'Zed',
      icon: 'https://ddragon.leagueoflegends.com/cdn/15.4.1/img/champion/Zed.png', alt: 'Zed', queue: 'ARAM',
      kda: '2 / 4 / 2', ratio: '1.0 KDA', cs: '40 CS', dmg: '12.3k dmg', items: ['1001.png', '-', '-', '-', '-', '-', '-'], duration: '75:04' },
  ]);
  // A card with no player of this profile is left out; item 0 slots are grey blocks in their place.
  assert.equal(await page.$$eval('.match-card', (els) => els.length), 3);
  assert.ok(outside.imageRequests('/img/item/3089.png').length >= 1);
}, {
  answers: searchAnswers(lookupAnswer(), {
    get_match_history: [
      match({ gameId: 1, gameCreation: 300, gameDuration: 1685 }),
      match({ gameId: 2, gameCreation: 200, gameDuration: 1805.7, queueId: 0, player: { win: false, championName: 'Lux', kills: 5, deaths: 0, assists: 3,
        totalMinionsKilled: 0, neutralMinionsKilled: 0, totalDamageDealtToChampions: 950, item0: 0, item1: 0, item2: 0, item6: 0 } }),
      match({ gameId: 3, gameCreation: 100, gameDuration: 4504, queueId: 450, player: { championName: 'Zed', kills: 2, deaths: 4, assists: 2,
        totalMinionsKilled: 30, neutralMinionsKilled: 10, totalDamageDealtToChampions: 12345, item0: 1001, item1: 0, item2: 0, item6: 0 } }),
      match({ gameId: 4, gameCreation: 50, player: null }),
    ],
  }),
});

pageTest('failed pictures: a champion picture is emptied, an item picture hidden in its slot; a missing damage reads 0', async ({ page, outside }) => {
  outside.missing(/\/champion\/Ahri\.png$/).missing(/\/item\/3089\.png$/);
  await search(page, 'Player', 'EUW');
  await listLoaded(page);
  await page.waitForFunction(() => document.querySelector('.match-champion-icon').getAttribute('src') === '');
  await page.waitForFunction(() => document.querySelector('img.match-item-icon').classList.contains('picture-failed'));
  const slots = await page.$$eval('.match-items > .match-item-icon', (els) => els.map((e) => [e.tagName === 'IMG' && e.classList.contains('picture-failed'),
    getComputedStyle(e).visibility, Math.round(e.getBoundingClientRect().width), Math.round(e.getBoundingClientRect().left - els[0].getBoundingClientRect().left)]));
  // The failed first picture keeps its 24 px slot: the others stay 26 px apart from it.
  assert.deepEqual(slots, [[true, 'hidden', 24, 0], ...Array.from({ length: 6 }, (_, i) => [false, 'visible', 24, 26 * (i + 1)])]);
  assert.equal(await page.textContent('.match-damage'), '0 dmg');
}, { answers: searchAnswers(lookupAnswer(), { get_match_history: [match({ player: { totalDamageDealtToChampions: undefined } })] }) });

pageTest('the same game from all three sources shows once as the Riot copy; client and store once as the client\'s', async ({ page, bridge }) => {
  const all = match({ gameId: 11, gameCreation: 3000 });
  const two = match({ gameId: 12, gameCreation: 2000 });
  const storedOnly = match({ gameId: 13, gameCreation: 1000 });
  bridge.answer('get_match_history', [copyOf(all, 'RiotCopy')]);
  bridge.answer('get_lcu_match_history', [copyOf(all, 'ClientCopy'), copyOf(two, 'ClientCopy')]);
  bridge.answer('get_stored_match_history', [copyOf(two, 'StoredCopy'), copyOf(all, 'StoredCopy'), copyOf(storedOnly, 'StoredCopy')]);
  await listLoaded(page);
  assert.deepEqual(await cards(page), [
    { gameId: 11, champion: 'RiotCopy' }, { gameId: 12, champion: 'ClientCopy' }, { gameId: 13, champion: 'StoredCopy' }]);
  // The client's whole list is handed over for storing.
  const persisted = bridge.callsOf('persist_lcu_matches');
  assert.equal(persisted.length, 1);
  assert.equal(persisted[0].puuid, 'puuid-player');
  assert.deepEqual(persisted[0].matches.map((m) => m.info.gameId), [11, 12]);
}, { answers: searchAnswers(lookupAnswer(), { get_lcu_summoner: CLIENT, persist_lcu_matches: null }) });

pageTest('10 Riot and 20 client games, 8 shared, nothing stored: 22 cards newest first, and paging stays open', async ({ page, bridge }) => {
  const riot = matches(10, { from: 1 });          // games 9001..9010, newest first
  const client = matches(20, { from: 3 });        // games 9003..9022: 8 shared with the Riot list
  bridge.answer('get_match_history', (args) => (args.start === undefined ? riot : []));
  bridge.answer('get_lcu_match_history', (args) => (args.start === undefined ? client : []));
  bridge.answer('get_stored_match_history', []);
  await listLoaded(page);
  const ids = await cardIds(page);
  assert.equal(ids.length, 22);
  assert.deepEqual(ids, Array.from({ length: 22 }, (_, i) => 9001 + i));
  // The further page asks every source from the Riot offset, with the same counts.
  await scrollToEnd(page);
  await until(() => bridge.callsOf('get_stored_match_history').length === 2, 'the further page');
  await page.waitForFunction(() => document.getElementById('match-history-loading').classList.contains('hidden'));
  assert.deepEqual(bridge.callsOf('get_match_history').at(-1), { puuid: 'puuid-player', platform: 'EUW', count: 10, start: 10 });
  assert.deepEqual(bridge.callsOf('get_lcu_match_history').at(-1), { puuid: 'puuid-player', count: 20, start: 10 });
  assert.deepEqual(bridge.callsOf('get_stored_match_history').at(-1), { puuid: 'puuid-player', count: 20, start: 10 });
  // An empty further page ends paging: scrolling again asks nothing more.
  const asked = bridge.callsOf('get_match_history').length;
  await scrollToTop(page);
  await scrollToEnd(page);
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(bridge.callsOf('get_match_history').length, asked);
}, { answers: searchAnswers(lookupAnswer(), { get_lcu_summoner: CLIENT, persist_lcu_matches: null }) });

pageTest('7 Riot matches end paging at once: scrolling to the end asks nothing more', async ({ page, bridge }) => {
  bridge.answer('get_match_history', () => matches(7));
  await search(page, 'Player', 'EUW');
  await listLoaded(page);
  assert.equal((await cardIds(page)).length, 7);
  await scrollToTop(page);
  await scrollToEnd(page);
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(bridge.callsOf('get_match_history').length, 1);
}, { answers: searchAnswers() });

pageTest('a further page adds only the games not shown yet, below the first page', async ({ page, bridge }) => {
  bridge.answer('get_match_history', (args) => (args.start ? matches(10, { from: 5 }) : matches(10)));
  await search(page, 'Player', 'EUW');
  // A visibility report of the marker taken while the list was still empty may already start the further page.
  await page.waitForFunction(() => document.querySelectorAll('.match-card').length >= 10);
  await scrollToTop(page);
  await scrollToEnd(page);
  await page.waitForFunction(() => document.querySelectorAll('.match-card').length === 14);
  // The further page (games 9005..9014) brings four new games, placed below.
  const ids = await cardIds(page);
  assert.deepEqual(ids.slice(0, 10), Array.from({ length: 10 }, (_, i) => 9001 + i));
  assert.deepEqual(ids.slice(10), [9011, 9012, 9013, 9014]);
}, { answers: searchAnswers() });

pageTest('a further page whose games are all shown ends paging without a card', async ({ page, bridge }) => {
  bridge.answer('get_match_history', () => matches(10));
  await search(page, 'Player', 'EUW');
  await page.waitForFunction(() => document.querySelectorAll('.match-card').length === 10);
  await scrollToEnd(page);
  await until(() => bridge.callsOf('get_champion_names_map').length === 2, 'the further page');
  await page.waitForFunction(() => document.getElementById('match-history-loading').classList.contains('hidden'));
  assert.equal(bridge.callsOf('get_match_history').length, 2);
  assert.equal((await cardIds(page)).length, 10);
  await scrollToTop(page);
  await scrollToEnd(page);
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(bridge.callsOf('get_match_history').length, 2, 'paging ended');
}, { answers: searchAnswers() });

pageTest('another player than the client\'s: the client\'s list is not asked, merged or persisted', async ({ page, bridge }) => {
  bridge.answer('get_match_history', (args) => [match({ gameId: 1, gameCreation: 2, puuid: args.puuid })]);
  bridge.answer('get_stored_match_history', (args) => [match({ gameId: 2, gameCreation: 1, puuid: args.puuid })]);
  await page.waitForSelector('#page-profile.active');
  await listLoaded(page);
  await page.click('#btn-back');
  await search(page, 'Other', 'KR');
  await page.waitForFunction(() => document.getElementById('player-name').textContent === 'Other');
  await listLoaded(page);
  assert.deepEqual(await cardIds(page), [1, 2]);
  // Asked once, for the client's own player at start-up; not for the other player.
  assert.deepEqual(bridge.callsOf('get_lcu_match_history'), [{ puuid: 'puuid-player', count: 20 }]);
  assert.equal(bridge.callsOf('persist_lcu_matches').length, 1);
}, {
  answers: searchAnswers(lookupAnswer(), {
    lookup_player: (args) => lookupAnswer({ account: { gameName: args.gameName, tagLine: args.tagLine, puuid: args.gameName === 'Other' ? 'puuid-other' : 'puuid-player' } }),
    get_lcu_summoner: { gameName: 'player', tagLine: 'euw', platform: 'EUW1' },
    get_lcu_match_history: [match({ gameId: 3, gameCreation: 0 })],
    persist_lcu_matches: null,
  }),
});

pageTest('the client\'s player is compared without ASCII case only; no client running leaves Riot and stored games', async ({ page, bridge }) => {
  await listLoaded(page);
  assert.equal(bridge.callsOf('get_lcu_match_history').length, 0, 'Ärger is not ärger');
  assert.equal(bridge.callsOf('persist_lcu_matches').length, 0);
  assert.deepEqual(await cardIds(page), [1, 2]);
}, {
  answers: searchAnswers(lookupAnswer({ account: { gameName: 'Ärger', tagLine: 'EUW' } }), {
    get_lcu_summoner: { gameName: 'ärger', tagLine: 'EUW', platform: 'EUW1' },
    get_match_history: [match({ gameId: 1, gameCreation: 2 })],
    get_stored_match_history: [match({ gameId: 2, gameCreation: 1 })],
  }),
});

pageTest('a client that fails counts as empty and nothing is persisted', async ({ page, bridge }) => {
  await listLoaded(page);
  assert.equal(bridge.callsOf('get_lcu_match_history').length, 1);
  assert.equal(bridge.callsOf('persist_lcu_matches').length, 0);
  assert.deepEqual(await cardIds(page), [1]);
}, {
  answers: searchAnswers(lookupAnswer(), { get_lcu_summoner: CLIENT, get_match_history: [match({ gameId: 1 })] }),
  rejects: { get_lcu_match_history: 'LCU not connected' },
});

pageTest('champion names are completed from the names map; id 0 is left; a nameless player reads Unknown', async ({ page, bridge }) => {
  const client = match({ gameId: 21, gameCreation: 2, player: { championName: null, championId: 103 },
    others: [{ championName: null, championId: 0 }, { championName: '', championId: 999 }] });
  const stored = match({ gameId: 22, gameCreation: 1, player: { championName: null, championId: 0 } });
  bridge.answer('get_lcu_match_history', [client]);
  bridge.answer('get_stored_match_history', [stored]);
  await listLoaded(page);
  assert.deepEqual(await cards(page), [{ gameId: 21, champion: 'Ahri' }, { gameId: 22, champion: 'Unknown' }]);
  assert.equal(await page.getAttribute('.match-card:nth-child(2) .match-champion-icon', 'src'), '');
  const sent = bridge.callsOf('persist_lcu_matches')[0].matches[0].info.participants.map((p) => p.championName);
  assert.deepEqual(sent, ['Ahri', null, null]);
}, { answers: searchAnswers(lookupAnswer(), { get_lcu_summoner: CLIENT, persist_lcu_matches: null, get_champion_names_map: { 103: 'Ahri' } }) });

pageTest('every source failing shows the empty state; a failed names map leaves names missing', async ({ page }) => {
  await listLoaded(page);
  assert.equal(await page.textContent('#match-history-empty'), 'No recent matches found.');
  assert.equal(await isHidden(page, '#match-history-empty'), false);
  assert.equal(await isHidden(page, '#match-history-loading'), true);
}, {
  answers: searchAnswers(lookupAnswer(), { get_lcu_summoner: CLIENT }),
  rejects: { get_match_history: 'Rate limit exceeded', get_lcu_match_history: 'LCU not connected',
    get_stored_match_history: 'Backend error', get_champion_names_map: 'HTTP error' },
});

pageTest('a failed names map leaves the missing names missing: the card reads Unknown with an empty picture', async ({ page }) => {
  await search(page, 'Player', 'EUW');
  await listLoaded(page);
  assert.deepEqual(await cards(page), [{ gameId: 31, champion: 'Unknown' }, { gameId: 32, champion: 'Zed' }]);
  assert.equal(await page.getAttribute('.match-card .match-champion-icon', 'src'), '');
}, {
  answers: searchAnswers(lookupAnswer(), {
    get_stored_match_history: [match({ gameId: 31, gameCreation: 2, player: { championName: null, championId: 103 } }),
      match({ gameId: 32, gameCreation: 1, player: { championName: 'Zed' } })],
  }),
  rejects: { get_champion_names_map: 'HTTP error' },
});

// A stored game whose participant list holds a hole: completing its names fails.
const broken = () => ({ metadata: { matchId: 'EUW1_BROKEN' }, info: { gameId: 99, gameCreation: 1, participants: [null] } });

pageTest('a first load that fails shows its error and ends paging; the next empty load reads "No recent matches found." again', async ({ page, bridge }) => {
  bridge.answer('get_stored_match_history', (args, n) => (n === 0 ? [broken()] : []));
  await search(page, 'Player', 'EUW');
  await page.waitForFunction(() => !document.getElementById('match-history-empty').classList.contains('hidden'));
  assert.match(await page.textContent('#match-history-empty'), /^Failed to load match history: \S/);
  assert.equal(await isHidden(page, '#match-history-loading'), true);
  assert.equal(await page.$$eval('.match-card', (els) => els.length), 0);
  await scrollToTop(page);
  await scrollToEnd(page);
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(bridge.callsOf('get_match_history').length, 1, 'paging ended');
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
  await page.click('#btn-back');
  await search(page, 'Player', 'EUW');
  await page.waitForFunction(() => document.getElementById('match-history-empty').textContent === 'No recent matches found.');
  assert.equal(await isHidden(page, '#match-history-empty'), false);
}, { answers: searchAnswers(lookupAnswer(), { get_match_history: [] }) });

pageTest('a further page that fails ends loading and paging without a message and keeps the cards', async ({ page, bridge }) => {
  bridge.answer('get_match_history', (args) => (args.start ? [] : matches(10)));
  bridge.answer('get_stored_match_history', (args) => (args.start ? [broken()] : []));
  await search(page, 'Player', 'EUW');
  await page.waitForFunction(() => document.querySelectorAll('.match-card').length === 10);
  await scrollToTop(page);
  await scrollToEnd(page);
  await until(() => bridge.callsOf('get_stored_match_history').length === 2, 'the further page');
  await page.waitForFunction(() => document.getElementById('match-history-loading').classList.contains('hidden'));
  assert.equal((await cardIds(page)).length, 10);
  assert.equal(await isHidden(page, '#match-history-empty'), true);
  await scrollToTop(page);
  await scrollToEnd(page);
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(bridge.callsOf('get_match_history').length, 2, 'paging ended');
}, { answers: searchAnswers() });

pageTest('a list that arrives while another page shows still fills; the indicator shows while it loads', async ({ page, bridge }) => {
  const riot = deferred();
  bridge.answer('get_match_history', () => riot.promise);
  await search(page, 'Player', 'EUW');
  await page.waitForSelector('#page-profile.active');
  await until(() => bridge.callsOf('get_match_history').length === 1, 'the list');
  assert.equal(await isHidden(page, '#match-history-loading'), false);
  assert.equal(await isHidden(page, '#match-history-empty'), true);
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
  await page.click('#btn-leaderboard');
  riot.resolve(matches(3));
  await page.waitForFunction(() => document.querySelectorAll('#match-history-list .match-card').length === 3);
  assert.equal(await page.$eval('.page.active', (el) => el.id), 'page-leaderboard');
  assert.equal(await isHidden(page, '#match-history-loading'), true);
  await page.click('#btn-profile-nav');
  assert.deepEqual(await cardIds(page), [9001, 9002, 9003]);
}, { answers: searchAnswers() });

pageTest('switching to another player while the first list loads drops the first player\'s answers', async ({ page, bridge }) => {
  const slow = deferred();
  bridge.answer('lookup_player', (args) => lookupAnswer({ account: { puuid: `p-${args.gameName}`, gameName: args.gameName } }));
  bridge.answer('get_match_history', (args) => (args.puuid === 'p-First' ? slow.promise : [match({ gameId: 2, puuid: 'p-Second' })]));
  await search(page, 'First', 'A');
  await page.waitForSelector('#page-profile.active');
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
  await page.click('#btn-back');
  await search(page, 'Second', 'B');
  await page.waitForFunction(() => document.querySelectorAll('.match-card').length === 1);
  slow.resolve([match({ gameId: 1, puuid: 'p-First' })]);
  await new Promise((r) => setTimeout(r, 300));
  assert.deepEqual(await cardIds(page), [2]);
  assert.equal(await isHidden(page, '#match-history-loading'), true);
}, { answers: searchAnswers() });

pageTest('a reload of the list drops a further page that was still loading: every game once, in order', async ({ page, bridge }) => {
  await page.waitForFunction(() => document.readyState === 'complete');
  await page.evaluate(pieceInstance('main.js', ['10-state.js', '20-helpers.js', '50-profile.js', '55-insights.js', '60-events.js'],
    ['state', 'renderProfile', 'loadMatchHistory', 'loadMoreMatches']));
  const further = deferred();
  bridge.answer('get_match_history', (args, n) => {
    if (n === 0) return matches(10, { from: 1 });
    if (n === 1) return further.promise;
    return matches(10, { from: 1 });
  });
  await page.evaluate(() => {
    const u = window.__unit;
    u.state.playerData = { account: { puuid: 'puuid-player', gameName: 'Player', tagLine: 'EUW' } };
    u.renderProfile(u.state.playerData);
    return u.loadMatchHistory('puuid-player', 'NA');
  });
  assert.equal((await cardIds(page)).length, 10);
  await page.evaluate(() => { window.__more = window.__unit.loadMoreMatches(); });
  await page.waitForFunction(() => true);
  // The same profile's list is loaded afresh (as after a game) while the further page waits.
  await page.evaluate(() => window.__unit.loadMatchHistory('puuid-player', 'NA'));
  further.resolve(matches(10, { from: 11 }));
  await page.evaluate(() => window.__more);
  assert.deepEqual(await cardIds(page), Array.from({ length: 10 }, (_, i) => 9001 + i));
  assert.deepEqual(await page.evaluate(() => ({ offset: window.__unit.state.matchHistoryOffset, loading: window.__unit.state.matchHistoryLoading,
    done: window.__unit.state.matchHistoryDone })), { offset: 10, loading: false, done: false });
}, { answers: searchAnswers() });

pageTest('hostile champion names and queue data stay text in cards, attributes and picture paths', async ({ page, outside }) => {
  await search(page, 'Player', 'EUW');
  await listLoaded(page);
  const shown = await page.$$eval('.match-card', (els) => els.map((c) => ({
    name: c.querySelector('.match-champion-name').textContent, alt: c.querySelector('.match-champion-icon').alt })));
  assert.deepEqual(shown, HOSTILE.map((h) => ({ name: h, alt: h })));
  assert.equal(await page.$$eval('.match-card script, .match-info-main img, .match-info-main svg', (e) => e.length), 0);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  for (const u of outside.imageRequests('/img/champion/')) assert.match(u, /\/img\/champion\/[^/?#"<> ]+\.png$/);
}, { answers: searchAnswers(lookupAnswer(), { get_match_history: HOSTILE.map((h, i) => match({ gameId: 100 + i, gameCreation: 1000 - i, player: { championName: h } })) }) });

pageTest('real matches of the shared fixtures make cards for their players', async ({ page, bridge, t }) => {
  const names = ['match-v5.match.EUW1_7261321891.json', 'match-v5.match.NA1_5018382378.json', 'match-v5.match.JP1_518347273.json'];
  const docs = names.map(realFixture);
  if (docs.some((d) => !d)) {
    t.skip('the shared fixtures are absent');
    return;
  }
  const puuid = docs[0].info.participants[0].puuid;
  bridge.answer('lookup_player', lookupAnswer({ account: { puuid } }));
  bridge.answer('get_match_history', docs);
  await search(page, 'Player', 'EUW');
  await listLoaded(page);
  const expected = docs.filter((d) => d.info.participants.some((p) => p.puuid === puuid)).length;
  assert.equal((await cardIds(page)).length, expected);
  const p = docs[0].info.participants[0];
  const first = await page.$eval(`.match-card[data-game-id="${docs[0].info.gameId}"]`, (c) => ({
    name: c.querySelector('.match-champion-name').textContent, kda: c.querySelector('.match-kda').firstElementChild.textContent }));
  assert.deepEqual(first, { name: p.championName, kda: `${p.kills} / ${p.deaths} / ${p.assists}` });
}, { answers: searchAnswers() });

// The player participant helper is used by the builders above; kept exported for other page tests.
void participant;

// Game names as long (16 characters) and as wide as a Riot ID allows, and in other scripts: each on one line and
// whole at both window sizes with both font sets, the whole name on hover, the header's actions whole beside or
// below it. A name longer than any Riot ID, which the row cannot hold, is cut with an ellipsis.
const HEADER_NAMES = [
  ['LugnutsK', true], ['Widenameswidenam', true], ['WWWWWWWWWWWWWWWW', true], ['MMMMMMMMMMMMMMMM', true],
  ['대한민국최고의미드라이너입니다', true], ['ミッドレーンの王様になりたい', true], ['中路之王永远的传奇选手', true],
  ['W'.repeat(48), false],
];
for (const fonts of ['fallback', 'web']) {
  pageTest(`the header's name stays on one line, whole where the row holds it, cut with an ellipsis where not; the actions whole (${fonts} fonts)`, async ({ page }) => {
    if (fonts === 'web') await page.waitForFunction(() => document.getElementById('web-fonts')?.sheet?.media.mediaText === 'all');
    for (const [name, whole] of HEADER_NAMES) {
      await page.setViewportSize({ width: 1024, height: 700 });
      // The form submitted as the other pages do, from the profile too.
      await page.evaluate((n) => {
        document.getElementById('input-game-name').value = n;
        document.getElementById('input-tag-line').value = 'EUW';
        document.getElementById('search-form').dispatchEvent(new Event('submit', { cancelable: true }));
      }, name);
      await page.waitForFunction((n) => document.getElementById('player-name').textContent === n
        && document.getElementById('loading-overlay').classList.contains('hidden')
        && !document.getElementById('monitor-status').classList.contains('hidden'), name);
      await page.evaluate(() => document.fonts.ready);
      for (const [width, height] of [[1024, 700], [1400, 900]]) {
        await page.setViewportSize({ width, height });
        await frames(page);
        const at = `${name} at ${width}x${height}`;
        const seen = await page.evaluate(() => {
          // The lines its texts lie on.
          const lines = (el) => {
            const tops = new Set();
            const walk = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
            for (let n = walk.nextNode(); n; n = walk.nextNode()) {
              if (!n.textContent.trim()) continue;
              const range = document.createRange();
              range.selectNodeContents(n);
              for (const r of range.getClientRects()) if (r.width > 0.5) tops.add(Math.round(r.top));
            }
            return tops.size;
          };
          const el = document.getElementById('player-name');
          const box = el.getBoundingClientRect();
          const header = document.getElementById('player-header').getBoundingClientRect();
          const actions = [...document.querySelectorAll('#player-header-actions > :not(.hidden)')].map((a) => {
            const r = a.getBoundingClientRect();
            return { text: a.textContent.replace(/\s+/g, ' ').trim(), lines: lines(a), cut: a.scrollWidth > a.clientWidth + 1,
              inside: r.left >= header.left && r.right <= header.right,
              overName: r.left < box.right && r.right > box.left && r.top < box.bottom && r.bottom > box.top };
          });
          const icon = document.getElementById('profile-icon').getBoundingClientRect();
          return { lines: lines(el), cut: el.scrollWidth > el.clientWidth + 1, title: el.title,
            ellipsis: getComputedStyle(el).textOverflow, besideIcon: box.left >= icon.right && box.top < icon.bottom, actions };
        });
        assert.equal(seen.lines, 1, `${at}: on one line`);
        assert.equal(seen.cut, !whole, `${at}: ${whole ? 'whole' : 'cut'}`);
        assert.equal(seen.ellipsis, 'ellipsis', at);
        assert.equal(seen.title, name, `${at}: the whole name on hover`);
        assert.ok(seen.besideIcon, `${at}: beside the icon`);
        assert.deepEqual(seen.actions.map((a) => a.text), ['CHECK LIVE GAME', 'STOP MONITORING', 'MONITORING'], at);
        for (const a of seen.actions) assert.deepEqual([a.lines, a.cut, a.inside, a.overName], [1, false, true, false], `${at}: ${a.text}`);
      }
    }
  }, { answers: searchAnswers(({ gameName }) => lookupAnswer({ account: { gameName, tagLine: 'EUW' } })), webFonts: fonts === 'web' });
}
