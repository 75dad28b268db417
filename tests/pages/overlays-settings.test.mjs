// The settings of the in-game overlays: the panel colour at the user's opacity, the flash timers' font size, and
// the periodic re-read.
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { THEMES, TOKENS } from './support/palette.mjs';
import { OVERLAYS, QUIET, SMALL_PAGES, calls, pollOnce, smallPage, tick } from './overlays/support.mjs';

const { pageTest } = pageSuite();

// The settings colour takes the place of the themed panel background; a read without the key or a failed read
// changes nothing. Each case is one load of the page.
const OPACITY_CASES = [
  { what: 'opacity 0.5', settings: { overlayOpacity: 0.5 }, background: 'rgba(20, 20, 30, 0.5)' },
  { what: 'the default settings', settings: { overlayOpacity: 0.85, overlayFontSize: 14 }, background: 'rgba(20, 20, 30, 0.85)' },
  { what: 'opacity 0 (fully transparent)', settings: { overlayOpacity: 0, overlayFontSize: 20 }, background: 'rgba(20, 20, 30, 0)' },
  { what: 'an answer without the key', settings: { overlayFontSize: 20 }, background: null },
  { what: 'a null answer', settings: null, background: null },
  { what: 'a failed settings read', reject: 'Internal error: settings', background: null },
];
for (const name of OVERLAYS) {
  pageTest(`${name}: the settings colour and font size`, async ({ page, bridge }) => {
    for (const [i, c] of OPACITY_CASES.entries()) {
      if (i > 0) await page.reload();
      await calls(page, bridge, 'get_settings', i + 1);
      const shown = await page.evaluate((id) => {
        const el = document.getElementById('overlay');
        return {
          inline: el.style.background || null,
          computed: getComputedStyle(el).backgroundColor,
          fontSize: document.getElementById(id).style.fontSize,
        };
      }, SMALL_PAGES[name].content);
      if (c.background === null) {
        const themed = THEMES['dark-cyber'][TOKENS.indexOf('--cp-overlay-bg')];
        assert.equal(shown.inline, null, c.what);
        assert.equal(shown.computed, name === 'loading' ? themed.replace('0.88)', '0.9)') : themed, c.what);
      } else {
        assert.equal(shown.inline, c.background, c.what);
        assert.equal(shown.computed, c.background, c.what);
      }
      // Only the flash-timer page applies the font size.
      const size = c.settings && c.settings.overlayFontSize;
      assert.equal(shown.fontSize, name === 'overlay' && size ? `${size}px` : '', c.what);
    }
  }, smallPage(name, {
    answers: {
      ...QUIET[name],
      get_settings: (args, n) => {
        const c = OPACITY_CASES[n];
        if (c.reject) throw c.reject;
        return c.settings;
      },
    },
  }));
}

// The settings are read at start and again after every N polls (ticks on the loading-screen page).
const SETTINGS_EVERY = {
  overlay: [100, 30, 'get_flash_timers'], skill: [2000, 15, 'get_game_client_data'], objective: [1000, 30, 'get_live_objectives'],
  benchmark: [1000, 30, 'get_game_client_data'], loading: [3000, 30, 'get_game_client_data'],
};
for (const name of OVERLAYS) {
  const [every, polls, marker] = SETTINGS_EVERY[name];
  pageTest(`${name}: the settings are read again after ${polls} ${name === 'loading' ? 'ticks' : 'polls'}`, async ({ page, bridge }) => {
    await calls(page, bridge, 'get_settings', 1);
    // The loading-screen page counts ticks of its timer; the others count polls, the first one at start.
    const ticksBefore = name === 'loading' ? polls - 1 : polls - 2;
    for (let i = 0; i < ticksBefore; ++i) await pollOnce(page, bridge, every, marker);
    assert.equal(bridge.callsOf('get_settings').length, 1);
    await pollOnce(page, bridge, every, marker);
    await calls(page, bridge, 'get_settings', 2);
    assert.deepEqual(bridge.callsOf('get_settings'), [{}, {}]);
  }, smallPage(name, { answers: QUIET[name], timeout: 120000 }));
}


// How many calls of `cmd` the page had made when it read the settings for the `nth` time (from 1).
function callsBeforeSettings(bridge, cmd, nth) {
  const names = bridge.commandNames();
  let seen = 0;
  for (const [i, name] of names.entries()) {
    if (name === 'get_settings' && ++seen === nth) return names.slice(0, i).filter((n) => n === cmd).length;
  }
  return null;
}

// Ticks that fall inside a running poll are skipped and are not polls: the settings are read again after 30
// polls that ran, however many ticks a slow call swallowed.
pageTest('overlay: the ticks inside a slow poll do not count toward the settings re-read', async ({ page, bridge }) => {
  await calls(page, bridge, 'get_settings', 1);
  await calls(page, bridge, 'get_flash_timers', 1);
  await pollOnce(page, bridge, 100, 'get_flash_timers');  // hangs until its 1.5 s limit
  for (let i = 0; i < 80 && bridge.callsOf('get_settings').length < 2; ++i) await tick(page, 100);
  await calls(page, bridge, 'get_settings', 2);
  assert.equal(callsBeforeSettings(bridge, 'get_flash_timers', 2), 30);
}, smallPage('overlay', {
  answers: { get_settings: {}, get_flash_timers: (args, n) => (n === 1 ? new Promise(() => {}) : []) },
  timeout: 120000,
}));

// The loading-screen page counts the ticks of its timer, also those in which its slow load is still running.
pageTest('loading: every tick counts toward the settings re-read, also while a slow load runs', async ({ page, bridge }) => {
  await calls(page, bridge, 'get_settings', 1);
  await calls(page, bridge, 'get_live_game', 1);  // never answers: the load ends at its 15 s limit
  for (let i = 0; i < 40 && bridge.callsOf('get_settings').length < 2; ++i) await tick(page, 3000);
  await calls(page, bridge, 'get_settings', 2);
  assert.equal(callsBeforeSettings(bridge, 'get_game_client_data', 2), 30);
}, smallPage('loading', {
  answers: {
    get_settings: {}, get_monitor_status: { active: true, inGame: true, puuid: 'puuid-me', platform: 'EUW1' },
    get_game_client_data: null, get_live_game: () => new Promise(() => {}),
  },
  timeout: 120000,
}));
