// The main window's frame: title bar, window buttons, drag region, navigation, going back, the recent-players menu,
// the back-to-current link and the start-up order with its automatic search.
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { HOSTILE, lookupAnswer, deferred } from './support/fixtures.mjs';
import { isHidden, mainPageAnswers, search, searchAnswers, visibleText } from './support/main-page.mjs';
import { pieceInstance } from './support/units.mjs';

const { pageTest } = pageSuite();

const activePage = (page) => page.$eval('.page.active', (el) => el.id);
const activeNav = (page) => page.$$eval('.nav-link.active', (els) => els.map((e) => e.id));

pageTest('the window buttons call the window operations; the drag region moves and maximizes the window', async ({ page, bridge }) => {
  await page.click('#btn-win-minimize');
  await page.click('#btn-win-maximize');
  await page.click('#btn-win-close');
  await page.waitForFunction(() => true);
  assert.deepEqual(bridge.windowOps, ['minimize', 'toggle_maximize', 'close']);

  bridge.windowOps.length = 0;
  const row = await page.$('.top-bar-row-1');
  const box = await row.boundingBox();
  // The empty middle of row 1, then a double click there, then presses on buttons of the row.
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2);
  await page.evaluate(() => document.getElementById('btn-win-maximize').dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 })));
  await page.waitForFunction(() => true);
  assert.deepEqual(bridge.windowOps, ['start_dragging', 'start_dragging', 'internal_toggle_maximize']);
  assert.equal(await page.getAttribute('.top-bar-row-1', 'data-tavrix-drag-region'), '');
  assert.equal(await page.$$eval('.row1-left.no-drag, .row1-right.no-drag', (els) => els.length), 2);
}, { answers: mainPageAnswers() });

pageTest('the frame at load: titles, hidden parts, the search page active and nothing marked', async ({ page }) => {
  assert.equal(await page.title(), 'Tavrix');
  assert.equal(await page.textContent('.app-title'), 'TAVRIX');
  assert.equal(await page.textContent('.app-title .accent'), 'RIX');
  assert.equal(await activePage(page), 'page-search');
  assert.deepEqual(await activeNav(page), []);
  for (const id of ['btn-back', 'header-player-name', 'btn-back-to-current', 'btn-update-badge', 'history-menu', 'loading-overlay']) {
    assert.equal(await isHidden(page, `#${id}`), true, id);
  }
  const sections = await page.$$eval('.page', (els) => els.map((e) => e.id));
  assert.deepEqual(sections, ['page-search', 'page-profile', 'page-match-detail', 'page-live', 'page-leaderboard',
    'page-multi-search', 'page-champ-select', 'page-settings', 'page-tier-list', 'page-champion-detail']);
  const titles = await page.$$eval('[title]', (els) => Object.fromEntries(els.map((e) => [e.id, e.title])));
  assert.deepEqual(titles, {
    'btn-back': 'Back', 'btn-update-badge': 'Update available', 'btn-win-minimize': 'Minimize',
    'btn-win-maximize': 'Maximize', 'btn-win-close': 'Close', 'btn-history': 'Recent Players',
    'btn-profile-nav': 'Player Profile', 'btn-tier-list': 'Champion Tier List', 'btn-leaderboard': 'Leaderboard',
    'btn-multi-search-nav': 'Multi-Search', 'btn-settings': 'Settings',
  });
  // The name button reads "Search a player" while no name is shown.
  const after = await page.$eval('#btn-history', (el) => getComputedStyle(el, '::after').content);
  assert.equal(after, '"Search a player"');
  assert.equal(await page.$eval('#app', (el) => el.lastElementChild.id), 'toast-container');
  assert.equal(await page.$eval('body', (el) => el.lastElementChild.getAttribute('src')), 'main.js');
}, { answers: mainPageAnswers() });

pageTest('navigation buttons show their pages and mark themselves; back and Escape follow the page table', async ({ page, bridge }) => {
  const cases = [
    // button, page shown, nav marked
    ['#btn-leaderboard', 'page-leaderboard', ['btn-leaderboard']],
    ['#btn-multi-search-nav', 'page-multi-search', ['btn-multi-search-nav']],
    ['#btn-tier-list', 'page-tier-list', ['btn-tier-list']],
    ['#btn-settings', 'page-settings', ['btn-settings']],
    // Profile without a player or a League client: the search page.
    ['#btn-profile-nav', 'page-search', []],
  ];
  for (const [button, section, nav] of cases) {
    await page.click(button);
    assert.equal(await activePage(page), section, button);
    assert.deepEqual(await activeNav(page), nav, button);
    assert.equal(await isHidden(page, '#btn-back'), section === 'page-search', button);
  }
  assert.equal(bridge.callsOf('get_settings').length, 2, 'the settings button reads the settings again');

  // Without a player every page of the table goes back to the search page; Escape works from a text field too.
  await page.click('#btn-leaderboard');
  await page.keyboard.press('Escape');
  assert.equal(await activePage(page), 'page-search');
  await page.focus('#input-game-name');
  await page.keyboard.press('Escape');
  assert.equal(await activePage(page), 'page-search', 'Escape on the search page does nothing');
  await page.click('#btn-settings');
  await page.click('#btn-back');
  assert.equal(await activePage(page), 'page-search');
}, { answers: mainPageAnswers({ get_tier_list: [] }) });

pageTest('with a player on display, back goes to the profile, and from the profile to the search page', async ({ page }) => {
  await search(page, 'Player', 'EUW');
  await page.waitForSelector('#page-profile.active');
  assert.deepEqual(await activeNav(page), ['btn-profile-nav']);
  assert.equal(await visibleText(page, '#header-player-name'), 'Player#EUW');
  for (const button of ['#btn-settings', '#btn-leaderboard', '#btn-multi-search-nav', '#btn-tier-list']) {
    await page.click(button);
    await page.locator('#input-tag-line').evaluate((el) => el.focus());
    await page.keyboard.press('Escape');
    assert.equal(await activePage(page), 'page-profile', button);
  }
  await page.click('#btn-tier-list');
  await page.click('#btn-profile-nav');
  assert.equal(await activePage(page), 'page-profile', 'the profile button shows the player on display');
  await page.click('#btn-back');
  assert.equal(await activePage(page), 'page-search');
  assert.equal(await isHidden(page, '#header-player-name'), true);
  assert.equal(await isHidden(page, '#btn-back'), true);
}, { answers: searchAnswers(undefined, { get_tier_list: [] }) });

pageTest('start-up: settings, then the League client, then the automatic search with the client\'s player', async ({ page, bridge }) => {
  await page.waitForSelector('#page-profile.active');
  const names = bridge.commandNames();
  const at = (cmd) => names.indexOf(cmd);
  assert.ok(at('get_settings') >= 0 && at('get_settings') < at('get_lcu_summoner'), names.join());
  assert.ok(at('get_lcu_summoner') < at('lookup_player'), names.join());
  assert.ok(at('get_ddragon_version') >= 0 && at('get_ddragon_version') < at('lookup_player'), names.join());
  // The client's player wins over the last player of the settings; its region becomes the page's platform.
  assert.deepEqual(bridge.callsOf('lookup_player'), [{ gameName: 'Client"Player', tagLine: 'EUW', platform: 'EUW' }]);
  assert.equal(await page.inputValue('#input-platform'), 'EUW');
  await page.click('#btn-back');
  assert.equal(await visibleText(page, '#lcu-status-text'), 'League Client Detected \u2014 Client"Player#EUW');
}, {
  answers: searchAnswers(lookupAnswer({ account: { gameName: 'Client"Player', tagLine: 'EUW' } }), {
    get_settings: { lastGameName: 'Last', lastTagLine: 'ONE', platform: 'KR', searchHistory: [] },
    get_lcu_summoner: { gameName: 'Client"Player', tagLine: 'EUW', platform: 'EUW1' },
  }),
});

pageTest('start-up without a client: the last player of the settings with its platform, kept as the home account', async ({ page, bridge }) => {
  await page.waitForSelector('#page-profile.active');
  assert.deepEqual(bridge.callsOf('lookup_player'), [{ gameName: 'Last', tagLine: 'ONE', platform: 'KR' }]);
  assert.equal(await isHidden(page, '#btn-back-to-current'), true);
  assert.equal(await isHidden(page, '#lcu-status'), true);
}, {
  answers: searchAnswers(lookupAnswer({ account: { gameName: 'last', tagLine: 'one' } }), {
    get_settings: { lastGameName: 'Last', lastTagLine: 'ONE', platform: 'KR' },
    get_lcu_summoner: { gameName: '', tagLine: 'EUW' },
  }),
});

pageTest('start-up with nothing known waits on the search page; failing settings and client change nothing', async ({ page, bridge }) => {
  await page.waitForFunction(() => true);
  await new Promise((r) => setTimeout(r, 200));
  assert.deepEqual(bridge.commandNames().sort(), ['get_ddragon_version', 'get_lcu_summoner', 'get_monitor_status', 'get_settings']);
  assert.equal(await activePage(page), 'page-search');
  assert.equal(await page.inputValue('#input-platform'), 'NA');
  await page.click('#btn-history');
  assert.equal(await visibleText(page, '#history-menu'), 'No recent players');
}, { clock: true, answers: mainPageAnswers(), rejects: { get_settings: 'cannot read config.json', get_lcu_summoner: 'LCU not connected' } });

pageTest('start-up with the last player but no platform keeps the platform field as it is', async ({ page, bridge }) => {
  await page.waitForSelector('#page-profile.active');
  assert.deepEqual(bridge.callsOf('lookup_player'), [{ gameName: 'Last', tagLine: 'ONE', platform: 'NA' }]);
}, { answers: searchAnswers(lookupAnswer(), { get_settings: { lastGameName: 'Last', lastTagLine: 'ONE', platform: '' } }) });

pageTest('the recent-players menu lists the stored history, escaped, and a pick searches with its platform', async ({ page, bridge }) => {
  const history = HOSTILE.map((name, i) => ({ gameName: name, tagLine: `T${i}"'<`, platform: i % 2 ? 'KR' : 'EUW' }));
  bridge.answer('get_settings', { searchHistory: history });
  await page.click('#btn-history');
  await page.waitForSelector('#history-menu:not(.hidden) .history-item');
  const items = await page.$$eval('.history-item', (els) => els.map((e) => ({
    name: e.dataset.name, tag: e.dataset.tag, platform: e.dataset.platform,
    shown: e.querySelector('.history-item-name').textContent, platformShown: e.querySelector('.history-item-platform').textContent,
  })));
  assert.deepEqual(items, history.map((h) => ({ name: h.gameName, tag: h.tagLine, platform: h.platform,
    shown: `${h.gameName}#${h.tagLine}`, platformShown: h.platform })));
  assert.equal(await page.evaluate(() => window.__pwned), undefined);

  // A click elsewhere hides the menu; opening it again reads the settings again.
  await page.click('.search-title');
  assert.equal(await isHidden(page, '#history-menu'), true);
  const before = bridge.callsOf('get_settings').length;
  await page.click('#btn-history');
  await page.waitForSelector('#history-menu:not(.hidden)');
  assert.equal(bridge.callsOf('get_settings').length, before + 1);
  await page.click('.history-item:nth-child(2) .history-item-platform');
  await page.waitForSelector('#page-profile.active');
  assert.equal(await isHidden(page, '#history-menu'), true);
  assert.deepEqual(bridge.callsOf('lookup_player'), [{ gameName: HOSTILE[1], tagLine: 'T1"\'<', platform: 'KR' }]);
}, { answers: searchAnswers() });

pageTest('back to current summoner: shown for another player on the profile, hidden for the home account in any case', async ({ page, bridge }) => {
  const lookups = {
    'Other#KR1': lookupAnswer({ account: { puuid: 'p-other', gameName: 'Other', tagLine: 'KR1' } }),
    'home#euw': lookupAnswer({ account: { puuid: 'p-home', gameName: 'HOME', tagLine: 'Euw' } }),
  };
  bridge.answer('lookup_player', (a) => lookups[`${a.gameName}#${a.tagLine}`] || lookupAnswer({ account: { gameName: 'Home', tagLine: 'EUW' } }));
  await page.waitForSelector('#page-profile.active');
  assert.equal(await isHidden(page, '#btn-back-to-current'), true, 'the home account itself');
  await page.click('#btn-back');
  await search(page, 'Other', 'KR1');
  await page.waitForFunction(() => document.querySelector('#player-name').textContent === 'Other');
  assert.equal(await visibleText(page, '#btn-back-to-current'), 'back to current summoner');
  await page.click('#btn-leaderboard');
  await page.click('#btn-profile-nav');
  assert.equal(await isHidden(page, '#btn-back-to-current'), false);
  await page.click('#btn-back-to-current');
  await page.waitForFunction(() => document.querySelector('#player-name').textContent === 'Home');
  assert.deepEqual(bridge.callsOf('lookup_player').at(-1), { gameName: 'Home', tagLine: 'EUW', platform: 'EUW' });
  await page.click('#btn-back');
  await search(page, 'home', 'euw');
  await page.waitForFunction(() => document.querySelector('#player-name').textContent === 'HOME');
  assert.equal(await isHidden(page, '#btn-back-to-current'), true, 'the home account in another letter case');
}, { answers: searchAnswers(lookupAnswer(), { get_settings: { lastGameName: 'Home', lastTagLine: 'EUW', platform: 'EUW' } }) });

pageTest('back to current summoner: hidden on every page but the profile, shown again on the way back', async ({ page, bridge }) => {
  bridge.answer('lookup_player', (a) => (a.gameName === 'Other'
    ? lookupAnswer({ account: { puuid: 'p-other', gameName: 'Other', tagLine: 'KR1' } })
    : lookupAnswer({ account: { gameName: 'Home', tagLine: 'EUW' } })));
  await page.waitForSelector('#page-profile.active');
  await page.click('#btn-back');
  await search(page, 'Other', 'KR1');
  await page.waitForFunction(() => document.querySelector('#player-name').textContent === 'Other');
  assert.equal(await isHidden(page, '#btn-back-to-current'), false);
  for (const [button, section] of [['btn-tier-list', 'page-tier-list'], ['btn-leaderboard', 'page-leaderboard'],
    ['btn-multi-search-nav', 'page-multi-search'], ['btn-settings', 'page-settings']]) {
    await page.click(`#${button}`);
    await page.waitForSelector(`#${section}.active`);
    assert.equal(await isHidden(page, '#btn-back-to-current'), true, section);
    await page.click('#btn-profile-nav');
    await page.waitForSelector('#page-profile.active');
    assert.equal(await isHidden(page, '#btn-back-to-current'), false, `the profile after ${section}`);
  }
  await page.click('#btn-back');
  await page.waitForSelector('#page-search.active');
  assert.equal(await isHidden(page, '#btn-back-to-current'), true, 'the search page');
}, { answers: searchAnswers(lookupAnswer(), { get_settings: { lastGameName: 'Home', lastTagLine: 'EUW', platform: 'EUW' }, get_tier_list: [] }) });

pageTest('the profile button searches the League client\'s player when no profile is loaded', async ({ page, bridge }) => {
  bridge.answer('lookup_player', (args, n) => {
    if (n === 0) throw 'Rate limit exceeded';
    return lookupAnswer({ account: { gameName: 'Client', tagLine: 'ONE' } });
  });
  await page.waitForFunction(() => document.querySelector('#search-error').textContent === 'Rate limit exceeded');
  assert.equal(await activePage(page), 'page-search');
  await page.selectOption('#input-platform', 'NA');
  await page.click('#btn-profile-nav');
  await page.waitForSelector('#page-profile.active');
  assert.deepEqual(bridge.callsOf('lookup_player'), [
    { gameName: 'Client', tagLine: 'ONE', platform: 'KR' }, { gameName: 'Client', tagLine: 'ONE', platform: 'KR' }]);
}, { answers: searchAnswers(lookupAnswer(), { get_lcu_summoner: { gameName: 'Client', tagLine: 'ONE', platform: 'kr' } }) });

pageTest('going back follows the page table from every page; showing any page but the live one stops the live clock', async ({ page }) => {
  await page.waitForFunction(() => document.readyState === 'complete');
  await page.evaluate(pieceInstance('main.js', ['10-state.js', '20-helpers.js', '30-frame.js', '60-events.js'], ['state', 'showPage', 'navigateBack']));
  const cases = [
    // page shown, a player on display, page after going back
    ['live', true, 'profile'], ['match-detail', true, 'profile'], ['champion-detail', false, 'tier-list'],
    ['champion-detail', true, 'tier-list'], ['settings', true, 'profile'], ['settings', false, 'search'],
    ['leaderboard', true, 'profile'], ['leaderboard', false, 'search'], ['multi-search', true, 'profile'],
    ['multi-search', false, 'search'], ['champ-select', true, 'profile'], ['champ-select', false, 'search'],
    ['tier-list', true, 'profile'], ['tier-list', false, 'search'], ['profile', true, 'search'], ['search', true, 'search'],
  ];
  for (const [from, player, to] of cases) {
    const got = await page.evaluate(([f, p]) => {
      const u = window.__unit;
      u.state.playerData = p ? { account: { gameName: 'P', tagLine: 'T' } } : null;
      u.showPage(f);
      u.navigateBack();
      return [u.state.currentPage, document.querySelector('.page.active').id, document.querySelectorAll('.page.active').length];
    }, [from, player]);
    assert.deepEqual(got, [to, `page-${to}`, 1], `back from ${from}${player ? ' with a player' : ''}`);
  }

  const pages = ['search', 'profile', 'match-detail', 'leaderboard', 'multi-search', 'champ-select', 'settings', 'tier-list',
    'champion-detail'];
  for (const next of pages) {
    const ticks = await page.evaluate(async (n) => {
      const u = window.__unit;
      u.showPage('live');
      let count = 0;
      u.state.liveTimerInterval = setInterval(() => { count += 1; }, 5);
      const id = u.state.liveTimerInterval;
      u.showPage('live');
      const kept = u.state.liveTimerInterval === id;
      u.showPage(n);
      const cleared = u.state.liveTimerInterval;
      const at = count;
      await new Promise((r) => setTimeout(r, 60));
      return { kept, cleared, ticksAfter: count - at };
    }, next);
    assert.deepEqual(ticks, { kept: true, cleared: null, ticksAfter: 0 }, next);
  }
}, { answers: mainPageAnswers() });

pageTest('an empty stored history reads "No recent players" in the menu', async ({ page }) => {
  await page.click('#btn-history');
  await page.waitForSelector('#history-menu:not(.hidden)');
  assert.deepEqual(await page.$$eval('#history-menu > *', (els) => els.map((e) => [e.className, e.textContent])),
    [['history-empty', 'No recent players']]);
}, { answers: mainPageAnswers({ get_settings: { searchHistory: [] } }) });
