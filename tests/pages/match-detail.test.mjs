// The match detail page: opening a match from the profile (with its two fallbacks), the header, the team tables,
// the tab bar, and the OP Score and Team Analysis tabs.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pageSuite } from './support/harness.mjs';
import { HOSTILE, deferred, lookupAnswer, match } from './support/fixtures.mjs';
import { search, searchAnswers } from './support/main-page.mjs';
import { loadPiece } from './support/units.mjs';
import { detailAnswer, detailParticipant, detailScores, detailTeams } from './support/match-detail.mjs';

const { pageTest } = pageSuite();

const activePage = (page) => page.$eval('.page.active', (el) => el.id);
const dialogs = (page) => {
  const seen = [];
  page.on('dialog', (d) => {
    seen.push(d.message());
    d.dismiss().catch(() => {});
  });
  return seen;
};
async function until(condition, what) {
  const end = Date.now() + 20000;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

// The commands one opening of a match asks besides the detail: the note and the two Overview sections.
function detailAnswers(over = {}) {
  return {
    get_match_detail: detailAnswer(),
    get_game_notes: [],
    get_skill_order_analysis: [],
    get_build_path_analysis: [],
    ...over,
  };
}

// Searches the default player, whose list holds the match EUW1_7001, and clicks its card.
async function openDetail(page) {
  await search(page, 'Player', 'EUW');
  await page.waitForSelector('#page-profile.active');
  await page.waitForSelector('.match-card');
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
  await page.click('.match-card');
  await page.waitForSelector('#page-match-detail.active');
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
}

// A timeline of n one-minute frames without participants' figures.
const timelineOf = (n) => ({ metadata: {}, info: { frames: Array.from({ length: n }, (_, i) => ({ timestamp: i * 60000, participantFrames: {} })) } });

const withCard = (over = {}) => searchAnswers(lookupAnswer(), {
  get_match_history: [match({ matchId: 'EUW1_7001', gameId: 7001 })],
  ...detailAnswers(),
  ...over,
});

const rows = (page, side) => page.$$eval(`#match-detail-${side}-table .match-detail-row`, (els) => els.map((r) => ({
  name: r.querySelector('.md-player-name').textContent,
  level: r.querySelector('.md-player-level').textContent,
  kda: r.querySelector('.md-kda').textContent,
  cs: r.querySelector('.md-cs').textContent,
  damage: r.querySelector('.md-damage').textContent,
  taken: r.querySelector('.md-damage-taken').textContent,
  gold: r.querySelector('.md-gold').textContent,
  vision: r.querySelector('.md-vision').textContent,
  items: [...r.querySelectorAll('.md-items > .md-item-icon')].map((i) => (i.tagName === 'IMG' ? i.getAttribute('src').replace(/^.*\/item\//, '') : '')),
  score: r.querySelector('.md-score').firstChild.textContent,
  bar: r.querySelector('.md-score-bar-fill').style.width,
  badge: `${r.querySelector('.md-badge').className}|${r.querySelector('.md-badge').textContent}`,
})));

test('score colours and titles: the cut-offs of the 0 to 100 score', () => {
  const { scoreColorClass, opScoreTitle } = loadPiece('main.js', '70-match-detail.js', ['scoreColorClass', 'opScoreTitle'],
    { state: {}, dom: {}, document: {}, window: {} });
  for (const [score, want] of [[100, 'score-high'], [80, 'score-high'], [79.99, 'score-mid'], [60, 'score-mid'],
    [59.99, 'score-low'], [40, 'score-low'], [39.99, 'score-vlow'], [0, 'score-vlow'], [8, 'score-vlow']]) {
    assert.equal(scoreColorClass(score), want, String(score));
  }
  const good = 'Contributed to the team effort throughout the match.';
  for (const [mvp, score, want] of [[true, 10, 'Unstoppable'], [false, 70, 'Excellent'], [false, 69.9, 'Good'],
    [false, 50, 'Good'], [false, 49.9, 'Average'], [false, 7, 'Average']]) {
    assert.equal(opScoreTitle(mvp, score)[0], want, `${mvp} ${score}`);
  }
  assert.equal(opScoreTitle(false, 50)[1], good);
  assert.equal(opScoreTitle(false, 10)[1], good);
  assert.equal(opScoreTitle(false, 75)[1], 'Outstanding play with dominant performance.');
  assert.equal(opScoreTitle(true, 0)[1], 'Displayed unmatched performance, leading the team to victory.');
});

pageTest('a match card opens its detail: header, objectives, both tables and the Overview tab', async ({ page, bridge }) => {
  await openDetail(page);
  assert.deepEqual(bridge.callsOf('get_match_detail'), [{ matchId: 'EUW1_7001', platform: 'NA' }]);
  assert.equal(await page.textContent('.match-detail-mode'), 'Ranked Solo/Duo');
  assert.equal(await page.textContent('.match-detail-meta'), 'Duration: 31:07');
  assert.deepEqual(await page.$$eval('.match-detail-obj-group', (gs) => gs.map((g) => `${g.querySelector('.match-detail-obj-label').textContent} ${g.querySelector('.match-detail-obj-values').textContent}`)),
    ['BARON 1 - 0', 'DRAGON 3 - 2', 'HERALD 1 - 0', 'TOWER 9 - 4']);
  assert.deepEqual(await page.$eval('#match-detail-blue-header', (h) => [h.className, h.textContent, h.querySelector('.match-detail-team-result').className]),
    ['match-detail-team-header team-header-blue', 'BLUE TEAMVICTORY', 'match-detail-team-result win']);
  assert.deepEqual(await page.$eval('#match-detail-red-header', (h) => [h.textContent, h.querySelector('.match-detail-team-result').className]),
    ['RED TEAMDEFEAT', 'match-detail-team-result loss']);
  const blue = await rows(page, 'blue');
  assert.equal(blue.length, 5);
  assert.deepEqual(blue[0], {
    name: 'Player1', level: 'Lv 18 Ahri', kda: '10 / 0 / 5', cs: '210', damage: '30.0k', taken: '20.0k', gold: '15.0k',
    vision: '20', items: ['3089.png', '3020.png', '', '3165.png', '', '', '3340.png'], score: '90.0', bar: '100%',
    badge: 'md-badge md-badge-mvp|MVP',
  });
  assert.deepEqual([blue[1].score, blue[1].bar, blue[1].badge], ['85.0', '94%', 'md-badge md-badge-svp|SVP']);
  assert.deepEqual([blue[2].badge], ['md-badge md-badge-none|']);
  assert.deepEqual((await rows(page, 'red')).map((r) => r.name), ['Player6', 'Player7', 'Player8', 'Player9', 'Player10']);
  assert.deepEqual(await page.$$eval('.md-tab', (ts) => ts.map((t) => `${t.dataset.tab}:${t.textContent}:${t.classList.contains('active')}`)), [
    'overview:Overview:true', 'op-score:OP Score:false', 'team-analysis:Team Analysis:false', 'damage:Damage:false',
    'early-game:Early Game:false', 'vision:Vision:false', 'timeline:Timeline:false']);
  assert.deepEqual(await page.$$eval('.md-tab-content.active', (ps) => ps.map((p) => p.id)), ['md-tab-overview']);
  for (const [tab, text] of [['timeline', 'Timeline'], ['damage', 'Damage'], ['early-game', 'Early Game'], ['vision', 'Vision']]) {
    assert.equal(await page.textContent(`#md-tab-${tab} .ta-empty`), `Click the ${text} tab to load data.`);
  }
  assert.deepEqual(bridge.callsOf('get_game_notes'), [{}]);
  assert.deepEqual(bridge.callsOf('get_skill_order_analysis'), [{ matchId: 'EUW1_7001', platform: 'NA' }]);
  assert.deepEqual(bridge.callsOf('get_build_path_analysis'), [{ matchId: 'EUW1_7001', platform: 'NA' }]);
  // Back and Escape lead to the profile.
  await page.click('#btn-back');
  assert.equal(await activePage(page), 'page-profile');
}, { answers: withCard() });

pageTest('the loading overlay covers the window while the detail loads', async ({ page, bridge }) => {
  const slow = deferred();
  bridge.answer('get_match_detail', () => slow.promise);
  await search(page, 'Player', 'EUW');
  await page.waitForSelector('.match-card');
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
  await page.click('.match-card');
  await until(() => bridge.callsOf('get_match_detail').length === 1, 'the detail request');
  assert.equal(await page.$eval('#loading-overlay', (o) => o.classList.contains('hidden')), false);
  slow.resolve(detailAnswer());
  await page.waitForSelector('#page-match-detail.active');
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
}, { answers: withCard() });

pageTest('a match without team 100: no objectives, red wins, red is the Winning Team', async ({ page }) => {
  await openDetail(page);
  assert.equal(await page.$('.match-detail-objectives'), null);
  // A queue the table does not know.
  assert.equal(await page.textContent('.match-detail-mode'), 'Custom');
  assert.equal(await page.textContent('#match-detail-blue-header .match-detail-team-result'), 'DEFEAT');
  assert.equal(await page.textContent('#match-detail-red-header .match-detail-team-result'), 'VICTORY');
  await page.click('.md-tab[data-tab="op-score"]');
  assert.deepEqual(await page.$$eval('.ops-team', (ts) => ts.map((t) => [t.querySelector('.ops-team-label').textContent,
    [...t.querySelectorAll('.ops-card-icon')].map((i) => i.alt).join(',')])), [
    ['Winning Team', 'Akali,Caitlyn,Morgana,Garen,Khazix'], ['Losing Team', 'Ahri,Aatrox,LeeSin,Jinx,Thresh']]);
}, { answers: withCard({ get_match_detail: detailAnswer({ teams: [detailTeams()[1]], queueId: 9999 }) }) });

pageTest('OP Score: the highlight of the user, ranks, badges and score colours of both teams', async ({ page }) => {
  await openDetail(page);
  await page.click('.md-tab[data-tab="op-score"]');
  assert.deepEqual(await page.$$eval('.md-tab-content.active', (ps) => ps.map((p) => p.id)), ['md-tab-op-score']);
  assert.deepEqual(await page.$eval('.ops-highlight', (h) => ({
    icon: h.querySelector('.ops-highlight-icon').alt,
    title: h.querySelector('.ops-highlight-title').textContent,
    desc: h.querySelector('.ops-highlight-desc').textContent,
    score: `${h.querySelector('.ops-highlight-score').className}|${h.querySelector('.ops-highlight-score').textContent}`,
  })), { icon: 'Jinx', title: 'Excellent', desc: 'Outstanding play with dominant performance.', score: 'ops-highlight-score score-mid|70.0' });
  const cards = await page.$$eval('.ops-card', (cs) => cs.map((c) => ({
    user: c.classList.contains('ops-card-user'),
    rank: c.querySelector('.ops-card-rank').textContent,
    badge: c.querySelector('.ops-card-badge') ? c.querySelector('.ops-card-badge').className : '',
    score: `${c.querySelector('.ops-card-score').className.replace('ops-card-score ', '')}|${c.querySelector('.ops-card-score').textContent}`,
  })));
  // Scores 80, 79.99, 70, 60, 40, 39.9 rank 1 to 6; blue won, so its cards come first.
  assert.deepEqual(cards.slice(0, 5), [
    { user: false, rank: '#1', badge: 'ops-card-badge ops-card-badge-mvp', score: 'score-high|80.0' },
    { user: false, rank: '#4', badge: '', score: 'score-mid|60.0' },
    { user: false, rank: '#5', badge: '', score: 'score-low|40.0' },
    { user: true, rank: '#3', badge: '', score: 'score-mid|70.0' },
    { user: false, rank: '#6', badge: '', score: 'score-vlow|39.9' },
  ]);
  assert.deepEqual(cards[5], { user: false, rank: '#2', badge: 'ops-card-badge ops-card-badge-svp', score: 'score-mid|80.0' });
  assert.deepEqual(await page.$$eval('.ops-team-label', (ls) => ls.map((l) => l.textContent)), ['Winning Team', 'Losing Team']);
}, {
  answers: withCard({
    get_match_detail: (() => {
      // The player plays Jinx (the fourth of team 100) in this match.
      const ps = Array.from({ length: 10 }, (_, i) => detailParticipant(i, { puuid: i === 3 ? 'puuid-player' : `puuid-p${i + 1}` }));
      return detailAnswer({ participants: ps, scores: detailScores(ps, [80, 60, 40, 70, 39.9, 79.99, 30, 20, 10, 5]) });
    })(),
  }),
});

for (const [label, value, mvp, title] of [
  ['an MVP is Unstoppable whatever the score', 12, true, 'Unstoppable'],
  ['70 is Excellent', 70, false, 'Excellent'],
  ['50 is Good', 50, false, 'Good'],
  ['49.9 is Average', 49.9, false, 'Average'],
]) {
  pageTest(`OP Score title: ${label}`, async ({ page }) => {
    await openDetail(page);
    assert.equal(await page.textContent('.ops-highlight-title'), title);
  }, {
    answers: withCard({
      get_match_detail: (() => {
        const ps = Array.from({ length: 10 }, (_, i) => detailParticipant(i));
        const scores = ps.map((p, i) => ({ puuid: p.puuid, performanceScore: i === 0 ? value : 1, isMvp: i === 0 && mvp, isSvp: false }));
        return detailAnswer({ participants: ps, scores });
      })(),
    }),
  });
}

pageTest('a player not in the match: an empty highlight and no user card', async ({ page }) => {
  await openDetail(page);
  assert.equal(await page.$eval('.ops-highlight', (h) => h.children.length), 0);
  assert.equal(await page.$$eval('.ops-card-user', (cs) => cs.length), 0);
}, { answers: withCard({ get_match_detail: detailAnswer({ participants: Array.from({ length: 10 }, (_, i) => detailParticipant(i, { puuid: `other-${i}` })) }) }) });

pageTest('Team Analysis: six cards with donut shares, totals and bars; both totals 0 draw half and half', async ({ page }) => {
  await openDetail(page);
  await page.click('.md-tab[data-tab="team-analysis"]');
  const cards = await page.$$eval('.ta-card', (cs) => cs.map((c) => {
    const arcs = c.querySelectorAll('.ta-donut circle');
    return {
      title: c.querySelector('.ta-card-title').textContent,
      ring: arcs[0].getAttribute('stroke-dasharray'),
      arc: arcs[1].getAttribute('stroke-dasharray').split(' ').map((v) => Number(v).toFixed(2)).join(' '),
      labels: `${c.querySelector('.ta-donut-blue').textContent}/${c.querySelector('.ta-donut-red').textContent}`,
      blue: [...c.querySelectorAll('.ta-bars-col')[0].querySelectorAll('.ta-bar-row')].map((r) => `${r.querySelector('.ta-bar-icon').alt}:${r.querySelector('.ta-bar-fill').style.width}:${r.querySelector('.ta-bar-val').textContent}`),
      red: [...c.querySelectorAll('.ta-bars-col')[1].querySelectorAll('.ta-bar-fill')].map((f) => `${f.className}:${f.style.width}`),
    };
  }));
  const c = 2 * Math.PI * 40;
  assert.deepEqual(cards.map((k) => k.title), ['Champion Kills', 'Gold', 'Damage', 'Wards', 'Damage Taken', 'CS']);
  // Kills: blue 10+9+8+7+6 = 40, red 5+4+3+2+1 = 15: 73 % blue.
  assert.equal(cards[0].ring, String(c));
  assert.equal(cards[0].arc, `${(0.73 * c).toFixed(2)} ${(c - 0.73 * c).toFixed(2)}`);
  assert.equal(cards[0].labels, '40/15');
  assert.deepEqual(cards[0].blue, ['Ahri:100%:10', 'Aatrox:90%:9', 'LeeSin:80%:8', 'Jinx:70%:7', 'Thresh:60%:6']);
  assert.deepEqual(cards[0].red, ['ta-bar-fill ta-bar-red:50%', 'ta-bar-fill ta-bar-red:40%', 'ta-bar-fill ta-bar-red:30%',
    'ta-bar-fill ta-bar-red:20%', 'ta-bar-fill ta-bar-red:10%']);
  // Gold in thousands with one decimal.
  assert.equal(cards[1].labels, '72.0k/68.3k');
  // Wards placed: none in this match.
  assert.equal(cards[3].arc, `${(0.5 * c).toFixed(2)} ${(0.5 * c).toFixed(2)}`);
  assert.equal(cards[3].labels, '0/0');
  assert.ok(cards[3].blue.every((b) => b.endsWith(':0%:0')), cards[3].blue.join());
}, {
  answers: withCard({
    get_match_detail: detailAnswer({ participants: Array.from({ length: 10 }, (_, i) => detailParticipant(i, { wardsPlaced: 0, goldEarned: i < 5 ? 14400 : 13660 })) }),
  }),
});

pageTest('a participant of another team: left out of tables, OP Score and bars, but its score sets the top', async ({ page }) => {
  await openDetail(page);
  assert.equal((await rows(page, 'blue')).length, 5);
  assert.equal((await rows(page, 'red')).length, 4);
  // The top score is the outsider's 100: the best shown score, 90, fills 90 % of its bar.
  assert.deepEqual((await rows(page, 'blue')).map((r) => r.bar), ['90%', '85%', '80%', '75%', '70%']);
  assert.equal(await page.$$eval('.ops-card', (cs) => cs.length), 9);
  assert.equal(await page.$$eval('.ta-card:first-child .ta-bar-row', (rs) => rs.length), 9);
}, {
  answers: withCard({
    get_match_detail: (() => {
      const ps = Array.from({ length: 10 }, (_, i) => detailParticipant(i, i === 9 ? { teamId: 0 } : {}));
      return detailAnswer({ participants: ps, scores: detailScores(ps, [90, 85, 80, 75, 70, 65, 60, 55, 50, 100]) });
    })(),
  }),
});

pageTest('a Riot failure falls back to the League client\'s copy of a cached game', async ({ page, bridge }) => {
  await openDetail(page);
  assert.deepEqual(bridge.callsOf('get_lcu_match_detail'), [{ gameId: 7001, puuid: 'puuid-player' }]);
  assert.equal(await page.textContent('.match-detail-meta'), 'Duration: 20:00');
}, {
  answers: withCard({
    get_match_history: [],
    get_stored_match_history: [match({ matchId: 'EUW1_7001', gameId: 7001 })],
    get_lcu_match_detail: detailAnswer({ gameDuration: 1200 }),
  }),
  rejects: { get_match_detail: 'Riot API returned 403: Forbidden' },
});

pageTest('both failing: a summary of the cached game with the names map, scores 0.0, #0, no badges, "Average"', async ({ page, bridge }) => {
  await search(page, 'Player', 'EUW');
  await page.waitForSelector('.match-card');
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
  const namesBefore = bridge.callsOf('get_champion_names_map').length;
  await page.click('.match-card');
  await page.waitForSelector('#page-match-detail.active');
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
  // The client's copy was asked for first; the summary then asked for the names map once.
  assert.deepEqual(bridge.callsOf('get_lcu_match_detail'), [{ gameId: 7001, puuid: 'puuid-player' }]);
  assert.equal(bridge.callsOf('get_champion_names_map').length, namesBefore + 1);
  const blue = await rows(page, 'blue');
  assert.deepEqual(blue.map((r) => [r.score, r.bar, r.badge]), [['0.0', '0%', 'md-badge md-badge-none|']]);
  assert.equal(await page.textContent('.match-detail-meta'), 'Duration: 28:05');
  assert.equal(await page.textContent('.ops-highlight-title'), 'Average');
  assert.deepEqual(await page.$$eval('.ops-card', (cs) => cs.map((c) => `${c.querySelector('.ops-card-rank').textContent}|${c.querySelector('.ops-card-score').className}|${c.querySelectorAll('.ops-card-badge').length}`)),
    ['#0|ops-card-score score-vlow|0', '#0|ops-card-score score-vlow|0']);
  // The summary is the shown match: its id reaches the Overview sections.
  assert.deepEqual(bridge.callsOf('get_skill_order_analysis'), [{ matchId: 'EUW1_7001', platform: 'NA' }]);
}, {
  answers: withCard({
    get_match_history: [],
    get_stored_match_history: [match({ matchId: 'EUW1_7001', gameId: 7001, player: { teamId: 100 }, others: [{ teamId: 200 }] })],
  }),
  rejects: { get_match_detail: 'Riot API returned 404', get_lcu_match_detail: 'LCU not connected' },
});

for (const [label, cached, want] of [
  ['no cached entry', [], 'Riot API returned 403: <b>Forbidden</b>'],
  ['a cached entry with game id 0 is not tried on the client', [match({ matchId: 'EUW1_7001', gameId: 0 })], 'Riot API returned 403: <b>Forbidden</b>'],
]) {
  pageTest(`a Riot failure with ${label}: the error in a message box, the page stays`, async ({ page, bridge }) => {
    const seen = dialogs(page);
    await search(page, 'Player', 'EUW');
    await page.waitForSelector('.match-card');
    await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
    await page.click('.match-card');
    await until(() => seen.length === 1, 'the message box');
    assert.deepEqual(seen, [want]);
    await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
    assert.equal(await activePage(page), 'page-profile');
    assert.equal(bridge.callsOf('get_lcu_match_detail').length, 0);
  }, {
    answers: searchAnswers(lookupAnswer(), {
      get_match_history: cached.length ? [] : [match({ matchId: 'EUW1_7001', gameId: 7001 })],
      get_stored_match_history: cached,
    }),
    rejects: { get_match_detail: 'Riot API returned 403: <b>Forbidden</b>' },
  });
}

pageTest('opening another match returns to Overview with the placeholders, drops the old sections and refills the note', async ({ page, bridge }) => {
  await openDetail(page);
  await page.waitForSelector('#md-tab-overview .skill-order-section');
  assert.equal(await page.inputValue('#md-game-note'), 'first note');
  await page.click('.md-tab[data-tab="timeline"]');
  await page.waitForSelector('#md-tab-timeline .tl-svg');
  await page.click('#btn-back');
  await page.locator('.match-card').nth(1).click();
  await page.waitForFunction(() => document.querySelector('.match-detail-meta').textContent === 'Duration: 10:00');
  assert.deepEqual(await page.$$eval('.md-tab.active', (ts) => ts.map((t) => t.dataset.tab)), ['overview']);
  assert.equal(await page.textContent('#md-tab-timeline .ta-empty'), 'Click the Timeline tab to load data.');
  await page.waitForFunction(() => document.getElementById('md-game-note').value === '');
  assert.equal(await page.$$eval('#md-tab-overview .skill-order-section', (s) => s.length), 0);
  // The timeline of the new match is fetched again.
  await page.click('.md-tab[data-tab="timeline"]');
  await until(() => bridge.callsOf('get_match_timeline').length === 2, 'the second timeline');
  assert.deepEqual(bridge.callsOf('get_match_timeline')[1], { matchId: 'EUW1_7002', platform: 'NA' });
}, {
  answers: withCard({
    get_match_history: [match({ matchId: 'EUW1_7001', gameId: 7001, gameCreation: 1700000000000 }), match({ matchId: 'EUW1_7002', gameId: 7002, gameCreation: 1690000000000 })],
    get_match_detail: (args) => (args.matchId === 'EUW1_7001' ? detailAnswer() : detailAnswer({ matchId: 'EUW1_7002', gameDuration: 600 })),
    get_game_notes: [{ matchId: 'EUW1_7001', note: 'first note' }],
    get_skill_order_analysis: (args) => (args.matchId === 'EUW1_7001' ? [{ championName: 'Ahri', skillOrder: ['Q', 'W', 'E'] }] : []),
    get_match_timeline: { metadata: {}, info: { frames: [{ timestamp: 0, participantFrames: {} }, { timestamp: 60000, participantFrames: {} }] } },
  }),
});

pageTest('answers that arrive after another match was opened are dropped: the old timeline and sections never reach it', async ({ page, bridge }) => {
  const late = { timeline: deferred(), skills: deferred(), builds: deferred() };
  bridge.answer('get_match_timeline', (args) => (args.matchId === 'EUW1_7001' ? late.timeline.promise : timelineOf(1)));
  bridge.answer('get_skill_order_analysis', (args) => (args.matchId === 'EUW1_7001' ? late.skills.promise : []));
  bridge.answer('get_build_path_analysis', (args) => (args.matchId === 'EUW1_7001' ? late.builds.promise : []));
  await openDetail(page);
  await page.click('.md-tab[data-tab="timeline"]');
  await until(() => bridge.callsOf('get_match_timeline').length === 1, 'the first timeline');
  await page.click('#btn-back');
  await page.locator('.match-card').nth(1).click();
  await page.waitForFunction(() => document.querySelector('.match-detail-meta').textContent === 'Duration: 10:00');
  await until(() => bridge.callsOf('get_skill_order_analysis').length === 2, 'the second skill order');
  // The first match's loads answer now, for a match no longer shown.
  late.timeline.resolve(timelineOf(4));
  late.skills.resolve([{ championName: 'Ahri', skillOrder: ['Q', 'W', 'E'] }]);
  late.builds.resolve([{ championName: 'Ahri', finalItems: [1055, 3031] }]);
  await page.evaluate(() => new Promise((r) => setTimeout(r, 200)));
  assert.deepEqual(await page.$$eval('#md-tab-timeline .ta-empty', (els) => els.map((e) => e.textContent)), ['Click the Timeline tab to load data.']);
  assert.equal(await page.$$eval('#md-tab-timeline .tl-svg', (s) => s.length), 0);
  assert.equal(await page.$$eval('#md-tab-overview .skill-order-section, #md-tab-overview .build-path-section', (s) => s.length), 0);
  // The shown match's own timeline is still to be loaded, and is.
  await page.click('.md-tab[data-tab="timeline"]');
  await until(() => bridge.callsOf('get_match_timeline').length === 2, 'the second timeline');
  assert.deepEqual(bridge.callsOf('get_match_timeline')[1], { matchId: 'EUW1_7002', platform: 'NA' });
  await page.waitForSelector('#md-tab-timeline .tl-svg');
}, {
  answers: withCard({
    get_match_history: [match({ matchId: 'EUW1_7001', gameId: 7001, gameCreation: 1700000000000 }), match({ matchId: 'EUW1_7002', gameId: 7002, gameCreation: 1690000000000 })],
    get_match_detail: (args) => (args.matchId === 'EUW1_7001' ? detailAnswer() : detailAnswer({ matchId: 'EUW1_7002', gameDuration: 600 })),
    get_game_notes: [],
  }),
});

pageTest('hostile names, champions and queue data stay text in rows, attributes and picture paths', async ({ page, outside }) => {
  await openDetail(page);
  const blue = await rows(page, 'blue');
  assert.equal(blue[0].name, HOSTILE[0]);
  assert.equal(blue[0].level, `Lv ${HOSTILE[4]} ${HOSTILE[1]}`);
  assert.equal(await page.getAttribute('#match-detail-blue-table .md-champ-icon', 'alt'), HOSTILE[1]);
  assert.ok(outside.imageRequests('/champion/').some((u) => u.includes(encodeURIComponent(HOSTILE[1]))));
  await page.click('.md-tab[data-tab="op-score"]');
  await page.click('.md-tab[data-tab="team-analysis"]');
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
}, {
  answers: withCard({
    get_match_detail: detailAnswer({ participants: [detailParticipant(0, { riotIdGameName: HOSTILE[0], championName: HOSTILE[1], champLevel: HOSTILE[4] }), detailParticipant(5)] }),
  }),
});

pageTest('a missing name and champion: the summoner name, else nothing; Unknown with a blank picture', async ({ page, outside }) => {
  outside.missing(/\/champion\/Unknown\.png/);
  outside.missing(/\/item\/3020\.png/);
  await openDetail(page);
  const blue = await rows(page, 'blue');
  assert.deepEqual(blue.map((r) => [r.name, r.level]), [['Summoner1', 'Lv 0 Unknown'], ['', 'Lv 17 Aatrox']]);
  await page.waitForFunction(() => document.querySelector('#match-detail-blue-table .md-champ-icon').getAttribute('src') === '');
  // A failed item picture is hidden in its slot.
  await page.waitForFunction(() => [...document.querySelectorAll('.md-item-icon')].filter((i) => i.tagName === 'IMG' && i.src.endsWith('/3020.png'))
    .every((i) => i.classList.contains('picture-failed') && getComputedStyle(i).visibility === 'hidden' && i.getBoundingClientRect().width === 22));
}, {
  answers: withCard({
    get_match_detail: detailAnswer({ participants: [
      detailParticipant(0, { riotIdGameName: '', championName: undefined, champLevel: undefined }),
      detailParticipant(1, { riotIdGameName: undefined, summonerName: undefined }),
    ] }),
  }),
});
