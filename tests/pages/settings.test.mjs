// The settings page: the form filled from the settings, every field saved over the settings read at the save, the
// status text for three seconds, the theme applied at once, the save button busy while a save runs.
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { HOSTILE, deferred } from './support/fixtures.mjs';
import { isHidden, mainPageAnswers, visibleText } from './support/main-page.mjs';

const { pageTest } = pageSuite();

const PLATFORMS = ['NA', 'EUW', 'EUNE', 'KR', 'BR', 'LAN', 'LAS', 'OCE', 'TR', 'RU', 'JP', 'PH', 'SG', 'TH', 'TW', 'VN', 'ME'];
const THEMES = [
  ['dark-cyber', 'Dark Cyber'], ['dark-blue', 'Dark Blue'], ['dark-green', 'Dark Green'], ['dark-purple', 'Dark Purple'],
  ['dark-red', 'Dark Red'], ['light', 'Light'], ['light-pink', 'Light Pink'], ['light-yellow', 'Light Yellow'],
  ['light-blue', 'Light Blue'], ['light-green', 'Light Green'],
];

// A whole configuration as the native side answers it.
function config(over = {}) {
  return {
    baseFlashCdSec: 300.0, cosmicInsightHaste: 18.0, overlayX: 100, overlayY: 100, overlayOpacity: 0.85, overlayFontSize: 14,
    overlayWidth: 260, overlayHeight: 160, overlayEnabled: true, hotkeyToggleOverlay: 'Alt+`', hotkeyEnemy1: 'Alt+1',
    autoStart: false, minimizeToTray: true, spectatorPollIntervalSec: 5.0, platform: 'NA', lastGameName: '', lastTagLine: '',
    searchHistory: [], skillOverlayEnabled: false, objectiveOverlayEnabled: false, benchmarkOverlayEnabled: false,
    loadingInsightsEnabled: false, theme: 'dark-cyber', ...over,
  };
}

const SWITCHES = ['setting-autostart', 'setting-tray', 'setting-skill-overlay', 'setting-objective-overlay',
  'setting-benchmark-overlay', 'setting-loading-insights'];

// Flips a switch as a user does, by its visible slider, when it is not in the wanted position.
async function setSwitch(page, id, on) {
  if (await page.isChecked(`#${id}`) !== on) await page.click(`#${id} + .settings-toggle-slider`);
  assert.equal(await page.isChecked(`#${id}`), on, id);
}

// Stops the page's clock, so that only runFor moves its timers.
async function pauseClock(page) {
  const now = await page.evaluate(() => Date.now());
  await page.clock.pauseAt(now + 10000);
}

async function openSettings(page, bridge) {
  const before = bridge.callsOf('get_settings').length;
  await page.click('#btn-settings');
  await page.waitForSelector('#page-settings.active');
  await waitCalls(page, bridge, 'get_settings', before + 1);
  await settle(page);
}

// One turn of the page's task queue that no paused clock holds back: the read's answer is laid into the form by then.
async function settle(page) {
  await page.waitForFunction(() => document.readyState === 'complete');
  await page.evaluate(() => new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  }));
}

async function waitCalls(page, bridge, cmd, n) {
  const end = Date.now() + 20000;
  while (bridge.callsOf(cmd).length < n) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${n} calls of ${cmd}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

async function saved(page, bridge, n) {
  await waitCalls(page, bridge, 'save_settings', n);
  await page.waitForFunction(() => !document.getElementById('btn-save-settings').disabled);
  return bridge.callsOf('save_settings')[n - 1].config;
}

const form = (page) => page.evaluate(() => {
  const v = (id) => document.getElementById(id);
  return {
    theme: v('setting-theme').value, platform: v('setting-platform').value, opacity: v('setting-overlay-opacity').value,
    opacityText: v('setting-overlay-opacity-val').textContent, fontSize: v('setting-overlay-font-size').value,
    switches: ['setting-autostart', 'setting-tray', 'setting-skill-overlay', 'setting-objective-overlay',
      'setting-benchmark-overlay', 'setting-loading-insights'].map((id) => v(id).checked),
  };
});

pageTest('the form: sections, labels, choices with ME the 17th platform, bounds, hotkeys, the save button', async ({ page }) => {
  assert.equal(await page.textContent('.settings-page-title'), 'SETTINGS');
  assert.deepEqual(await page.$$eval('.settings-section-title', (els) => els.map((e) => e.textContent)),
    ['GENERAL', 'FLASH TIMER', 'IN-GAME OVERLAYS', 'HOTKEYS']);
  const rows = await page.$$eval('.settings-section', (secs) => secs.map((s) => [...s.querySelectorAll('.settings-row')].map((r) => {
    const control = r.querySelector('input, select, .settings-hotkey');
    return [r.querySelector('.settings-label').textContent, control.id || control.textContent];
  })));
  assert.deepEqual(rows, [
    [['Theme', 'setting-theme'], ['Default Platform', 'setting-platform'], ['Auto-start with System', 'setting-autostart'],
      ['Minimize to Tray', 'setting-tray']],
    [['Overlay Opacity', 'setting-overlay-opacity'], ['Overlay Font Size (px)', 'setting-overlay-font-size']],
    [['Skill Order Overlay', 'setting-skill-overlay'], ['Objective Timers', 'setting-objective-overlay'],
      ['Benchmarking', 'setting-benchmark-overlay'], ['Loading Screen Insights', 'setting-loading-insights']],
    [['Toggle Overlay', 'Alt + `'], ...[1, 2, 3, 4, 5].map((i) => [`Enemy ${i} Flash`, `Alt + ${i}`]),
      ...[1, 2, 3, 4, 5].map((i) => [`Reset Enemy ${i}`, `Alt + Shift + ${i}`])],
  ]);
  assert.deepEqual(await page.$$eval('#setting-platform option', (els) => els.map((o) => [o.value, o.textContent])),
    PLATFORMS.map((p) => [p, p]));
  assert.deepEqual(await page.$$eval('#setting-theme option', (els) => els.map((o) => [o.value, o.textContent])), THEMES);
  for (const id of SWITCHES) {
    assert.equal(await page.$eval(`#${id}`, (el) => el.type === 'checkbox' && el.parentElement.classList.contains('settings-toggle')
      && el.nextElementSibling.classList.contains('settings-toggle-slider')), true, id);
  }
  const slider = await page.$eval('#setting-overlay-opacity', (el) => [el.type, el.min, el.max, el.value, el.className]);
  assert.deepEqual(slider, ['range', '0', '100', '85', 'settings-slider']);
  assert.equal(await page.textContent('#setting-overlay-opacity-val'), '85');
  const size = await page.$eval('#setting-overlay-font-size', (el) => [el.type, el.min, el.max, el.value, el.className]);
  assert.deepEqual(size, ['number', '8', '32', '14', 'settings-input settings-number']);
  assert.equal(await page.textContent('#btn-save-settings .btn-text'), 'SAVE SETTINGS');
  assert.equal(await isHidden(page, '#btn-save-settings .btn-loader'), true);
  assert.equal(await isHidden(page, '#settings-save-status'), true);
}, { answers: mainPageAnswers() });

pageTest('opening fills every field: the theme in use over the stored one, opacity 0.856 as 86, the switches', async ({ page, bridge }) => {
  await openSettings(page, bridge);
  assert.deepEqual(await form(page), {
    theme: 'dark-red', platform: 'KR', opacity: '86', opacityText: '86', fontSize: '20',
    switches: [true, false, true, false, true, true],
  });
  assert.equal(await page.$eval('#btn-settings', (b) => b.classList.contains('active')), true);
}, {
  storage: { 'tavrix-theme': 'dark-red' },
  answers: mainPageAnswers({ get_settings: config({ theme: 'light', platform: 'KR', autoStart: true, minimizeToTray: false,
    overlayOpacity: 0.856, overlayFontSize: 20, skillOverlayEnabled: true, benchmarkOverlayEnabled: true, loadingInsightsEnabled: true }) }),
});

pageTest('absent fields leave their controls, a platform outside the choices keeps the chosen one, a failed read keeps the form', async ({ page, bridge }) => {
  const filled = { theme: 'dark-cyber', platform: 'EUW', opacity: '85', opacityText: '85', fontSize: '14',
    switches: [true, true, false, false, false, false] };
  await openSettings(page, bridge);
  assert.deepEqual(await form(page), filled);
  await openSettings(page, bridge);
  assert.deepEqual(await form(page), filled, 'nothing present');
  await openSettings(page, bridge);
  assert.deepEqual(await form(page), filled, 'an unknown platform');
  await openSettings(page, bridge);
  assert.deepEqual(await form(page), filled, 'a failed read');
  assert.equal(await isHidden(page, '#settings-save-status'), true);
}, {
  answers: mainPageAnswers({
    get_settings: (args, n) => {
      if (n === 0) return {};
      if (n === 1) return { platform: 'EUW', autoStart: true, minimizeToTray: true };
      if (n === 2) return {};
      if (n === 3) return { platform: 'ZZ' };
      throw 'settings unreadable';
    },
  }),
});

pageTest('a save replaces exactly the form fields over the settings read just before it, so the program\'s own changes stay', async ({ page, bridge }) => {
  await openSettings(page, bridge);
  await page.selectOption('#setting-theme', 'light-blue');
  await page.selectOption('#setting-platform', 'ME');
  await setSwitch(page, 'setting-autostart', true);
  await setSwitch(page, 'setting-tray', false);
  await setSwitch(page, 'setting-objective-overlay', true);
  await page.fill('#setting-overlay-opacity', '37');
  assert.equal(await page.textContent('#setting-overlay-opacity-val'), '37', 'the value text follows the slider');
  await page.fill('#setting-overlay-font-size', '18');
  await page.click('#btn-save-settings');
  const sent = await saved(page, bridge, 1);
  // Meanwhile the program recorded a search and moved the overlay: the read at the save brings those.
  assert.deepEqual(sent, config({
    lastGameName: 'Later', lastTagLine: 'EUW', searchHistory: [{ gameName: 'Later', tagLine: 'EUW', platform: 'EUW' }],
    overlayX: 640, overlayY: 320,
    theme: 'light-blue', platform: 'ME', autoStart: true, minimizeToTray: false, overlayOpacity: 0.37, overlayFontSize: 18,
    skillOverlayEnabled: false, objectiveOverlayEnabled: true, benchmarkOverlayEnabled: false, loadingInsightsEnabled: false,
  }));
  assert.equal(bridge.callsOf('get_settings').length, 3, 'start-up, opening, the save');
  assert.equal(await visibleText(page, '#settings-save-status'), 'SETTINGS SAVED');
  assert.equal(await page.getAttribute('#settings-save-status', 'class'), 'settings-save-status success');
  const names = bridge.commandNames();
  assert.ok(names.lastIndexOf('get_settings') < names.lastIndexOf('save_settings'));
}, {
  answers: mainPageAnswers({
    get_settings: (args, n) => (n < 2 ? config() : config({
      lastGameName: 'Later', lastTagLine: 'EUW', searchHistory: [{ gameName: 'Later', tagLine: 'EUW', platform: 'EUW' }],
      overlayX: 640, overlayY: 320,
    })),
    save_settings: null,
  }),
});

pageTest('opacity and font size as saved: 0 and no number take the defaults, typed values outside the bounds stay', async ({ page, bridge }) => {
  await openSettings(page, bridge);
  const cases = [
    // slider, font size text, saved opacity, saved font size
    ['0', '14', 0.85, 14],
    ['37', '', 0.37, 14],
    ['100', '0', 1, 14],
    ['1', '40', 0.01, 40],
    ['85', '12.7', 0.85, 12],
    ['50', '7', 0.5, 7],
  ];
  let n = 0;
  for (const [slider, size, opacity, fontSize] of cases) {
    await page.fill('#setting-overlay-opacity', slider);
    await page.fill('#setting-overlay-font-size', size);
    await page.click('#btn-save-settings');
    const sent = await saved(page, bridge, ++n);
    assert.deepEqual([sent.overlayOpacity, sent.overlayFontSize], [opacity, fontSize], `slider ${slider}, size "${size}"`);
  }
}, { answers: mainPageAnswers({ get_settings: config(), save_settings: null }) });

pageTest('a failing save shows its error as red text for three seconds; the button is usable again', async ({ page, bridge }) => {
  await openSettings(page, bridge);
  await pauseClock(page);
  await page.click('#btn-save-settings');
  await waitCalls(page, bridge, 'save_settings', 1);
  await page.waitForFunction(() => !document.getElementById('settings-save-status').classList.contains('hidden'));
  assert.equal(await page.textContent('#settings-save-status'), HOSTILE[0]);
  assert.equal(await page.getAttribute('#settings-save-status', 'class'), 'settings-save-status error');
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  const red = await page.$eval('#settings-save-status', (el) => getComputedStyle(el).color);
  assert.equal(red, 'rgb(255, 107, 107)');
  assert.equal(await page.$eval('#btn-save-settings', (b) => b.disabled), false);
  await page.clock.runFor(2900);
  assert.equal(await isHidden(page, '#settings-save-status'), false);
  await page.clock.runFor(200);
  assert.equal(await isHidden(page, '#settings-save-status'), true);
}, { clock: true, answers: mainPageAnswers({ get_settings: config({ platform: 'EUW' }) }), rejects: { save_settings: HOSTILE[0] } });

pageTest('a failing read at the save ends the save with its text; an error that is no text gives the fixed one', async ({ page, bridge }) => {
  await openSettings(page, bridge);
  await page.click('#btn-save-settings');
  await page.waitForFunction(() => document.getElementById('settings-save-status').textContent === 'settings unreadable');
  assert.deepEqual(bridge.callsOf('save_settings'), [], 'nothing saved without a base');
  await page.waitForFunction(() => !document.getElementById('btn-save-settings').disabled);
  await page.click('#btn-save-settings');
  await page.waitForFunction(() => document.getElementById('settings-save-status').textContent === 'Failed to save settings.');
}, {
  answers: mainPageAnswers({
    get_settings: (args, n) => {
      if (n === 2) throw 'settings unreadable';
      return config();
    },
  }),
  // An error that is not a text.
  rejects: { save_settings: null },
});

pageTest('a save after a failed load reads the settings first and saves over that answer', async ({ page, bridge }) => {
  await openSettings(page, bridge);
  assert.equal(await page.evaluate(() => document.getElementById('setting-platform').value), 'NA');
  await page.click('#btn-save-settings');
  const sent = await saved(page, bridge, 1);
  assert.equal(sent.lastGameName, 'Known');
  assert.equal(sent.platform, 'NA', 'the form value, not the read one');
  assert.equal(bridge.callsOf('get_settings').length, 3);
}, {
  answers: mainPageAnswers({
    get_settings: (args, n) => {
      if (n < 2) throw 'not yet';
      return config({ lastGameName: 'Known', platform: 'KR' });
    },
    save_settings: null,
  }),
});

pageTest('a second click while a save runs is ignored; the status stays three seconds after the later of two saves', async ({ page, bridge }) => {
  const first = deferred();
  bridge.answer('save_settings', (args, n) => (n === 0 ? first.promise : null));
  await openSettings(page, bridge);
  await pauseClock(page);
  await page.click('#btn-save-settings');
  await waitCalls(page, bridge, 'save_settings', 1);
  assert.equal(await page.$eval('#btn-save-settings', (b) => b.disabled), true);
  assert.equal(await isHidden(page, '#btn-save-settings .btn-text'), true);
  assert.equal(await isHidden(page, '#btn-save-settings .btn-loader'), false);
  await page.click('#btn-save-settings', { force: true });
  await page.evaluate(() => document.getElementById('btn-save-settings').click());
  first.resolve(null);
  await page.waitForFunction(() => !document.getElementById('btn-save-settings').disabled);
  assert.equal(bridge.callsOf('save_settings').length, 1);
  assert.equal(await visibleText(page, '#settings-save-status'), 'SETTINGS SAVED');

  await page.clock.runFor(2000);
  await page.click('#btn-save-settings');
  await saved(page, bridge, 2);
  await page.clock.runFor(1500);
  assert.equal(await isHidden(page, '#settings-save-status'), false, 'the first save\'s hide was cancelled');
  await page.clock.runFor(1600);
  assert.equal(await isHidden(page, '#settings-save-status'), true);
}, { clock: true, answers: mainPageAnswers({ get_settings: config() }) });

pageTest('choosing a theme applies and stores it at once, without a save', async ({ page, bridge }) => {
  await openSettings(page, bridge);
  await page.selectOption('#setting-theme', 'light-green');
  assert.equal(await page.getAttribute('html', 'data-theme'), 'light-green');
  assert.equal(await page.evaluate(() => localStorage.getItem('tavrix-theme')), 'light-green');
  assert.equal(await page.$eval('body', (b) => getComputedStyle(b).backgroundColor), 'rgb(240, 250, 242)');
  await page.click('#btn-back');
  assert.equal(await page.getAttribute('html', 'data-theme'), 'light-green');
  assert.deepEqual(bridge.callsOf('save_settings'), []);
  await openSettings(page, bridge);
  assert.equal((await form(page)).theme, 'light-green');
}, { answers: mainPageAnswers({ get_settings: config({ theme: 'dark-blue' }) }) });
