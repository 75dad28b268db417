// Themes: the ten palettes in each of the seven stylesheets (with each sheet's own differences), the theme read
// from local storage as the page's first write, before its first paint, and switching it.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { test } from 'node:test';
import { pageSuite } from './support/harness.mjs';
import { mainPageAnswers } from './support/main-page.mjs';
import { pieceInstance } from './support/units.mjs';
import { DARK, LIGHT, THEMES, TOKENS } from './support/palette.mjs';

const { env, pageTest } = pageSuite();

const FONT_UI = "'Rajdhani', 'Segoe UI', system-ui, sans-serif";
const FONT_MONO = "'Share Tech Mono', 'Cascadia Code', 'Consolas', monospace";
const OVERLAYS = ['overlay.css', 'skill-overlay.css', 'objective-overlay.css', 'benchmark-overlay.css', 'loading-insights.css'];
const SHEETS = ['styles.css', 'postgame.css', ...OVERLAYS];

// What each sheet declares in a theme, from the main palette and the sheet's own differences.
function expected(sheet, theme) {
  const dark = DARK.includes(theme);
  const root = theme === 'dark-cyber';
  const out = Object.fromEntries(TOKENS.map((t, i) => [t, THEMES[theme][i]]));
  const overlay = OVERLAYS.includes(sheet);
  out['--font-ui'] = overlay ? '' : FONT_UI;
  out['--font-mono'] = FONT_MONO;
  out['--clip-corner'] = sheet === 'styles.css' ? '12px' : '';
  if (overlay) out['--cp-grid-color'] = '';
  out['--cp-warning'] = sheet === 'objective-overlay.css' ? (dark ? '#FFC107' : '#e6a000') : '';
  const blue = sheet === 'loading-insights.css';
  out['--cp-team-blue'] = blue ? (dark ? '#4a9eff' : '#1565c0') : '';
  out['--cp-team-blue-bg'] = blue ? (dark ? 'rgba(74, 158, 255, 0.1)' : 'rgba(21, 101, 192, 0.08)') : '';
  out['--cp-team-blue-border'] = blue ? (dark ? 'rgba(74, 158, 255, 0.2)' : 'rgba(21, 101, 192, 0.2)') : '';
  if (blue) out['--cp-overlay-bg'] = out['--cp-overlay-bg'].replace(/0\.88\)$/, '0.90)').replace(/0\.92\)$/, '0.94)');
  void root;
  return out;
}

const ALL_TOKENS = [...TOKENS, '--font-ui', '--font-mono', '--clip-corner', '--cp-warning', '--cp-team-blue',
  '--cp-team-blue-bg', '--cp-team-blue-border'];

pageTest('each of the seven stylesheets carries the ten palettes with its own differences', async ({ page }) => {
  for (const sheet of SHEETS) {
    await page.setContent(`<style>${env.server.files.get(`/${sheet}`).toString('utf8')}</style>`);
    for (const theme of [...DARK, ...LIGHT]) {
      const got = await page.evaluate(([t, tokens]) => {
        if (t === 'dark-cyber') document.documentElement.removeAttribute('data-theme');
        else document.documentElement.setAttribute('data-theme', t);
        const cs = getComputedStyle(document.documentElement);
        return Object.fromEntries(tokens.map((k) => [k, cs.getPropertyValue(k).trim()]));
      }, [theme, ALL_TOKENS]);
      assert.deepEqual(got, expected(sheet, theme), `${sheet} ${theme}`);
    }
  }
}, { answers: mainPageAnswers() });

function rgb(hex) {
  const n = parseInt(hex.slice(1), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

pageTest('the palette rules hold in every theme: victory is the accent, defeat the negative, glows by family', async () => {
  for (const theme of [...DARK, ...LIGHT]) {
    const v = Object.fromEntries(TOKENS.map((t, i) => [t, THEMES[theme][i]]));
    const dark = DARK.includes(theme);
    assert.equal(v['--cp-win'], v['--cp-cyan'], theme);
    assert.equal(v['--cp-loss'], v['--cp-red'], theme);
    const rgba = (hex, a) => `rgba(${rgb(hex).join(', ')}, ${a})`;
    assert.equal(v['--cp-cyan-glow'], rgba(v['--cp-cyan'], dark ? 0.3 : 0.15), theme);
    assert.equal(v['--cp-border-glow'], rgba(v['--cp-cyan'], dark ? 0.2 : 0.15), theme);
    assert.equal(v['--cp-grid-color'], rgba(v['--cp-cyan'], dark ? 0.02 : 0.04), theme);
    assert.equal(v['--cp-red-glow'], rgba(v['--cp-red'], dark ? 0.3 : 0.15), theme);
    assert.equal(v['--cp-overlay-bg'], rgba(v['--cp-bg'], dark ? 0.88 : 0.92), theme);
    if (dark) assert.deepEqual([v['--cp-red'], v['--cp-red-dim'], v['--cp-success']], ['#ff6b6b', '#5c1818', '#4CAF50'], theme);
    else assert.deepEqual([v['--cp-bg-card'], v['--cp-success']], ['#ffffff', '#2e7d32'], theme);
  }
  assert.deepEqual([THEMES['dark-red'][16], THEMES['dark-red'][17]], ['#f06060', '#ff6b6b']);
}, { answers: mainPageAnswers() });

// Records the page's first attribute write anywhere in the document (elements the parser creates write none), so
// the theme must be the first thing the page does, and when it came: the browser's paint timing tells when it
// first painted, which must be later (nothing is drawn before the page script's first statement has set it).
const themeProbe = async (ctx) => {
  await ctx.context.addInitScript(() => {
    new MutationObserver((records) => {
      if (window.__themeSet) return;
      const first = records[0];
      window.__themeSet = {
        attribute: first.attributeName,
        element: first.target.nodeName,
        theme: document.documentElement.getAttribute('data-theme'),
        beforeReady: document.readyState === 'loading',
        at: performance.now(),
      };
    }).observe(document, { attributes: true, subtree: true });
  });
};

// The main page has no inline script: its policy admits the seven script files by their digests and nothing else.
test('the main page carries no inline script and its policy no digest beyond the script files\'', () => {
  const markup = env.server.files.get('/index.html').toString('utf8');
  assert.deepEqual([...markup.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)].map((m) => [m[1].trim(), m[2]]), [['src="main.js"', '']]);
  const files = [...env.server.files.keys()].filter((k) => k.endsWith('.js')).sort()
    .map((k) => `'sha256-${crypto.createHash('sha256').update(env.server.files.get(k)).digest('base64')}'`);
  assert.equal(files.length, 7);
  assert.deepEqual(env.server.policies['/index.html'].match(/'sha256-[^']+'/g), files);
});

// The page script at the end of the body arriving late, as on a loaded machine: the page must not paint first.
const lateScript = async (ctx) => {
  await themeProbe(ctx);
  await ctx.context.route((url) => url.pathname === '/main.js', async (route) => {
    await new Promise((r) => setTimeout(r, 1500));
    await route.continue();
  });
};

for (const [label, options, theme, background] of [
  ['a stored theme', { storage: { 'tavrix-theme': 'light-pink' } }, 'light-pink', 'rgb(254, 240, 243)'],
  ['a stored theme and a page script that arrives late', { storage: { 'tavrix-theme': 'light' }, beforeLoad: lateScript },
    'light', 'rgb(240, 240, 245)'],
  ['no stored theme', {}, 'dark-cyber', 'rgb(13, 13, 20)'],
  ['an empty stored theme', { storage: { 'tavrix-theme': '' } }, 'dark-cyber', 'rgb(13, 13, 20)'],
  ['an unknown stored theme (the root palette shows)', { storage: { 'tavrix-theme': 'neon' } }, 'neon', 'rgb(13, 13, 20)'],
  ['a failing local storage', { storageFails: true }, 'dark-cyber', 'rgb(13, 13, 20)'],
]) {
  pageTest(`the theme before anything else: ${label}`, async ({ page }) => {
    await page.waitForFunction(() => window.__themeSet !== undefined && performance.getEntriesByName('first-paint').length > 0);
    const seen = await page.evaluate(() => ({
      set: window.__themeSet,
      paint: performance.getEntriesByName('first-paint')[0].startTime,
      background: getComputedStyle(document.body).backgroundColor,
    }));
    const { at, ...set } = seen.set;
    assert.deepEqual(set, { attribute: 'data-theme', element: 'HTML', theme, beforeReady: true });
    assert.ok(at < seen.paint, `set at ${at} ms, first paint at ${seen.paint} ms`);
    assert.equal(seen.background, background);
    assert.equal(await page.getAttribute('html', 'data-theme'), theme);
  }, { beforeLoad: themeProbe, ...options, answers: mainPageAnswers() });
}

pageTest('switching the theme recolours at once and keeps the choice; an empty choice is the default', async ({ page }) => {
  await page.evaluate(pieceInstance('main.js', ['10-state.js', '20-helpers.js'], ['applyTheme']));
  await page.evaluate(() => window.__unit.applyTheme('light-green'));
  assert.equal(await page.getAttribute('html', 'data-theme'), 'light-green');
  assert.equal(await page.evaluate(() => localStorage.getItem('tavrix-theme')), 'light-green');
  assert.equal(await page.$eval('body', (b) => getComputedStyle(b).backgroundColor), 'rgb(240, 250, 242)');
  assert.equal(await page.$eval('.app-title .accent', (b) => getComputedStyle(b).color), 'rgb(39, 105, 42)');
  await page.evaluate(() => window.__unit.applyTheme(''));
  assert.equal(await page.getAttribute('html', 'data-theme'), 'dark-cyber');
  assert.equal(await page.evaluate(() => localStorage.getItem('tavrix-theme')), 'dark-cyber');
  await page.reload();
  assert.equal(await page.getAttribute('html', 'data-theme'), 'dark-cyber');
}, { answers: mainPageAnswers(), storage: { 'tavrix-theme': 'dark-blue' } });

pageTest('a failing local storage still lets the theme switch for the page\'s life', async ({ page }) => {
  await page.evaluate(pieceInstance('main.js', ['10-state.js', '20-helpers.js'], ['applyTheme']));
  await page.evaluate(() => window.__unit.applyTheme('light'));
  assert.equal(await page.getAttribute('html', 'data-theme'), 'light');
  assert.equal(await page.$eval('body', (b) => getComputedStyle(b).backgroundColor), 'rgb(240, 240, 245)');
}, { answers: mainPageAnswers(), storageFails: true });

pageTest('the web fonts: preconnects to both hosts, then the style sheet with both families and swap display', async ({ page, outside }) => {
  const links = await page.$$eval('head link', (els) => els.map((l) => [l.rel, l.getAttribute('href'), l.hasAttribute('crossorigin')]));
  assert.deepEqual(links, [
    ['preconnect', 'https://fonts.googleapis.com', false],
    ['preconnect', 'https://fonts.gstatic.com', true],
    ['stylesheet', 'https://fonts.googleapis.com/css2?family=Rajdhani:wght@400;500;600;700&family=Share+Tech+Mono&display=swap', false],
    ['stylesheet', 'styles.css', false],
  ]);
  assert.ok(outside.requests.some((u) => u.startsWith('https://fonts.googleapis.com/css2?')));
  assert.equal(await page.$eval('body', (b) => getComputedStyle(b).fontFamily), 'Rajdhani, "Segoe UI", system-ui, sans-serif');
}, { answers: mainPageAnswers() });

// A face of the interface family as the font service's sheet declares it; its file answers 404, so the text stays
// in the fallback face and only the sheet's own rule shows that it applies.
const FONT_SHEET = "@font-face { font-family: 'Rajdhani'; font-style: normal; font-weight: 400; font-display: swap;"
  + " src: url(https://fonts.gstatic.com/s/rajdhani/v1/face.woff2) format('woff2'); }";

for (const [label, sheetFirst] of [
  ['the page script runs while the style sheet is still on its way', false],
  ['the style sheet has loaded before the page script runs', true],
]) {
  let releaseSheet;
  let releaseScript;
  pageTest(`the web-font style sheet holds back no paint and applies once loaded: ${label}`, async ({ page, bridge }) => {
    const rajdhaniFaces = () => page.evaluate(() => [...document.fonts].filter((f) => f.family.replace(/["']/g, '') === 'Rajdhani').length);
    const media = () => page.$eval('#web-fonts', (l) => (l.sheet ? l.sheet.media.mediaText : l.media));
    if (sheetFirst) {
      releaseSheet(FONT_SHEET);
      await page.waitForFunction(() => document.getElementById('web-fonts').sheet !== null);
      assert.equal(await media(), 'print');
      releaseScript();
    } else {
      // The page, its text included, is drawn while the sheet is held: in the fallback face, with no face of the
      // web font known yet.
      await page.waitForFunction(() => performance.getEntriesByName('first-contentful-paint').length > 0);
      for (let i = 0; i < 600 && bridge.callsOf('get_settings').length === 0; ++i) await new Promise((r) => setTimeout(r, 50));
      assert.ok(bridge.callsOf('get_settings').length > 0, 'the page script has started');
      assert.equal(await media(), 'print');
      assert.equal(await rajdhaniFaces(), 0);
      releaseSheet(FONT_SHEET);
    }
    await page.waitForFunction(() => { const l = document.getElementById('web-fonts'); return l.sheet && l.sheet.media.mediaText === 'all'; });
    assert.equal(await rajdhaniFaces(), 1);
    const sheet = await page.evaluate(() => [...document.styleSheets].filter((s) => s.href && s.href.includes('/css2?'))
      .map((s) => [s.ownerNode.id, s.media.mediaText, s.disabled]));
    assert.deepEqual(sheet, [['web-fonts', 'all', false]]);
    assert.equal(await page.$eval('body', (b) => getComputedStyle(b).fontFamily), 'Rajdhani, "Segoe UI", system-ui, sans-serif');
  }, {
    wait: false,
    answers: mainPageAnswers(),
    beforeLoad: async ({ outside, page }) => {
      releaseSheet = outside.holdFontSheet();
      if (!sheetFirst) return;
      const script = new Promise((resolve) => { releaseScript = resolve; });
      await page.route((url) => url.pathname === '/main.js', async (route) => {
        await script;
        await route.continue();
      });
    },
  });
}
