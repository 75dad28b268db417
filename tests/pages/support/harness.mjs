// The frame of a page test file:
//
//   import { pageSuite } from './support/harness.mjs';
//   const { pageTest } = pageSuite();
//   pageTest('the search shows the error text', async ({ page, bridge }) => { … }, { answers: { … } });
//
// One test server and one browser per file; every case gets a fresh context with the stub bridge. A case fails
// when the page threw, when it called a command the case gave no answer for, or when the policy blocked something
// the case did not expect (pass { allowViolations: true } to look at them yourself). On a failure a screenshot is
// saved under the build's artifacts folder.
import fs from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startPageServer } from './server.mjs';
import { cspViolations, launchBrowser, openPage } from './browser.mjs';
import { StubBridge } from './bridge.mjs';

export const ARTIFACTS_DIR = process.env.TAVRIX_ARTIFACTS_DIR || '';

export function pageSuite() {
  const env = {};
  before(async () => {
    env.server = await startPageServer();
    env.browser = await launchBrowser();
  });
  after(async () => {
    if (env.browser) await env.browser.close();
    if (env.server) await env.server.close();
  });

  // `options`: those of openPage, plus answers ({ cmd: value }), rejects ({ cmd: error text }), allowViolations,
  // allowUnknown (command names whose missing answer is part of the case).
  async function open(options = {}) {
    const bridge = options.bridge || new StubBridge({ label: options.label || 'main' });
    if (options.answers) bridge.answers(options.answers);
    for (const [cmd, error] of Object.entries(options.rejects || {})) bridge.reject(cmd, error);
    return openPage(env, { ...options, bridge });
  }

  function pageTest(name, body, options = {}) {
    test(name, { timeout: options.timeout || 60000 }, async (t) => {
      const ctx = await open(options);
      let failed = true;
      try {
        await body({ ...ctx, t, open });
        assert.deepEqual(ctx.errors, [], 'the page threw');
        const unknown = ctx.bridge.unknown.filter((c) => !(options.allowUnknown || []).includes(c));
        assert.deepEqual(unknown, [], 'commands without an answer in this case');
        if (!options.allowViolations) assert.deepEqual(await cspViolations(ctx.page), [], 'policy violations');
        failed = false;
      } finally {
        if (failed && ARTIFACTS_DIR) {
          const file = path.join(ARTIFACTS_DIR, 'pages', `${name.replace(/[^A-Za-z0-9_-]+/g, '_').slice(0, 120)}.png`);
          fs.mkdirSync(path.dirname(file), { recursive: true });
          await ctx.page.screenshot({ path: file }).catch(() => {});
        }
        await ctx.context.close();
      }
    });
  }

  return { env, open, pageTest };
}
