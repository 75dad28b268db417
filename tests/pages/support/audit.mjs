// The drawn pages as a person sees them, at the sizes and in the themes the program allows: each page state is
// opened once per font set (the web fonts, or the fallback faces when the font service cannot be reached), then
// drawn at every size in every theme, measured by support/audit.js inside the page and saved as a screenshot.
import fs from 'node:fs';
import path from 'node:path';
import { DARK, LIGHT } from './palette.mjs';
import { ARTIFACTS_DIR } from './harness.mjs';

export const ALL_THEMES = [...DARK, ...LIGHT];
export const AUDIT_SCRIPT = fs.readFileSync(new URL('./audit.js', import.meta.url), 'utf8');

// Layers above the page by design: toasts, menus, the drop-down lists, the loading overlay.
export const ABOVE = ['#toast-container', '.toast', '#history-menu', '.history-menu', '.select-list', '#loading-overlay', '.loading-overlay'];

// What is measured: contrast, overlaps, wrapped labels, rows of more than one line, content cut off, characters no
// face draws.
export const CHECKS = ['contrast', 'overlaps', 'wraps', 'multiline', 'clipped', 'missing'];

const frames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// Draws the page in each theme at each size and answers the faults found, one line each. Transitions are turned
// off so that a colour read right after a theme change is the theme's and not one on its way.
export async function auditStates(page, { name, sizes, themes = ALL_THEMES, fonts, options = {}, shots = true, before, checks = CHECKS }) {
  await page.evaluate(AUDIT_SCRIPT);
  await page.evaluate(() => {
    const sheet = new CSSStyleSheet();
    sheet.replaceSync('*, *::before, *::after { transition: none !important; animation-play-state: paused !important; }');
    document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
  });
  if (fonts === 'web') {
    await page.waitForFunction(() => document.getElementById('web-fonts')?.sheet?.media.mediaText !== 'print');
    await page.evaluate(() => document.fonts.ready);
  }
  const faults = [];
  for (const [width, height] of sizes) {
    await page.setViewportSize({ width, height });
    for (const theme of themes) {
      await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
      if (before) await before(page, theme);
      await frames(page);
      // Endless animations (the update badge's pulse, the glows) measured at their first frame, the look at rest,
      // not at whatever point of a pulse the pause caught them.
      await page.evaluate(() => document.getAnimations().filter((a) => a.effect?.getComputedTiming().iterations === Infinity).forEach((a) => { a.pause(); a.currentTime = 0; }));
      await frames(page);
      if (fonts === 'web') {
        const loaded = await page.evaluate(() => document.fonts.ready.then(() => [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family)));
        if (!loaded.length) faults.push(`${name} ${width}x${height} ${theme}: no web font loaded`);
      }
      const found = await page.evaluate((o) => window.__tavrixAudit(o), { exclude: ABOVE, ...options });
      const at = `${name} ${width}x${height} ${theme} ${fonts}`;
      if (!found.texts) faults.push(`${at}: no text drawn`);
      if (checks.includes('contrast')) for (const c of found.contrast) faults.push(`${at}: contrast ${c.ratio} < ${c.bound} of "${c.text}" (${c.element}, ${c.color} on ${c.background})`);
      if (checks.includes('overlaps')) for (const o of found.overlaps) faults.push(`${at}: "${o.a}" (${o.aElement}) overlaps "${o.b}" (${o.bElement}) by ${o.width}x${o.height}`);
      if (checks.includes('wraps')) for (const w of found.wraps) faults.push(`${at}: "${w.text}" (${w.element}) wraps onto ${w.lines} lines`);
      if (checks.includes('multiline')) for (const m of found.multiline) faults.push(`${at}: the row "${m.text}" (${m.element}) takes more than one line`);
      if (checks.includes('clipped')) for (const c of found.clipped) faults.push(`${at}: ${c.element} cuts off "${c.text}" without a scroll bar`);
      if (checks.includes('missing')) for (const m of found.missing) faults.push(`${at}: no face draws ${m.char} of "${m.text}" (${m.element})`);
      if (shots && ARTIFACTS_DIR) {
        const file = path.join(ARTIFACTS_DIR, 'pages-audit', `${name}-${theme}-${width}x${height}-${fonts}.png`);
        fs.mkdirSync(path.dirname(file), { recursive: true });
        await page.screenshot({ path: file });
      }
    }
  }
  return [...new Set(faults)];
}
