// Headless Chromium (Debian's package) driven by playwright-core, and the page fixture every page test opens: a
// fresh browser context on the test server, the stub bridge, the outside picture and font hosts answered by routes,
// and a record of page errors and policy violations.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { StubBridge } from './bridge.mjs';

const require = createRequire(import.meta.url);
let chromium;
try {
  ({ chromium } = require('playwright-core'));
} catch (e) {
  throw new Error('playwright-core is not installed in tests/pages (run scripts/install-deps)');
}

// Debian's headless shell: Chromium's engine without the browser's own windows. The full browser in its headless
// mode builds and draws a window with a toolbar for every page, which costs about three times the processor time
// of the pages themselves.
export const CHROMIUM = process.env.TAVRIX_CHROMIUM || '/usr/bin/chromium-headless-shell';

// Without the background-networking switches the browser reaches out on its own; the resolver rule keeps every
// name but the loopback address from resolving, so nothing ever leaves the machine. The renderer-process limit
// lets the browser start fewer renderer processes, so a page opens at less cost (each context still keeps its own
// storage).
export const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1',
  '--renderer-process-limit=1',
];

// One browser per test file; Playwright starts it with a fresh profile directory of its own (--user-data-dir) and
// removes it on close. Every test opens a fresh context in it.
export async function launchBrowser() {
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
}

// A 1×1 transparent PNG.
export const PIXEL_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==', 'base64');

// The outside hosts that the page policy admits, answered by routes: pictures get the 1×1 PNG (or 404 where a
// test says so), the font style sheet an empty sheet (or, held, the test's sheet when the test says), font files
// 404. Every other outside request is aborted.
export class OutsideHosts {
  constructor() {
    this.requests = [];  // every outside address the page asked for
    this.blocked = [];   // addresses of hosts outside the policy's services
    this.missingRules = [];
  }

  // Pictures whose address matches (a RegExp or a function of the URL) answer 404.
  missing(rule) {
    this.missingRules.push(rule);
    return this;
  }

  // The font style sheet is answered only when the test calls the returned function, with the given text.
  holdFontSheet() {
    let release;
    this.fontSheet = new Promise((resolve) => { release = resolve; });
    return (css = '') => release(css);
  }

  // The web fonts as the font service gives them: its style sheet with the faces of both families, their files
  // from the npm packages of the same faces.
  serveWebFonts() {
    this.fontSheet = Promise.resolve(WEB_FONTS.sheet);
    this.fontFiles = WEB_FONTS.files;
    return this;
  }

  imageRequests(fragment = '') {
    return this.requests.filter((u) => /\.(png|jpg|webp)(\?|$)/.test(u) && u.includes(fragment));
  }

  async attach(context, origin) {
    const imageHosts = ['ddragon.leagueoflegends.com', 'raw.communitydragon.org'];
    await context.route(() => true, async (route) => {
      const url = route.request().url();
      if (url.startsWith(origin + '/') || url === origin) return route.continue();
      if (url.startsWith('data:')) return route.continue();
      this.requests.push(url);
      const host = new URL(url).host;
      if (imageHosts.includes(host)) {
        const missing = this.missingRules.some((r) => (typeof r === 'function' ? r(url) : r.test(url)));
        if (missing) return route.fulfill({ status: 404, contentType: 'text/plain', body: 'not found' });
        return route.fulfill({ status: 200, contentType: 'image/png', body: PIXEL_PNG });
      }
      if (host === 'fonts.googleapis.com') {
        const body = this.fontSheet ? await this.fontSheet : '';
        return route.fulfill({ status: 200, contentType: 'text/css', body });
      }
      if (host === 'fonts.gstatic.com') {
        const file = this.fontFiles && this.fontFiles.get(new URL(url).pathname);
        if (file) return route.fulfill({ status: 200, contentType: 'font/woff2', body: fs.readFileSync(file) });
        return route.fulfill({ status: 404, body: '' });
      }
      this.blocked.push(url);
      return route.abort('blockedbyclient');
    });
  }
}

// The faces the pages ask the font service for: Rajdhani 400 to 700 and Share Tech Mono, Latin.
const MODULES = path.join(path.dirname(new URL(import.meta.url).pathname), '..', 'node_modules');
const WEB_FONTS = (() => {
  const files = new Map();
  const faces = [];
  const face = (family, pkg, name, weight) => {
    const file = path.join(MODULES, pkg, 'files', `${name}-latin-${weight}-normal.woff2`);
    const address = `/s/${name}/${weight}.woff2`;
    files.set(address, file);
    faces.push(`@font-face { font-family: '${family}'; font-style: normal; font-weight: ${weight}; font-display: swap; `
      + `src: url(https://fonts.gstatic.com${address}) format('woff2'); }`);
  };
  for (const weight of [400, 500, 600, 700]) face('Rajdhani', '@fontsource/rajdhani', 'rajdhani', weight);
  face('Share Tech Mono', '@fontsource/share-tech-mono', 'share-tech-mono', 400);
  return { sheet: faces.join('\n'), files };
})();

// Runs in the page before its scripts: records policy violations; optionally seeds or breaks local storage.
function pageProbe(options) {
  window.__cspViolations = [];
  document.addEventListener('securitypolicyviolation', (e) => {
    window.__cspViolations.push({ directive: e.effectiveDirective, blocked: e.blockedURI, sample: e.sample });
  });
  if (options.storageFails) {
    const fail = () => { throw new DOMException('storage disabled', 'SecurityError'); };
    Object.defineProperty(window, 'localStorage', { get: fail, configurable: true });
  } else if (options.storage && !sessionStorage.getItem('__tavrixSeeded')) {
    sessionStorage.setItem('__tavrixSeeded', '1');
    for (const [k, v] of Object.entries(options.storage)) localStorage.setItem(k, v);
  }
}

// Opens a page of the front end. Options: path ('/index.html'), label ('main'), bridge (a StubBridge; a fresh one
// by default), clock (true, or the options of Playwright's clock.install: timers then run only when the test says),
// storage ({ key: value } put into local storage before the first load), storageFails, viewport, webFonts (the font
// service answers with the real faces), beforeLoad
// (async (ctx) => … after set-up, before navigation), wait (false: do not wait for the load event).
export async function openPage(env, options = {}) {
  const bridge = options.bridge || new StubBridge({ label: options.label || 'main' });
  const outside = new OutsideHosts();
  if (options.webFonts) outside.serveWebFonts();
  const context = await env.browser.newContext({ viewport: options.viewport || { width: 1400, height: 900 } });
  await outside.attach(context, env.server.origin);
  await bridge.attach(context);
  await context.addInitScript(pageProbe, { storage: options.storage || null, storageFails: !!options.storageFails });
  const page = await context.newPage();
  bridge.page = page;
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e && e.stack ? e.stack : e)));
  if (options.clock) {
    // Installed, Playwright's clock still flows with real time; paused at once, the page's timers run only when
    // the test moves it (runFor, fastForward). It is installed a minute early so that pausing at the wanted time
    // never lies in its past; no page has loaded yet, so no timer runs in between.
    const install = options.clock === true ? {} : options.clock;
    const time = install.time ?? Date.now();
    await page.clock.install({ ...install, time: time - 60000 });
    await page.clock.pauseAt(time);
  }
  const ctx = { page, bridge, outside, context, errors, server: env.server };
  if (options.beforeLoad) await options.beforeLoad(ctx);
  await page.goto(env.server.url(options.path || '/index.html'), { waitUntil: options.wait === false ? 'commit' : 'load' });
  return ctx;
}

export async function cspViolations(page) {
  return page.evaluate(() => window.__cspViolations.slice());
}
