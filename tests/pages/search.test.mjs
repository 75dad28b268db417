// The search page: the form, the platform select, errors shown as text, the profile opened for the found player
// and the game monitor restarted for it; overlapping searches apply only the latest one.
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { HOSTILE, deferred, lookupAnswer } from './support/fixtures.mjs';
import { isHidden, mainPageAnswers, search, searchAnswers, visibleText } from './support/main-page.mjs';

const { pageTest } = pageSuite();

const PLATFORMS = ['NA', 'EUW', 'EUNE', 'KR', 'BR', 'LAN', 'LAS', 'OCE', 'TR', 'RU', 'JP', 'PH', 'SG', 'TH', 'TW', 'VN', 'ME'];

pageTest('the form: fields, placeholders, the platform list with ME last, NA chosen', async ({ page }) => {
  const options = await page.$$eval('#input-platform option', (els) => els.map((o) => [o.value, o.textContent]));
  assert.deepEqual(options, PLATFORMS.map((p) => [p, p]));
  assert.equal(await page.inputValue('#input-platform'), 'NA');
  assert.deepEqual(await page.$$eval('.field-group label', (els) => els.map((l) => l.textContent)), ['GAME NAME', 'TAG', 'PLATFORM']);
  assert.equal(await page.getAttribute('#input-game-name', 'placeholder'), 'Summoner');
  assert.equal(await page.getAttribute('#input-tag-line', 'placeholder'), 'NA1');
  assert.equal(await page.getAttribute('#search-form', 'autocomplete'), 'off');
  assert.equal(await page.textContent('#btn-search .btn-text'), 'SEARCH');
  assert.equal(await page.textContent('.search-title'), 'TAVRIX');
  assert.equal(await page.textContent('.search-subtitle'), 'League of Legends Player Lookup');
}, { answers: mainPageAnswers() });

pageTest('empty fields: the browser stops a user submit; spaces and a programmatic submit show the message', async ({ page, bridge }) => {
  await page.click('#btn-search');
  assert.equal(await isHidden(page, '#search-error'), true, 'the required check stops it before the handler');
  await page.fill('#input-game-name', '   ');
  await page.fill('#input-tag-line', '  ');
  await page.click('#btn-search');
  assert.equal(await visibleText(page, '#search-error'), 'Please enter both Game Name and Tag Line.');
  await page.fill('#input-game-name', 'Name');
  await page.fill('#input-tag-line', '');
  await page.evaluate(() => document.getElementById('search-form').dispatchEvent(new Event('submit', { cancelable: true })));
  assert.equal(await visibleText(page, '#search-error'), 'Please enter both Game Name and Tag Line.');
  assert.equal(await page.$eval('#btn-search', (b) => b.disabled), false, 'the button never entered its loading state');
  assert.deepEqual(bridge.callsOf('lookup_player'), []);
}, { answers: mainPageAnswers() });

pageTest('a search sends the trimmed Riot ID and the option value, and opens the profile with the monitor started', async ({ page, bridge }) => {
  const lookup = deferred();
  bridge.answer('lookup_player', () => lookup.promise);
  await search(page, '  Faker ', ' KR1  ', 'ME');
  await page.waitForFunction(() => !document.getElementById('loading-overlay').classList.contains('hidden'));
  assert.equal(await page.$eval('#btn-search', (b) => b.disabled), true);
  assert.equal(await isHidden(page, '#btn-search .btn-loader'), false);
  assert.equal(await isHidden(page, '#btn-search .btn-text'), true);
  lookup.resolve(lookupAnswer({ account: { puuid: 'p-faker', gameName: 'Faker', tagLine: 'KR1' } }));
  await page.waitForSelector('#page-profile.active');
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
  assert.deepEqual(bridge.callsOf('lookup_player'), [{ gameName: 'Faker', tagLine: 'KR1', platform: 'ME' }]);
  assert.deepEqual(bridge.callsOf('start_monitoring'), [{ puuid: 'p-faker', platform: 'ME' }]);
  assert.deepEqual(bridge.callsOf('stop_monitoring'), [], 'the monitor was not running');
  assert.deepEqual(bridge.callsOf('get_match_history'), [{ puuid: 'p-faker', platform: 'ME', count: 10 }]);
  assert.equal(await visibleText(page, '#header-player-name'), 'Faker#KR1');
  assert.equal(await visibleText(page, '#monitor-status-text'), 'MONITORING');
  assert.equal(await page.textContent('#btn-monitor .btn-text'), 'STOP MONITORING');
  assert.equal(await page.$eval('#btn-search', (b) => b.disabled), false);
  // The lookup and the version refresh go out together; the client is asked again after the search.
  const names = bridge.commandNames();
  assert.ok(names.lastIndexOf('get_ddragon_version') > 0 && names.lastIndexOf('get_ddragon_version') < names.indexOf('get_match_history'));
  assert.equal(bridge.callsOf('get_lcu_summoner').length, 2);
}, { answers: searchAnswers() });

pageTest('a platform the list lacks leaves no choice and sends an empty platform; the native error is shown', async ({ page, bridge }) => {
  await page.evaluate(() => { document.getElementById('input-platform').value = 'PBE'; });
  await search(page, 'Name', 'TAG');
  await page.waitForFunction(() => !document.getElementById('search-error').classList.contains('hidden'));
  assert.deepEqual(bridge.callsOf('lookup_player'), [{ gameName: 'Name', tagLine: 'TAG', platform: '' }]);
  assert.equal(await page.textContent('#search-error'), 'Internal error: Unknown platform: ');
}, { answers: searchAnswers(), rejects: { lookup_player: 'Internal error: Unknown platform: ' } });

for (const [label, error, shown] of [
  ['a text', 'Player not found', 'Player not found'],
  ['an error text with markup', HOSTILE[0], HOSTILE[0]],
  ['an error text that closes a script', HOSTILE[3], HOSTILE[3]],
]) {
  pageTest(`a failed lookup shows ${label} as text and keeps the previous profile`, async ({ page, bridge }) => {
    bridge.answer('lookup_player', (args, n) => {
      if (n === 0) return lookupAnswer({ account: { gameName: 'First', tagLine: 'ONE' } });
      if (n === 1) throw error;
      return deferred().promise;  // the third search stays under way
    });
    await search(page, 'First', 'ONE');
    await page.waitForSelector('#page-profile.active');
    await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
    await page.click('#btn-back');
    await search(page, 'Second', 'TWO');
    await page.waitForFunction(() => !document.getElementById('search-error').classList.contains('hidden'));
    assert.equal(await page.textContent('#search-error'), shown);
    assert.equal(await page.$$eval('#search-error *', (els) => els.length), 0, 'no markup was made');
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    assert.equal(await isHidden(page, '#loading-overlay'), true);
    assert.equal(await page.$eval('#btn-search', (b) => b.disabled), false);
    assert.equal(await page.$eval('.page.active', (el) => el.id), 'page-search');
    // The earlier profile is still the one on display.
    await page.click('#btn-profile-nav');
    assert.equal(await page.textContent('#player-name'), 'First');
    // The next submission hides the error first.
    await page.click('#btn-back');
    await search(page, 'First', 'ONE');
    assert.equal(await isHidden(page, '#search-error'), true);
  }, { answers: searchAnswers() });
}

pageTest('an account without a game name shows the typed name and becomes the home account under it', async ({ page, bridge }) => {
  await search(page, 'Typed', 'TAG', 'EUW');
  await page.waitForSelector('#page-profile.active');
  assert.equal(await visibleText(page, '#header-player-name'), 'Typed#TAG');
  assert.equal(await page.textContent('#player-name'), 'Unknown');
  assert.equal(await page.textContent('#player-tagline'), '#???');
  // Another player, then back to the home account: it is the typed name, tag and platform.
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
  await page.click('#btn-back');
  await search(page, 'Other', 'KR1', 'KR');
  await page.waitForFunction(() => document.getElementById('player-name').textContent === 'Other');
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
  await page.click('#btn-back-to-current');
  await page.waitForFunction(() => document.getElementById('player-name').textContent === 'Unknown');
  assert.deepEqual(bridge.callsOf('lookup_player').at(-1), { gameName: 'Typed', tagLine: 'TAG', platform: 'EUW' });
}, {
  answers: searchAnswers(lookupAnswer(), {
    lookup_player: (a) => (a.gameName === 'Other'
      ? lookupAnswer({ account: { puuid: 'p-other', gameName: 'Other', tagLine: 'KR1' } })
      : lookupAnswer({ account: { gameName: null, tagLine: null } })),
  }),
});

pageTest('the loading overlay and the busy button stay until the monitor has been restarted', async ({ page, bridge }) => {
  const started = deferred();
  bridge.answer('start_monitoring', () => started.promise);
  await search(page, 'Player', 'EUW');
  await page.waitForSelector('#page-profile.active');
  await page.waitForFunction(() => document.querySelector('.match-card, #match-history-empty:not(.hidden)'));
  assert.equal(bridge.callsOf('start_monitoring').length, 1);
  assert.equal(await isHidden(page, '#loading-overlay'), false);
  assert.equal(await page.$eval('#btn-search', (b) => b.disabled), true);
  started.resolve({ active: true, inGame: false });
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
  assert.equal(await page.$eval('#btn-search', (b) => b.disabled), false);
  assert.equal(await visibleText(page, '#monitor-status-text'), 'MONITORING');
}, { answers: searchAnswers(lookupAnswer(), { get_match_history: [] }) });

pageTest('a second search while the monitor runs stops it before starting it again; in game at once', async ({ page, bridge }) => {
  let n = 0;
  bridge.answer('start_monitoring', () => ({ active: true, inGame: n++ === 1 }));
  await search(page, 'One', 'A');
  await page.waitForFunction(() => document.getElementById('monitor-status-text').textContent === 'MONITORING');
  await page.click('#btn-back');
  await search(page, 'Two', 'B');
  await page.waitForFunction(() => document.getElementById('monitor-status-text').textContent === 'IN GAME');
  const names = bridge.commandNames().filter((c) => c.endsWith('_monitoring'));
  assert.deepEqual(names, ['start_monitoring', 'stop_monitoring', 'start_monitoring']);
  assert.equal(await page.$eval('#monitor-status', (el) => el.className), 'monitor-status in-game');
}, { answers: searchAnswers() });

pageTest('a failed monitor start or stop is ignored and the profile is shown all the same', async ({ page, bridge }) => {
  await search(page, 'One', 'A');
  await page.waitForSelector('#page-profile.active');
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
  assert.equal(await isHidden(page, '#monitor-status'), true);
  assert.equal(await page.textContent('#btn-monitor .btn-text'), 'START MONITORING');
  assert.equal(bridge.callsOf('start_monitoring').length, 1);
}, { answers: searchAnswers(), rejects: { start_monitoring: 'monitor busy' } });

pageTest('overlapping searches: only the latest one is applied, its profile, list and monitor', async ({ page, bridge }) => {
  const first = deferred();
  const second = deferred();
  bridge.answer('lookup_player', (args) => (args.gameName === 'First' ? first.promise : second.promise));
  bridge.answer('get_match_history', (args) => [{
    metadata: { matchId: `M_${args.puuid}` },
    info: { gameId: args.puuid === 'p1' ? 1 : 2, gameCreation: 1, gameDuration: 60, queueId: 420,
      participants: [{ puuid: args.puuid, championName: args.puuid, win: true, kills: 1, deaths: 1, assists: 1 }] },
  }]);
  await search(page, 'First', 'ONE');
  // A second search submitted from elsewhere while the first runs (the client-detection path does this).
  await page.evaluate(() => {
    document.getElementById('input-game-name').value = 'Second';
    document.getElementById('input-tag-line').value = 'TWO';
    document.getElementById('search-form').dispatchEvent(new Event('submit', { cancelable: true }));
  });
  second.resolve(lookupAnswer({ account: { puuid: 'p2', gameName: 'Second', tagLine: 'TWO' } }));
  await page.waitForFunction(() => document.getElementById('player-name').textContent === 'Second');
  first.resolve(lookupAnswer({ account: { puuid: 'p1', gameName: 'First', tagLine: 'ONE' } }));
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
  await new Promise((r) => setTimeout(r, 200));
  assert.equal(await page.textContent('#player-name'), 'Second');
  assert.equal(await page.textContent('#header-player-name'), 'Second#TWO');
  assert.deepEqual(await page.$$eval('.match-card', (els) => els.map((e) => e.dataset.gameId)), ['2']);
  assert.deepEqual(bridge.callsOf('start_monitoring'), [{ puuid: 'p2', platform: 'NA' }]);
  assert.deepEqual(bridge.callsOf('get_match_history').map((a) => a.puuid), ['p2']);
}, { answers: searchAnswers() });

pageTest('hostile names in the answer are shown as text in the profile and the top bar', async ({ page }) => {
  await search(page, 'x', 'y');
  await page.waitForSelector('#page-profile.active');
  assert.equal(await page.textContent('#player-name'), HOSTILE[0]);
  assert.equal(await page.textContent('#player-tagline'), `#${HOSTILE[3]}`);
  assert.equal(await page.textContent('#header-player-name'), `${HOSTILE[0]}#${HOSTILE[3]}`);
  assert.equal(await page.$$eval('.player-identity img, .player-identity script, #header-player-name *', (els) => els.length), 0);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
}, { answers: searchAnswers(lookupAnswer({ account: { gameName: HOSTILE[0], tagLine: HOSTILE[3] } })) });
