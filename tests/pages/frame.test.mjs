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

// The drop-down lists: the page draws its own in the theme's colours (the system's menus are white in every theme).
// Each select of the window: the button that opens its page, and its labels in order where they are fixed here.
const DROP_DOWNS = [
  ['input-platform', null, null],
  ['setting-theme', '#btn-settings', ['Dark Cyber', 'Dark Blue', 'Dark Green', 'Dark Purple', 'Dark Red', 'Light', 'Light Pink',
    'Light Yellow', 'Light Blue', 'Light Green']],
  ['setting-platform', '#btn-settings', null],
  ['tl-role-filter', '#btn-tier-list', ['All Roles', 'Top', 'Jungle', 'Mid', 'ADC', 'Support']],
  ['tl-tier-filter', '#btn-tier-list', ['All Tiers', 'OP', 'S+', 'S', 'A', 'B', 'C', 'D']],
  ['lb-tier-select', '#btn-leaderboard', null],
  ['lb-queue-select', '#btn-leaderboard', null],
  ['ms-platform', '#btn-multi-search-nav', null],
];
const listShown = (page) => page.evaluate(() => {
  const list = document.querySelector('.select-list');
  if (!list) return null;
  const cs = getComputedStyle(list);
  const r = list.getBoundingClientRect();
  return {
    labels: [...list.querySelectorAll('.select-list-option')].map((o) => o.textContent),
    selected: [...list.querySelectorAll('.select-list-option.selected')].map((o) => o.textContent),
    active: [...list.querySelectorAll('.select-list-option.active')].map((o) => o.textContent),
    colours: [cs.backgroundColor, cs.color],
    box: { left: r.left, top: r.top, right: r.right, bottom: r.bottom },
    lists: document.querySelectorAll('.select-list').length,
  };
});
const rgbOf = (hex) => `rgb(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ')})`;

pageTest('every drop-down opens the page\'s own list under it: its options in order, the chosen one marked, in the theme\'s card and text colours', async ({ page }) => {
  for (const theme of ['dark-blue', 'light-yellow']) {
    await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    const [card, text] = (await page.evaluate(() => ['--cp-bg-card', '--cp-text'].map((t) => getComputedStyle(document.documentElement).getPropertyValue(t).trim()))).map(rgbOf);
    for (const [id, opener, labels] of DROP_DOWNS) {
      if (opener) await page.click(opener);
      const select = await page.$eval(`#${id}`, (s) => {
        const r = s.getBoundingClientRect();
        return { labels: [...s.options].map((o) => o.label), chosen: s.options[s.selectedIndex].label, left: r.left, bottom: r.bottom, top: r.top };
      });
      if (labels) assert.deepEqual(select.labels, labels, id);
      await page.click(`#${id}`);
      const shown = await listShown(page);
      assert.ok(shown, `${id}: a list opens`);
      assert.deepEqual([shown.labels, shown.selected, shown.active, shown.lists], [select.labels, [select.chosen], [select.chosen], 1], id);
      assert.deepEqual(shown.colours, [card, text], `${id} in ${theme}`);
      assert.ok(Math.abs(shown.box.left - select.left) < 1 && (shown.box.top >= select.bottom || shown.box.bottom <= select.top), `${id}: beside its select`);
      assert.equal(await page.evaluate(() => document.activeElement.id), id);
      // A second press on the select closes it, as does a press elsewhere.
      await page.click(`#${id}`);
      assert.equal(await listShown(page), null, `${id}: closed by its select`);
      await page.click(`#${id}`);
      await page.mouse.click(5, 400);
      assert.equal(await listShown(page), null, `${id}: closed by a press elsewhere`);
    }
    await page.click('#btn-back');
  }
}, { answers: mainPageAnswers({ get_tier_list: [] }), allowUnknown: ['get_challenger_league'] });

pageTest('a drop-down chosen with the pointer or the keys sets its value and fires one change; Escape and Tab leave it as it was', async ({ page }) => {
  await page.click('#btn-settings');
  await page.waitForSelector('#page-settings.active');
  await page.evaluate(() => {
    window.__changes = [];
    const s = document.getElementById('setting-theme');
    for (const type of ['input', 'change']) s.addEventListener(type, () => window.__changes.push(`${type}:${s.value}`));
  });
  const changes = () => page.evaluate(() => window.__changes.splice(0));
  const theme = () => page.getAttribute('html', 'data-theme');

  // The pointer: the option under it is marked, a click chooses it and the theme applies.
  await page.click('#setting-theme');
  await page.hover('.select-list-option:nth-child(7)');
  assert.deepEqual((await listShown(page)).active, ['Light Pink']);
  await page.click('.select-list-option:nth-child(7)');
  assert.equal(await listShown(page), null);
  assert.deepEqual(await changes(), ['input:light-pink', 'change:light-pink']);
  assert.equal(await theme(), 'light-pink');
  // Choosing the option already chosen changes nothing.
  await page.click('#setting-theme');
  await page.click('.select-list-option:nth-child(7)');
  assert.deepEqual(await changes(), []);

  // The keys, each opening the list: Space, Enter and Alt+Down; the arrows, Home and End move, Enter and Space choose.
  const cases = [
    ['Space', ['ArrowDown', 'ArrowDown', 'Enter'], 'Light Blue', 'light-blue'],
    ['Enter', ['ArrowUp', 'ArrowUp', 'ArrowUp', ' '], 'Light', 'light'],
    ['Alt+ArrowDown', ['Home', 'Enter'], 'Dark Cyber', 'dark-cyber'],
    ['Space', ['End', 'ArrowDown', 'Enter'], 'Light Green', 'light-green'],
  ];
  for (const [open, keys, label, value] of cases) {
    await page.focus('#setting-theme');
    await page.keyboard.press(open);
    assert.ok(await listShown(page), `${open} opens the list`);
    for (const key of keys) await page.keyboard.press(key === ' ' ? 'Space' : key);
    assert.equal(await listShown(page), null, label);
    assert.equal(await page.$eval('#setting-theme', (s) => s.options[s.selectedIndex].label), label);
    assert.deepEqual(await changes(), [`input:${value}`, `change:${value}`], label);
  }
  // Escape closes the list only (the page stays), Tab closes it and moves on; neither changes the value.
  for (const key of ['Escape', 'Tab']) {
    await page.focus('#setting-theme');
    await page.keyboard.press('Space');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press(key);
    assert.equal(await listShown(page), null, key);
    assert.equal(await page.$eval('#setting-theme', (s) => s.value), 'light-green', key);
    assert.deepEqual(await changes(), [], key);
    assert.equal(await page.$eval('.page.active', (el) => el.id), 'page-settings', key);
  }
  // Arrows on a closed select step through its options as before.
  await page.focus('#setting-theme');
  await page.keyboard.press('ArrowUp');
  assert.equal(await listShown(page), null);
  assert.deepEqual(await changes(), ['input:light-blue', 'change:light-blue']);
}, { answers: mainPageAnswers() });

pageTest('an open drop-down names its list and the marked option for assistive technology; closed, it names neither', async ({ page }) => {
  const links = () => page.evaluate(() => {
    const s = document.getElementById('input-platform');
    const list = document.querySelector('.select-list');
    const active = list ? list.querySelector('.select-list-option.active') : null;
    return {
      expanded: s.getAttribute('aria-expanded'),
      controls: s.getAttribute('aria-controls'),
      activedescendant: s.getAttribute('aria-activedescendant'),
      list: list ? [list.id, list.getAttribute('role'), list.getAttribute('aria-label')] : null,
      active: active ? [active.id, active.getAttribute('role'), active.textContent] : null,
      ids: list ? new Set([...list.children].map((o) => o.id)).size === list.children.length && [...list.children].every((o) => o.id) : null,
      options: list ? [...list.children].every((o) => o.getAttribute('role') === 'option') : null,
    };
  });
  await page.click('#input-platform');
  let seen = await links();
  assert.equal(seen.expanded, 'true');
  assert.deepEqual(seen.list, [seen.controls, 'listbox', 'PLATFORM']);
  assert.ok(seen.ids && seen.options, 'every option has its own id and the option role');
  assert.equal(seen.activedescendant, seen.active[0], 'the marked option is named');
  assert.equal(seen.active[1], 'option');
  const first = seen.active[2];
  // The keys and the pointer move the mark, and the named option with it.
  await page.keyboard.press('ArrowDown');
  seen = await links();
  assert.notEqual(seen.active[2], first);
  assert.equal(seen.activedescendant, seen.active[0]);
  await page.hover('.select-list-option:nth-child(5)');
  seen = await links();
  assert.equal(seen.active[0], (await page.$eval('.select-list-option:nth-child(5)', (o) => o.id)));
  assert.equal(seen.activedescendant, seen.active[0]);
  // Closed by Escape or by a choice: collapsed, and no list or option named.
  for (const close of [() => page.keyboard.press('Escape'), () => page.keyboard.press('Enter')]) {
    await close();
    seen = await links();
    assert.deepEqual([seen.expanded, seen.controls, seen.activedescendant, seen.list], ['false', null, null, null]);
    await page.focus('#input-platform');
    await page.keyboard.press('Space');
    seen = await links();
    assert.equal(seen.expanded, 'true');
  }
}, { answers: mainPageAnswers() });

pageTest('typing into an open drop-down marks the next option whose label begins so; nothing changes until one is chosen', async ({ page }) => {
  await page.evaluate(() => {
    window.__changes = [];
    const s = document.getElementById('input-platform');
    s.addEventListener('change', () => window.__changes.push(s.value));
  });
  const marked = () => page.evaluate(() => [document.querySelector('.select-list .select-list-option.active')?.textContent,
    document.getElementById('input-platform').value]);
  await page.click('#input-platform');
  assert.deepEqual(await marked(), ['NA', 'NA']);
  // One letter: the next option that begins with it, again and again round the list; more letters at once: the
  // first that begins with them.
  await page.keyboard.press('t');
  assert.deepEqual(await marked(), ['TR', 'NA']);
  await page.keyboard.press('t');
  assert.deepEqual(await marked(), ['TH', 'NA']);
  await page.keyboard.press('t');
  assert.deepEqual(await marked(), ['TW', 'NA']);
  await page.keyboard.press('t');
  assert.deepEqual(await marked(), ['TR', 'NA']);
  await page.waitForTimeout(1100);
  await page.keyboard.type('eun');
  assert.deepEqual(await marked(), ['EUNE', 'NA']);
  assert.deepEqual(await page.evaluate(() => window.__changes), []);
  // Escape leaves the value; Enter chooses the marked one.
  await page.keyboard.press('Escape');
  assert.equal(await page.$eval('#input-platform', (s) => s.value), 'NA');
  await page.keyboard.press('Space');
  await page.waitForTimeout(1100);
  await page.keyboard.press('k');
  await page.keyboard.press('Enter');
  assert.equal(await page.$eval('#input-platform', (s) => s.value), 'KR');
  assert.deepEqual(await page.evaluate(() => window.__changes), ['KR']);
  // PageDown and PageUp move the mark by a list's height at most, within the list.
  await page.keyboard.press('Space');
  await page.keyboard.press('PageDown');
  const down = await marked();
  assert.notEqual(down[0], 'KR');
  assert.equal(down[1], 'KR');
  await page.keyboard.press('PageUp');
  await page.keyboard.press('PageUp');
  assert.deepEqual(await marked(), ['NA', 'KR']);
}, { answers: mainPageAnswers() });

pageTest('an open drop-down closes when its select leaves the view, as when another page is shown', async ({ page }) => {
  await page.click('#input-platform');
  assert.ok(await page.$('.select-list'));
  // A page change that no press of the user's brought (the page script's own, as at a game's start).
  await page.evaluate(() => document.getElementById('btn-settings').click());
  await page.waitForSelector('#page-settings.active');
  await page.waitForFunction(() => !document.querySelector('.select-list'));
  assert.equal(await page.$eval('#input-platform', (s) => s.getAttribute('aria-expanded')), 'false');
  // A list whose select stays in view stays open through other changes of the page.
  await page.click('#setting-theme');
  await page.evaluate(() => document.getElementById('top-bar').classList.toggle('probe'));
  await page.waitForTimeout(100);
  assert.ok(await page.$('.select-list'));
}, { answers: mainPageAnswers() });
