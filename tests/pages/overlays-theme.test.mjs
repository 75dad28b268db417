// The theme of the small pages: read first from the key all windows share, and kept while the page is open.
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { THEMES, TOKENS } from './support/palette.mjs';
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
const token = (theme, name) => THEMES[theme][TOKENS.indexOf(name)];
const palette = (theme, shownAs = theme) => ({ theme: shownAs, cyan: token(theme, '--cp-cyan'), bg: token(theme, '--cp-bg') });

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
