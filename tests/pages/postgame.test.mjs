// The post-game page: every participant ranked by performance score with the MVP and SVP badges, a 30 s countdown
// once the rows are shown, and a click anywhere that closes the window.
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { HOSTILE, deferred, realFixture } from './support/fixtures.mjs';
import { LateBridge, calls, settle, smallPage, text, textIs, tick, until } from './overlays/support.mjs';

const { pageTest } = pageSuite();

function score(over = {}) {
  return {
    puuid: 'puuid-x', championName: 'Ahri', summonerName: 'Someone', teamId: 100, kills: 7, deaths: 2, assists: 9,
    totalDamage: 23400, cs: 187, visionScore: 31, goldEarned: 12345, win: true, performanceScore: 50, isMvp: false, isSvp: false, ...over,
  };
}

function result(scores, ddragonVersion = '15.4.1') {
  return { ddragonVersion, scores };
}

async function rows(page) {
  return page.evaluate(() => [...document.querySelectorAll('#player-list .pg-player')].map((row) => ({
    side: row.className.replace('pg-player ', ''),
    rank: row.querySelector('.pg-rank').textContent,
    name: row.querySelector('.pg-player-name').textContent,
    stats: [...row.querySelectorAll('.pg-player-stats span')].map((s) => s.textContent),
    score: row.querySelector('.pg-score-value').textContent,
    bar: row.querySelector('.pg-score-bar-fill').style.width,
    fill: row.querySelector('.pg-score-bar-fill').className,
    badge: [row.querySelector('.pg-badge').className, row.querySelector('.pg-badge').textContent],
    picture: (() => {
      const el = row.querySelector('.pg-champ-icon');
      return el.tagName === 'IMG' ? el.getAttribute('src') : el.tagName;
    })(),
  })));
}

pageTest('scores 71.25, 80, 0 and a missing one: 80.0, 71.3, 0.0, 0.0 with bars of 100, 89, 0 and 0 %', async ({ page, bridge }) => {
  await textIs(page, '.pg-rank', '#1');
  assert.deepEqual(bridge.callsOf('get_postgame_scores'), [{}]);
  const shown = await rows(page);
  assert.deepEqual(shown.map((r) => [r.rank, r.name, r.score, r.bar]), [
    ['#1', 'B', '80.0', '100%'], ['#2', 'A', '71.3', '89%'], ['#3', 'C', '0.0', '0%'], ['#4', 'D', '0.0', '0%'],
  ]);
  assert.deepEqual(shown.map((r) => [r.side, r.fill]), [
    ['team-win', 'pg-score-bar-fill team-win'], ['team-lose', 'pg-score-bar-fill team-lose'],
    ['team-win', 'pg-score-bar-fill team-win'], ['team-lose', 'pg-score-bar-fill team-lose'],
  ]);
}, smallPage('postgame', {
  answers: {
    get_postgame_scores: result([
      score({ summonerName: 'A', performanceScore: 71.25, win: false }), score({ summonerName: 'B', performanceScore: 80 }),
      score({ summonerName: 'C', performanceScore: 0 }), score({ summonerName: 'D', performanceScore: undefined, win: false }),
    ]),
  },
}));

pageTest('every score 0: the reference is 1 and every bar is 0 %; equal scores keep the answer\'s order', async ({ page }) => {
  await textIs(page, '.pg-rank', '#1');
  assert.deepEqual((await rows(page)).map((r) => [r.name, r.score, r.bar]), [
    ['P', '0.0', '0%'], ['Q', '0.0', '0%'], ['R', '0.0', '0%'],
  ]);
}, smallPage('postgame', {
  answers: { get_postgame_scores: result(['P', 'Q', 'R'].map((n) => score({ summonerName: n, performanceScore: n === 'Q' ? null : 0 }))) },
}));

pageTest('equal scores keep the order of the answer', async ({ page }) => {
  await textIs(page, '.pg-rank', '#1');
  assert.deepEqual((await rows(page)).map((r) => [r.name, r.score, r.bar]), [
    ['top', '90.0', '100%'], ['first 45', '45.0', '50%'], ['second 45', '45.0', '50%'], ['third 45', '45.0', '50%'], ['low', '9.0', '10%'],
  ]);
}, smallPage('postgame', {
  answers: {
    get_postgame_scores: result([
      score({ summonerName: 'first 45', performanceScore: 45 }), score({ summonerName: 'low', performanceScore: 9 }),
      score({ summonerName: 'second 45', performanceScore: 45 }), score({ summonerName: 'top', performanceScore: 90 }),
      score({ summonerName: 'third 45', performanceScore: 45 }),
    ]),
  },
}));

pageTest('MVP on the winner, SVP on the loser, an invisible badge elsewhere keeps the score columns aligned', async ({ page }) => {
  await textIs(page, '.pg-rank', '#1');
  assert.deepEqual((await rows(page)).map((r) => r.badge), [
    ['pg-badge pg-badge-mvp', 'MVP'], ['pg-badge pg-badge-svp', 'SVP'], ['pg-badge pg-badge-none', ''], ['pg-badge pg-badge-mvp', 'MVP'],
  ]);
  const layout = await page.evaluate(() => [...document.querySelectorAll('.pg-player')].map((row) => ({
    column: Math.round(row.querySelector('.pg-score-col').getBoundingClientRect().right),
    badge: Math.round(row.querySelector('.pg-badge').getBoundingClientRect().width),
    visibility: getComputedStyle(row.querySelector('.pg-badge')).visibility,
    background: getComputedStyle(row.querySelector('.pg-badge')).backgroundColor,
    color: getComputedStyle(row.querySelector('.pg-badge')).color,
  })));
  assert.equal(new Set(layout.map((l) => l.column)).size, 1, JSON.stringify(layout));
  assert.ok(layout[2].badge >= 36);
  assert.deepEqual(layout.map((l) => l.visibility), ['visible', 'visible', 'hidden', 'visible']);
  assert.deepEqual(layout.slice(0, 2).map((l) => [l.background, l.color]), [
    ['rgb(245, 230, 66)', 'rgb(26, 26, 0)'], ['rgb(176, 176, 176)', 'rgb(26, 26, 26)'],
  ]);
}, smallPage('postgame', {
  answers: {
    get_postgame_scores: result([
      score({ performanceScore: 90, isMvp: true }), score({ performanceScore: 80, win: false, isSvp: true }),
      score({ performanceScore: 70 }), score({ performanceScore: 60, isMvp: true, isSvp: true }),
    ]),
  },
}));

pageTest('stats and names: 999 dmg, 1.0k dmg, 15.0k g; an empty name in the third row reads Player 3', async ({ page }) => {
  await textIs(page, '.pg-rank', '#1');
  const shown = await rows(page);
  assert.deepEqual(shown.map((r) => [r.name, r.stats]), [
    ['Alpha', ['7/2/9', '999 dmg', '187 cs', '31 vis', '15.0k g']],
    ['Beta', ['0/0/0', '1.0k dmg', '0 cs', '0 vis', '999 g']],
    ['Player 3', ['1/10/3', '12.3k dmg', '12 cs', '5 vis', '1.0k g']],
    ['Player 4', ['0/0/0', '0 dmg', '0 cs', '0 vis', '0 g']],
  ]);
}, smallPage('postgame', {
  answers: {
    get_postgame_scores: result([
      score({ summonerName: 'Alpha', performanceScore: 4, totalDamage: 999, goldEarned: 15049 }),
      score({ summonerName: 'Beta', performanceScore: 3, kills: 0, deaths: 0, assists: 0, totalDamage: 1000, cs: 0, visionScore: 0, goldEarned: 999 }),
      score({ summonerName: '', performanceScore: 2, kills: 1, deaths: 10, assists: 3, totalDamage: 12345, cs: 12, visionScore: 5, goldEarned: 1000 }),
      { performanceScore: 1 },
    ]),
  },
}));

pageTest('texts of the answer are shown as text', async ({ page }) => {
  await textIs(page, '.pg-rank', '#1');
  assert.deepEqual((await rows(page)).map((r) => r.name), HOSTILE);
  assert.equal(await page.evaluate(() => window.__pwned ?? null), null);
}, smallPage('postgame', {
  answers: { get_postgame_scores: result(HOSTILE.map((n, i) => score({ summonerName: n, championName: n, performanceScore: 50 - i }))) },
}));

pageTest('champion pictures from Data Dragon with the version and name encoded; a picture that fails to load is hidden', async ({ page, outside }) => {
  await textIs(page, '.pg-rank', '#1');
  const pictures = (await rows(page)).map((r) => r.picture);
  assert.deepEqual(pictures, [
    'https://ddragon.leagueoflegends.com/cdn/15.4.1/img/champion/MonkeyKing.png',
    'https://ddragon.leagueoflegends.com/cdn/15.4.1/img/champion/Missing.png',
    "https://ddragon.leagueoflegends.com/cdn/15.4.1/img/champion/Kai'Sa%20%3F%23.png",
    'DIV',
  ]);
  await until(async () => (await page.evaluate(() => [...document.querySelectorAll('img.pg-champ-icon')].map((i) => i.className)))
    .join() === 'pg-champ-icon,pg-champ-icon hidden,pg-champ-icon', 'the failed picture hidden');
  const placeholder = await page.evaluate(() => getComputedStyle(document.querySelector('div.pg-champ-icon')).backgroundColor);
  assert.equal(placeholder, 'rgb(37, 37, 64)');
  assert.equal(outside.imageRequests('/img/champion/').length, 3);
}, smallPage('postgame', {
  answers: {
    get_postgame_scores: result([
      score({ championName: 'MonkeyKing', performanceScore: 4 }), score({ championName: 'Missing', performanceScore: 3 }),
      score({ championName: "Kai'Sa ?#", performanceScore: 2 }), score({ championName: '', performanceScore: 1 }),
    ]),
  },
  beforeLoad: async ({ page, outside }) => { outside.missing(/Missing\.png$/); },
}));

pageTest('an empty Data Dragon version gives placeholder blocks in place of every picture', async ({ page, outside }) => {
  await textIs(page, '.pg-rank', '#1');
  assert.deepEqual((await rows(page)).map((r) => r.picture), ['DIV', 'DIV']);
  assert.deepEqual(outside.imageRequests(), []);
}, smallPage('postgame', { answers: { get_postgame_scores: result([score(), score()], '') } }));

const slowScores = deferred();
pageTest('the countdown reads 30 until the rows appear, 29 a second later, and the window closes at 0', async ({ page, bridge }) => {
  await calls(page, bridge, 'get_postgame_scores', 1);
  await tick(page, 5000);
  assert.equal(await text(page, '#countdown'), '30');
  slowScores.resolve(result([score()]));
  await textIs(page, '.pg-rank', '#1');
  assert.equal(await text(page, '.postgame-timer'), '30s');
  await tick(page, 999);
  assert.equal(await text(page, '#countdown'), '30');
  await tick(page, 1);
  assert.equal(await text(page, '#countdown'), '29');
  await tick(page, 28000);
  assert.equal(await text(page, '#countdown'), '1');
  assert.deepEqual(bridge.windowOps, []);
  await tick(page, 1000);
  assert.equal(await text(page, '#countdown'), '0');
  await until(() => bridge.windowOps.length > 0, 'the close');
  await tick(page, 5000);
  assert.equal(await text(page, '#countdown'), '0');
  assert.deepEqual(bridge.windowOps, ['close']);
}, smallPage('postgame', { answers: { get_postgame_scores: () => slowScores.promise } }));

const NO_ROWS = [
  ['null', null], ['no list', { ddragonVersion: '15.4.1' }], ['an empty list', result([])], ['a list that is not one', result({ 0: score() })],
];
for (const [what, answer] of NO_ROWS) {
  pageTest(`an answer with ${what} shows no rows and starts no countdown`, async ({ page, bridge }) => {
    await calls(page, bridge, 'get_postgame_scores', 1);
    await tick(page, 40000);
    assert.equal(await page.evaluate(() => document.getElementById('player-list').innerHTML), '');
    assert.equal(await text(page, '#countdown'), '30');
    assert.equal(await text(page, '.postgame-title'), 'PERFORMANCE RANKINGS');
    assert.deepEqual(bridge.windowOps, []);
    assert.equal(bridge.callsOf('get_postgame_scores').length, 1);
  }, smallPage('postgame', { answers: { get_postgame_scores: answer } }));
}

pageTest('a failed call shows no rows and starts no countdown', async ({ page, bridge }) => {
  await calls(page, bridge, 'get_postgame_scores', 1);
  await tick(page, 40000);
  assert.equal(await page.evaluate(() => document.getElementById('player-list').innerHTML), '');
  assert.deepEqual(bridge.windowOps, []);
}, smallPage('postgame', { rejects: { get_postgame_scores: 'Internal error: nothing' } }));

const neverScores = deferred();
pageTest('a click before the answer arrives closes the window', async ({ page, bridge }) => {
  await calls(page, bridge, 'get_postgame_scores', 1);
  await page.click('.postgame-title');
  await until(() => bridge.windowOps.includes('close'), 'the close');
  assert.deepEqual(bridge.windowOps, ['close']);
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.postgame-title')).cursor), 'pointer');
}, smallPage('postgame', { answers: { get_postgame_scores: () => neverScores.promise } }));

pageTest('a click on the rows stops the countdown and closes the window', async ({ page, bridge }) => {
  await textIs(page, '.pg-rank', '#1');
  await tick(page, 3000);
  await page.click('.pg-player');
  await until(() => bridge.windowOps.includes('close'), 'the close');
  await tick(page, 60000);
  assert.equal(await text(page, '#countdown'), '27');
  assert.deepEqual(bridge.windowOps, ['close']);
}, smallPage('postgame', { answers: { get_postgame_scores: result([score()]) } }));

pageTest('without the framework\'s window interface a click closes the web view itself', async ({ page, bridge }) => {
  await tick(page, 500);
  await page.click('#player-list');
  assert.equal(await page.evaluate(() => window.__closedByPage), true);
  assert.deepEqual(bridge.windowOps, []);
}, smallPage('postgame', {
  answers: { get_postgame_scores: null },
  bridge: new LateBridge({ label: 'postgame' }),
  beforeLoad: async ({ page }) => {
    await page.addInitScript(() => { window.close = () => { window.__closedByPage = true; }; });
  },
}));

// A real finished match, scored as get_postgame_scores answers it: ten rows, best first.
const match = realFixture('match-v5.match.EUW1_7261321891.json');
pageTest('the players of a real match, in the order of their scores', async ({ t, page }) => {
  if (!match) return t.skip('no real fixtures');
  await textIs(page, '.pg-rank', '#1');
  const shown = await rows(page);
  assert.equal(shown.length, match.info.participants.length);
  const names = match.info.participants.map((p) => p.riotIdGameName || p.summonerName);
  assert.deepEqual(shown.map((r) => r.name).sort(), names.slice().sort());
  assert.deepEqual(shown.map((r) => r.rank), shown.map((r, i) => `#${i + 1}`));
  const scores = shown.map((r) => Number(r.score));
  assert.deepEqual(scores, scores.slice().sort((a, b) => b - a));
}, smallPage('postgame', {
  answers: {
    get_postgame_scores: match && result(match.info.participants.map((p, i) => score({
      puuid: p.puuid, championName: p.championName, summonerName: p.riotIdGameName || p.summonerName, teamId: p.teamId,
      kills: p.kills, deaths: p.deaths, assists: p.assists, totalDamage: p.totalDamageDealtToChampions,
      cs: p.totalMinionsKilled + p.neutralMinionsKilled, visionScore: p.visionScore, goldEarned: p.goldEarned, win: p.win,
      performanceScore: Math.min(100, (p.kills + p.assists) * 3 + i), isMvp: false, isSvp: false,
    }))),
  },
}));

pageTest('the layout: the header on the 40 px grid, rows with their side borders, the 80 by 4 px score bars', async ({ page }) => {
  await textIs(page, '.pg-rank', '#1');
  const shown = await page.evaluate(() => {
    const css = (s) => getComputedStyle(document.querySelector(s));
    const pick = (s, keys) => Object.fromEntries(keys.map((k) => [k, css(s)[k]]));
    const size = (s) => { const r = document.querySelector(s).getBoundingClientRect(); return [r.width, r.height]; };
    return {
      body: pick('body', ['fontSize', 'backgroundColor', 'backgroundSize', 'backgroundImage', 'cursor']),
      page: pick('.postgame', ['display', 'flexDirection', 'paddingTop', 'rowGap']),
      header: pick('.postgame-header', ['display', 'justifyContent', 'alignItems', 'paddingTop', 'paddingLeft', 'borderLeftWidth', 'borderLeftColor', 'backgroundColor']),
      title: pick('.postgame-title', ['fontSize', 'fontWeight', 'letterSpacing', 'color']),
      timer: pick('.postgame-timer', ['fontSize', 'color', 'fontFamily']),
      win: pick('.pg-player.team-win', ['columnGap', 'paddingTop', 'paddingLeft', 'borderLeftWidth', 'borderLeftColor']),
      lose: pick('.pg-player.team-lose', ['borderLeftColor']),
      fills: [css('.pg-score-bar-fill.team-win').backgroundColor, css('.pg-score-bar-fill.team-lose').backgroundColor],
      bar: size('.pg-score-bar'),
      icon: [...size('.pg-champ-icon'), css('.pg-champ-icon').clipPath],
      rank: size('.pg-rank')[0],
      listGap: css('.player-list').rowGap,
    };
  });
  assert.deepEqual(shown.body, {
    fontSize: '14px', backgroundColor: 'rgb(13, 13, 20)', backgroundSize: '40px 40px, 40px 40px',
    backgroundImage: 'linear-gradient(rgba(59, 226, 226, 0.02) 1px, rgba(0, 0, 0, 0) 1px), linear-gradient(90deg, rgba(59, 226, 226, 0.02) 1px, rgba(0, 0, 0, 0) 1px)',
    cursor: 'pointer',
  });
  assert.deepEqual(shown.page, { display: 'flex', flexDirection: 'column', paddingTop: '16px', rowGap: '12px' });
  assert.deepEqual(shown.header, {
    display: 'flex', justifyContent: 'space-between', alignItems: 'center', paddingTop: '10px', paddingLeft: '16px',
    borderLeftWidth: '3px', borderLeftColor: 'rgb(59, 226, 226)', backgroundColor: 'rgb(18, 18, 28)',
  });
  assert.deepEqual(shown.title, { fontSize: '18px', fontWeight: '700', letterSpacing: '3px', color: 'rgb(59, 226, 226)' });
  assert.equal(shown.timer.fontSize, '13px');
  assert.equal(shown.timer.color, 'rgb(129, 129, 160)');
  assert.match(shown.timer.fontFamily, /^"Share Tech Mono"/);
  assert.deepEqual(shown.win, { columnGap: '10px', paddingTop: '6px', paddingLeft: '12px', borderLeftWidth: '3px', borderLeftColor: 'rgb(59, 226, 226)' });
  assert.deepEqual(shown.lose, { borderLeftColor: 'rgb(255, 107, 107)' });
  assert.deepEqual(shown.fills, ['rgb(59, 226, 226)', 'rgb(255, 107, 107)']);
  assert.deepEqual(shown.bar, [80, 4]);
  assert.deepEqual(shown.icon, [32, 32, 'polygon(3px 0px, 100% 0px, 100% calc(100% - 3px), calc(100% - 3px) 100%, 0px 100%, 0px 3px)']);
  assert.equal(shown.rank, 20);
  assert.equal(shown.listGap, '4px');
}, smallPage('postgame', {
  answers: { get_postgame_scores: result([score({ performanceScore: 60 }), score({ performanceScore: 40, win: false })]) },
}));
