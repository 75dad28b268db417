// The theme of the small pages: read first from the key all windows share, kept while the page is open, and the
// palette of every theme as each page's stylesheet declares it.
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { THEMES } from './overlays/palette.mjs';
import { ALL, QUIET, settle, smallPage } from './overlays/support.mjs';

const { pageTest } = pageSuite();

// Theme: read first, from the key all windows share; an open page keeps the theme it loaded with.
async function shownTheme(page) {
  return page.evaluate(() => ({
    theme: document.documentElement.getAttribute('data-theme'),
    cyan: getComputedStyle(document.documentElement).getPropertyValue('--cp-cyan').trim(),
    bg: getComputedStyle(document.documentElement).getPropertyValue('--cp-bg').trim(),
  }));
}
const palette = (theme, shownAs = theme) => ({ theme: shownAs, cyan: THEMES[theme]['--cp-cyan'], bg: THEMES[theme]['--cp-bg'] });

for (const name of ALL) {
  pageTest(`${name}: the stored theme is taken when the page loads, and kept while it stays open`, async ({ page }) => {
    assert.deepEqual(await shownTheme(page), palette('dark-cyber'));
    // Chosen meanwhile in the main window: reaches the page at its next load only.
    await page.evaluate(() => localStorage.setItem('tavrix-theme', 'light-pink'));
    await settle(page);
    assert.deepEqual(await shownTheme(page), palette('dark-cyber'));
    const cases = [
      ['light-pink', palette('light-pink')],
      ['', palette('dark-cyber')],
      // An id that no block names: the attribute takes it, the root palette stays.
      ['neon', palette('dark-cyber', 'neon')],
    ];
    for (const [stored, expected] of cases) {
      await page.evaluate((v) => localStorage.setItem('tavrix-theme', v), stored);
      await page.reload();
      assert.deepEqual(await shownTheme(page), expected, JSON.stringify(stored));
    }
  }, smallPage(name, { answers: QUIET[name] }));

  pageTest(`${name}: without local storage the page shows dark-cyber`, async ({ page }) => {
    assert.deepEqual(await shownTheme(page), palette('dark-cyber'));
  }, smallPage(name, { answers: QUIET[name], storageFails: true }));
}

// The palette each stylesheet carries, and what each one lacks or adds.
const MONO = "'Share Tech Mono', 'Cascadia Code', 'Consolas', monospace";
const UI = "'Rajdhani', 'Segoe UI', system-ui, sans-serif";
function expectedTokens(name, theme) {
  const dark = theme.startsWith('dark');
  const t = { ...THEMES[theme] };
  if (name === 'postgame') {
    t['--font-ui'] = UI;
  } else {
    t['--cp-grid-color'] = '';
    t['--font-ui'] = '';
  }
  t['--font-mono'] = MONO;
  t['--clip-corner'] = '';
  t['--cp-warning'] = name === 'objective' ? (dark ? '#FFC107' : '#e6a000') : '';
  t['--cp-team-blue'] = name === 'loading' ? (dark ? '#4a9eff' : '#1565c0') : '';
  t['--cp-team-blue-bg'] = name === 'loading' ? (dark ? 'rgba(74, 158, 255, 0.1)' : 'rgba(21, 101, 192, 0.08)') : '';
  t['--cp-team-blue-border'] = name === 'loading' ? (dark ? 'rgba(74, 158, 255, 0.2)' : 'rgba(21, 101, 192, 0.2)') : '';
  if (name === 'loading') t['--cp-overlay-bg'] = t['--cp-overlay-bg'].replace(dark ? '0.88)' : '0.92)', dark ? '0.9)' : '0.94)');
  return t;
}

for (const name of ALL) {
  pageTest(`${name}: every theme's palette, with this stylesheet's own differences`, async ({ page }) => {
    for (const theme of Object.keys(THEMES)) {
      const expected = expectedTokens(name, theme);
      // Colours are compared as the browser resolves them, font stacks as written.
      const shown = await page.evaluate(([th, tokens]) => {
        const root = document.documentElement;
        root.setAttribute('data-theme', th);
        const probe = document.createElement('i');
        document.body.append(probe);
        const resolve = (value) => {
          probe.style.color = '';
          probe.style.color = value;
          return getComputedStyle(probe).color;
        };
        const out = {};
        for (const [token, want] of Object.entries(tokens)) {
          const have = getComputedStyle(root).getPropertyValue(token).trim();
          const isFont = token.startsWith('--font');
          out[token] = {
            have: have === '' || isFont ? have : resolve(have),
            want: want === '' || isFont ? want : resolve(want),
          };
        }
        probe.remove();
        return out;
      }, [theme, expected]);
      for (const [token, { have, want }] of Object.entries(shown)) assert.equal(have, want, `${theme} ${token}`);
    }
  }, smallPage(name, { answers: QUIET[name] }));
}

