// What the five in-game overlays and the post-game page share: their markup and fonts, the context-menu block,
// the drag bar and close button, and the wait for a bridge that comes up late.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { test } from 'node:test';
import { pageSuite } from './support/harness.mjs';
import { THEMES, TOKENS } from './support/palette.mjs';
import { ALL, LateBridge, OVERLAYS, PAGE_TEXT, QUIET, SMALL_PAGES, calls, settle, smallPage, tick, until } from './overlays/support.mjs';

const { env, pageTest } = pageSuite();

const CONTEXT_MENU_BLOCK = "document.addEventListener('contextmenu', (e) => { e.preventDefault(); e.stopPropagation(); }, true)";

test('every overlay carries the one context-menu block, admitted by its digest; the other pages have none', () => {
  const digest = `'sha256-${crypto.createHash('sha256').update(CONTEXT_MENU_BLOCK).digest('base64')}'`;
  assert.equal(CONTEXT_MENU_BLOCK.length, 99);
  for (const name of ALL) {
    const key = SMALL_PAGES[name].path.replace(/\?.*$/, '');
    const markup = env.server.files.get(key).toString('utf8');
    const inline = [...markup.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
    const policy = env.server.policies[key];
    if (name === 'postgame') {
      assert.deepEqual(inline, [], key);
      assert.ok(!policy.includes(digest), key);
    } else {
      assert.deepEqual(inline, [CONTEXT_MENU_BLOCK], key);
      assert.ok(policy.includes(digest), key);
    }
    assert.ok(!env.server.policies['/index.html'].includes(digest));
    // The page's own script is the last element of the body, after the block.
    assert.match(markup, new RegExp(`<script src="${key.slice(1).replace('.html', '.js')}"></script>\\s*</body>`), key);
  }
});

// Names the small pages' scripts declare at their top level.
const PAGE_NAMES = [
  'PAGE', 'init', 'poll', 'startPolling', 'stopPolling', 'invokeWithTimeout', 'escapeHTML', 'isBridgeReady', 'applySettings',
  'pollBusy', 'settingsCounter', 'pollInterval', 'overlayEl', 'contentEl', 'storedTheme', 'findLocalPlayer', 'championIndex',
  'formatTime', 'renderTimers', 'renderSkillOrder', 'SKILL_COLORS', 'champNameToId', 'cachedChampionId', 'activeTimers',
  'OBJECTIVES', 'RESPAWN', 'parseObjectiveEvents', 'getUrgencyClass', 'render', 'cachedBenchmark', 'loadData', 'checkGameStarted',
  'dataLoaded', 'gameStarted', 'playerList', 'countdownEl', 'secondsLeft', 'countdownInterval', 'ddragonVersion', 'formatNumber',
  'champIconUrl', 'renderPlayers', 'startCountdown', 'loadPostgameData',
];

for (const name of ALL) {
  pageTest(`${name}: markup, fonts and the page's own files`, async ({ page, outside }) => {
    const p = SMALL_PAGES[name];
    const dom = await page.evaluate((content) => ({
      title: document.title,
      lang: document.documentElement.lang,
      content: (() => { const el = document.getElementById(content); return el && el.className; })(),
      dragBars: [...document.querySelectorAll('.drag-bar')].map((el) => el.hasAttribute('data-tavrix-drag-region')),
      close: (() => { const b = document.getElementById('close-btn'); return b && [b.className, b.textContent]; })(),
      overlay: !!document.getElementById('overlay'),
      sheets: [...document.querySelectorAll('link[rel=stylesheet]')].map((l) => l.href),
      preconnect: [...document.querySelectorAll('link[rel=preconnect]')].map((l) => [l.href, l.hasAttribute('crossorigin')]),
    }), p.content);
    assert.equal(dom.title, PAGE_TEXT[name].title);
    assert.equal(dom.lang, 'en');
    assert.equal(dom.content, p.content);
    assert.deepEqual(dom.close, PAGE_TEXT[name].close ? ['overlay-close-btn', '×'] : null);
    assert.deepEqual(dom.dragBars, name === 'postgame' ? [] : [true]);
    assert.equal(dom.overlay, name !== 'postgame');
    assert.deepEqual(dom.preconnect, [['https://fonts.googleapis.com/', false], ['https://fonts.gstatic.com/', true]]);
    const families = name === 'postgame' ? 'family=Rajdhani:wght@400;500;600;700&family=Share+Tech+Mono&display=swap'
      : 'family=Share+Tech+Mono&display=swap';
    assert.deepEqual(dom.sheets, [`https://fonts.googleapis.com/css2?${families}`,
      env.server.url(p.path.replace(/\.html.*$/, '.css'))]);
    assert.ok(outside.requests.includes(`https://fonts.googleapis.com/css2?${families}`));
    // The script runs as one closed unit in strict mode: none of its names is seen from the page's global scope.
    const script = env.server.files.get(p.path.replace(/\.html.*$/, '.js')).toString('utf8');
    assert.ok(script.startsWith("(() => {\n'use strict';\n"), script.slice(0, 40));
    const leaked = [];
    for (const global of PAGE_NAMES) {
      if (await page.evaluate(`typeof ${global} !== 'undefined'`)) leaked.push(global);
    }
    assert.deepEqual(leaked, []);
  }, smallPage(name, { answers: QUIET[name] }));
}

for (const name of OVERLAYS) {
  pageTest(`${name}: no context menu anywhere; the drag bar moves the window${PAGE_TEXT[name].close ? '; the close button closes it' : ''}`, async ({ page, bridge }) => {
    // The block cancels the menu in the capture phase, before any listener below the document sees it.
    const seen = await page.evaluate(() => {
      let reached = false;
      document.body.addEventListener('contextmenu', () => { reached = true; });
      const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      document.querySelector('.drag-bar').dispatchEvent(e);
      return { prevented: e.defaultPrevented, reached };
    });
    assert.deepEqual(seen, { prevented: true, reached: false });
    // A press on the drag bar starts moving the window; a double click toggles maximized.
    const bar = await page.locator('.drag-bar').boundingBox();
    assert.equal(bar.height, name === 'loading' ? 8 : 6);
    await page.mouse.click(bar.x + bar.width / 2, bar.y + bar.height / 2);
    await page.mouse.dblclick(bar.x + bar.width / 2, bar.y + bar.height / 2);
    await until(() => bridge.windowOps.length >= 3, 'the window operations');
    const ops = ['start_dragging', 'start_dragging', 'internal_toggle_maximize'];
    assert.deepEqual(bridge.windowOps, ops);
    if (PAGE_TEXT[name].close) {
      await page.click('#close-btn');
      await until(() => bridge.windowOps.length >= 4, 'the close');
      assert.deepEqual(bridge.windowOps, [...ops, 'close']);
    }
  }, smallPage(name, { answers: QUIET[name] }));
}

// A bridge that comes up late: nothing happens until it is there, then the page starts at the next retry.
for (const name of ALL) {
  const retry = name === 'postgame' ? 100 : 200;
  pageTest(`${name}: a late bridge delays the start to the first retry after it`, async ({ page, bridge }) => {
    const content = SMALL_PAGES[name].content;
    for (let i = 0; i < 5; ++i) await tick(page, retry);
    assert.deepEqual(bridge.commandNames(), []);
    assert.equal(await page.evaluate((id) => document.getElementById(id).innerHTML, content), '');
    await bridge.release();
    await settle(page);
    assert.deepEqual(bridge.commandNames(), []);
    await tick(page, retry);
    const first = name === 'postgame' ? 'get_postgame_scores' : 'get_settings';
    await calls(page, bridge, first, 1);
  }, smallPage(name, { answers: QUIET[name], bridge: new LateBridge({ label: SMALL_PAGES[name].label }) }));
}

// The frame of the five overlays: one rounded panel and nothing painted around it, the close button in the top
// right corner of the panel (inside its border), and the one-line state message (14 px on the flash-timer and loading-screen pages, else 13 px).
const IDLE_SIZE = { overlay: '14px', skill: '13px', objective: '13px', benchmark: '13px', loading: '14px' };
for (const name of OVERLAYS) {
  pageTest(`${name}: the frame styles`, async ({ page }) => {
    await until(() => page.evaluate(() => !!document.querySelector('.overlay-idle')), 'the state message');
    const shown = await page.evaluate(() => {
      const css = (el) => getComputedStyle(el);
      const panel = document.getElementById('overlay');
      const p = css(panel);
      const box = panel.getBoundingClientRect();
      const idle = css(document.querySelector('.overlay-idle'));
      const btn = document.getElementById('close-btn');
      const b = btn && css(btn);
      const bbox = btn && btn.getBoundingClientRect();
      return {
        around: [css(document.documentElement).backgroundColor, css(document.body).backgroundColor, css(document.body).overflow,
          css(document.body).userSelect, css(document.body).margin],
        panel: [p.display, p.flexDirection, p.overflow, p.borderTopWidth, p.borderTopStyle, p.borderTopColor, p.borderTopLeftRadius,
          box.width === window.innerWidth && box.height === window.innerHeight],
        bar: [css(document.querySelector('.drag-bar')).backgroundColor, css(document.querySelector('.drag-bar')).cursor,
          css(document.querySelector('.drag-bar')).flexShrink],
        close: btn && [b.position, Math.round(box.right - panel.clientLeft - bbox.right), Math.round(bbox.top - box.top - panel.clientTop), bbox.width, bbox.height, b.color,
          b.fontSize, b.zIndex, b.backgroundColor, b.borderTopStyle],
        idle: [idle.color, idle.opacity, idle.fontSize, idle.letterSpacing, idle.justifyContent, idle.alignItems, idle.flexGrow],
      };
    });
    const theme = THEMES['dark-cyber'];
    const tokenOf = (t) => theme[TOKENS.indexOf(t)];
    assert.deepEqual(shown.around, ['rgba(0, 0, 0, 0)', 'rgba(0, 0, 0, 0)', 'hidden', 'none', '0px']);
    assert.deepEqual(shown.panel, ['flex', 'column', 'hidden', '1px', 'solid', tokenOf('--cp-border-glow'), '4px', true]);
    assert.deepEqual(shown.bar, ['rgb(16, 65, 65)', 'grab', '0']);
    assert.deepEqual(shown.close, PAGE_TEXT[name].close
      ? ['absolute', 2, 2, 20, 20, 'rgb(140, 140, 168)', '16px', '10', 'rgba(0, 0, 0, 0)', 'none'] : null);
    assert.deepEqual(shown.idle, ['rgb(59, 226, 226)', '0.6', IDLE_SIZE[name], '1px', 'center', 'center', '1']);
  }, smallPage(name, { answers: QUIET[name] }));
}
