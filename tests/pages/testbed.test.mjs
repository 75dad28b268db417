// The test bed itself: the server answers like the program's page protocol, every page runs under the program's
// policy, and the stub bridge answers, records and refuses as the page tests rely on.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { test } from 'node:test';
import { pageSuite } from './support/harness.mjs';
import { requestKey } from './support/server.mjs';
import { unknownCommandText } from './support/bridge.mjs';
import { cspViolations } from './support/browser.mjs';
import { mainPageAnswers } from './support/main-page.mjs';
import { AUDIT_SCRIPT } from './support/audit.mjs';

const { env, pageTest } = pageSuite();

test('request keys follow the page protocol', () => {
  const cases = [
    ['', '/index.html'], ['/', '/index.html'], ['/main.js', '/main.js'], ['/settings/', '/settings'],
    ['/post%67ame.html', '/postgame.html'], ['//a/./b', '/a/b'], ['/%zz', '/%zz'], ['/a%2Fb', '/a/b'],
  ];
  for (const [input, key] of cases) assert.equal(requestKey(input), key, input);
});

test('the server answers with the fallbacks, content types and the policy of each page', async () => {
  const cases = [
    // path, key that answers, content type
    ['/', '/index.html', 'text/html'],
    ['/index.html?x=1#y', '/index.html', 'text/html'],
    ['/settings', '/index.html', 'text/html'],
    ['/missing.js', '/index.html', 'text/html'],
    ['/styles.css', '/styles.css', 'text/css'],
    ['/sty%6Ces.css', '/styles.css', 'text/css'],
    ['/STYLES.css', '/index.html', 'text/html'],
    ['/main.js', '/main.js', 'text/javascript'],
  ];
  for (const [p, key, type] of cases) {
    const res = await fetch(env.server.origin + p);
    assert.equal(res.status, 200, p);
    assert.equal(res.headers.get('content-type'), type, p);
    assert.deepEqual(Buffer.from(await res.arrayBuffer()), env.server.files.get(key), p);
    const policy = res.headers.get('content-security-policy');
    if (type === 'text/html') assert.equal(policy, env.server.policies[key], p);
    else assert.equal(policy, null, p);
  }
});

test('the policy admits each script file by the digest of its staged bytes', () => {
  const policy = env.server.policies['/index.html'];
  assert.match(policy, /^default-src 'self'; script-src 'self' 'unsafe-inline' /);
  for (const [key, bytes] of env.server.files) {
    if (!key.endsWith('.js')) continue;
    const digest = `'sha256-${crypto.createHash('sha256').update(bytes).digest('base64')}'`;
    assert.ok(policy.includes(digest), `${key} is admitted`);
  }
  assert.match(policy, /img-src 'self' https:\/\/ddragon\.leagueoflegends\.com https:\/\/raw\.communitydragon\.org data:/);
});

pageTest('the policy refuses inline handlers, inline scripts and outside hosts; the picture services load', async ({ page, outside }) => {
  const result = await page.evaluate(async () => {
    const box = document.createElement('div');
    document.body.append(box);
    box.innerHTML = '<img id="t-handler" src="data:," onerror="window.__pwned = 1">';
    const script = document.createElement('script');
    script.textContent = 'window.__pwned = 2';
    document.body.append(script);
    const load = (src) => new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve(img.naturalWidth);
      img.onerror = () => resolve('error');
      img.src = src;
    });
    const allowed = await load('https://ddragon.leagueoflegends.com/cdn/14.1.1/img/item/1001.png');
    const other = await load('https://images.example.com/x.png');
    const external = await new Promise((resolve) => {
      const s = document.createElement('script');
      s.onload = () => resolve('loaded');
      s.onerror = () => resolve('error');
      s.src = 'https://ddragon.leagueoflegends.com/x.js';
      document.body.append(s);
    });
    await new Promise((r) => setTimeout(r, 50));
    return { pwned: window.__pwned ?? null, allowed, other, external };
  });
  assert.deepEqual(result, { pwned: null, allowed: 1, other: 'error', external: 'error' });
  const directives = (await cspViolations(page)).map((v) => v.directive).sort();
  assert.deepEqual(directives, ['img-src', 'script-src-attr', 'script-src-elem', 'script-src-elem']);
  assert.deepEqual(outside.imageRequests(), ['https://ddragon.leagueoflegends.com/cdn/14.1.1/img/item/1001.png']);
}, { allowViolations: true, answers: mainPageAnswers() });

pageTest('the stub bridge answers from the table, records every call and rejects unknown commands loudly', async ({ page, bridge }) => {
  bridge.answer('echo', (args, n) => ({ args, n }));
  bridge.reject('broken', 'Player not found');
  bridge.answer('thrower', () => { throw 'Rate limit exceeded'; });
  const out = await page.evaluate(async () => {
    const api = window.tavrix.core;
    const settle = (p) => p.then((v) => ({ ok: v }), (e) => ({ err: e }));
    return [
      await settle(api.invoke('echo', { a: 1 })),
      await settle(api.invoke('echo')),
      await settle(api.invoke('broken', {})),
      await settle(api.invoke('thrower', {})),
      await settle(api.invoke('no_such_command', {})),
    ];
  });
  assert.deepEqual(out, [
    { ok: { args: { a: 1 }, n: 0 } }, { ok: { args: {}, n: 1 } }, { err: 'Player not found' },
    { err: 'Rate limit exceeded' }, { err: unknownCommandText('no_such_command') },
  ]);
  assert.deepEqual(bridge.callsOf('echo'), [{ a: 1 }, {}]);
  assert.deepEqual(bridge.unknown, ['no_such_command']);
}, { allowUnknown: ['no_such_command'], answers: mainPageAnswers() });

pageTest('delays run on the page clock; events reach listeners; window operations are recorded', async ({ page, bridge }) => {
  bridge.answer('slow', 'done', { delay: 5000 });
  await page.evaluate(() => {
    window.__slow = 'pending';
    window.tavrix.core.invoke('slow', {}).then((v) => { window.__slow = v; });
    return window.tavrix.event.listen('testbed-event', (e) => { window.__event = e.payload; });
  });
  await page.clock.runFor(4000);
  assert.equal(await page.evaluate(() => window.__slow), 'pending');
  await page.clock.runFor(1000);
  await page.waitForFunction(() => window.__slow === 'done');
  assert.equal(await bridge.emit('testbed-event', { gameId: 1, name: '<b>x</b>' }), 1);
  assert.deepEqual(await page.evaluate(() => window.__event), { gameId: 1, name: '<b>x</b>' });
  await page.evaluate(() => window.tavrix.window.current().minimize());
  assert.deepEqual(bridge.windowOps, ['minimize']);
}, { clock: true, answers: mainPageAnswers() });

// The audit of drawn pages finds characters that no face draws, wherever the text lies, and passes the scripts the
// set-up's faces cover (Latin, Korean, Japanese, Chinese, the page's own signs) in both stacks.
pageTest('the drawn-page audit names each character no face draws, and none of the scripts the faces cover', async ({ page }) => {
  await page.evaluate(AUDIT_SCRIPT);
  const cases = [
    // text, the characters named
    ['Widenameswidenam', []],
    ['대한민국최고의미드라이너', []],
    ['ミッドレーンの王様', []],
    ['中路之王永远的传奇', []],
    ['Défaite — 3 • 4 · 5…', []],
    ['Flash 🔥', []],
    ['Ahri \u{12000}', ['U+12000']],
    ['\u{13000} and \u0379 and \u{13000}', ['U+13000', 'U+0379']],
  ];
  const found = await page.evaluate((texts) => {
    const box = document.createElement('div');
    box.id = 'audit-probe';
    box.style.cssText = 'position: fixed; top: 900px; left: 0; background: #fff; color: #000';
    for (const [i, text] of texts.entries()) {
      const line = document.createElement('p');
      line.dataset.case = String(i);
      line.style.fontFamily = i % 2 ? 'var(--font-mono)' : 'var(--font-ui)';
      line.textContent = text;
      box.append(line);
    }
    document.body.append(box);
    return window.__tavrixAudit({}).missing.filter((m) => m.element === 'p');
  }, cases.map(([text]) => text));
  assert.deepEqual(found.map((m) => [m.text, m.char]), cases.flatMap(([text, chars]) => chars.map((c) => [text, c])));
}, { answers: mainPageAnswers() });
