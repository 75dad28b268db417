// The main window's link to the outside: the seven native events, the game monitor's button and chip, the return
// banner, pop-up messages and the update badge with its timers. Timers run on Playwright's clock.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pageSuite } from './support/harness.mjs';
import { HOSTILE, deferred, lookupAnswer, match } from './support/fixtures.mjs';
import { isHidden, mainPageAnswers, search, searchAnswers, visibleText } from './support/main-page.mjs';
import { loadPiece, pieceInstance } from './support/units.mjs';
import { liveAnswer } from './support/live.mjs';

const { pageTest } = pageSuite();

const activePage = (page) => page.$eval('.page.active', (el) => el.id);
const monitorButton = (page) => page.textContent('#btn-monitor .btn-text');
const chip = (page) => page.$eval('#monitor-status', (el) => ({
  shown: !el.classList.contains('hidden'),
  classes: [...el.classList].filter((c) => c !== 'monitor-status' && c !== 'hidden'),
  text: el.querySelector('#monitor-status-text').textContent,
}));
const banner = (page) => page.$eval('#return-banner', (el) => (el.classList.contains('hidden') ? null : el.textContent));
const toasts = (page) => page.$$eval('#toast-container .toast', (els) => els.map((e) => e.textContent));
const dialogs = (page) => {
  const seen = [];
  page.on('dialog', (d) => {
    seen.push(d.message());
    d.dismiss().catch(() => {});
  });
  return seen;
};
// Waits (up to 20 s) for a condition on the test's side, such as a command having been asked.
async function until(condition, what) {
  const end = Date.now() + 20000;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}
const profileShown = async (page) => {
  await page.waitForSelector('#page-profile.active');
  await page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));
};

const EVENTS = ['game-started', 'game-ended', 'postgame-ready', 'lcu-champ-select', 'lcu-gameflow-phase',
  'lcu-end-of-game', 'lcu-summoner-detected'];

test('the client\'s region as a page platform', () => {
  const { lcuRegionToPlatform } = loadPiece('main.js', '60-events.js', ['lcuRegionToPlatform'],
    { state: {}, dom: {}, window: {}, document: {} });
  const cases = [
    ['EUW1', 'EUW'], ['eun1', 'EUNE'], ['NA1', 'NA'], ['la1', 'LAN'], ['LA2', 'LAS'], ['OC1', 'OCE'], ['ru', 'RU'],
    ['Jp1', 'JP'], ['ME1', 'ME'], ['KR', 'KR'], ['PBE1', 'PBE1'], ['EUW', 'EUW'], ['eune', 'eune'],
    [undefined, 'NA'], [null, 'NA'], ['', 'NA'], ['toString', 'toString'],
  ];
  for (const [input, want] of cases) assert.equal(lcuRegionToPlatform(input), want, String(input));
});

pageTest('the page listens to each of the seven events once', async ({ page, bridge }) => {
  await page.waitForFunction(() => true);
  await until(() => bridge.listenedEvents().length >= 7, 'the listeners');
  assert.deepEqual(bridge.listenedEvents().sort(), [...EVENTS].sort());
}, { answers: mainPageAnswers() });

pageTest('monitor: stop hides the chip; a start outside a game shows its message for 4 s, then MONITORING', async ({ page, bridge }) => {
  await search(page, 'Player', 'EUW');
  await profileShown(page);
  await page.waitForFunction(() => document.querySelector('#btn-monitor .btn-text').textContent === 'STOP MONITORING');
  assert.deepEqual(await chip(page), { shown: true, classes: ['monitoring'], text: 'MONITORING' });

  await page.click('#btn-monitor');
  await page.waitForFunction(() => document.getElementById('monitor-status').classList.contains('hidden'));
  assert.equal(await monitorButton(page), 'START MONITORING');
  assert.deepEqual(await chip(page), { shown: false, classes: [], text: 'IDLE' });

  // The start: the button is busy until the answer arrives.
  const start = deferred();
  bridge.answer('start_monitoring', () => start.promise);
  await page.click('#btn-monitor');
  await until(() => bridge.callsOf('start_monitoring').length === 2, 'the start');
  assert.deepEqual(await page.$eval('#btn-monitor', (b) => ({ disabled: b.disabled,
    text: b.querySelector('.btn-text').classList.contains('hidden'), loader: b.querySelector('.btn-loader').classList.contains('hidden') })),
  { disabled: true, text: true, loader: false });
  start.resolve({ active: true, inGame: false, puuid: 'puuid-player', platform: 'EUW' });
  await page.waitForFunction(() => document.querySelector('#btn-monitor .btn-text').textContent === 'STOP MONITORING');
  assert.deepEqual(bridge.callsOf('start_monitoring').at(-1), { puuid: 'puuid-player', platform: 'NA' });
  assert.equal(await page.$eval('#btn-monitor', (b) => b.disabled), false);
  assert.deepEqual(await chip(page), { shown: true, classes: ['monitoring'], text: 'Not currently in game \u2014 monitoring started' });
  await page.clock.runFor(3999);
  assert.equal((await chip(page)).text, 'Not currently in game \u2014 monitoring started');
  await page.clock.runFor(1);
  assert.equal((await chip(page)).text, 'MONITORING');
}, { clock: true, answers: searchAnswers() });

pageTest('monitor: a start inside a game reads IN GAME and offers the live game; a later state keeps its own text', async ({ page, bridge }) => {
  await search(page, 'Player', 'EUW');
  await profileShown(page);
  await page.waitForFunction(() => document.querySelector('#btn-monitor .btn-text').textContent === 'STOP MONITORING');
  await page.click('#btn-monitor');
  await page.waitForFunction(() => document.querySelector('#btn-monitor .btn-text').textContent === 'START MONITORING');
  bridge.answer('start_monitoring', { active: true, inGame: true });
  await page.click('#btn-monitor');
  await page.waitForFunction(() => document.getElementById('monitor-status-text').textContent === 'IN GAME');
  assert.deepEqual(await chip(page), { shown: true, classes: ['in-game'], text: 'IN GAME' });
  // The banner follows the state when the profile is shown again.
  await page.click('#btn-settings');
  assert.equal(await banner(page), null);
  await page.click('#btn-profile-nav');
  assert.equal(await banner(page), 'Return to Live Game');
  await page.click('#return-banner');
  await page.waitForSelector('#page-live.active');
  assert.equal(bridge.callsOf('get_live_game').length, 1);

  // A message shown while monitoring is not reset once the state moved on.
  await page.click('#btn-profile-nav');
  await bridge.emit('game-ended', { immediate: true });
  await page.evaluate(() => { document.getElementById('monitor-status-text').textContent = 'x'; });
  await bridge.emit('game-started', { gameId: 1, gameMode: 'CLASSIC' });
  await page.clock.runFor(5000);
  assert.equal((await chip(page)).text, 'IN GAME');
}, { clock: true, answers: searchAnswers(lookupAnswer(), { get_live_game: liveAnswer(), detect_premades: [], get_pregame_analysis: null, get_live_objectives: null }) });

pageTest('monitor errors: an alert with the native text, else "Monitor error."; the state stays', async ({ page, bridge }) => {
  const seen = dialogs(page);
  await search(page, 'Player', 'EUW');
  await profileShown(page);
  await page.waitForFunction(() => document.querySelector('#btn-monitor .btn-text').textContent === 'STOP MONITORING');
  bridge.reject('stop_monitoring', HOSTILE[0]);
  await page.click('#btn-monitor');
  await until(() => seen.length === 1, 'the alert');
  assert.deepEqual(seen, [HOSTILE[0]]);
  await page.waitForFunction(() => !document.getElementById('btn-monitor').disabled);
  assert.equal(await monitorButton(page), 'STOP MONITORING');
  assert.deepEqual(await chip(page), { shown: true, classes: ['monitoring'], text: 'MONITORING' });

  bridge.answer('stop_monitoring', null);
  await page.click('#btn-monitor');
  await page.waitForFunction(() => document.querySelector('#btn-monitor .btn-text').textContent === 'START MONITORING');
  bridge.reject('start_monitoring', '');
  await page.click('#btn-monitor');
  await until(() => seen.length === 2, 'the second alert');
  assert.equal(seen[1], 'Monitor error.');
  await page.waitForFunction(() => !document.getElementById('btn-monitor').disabled);
  assert.equal(await monitorButton(page), 'START MONITORING');
  assert.deepEqual(await chip(page), { shown: false, classes: [], text: 'IDLE' });
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
}, { answers: searchAnswers() });

pageTest('the button does nothing without a displayed player', async ({ page, bridge }) => {
  await page.evaluate(() => document.getElementById('btn-monitor').click());
  await page.waitForFunction(() => true);
  assert.equal(bridge.callsOf('start_monitoring').length, 0);
  assert.equal(bridge.callsOf('stop_monitoring').length, 0);
}, { answers: mainPageAnswers() });

for (const [name, status, want] of [
  ['an active monitor in a game', { active: true, inGame: true, puuid: 'p', platform: 'EUW' }, { shown: true, classes: ['in-game'], text: 'IN GAME' }],
  ['an active monitor outside a game', { active: true, inGame: false, puuid: 'p', platform: 'EUW' }, { shown: true, classes: ['monitoring'], text: 'MONITORING' }],
  ['an inactive monitor', { active: false, inGame: false, puuid: null, platform: null }, { shown: false, classes: [], text: 'IDLE' }],
  ['a failing status', null, { shown: false, classes: [], text: 'IDLE' }],
]) {
  pageTest(`restoring at start: ${name}`, async ({ page, bridge }) => {
    await until(() => bridge.callsOf('get_monitor_status').length === 1, 'the status');
    await page.waitForFunction(() => true);
    assert.deepEqual(await chip(page), want);
    assert.equal(await monitorButton(page), want.shown ? 'STOP MONITORING' : 'START MONITORING');
    assert.deepEqual(bridge.callsOf('get_monitor_status'), [{}]);
  }, status ? { answers: mainPageAnswers({ get_monitor_status: status }) }
    : { answers: mainPageAnswers(), rejects: { get_monitor_status: 'state not managed' } });
}

pageTest('a game start on the settings page opens the live page; its end returns to the profile and reloads the list', async ({ page, bridge }) => {
  await search(page, 'Player', 'EUW');
  await profileShown(page);
  await page.click('#btn-settings');
  await bridge.emit('game-started', { gameId: 7, gameMode: 'CLASSIC' });
  await page.waitForSelector('#page-live.active');
  assert.deepEqual(bridge.callsOf('get_live_game'), [{ puuid: 'puuid-player', platform: 'NA' }]);
  assert.deepEqual(await chip(page), { shown: true, classes: ['in-game'], text: 'IN GAME' });
  await page.waitForFunction(() => document.getElementById('live-time').textContent === '12:05');
  await page.clock.runFor(2000);
  assert.equal(await page.textContent('#live-time'), '12:07');

  const lists = bridge.callsOf('get_match_history').length;
  await bridge.emit('game-ended', { immediate: true });
  await page.waitForSelector('#page-profile.active');
  await until(() => bridge.callsOf('get_match_history').length === lists + 1, 'the reload');
  assert.deepEqual(bridge.callsOf('get_match_history').at(-1), { puuid: 'puuid-player', platform: 'NA', count: 10 });
  assert.deepEqual(await chip(page), { shown: true, classes: ['monitoring'], text: 'MONITORING' });
  // The live clock stopped with the game.
  await page.clock.runFor(5000);
  assert.equal(await page.textContent('#live-time'), '12:07');
  assert.equal(await banner(page), null);

  // A game end on the settings page changes no page.
  await page.click('#btn-settings');
  await bridge.emit('game-ended', { immediate: true });
  await page.waitForFunction(() => true);
  assert.equal(await activePage(page), 'page-settings');
  assert.equal(bridge.callsOf('get_match_history').length, lists + 1);
}, {
  clock: { time: 1700000725000 },
  answers: searchAnswers(lookupAnswer(), {
    get_live_game: liveAnswer({ gameStartTime: 1700000000000 }), detect_premades: [], get_pregame_analysis: null, get_live_objectives: null,
  }),
});

pageTest('a game start while another player is displayed looks up that player and tells when none runs', async ({ page, bridge }) => {
  await search(page, 'Other', 'KR', 'KR');
  await profileShown(page);
  await bridge.emit('game-started', { gameId: 7, gameMode: 'CLASSIC' });
  await page.waitForFunction(() => document.querySelector('#toast-container .toast'));
  assert.deepEqual(await toasts(page), ['Player is not currently in a live game']);
  assert.deepEqual(bridge.callsOf('get_live_game'), [{ puuid: 'puuid-other', platform: 'KR' }]);
  assert.equal(await activePage(page), 'page-profile');
  assert.equal(await banner(page), 'Return to Live Game');
}, {
  answers: searchAnswers(lookupAnswer({ account: { puuid: 'puuid-other', gameName: 'Other', tagLine: 'KR' } })),
  rejects: { get_live_game: 'Player is not currently in a game' },
});

pageTest('a game start without a displayed player only sets the state', async ({ page, bridge }) => {
  await bridge.emit('game-started', { gameId: 7, gameMode: 'CLASSIC' });
  await page.waitForFunction(() => document.getElementById('monitor-status-text').textContent === 'IN GAME');
  assert.equal(bridge.callsOf('get_live_game').length, 0);
  assert.equal(await activePage(page), 'page-search');
}, { answers: mainPageAnswers() });

// The champ-select page's reads when the client has no session.
const NO_SESSION = { get_champ_select_session: null, get_current_queue_id: 0 };

pageTest('champion select: its banner, the way back to it, and any other phase hiding it', async ({ page, bridge }) => {
  await search(page, 'Player', 'EUW');
  await profileShown(page);
  assert.equal(await banner(page), null);
  await bridge.emit('lcu-champ-select', { eventType: 'Create', uri: '/lol-champ-select/v1/session', data: {} });
  await page.waitForFunction(() => !document.getElementById('return-banner').classList.contains('hidden'));
  assert.equal(await banner(page), 'Return to Champion Select');
  await page.click('#return-banner');
  assert.equal(await activePage(page), 'page-champ-select');
  await page.click('#btn-back');
  assert.equal(await banner(page), 'Return to Champion Select');

  // The lobby after champion select: the banner goes, no page is left.
  await bridge.emit('lcu-gameflow-phase', 'Lobby');
  await page.waitForFunction(() => document.getElementById('return-banner').classList.contains('hidden'));
  assert.equal(await activePage(page), 'page-profile');
  await bridge.emit('lcu-gameflow-phase', 'ChampSelect');
  await page.waitForFunction(() => !document.getElementById('return-banner').classList.contains('hidden'));
  assert.equal(await banner(page), 'Return to Champion Select');

  // A game start ends champion select: the banner now leads to the live game.
  await bridge.emit('game-started', { gameId: 9, gameMode: 'CLASSIC' });
  await page.waitForSelector('#page-live.active');
  await page.click('#btn-back');
  assert.equal(await banner(page), 'Return to Live Game');
  // On another page the banner is hidden and events leave it so.
  await page.click('#btn-leaderboard');
  await bridge.emit('lcu-champ-select', {});
  await page.waitForFunction(() => true);
  assert.equal(await banner(page), null);
  assert.equal(await activePage(page), 'page-leaderboard');
}, { answers: searchAnswers(lookupAnswer(), { get_live_game: liveAnswer(), detect_premades: [], get_pregame_analysis: null, get_live_objectives: null, ...NO_SESSION }) });

pageTest('a game end on the champ-select page returns to the profile', async ({ page, bridge }) => {
  await search(page, 'Player', 'EUW');
  await profileShown(page);
  await bridge.emit('lcu-champ-select', {});
  await page.waitForFunction(() => !document.getElementById('return-banner').classList.contains('hidden'));
  await page.click('#return-banner');
  assert.equal(await activePage(page), 'page-champ-select');
  await bridge.emit('game-ended', { immediate: true });
  await page.waitForSelector('#page-profile.active');
  assert.equal(await banner(page), null, 'champion select is over');
}, { answers: searchAnswers(undefined, NO_SESSION) });

pageTest('the finished game joins the list on the profile; elsewhere the list is left alone', async ({ page, bridge }) => {
  bridge.answer('get_match_history', (args, n) => (n === 0 ? [] : [match({ gameId: 55 })]));
  await search(page, 'Player', 'EUW');
  await profileShown(page);
  await page.waitForFunction(() => !document.getElementById('match-history-empty').classList.contains('hidden'));
  await bridge.emit('postgame-ready', { matchId: 'EUW1_55' });
  await page.waitForSelector('.match-card[data-game-id="55"]');
  await page.click('#btn-leaderboard');
  await bridge.emit('postgame-ready', { matchId: 'EUW1_56' });
  await page.waitForFunction(() => true);
  assert.equal(bridge.callsOf('get_match_history').length, 2);
}, { answers: searchAnswers() });

pageTest('a client detected on the empty search page fills the form and searches at once', async ({ page, bridge }) => {
  await page.waitForFunction(() => true);
  await until(() => bridge.listenedEvents().includes('lcu-summoner-detected'), 'the listener');
  // Without a payload, or without a name or tag, nothing happens.
  await bridge.emit('lcu-summoner-detected', null);
  await bridge.emit('lcu-summoner-detected', { gameName: '', tagLine: 'EUW', platform: 'EUW1' });
  await bridge.emit('lcu-summoner-detected', { gameName: 'Client', tagLine: '', platform: 'EUW1' });
  await page.waitForFunction(() => true);
  assert.equal(await isHidden(page, '#lcu-status'), true);
  assert.equal(bridge.callsOf('lookup_player').length, 0);

  await bridge.emit('lcu-summoner-detected', { gameName: HOSTILE[1], tagLine: 'EUW', platform: 'eun1' });
  await page.waitForSelector('#page-profile.active');
  assert.deepEqual(bridge.callsOf('lookup_player'), [{ gameName: HOSTILE[1], tagLine: 'EUW', platform: 'EUNE' }]);
  assert.equal(await page.textContent('#lcu-status-text'), `League Client Detected \u2014 ${HOSTILE[1]}#EUW`);
  assert.equal(await isHidden(page, '#lcu-status'), false);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
}, { answers: searchAnswers() });

pageTest('a client detected while a player is shown only fills the form and the status line', async ({ page, bridge }) => {
  await search(page, 'Player', 'EUW');
  await profileShown(page);
  await bridge.emit('lcu-summoner-detected', { gameName: 'Client', tagLine: 'KR1', platform: 'KR' });
  await page.waitForFunction(() => document.getElementById('input-game-name').value === 'Client');
  assert.deepEqual([await page.inputValue('#input-tag-line'), await page.inputValue('#input-platform')], ['KR1', 'KR']);
  assert.equal(bridge.callsOf('lookup_player').length, 1);
  assert.equal(await page.textContent('#lcu-status-text'), 'League Client Detected \u2014 Client#KR1');
  assert.equal(await activePage(page), 'page-profile');
  // The client's player is now the home account: the profile offers the way back to it.
  assert.equal(await visibleText(page, '#btn-back-to-current'), 'back to current summoner');

  // Without a platform: NA.
  await bridge.emit('lcu-summoner-detected', { gameName: 'Other', tagLine: 'X' });
  await page.waitForFunction(() => document.getElementById('input-game-name').value === 'Other');
  assert.equal(await page.inputValue('#input-platform'), 'NA');
}, { answers: searchAnswers() });

pageTest('pop-up messages stack in order as text, leave after 3 s and are removed when their exit ends', async ({ page }) => {
  await page.evaluate(pieceInstance('main.js', ['10-state.js', '20-helpers.js', '60-events.js'], ['showToast']));
  await page.evaluate((texts) => {
    window.__unit.showToast(texts[0]);
    setTimeout(() => window.__unit.showToast(texts[1]), 1000);
  }, HOSTILE);
  await page.clock.runFor(1000);
  assert.deepEqual(await toasts(page), [HOSTILE[0], HOSTILE[1]]);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  // The toasts that were given the exit class, in order (the first may be gone again before the test looks).
  await page.evaluate(() => {
    window.__leaving = [];
    new MutationObserver((records) => {
      for (const r of records) if (r.target.classList.contains('toast-out')) window.__leaving.push(r.target.textContent);
    }).observe(document.getElementById('toast-container'), { attributes: true, subtree: true, attributeFilter: ['class'] });
  });
  const leaving = () => page.evaluate(() => window.__leaving);
  await page.clock.runFor(1999);
  assert.deepEqual(await leaving(), []);
  await page.clock.runFor(1);
  await page.waitForFunction(() => window.__leaving.length > 0);
  assert.deepEqual(await leaving(), [HOSTILE[0]]);
  // The exit animation (0.2 s) runs on the page's own animation timeline; the element goes when it ends.
  await page.waitForFunction(() => document.querySelectorAll('#toast-container .toast').length === 1);
  assert.deepEqual(await toasts(page), [HOSTILE[1]]);
  await page.clock.runFor(1000);
  await page.waitForFunction(() => document.querySelectorAll('#toast-container .toast').length === 0);

  // Without the container nothing happens and nothing fails.
  await page.evaluate(() => {
    document.getElementById('toast-container').remove();
    window.__unit.showToast('lost');
  });
  await page.clock.runFor(4000);
  assert.equal(await page.$$eval('.toast', (els) => els.length), 0);
}, { clock: true, answers: mainPageAnswers() });

pageTest('updates: checks at 3 s and every 30 min; a found update keeps its badge; install, retry and close', async ({ page, bridge }) => {
  const checks = () => bridge.callsOf('check_for_update').length;
  const badge = () => page.$eval('#btn-update-badge', (b) => ({ shown: !b.classList.contains('hidden'),
    downloading: b.classList.contains('downloading'), text: b.querySelector('#update-badge-text').textContent }));
  const info = { updateAvailable: true, latestVersion: '0.14.0', downloadUrl: 'https://updates.example/downloads/Tavrix 0.14.0.exe?x=1&y=<2>', releaseNotes: '' };
  bridge.answer('check_for_update', (args, n) => {
    if (n === 0) return { updateAvailable: false, latestVersion: '0.13.9', downloadUrl: '', releaseNotes: '' };
    if (n === 1) return info;
    if (n === 2) throw 'Internal error: Update check failed: timeout';
    return { updateAvailable: false, latestVersion: '0.13.9', downloadUrl: '', releaseNotes: '' };
  });
  await page.clock.runFor(2999);
  assert.equal(checks(), 0);
  await page.clock.runFor(1);
  await until(() => checks() === 1, 'the first check');
  assert.equal((await badge()).shown, false);
  await page.clock.runFor(1800000 - 3000 - 1);
  assert.equal(checks(), 1);
  await page.clock.runFor(1);
  await until(() => checks() === 2, 'the check at 30 min');
  await page.waitForFunction(() => !document.getElementById('btn-update-badge').classList.contains('hidden'));
  assert.deepEqual(await badge(), { shown: true, downloading: false, text: 'UPDATE' });
  await page.clock.runFor(1800000);
  await until(() => checks() === 3, 'the check at 60 min');
  await page.clock.runFor(1800000);
  await until(() => checks() === 4, 'the check at 90 min');
  await page.waitForFunction(() => true);
  assert.deepEqual(await badge(), { shown: true, downloading: false, text: 'UPDATE' }, 'a failed check and a later "none" keep the badge');

  // Install: busy look, one download for two clicks, the address exactly as the check gave it.
  const download = deferred();
  bridge.answer('download_and_install_update', (args, n) => (n === 0 ? download.promise : null));
  await page.click('#btn-update-badge');
  await until(() => bridge.callsOf('download_and_install_update').length === 1, 'the download');
  assert.deepEqual(await badge(), { shown: true, downloading: true, text: 'DOWNLOADING...' });
  await page.click('#btn-update-badge');
  await page.waitForFunction(() => true);
  assert.equal(bridge.callsOf('download_and_install_update').length, 1);
  assert.deepEqual(bridge.callsOf('download_and_install_update')[0], { downloadUrl: info.downloadUrl });
  download.reject('Internal error: Failed to download update: 404');
  await page.waitForFunction(() => document.querySelector('#toast-container .toast'));
  assert.deepEqual(await toasts(page), ['Update failed \u2014 click to retry']);
  assert.deepEqual(await badge(), { shown: true, downloading: false, text: 'UPDATE' });
  assert.deepEqual(bridge.windowOps, []);

  await page.click('#btn-update-badge');
  await until(() => bridge.windowOps.includes('close'), 'the window closing');
  assert.equal(bridge.callsOf('download_and_install_update').length, 2);
}, { clock: true, answers: mainPageAnswers() });

pageTest('a click on the badge before any update is known does nothing', async ({ page, bridge }) => {
  await page.evaluate(() => document.getElementById('btn-update-badge').click());
  await page.waitForFunction(() => true);
  assert.equal(bridge.callsOf('download_and_install_update').length, 0);
}, { answers: mainPageAnswers() });
