// The stub bridge: the product's own page API (desktop/page_api.js) runs in the page over a stub message channel
// whose every message is answered here, from a per-test table. Every call is recorded; an unknown command rejects
// loudly (and fails the test at its end); events are emitted by the test; window operations are recorded.
import fs from 'node:fs';
import { fileURLToPath } from 'node:url';

const PAGE_API = fileURLToPath(new URL('../../../desktop/page_api.js', import.meta.url));
const PROTOCOL_CHECK = "if (location.protocol !== 'tavrix:' || window.tavrix) return;";

// The page API as the host injects it, allowed to run on the test server's http origin.
function pageApiSource() {
  const text = fs.readFileSync(PAGE_API, 'utf8');
  if (!text.includes(PROTOCOL_CHECK)) throw new Error('page_api.js changed: update the stub bridge');
  return text.replace(PROTOCOL_CHECK, 'if (window.tavrix) return;');
}

// Runs in the page before the page API: the channel that WebKit's script-message handler would be.
function stubChannel() {
  const call = window.__tavrixStubCall;
  const channel = {
    postMessage(text) {
      return call(String(text)).then((r) => (r.delay > 0
        ? new Promise((resolve) => setTimeout(() => resolve(r.answer), r.delay))
        : r.answer));
    },
  };
  Object.defineProperty(window, 'webkit', { value: { messageHandlers: { tavrix: channel } }, configurable: true });
}

export function unknownCommandText(cmd) {
  return `stub bridge: no answer for \`${cmd}\``;
}

export class StubBridge {
  constructor({ label = 'main' } = {}) {
    this.label = label;
    this.table = new Map();
    this.calls = [];      // every message: { seq, cmd, args }
    this.unknown = [];    // names that had no answer
    this.windowOps = [];  // 'minimize', 'toggle_maximize', 'close', 'start_dragging', 'internal_toggle_maximize'
    this.listeners = new Map();  // id -> event name
    this.nextListenerId = 1;
    this.page = null;
  }

  // `value` is the answer, or a function (args, n) giving it (n counts this command's calls from 0); a function
  // may return a promise and may throw (or reject with) a string, which becomes the command's error text.
  // `delay` (ms) is waited in the page, on the page's own timers (so under Playwright's clock when installed).
  answer(cmd, value, { delay = 0 } = {}) {
    this.table.set(cmd, { kind: 'answer', value, delay });
    return this;
  }

  reject(cmd, error, { delay = 0 } = {}) {
    this.table.set(cmd, { kind: 'reject', value: error, delay });
    return this;
  }

  // Several answers at once: { cmd: value, … }.
  answers(map) {
    for (const [cmd, value] of Object.entries(map)) this.answer(cmd, value);
    return this;
  }

  callsOf(cmd) {
    return this.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
  }

  commandNames() {
    return this.calls.filter((c) => !c.cmd.startsWith('plugin:')).map((c) => c.cmd);
  }

  listenedEvents() {
    return [...this.listeners.values()];
  }

  // Emits an event to the page's listeners; answers how many listeners it reached.
  async emit(event, payload = null) {
    const reached = [...this.listeners.values()].filter((e) => e === event).length;
    await this.page.evaluate(([e, p]) => window.__tavrixDispatch(e, p), [event, JSON.stringify(payload)]);
    return reached;
  }

  async attach(context) {
    await context.exposeBinding('__tavrixStubCall', (_source, text) => this.#handle(text));
    await context.addInitScript({ content: `(${stubChannel.toString()})();\n${pageApiSource()}(${JSON.stringify(this.label)});` });
  }

  async #handle(text) {
    const message = JSON.parse(text);
    const cmd = message.cmd;
    const args = 'bytes' in message ? { bytes: message.bytes } : message.payload;
    const seq = this.calls.length;
    this.calls.push({ seq, cmd, args });
    const ok = (value, delay = 0) => ({ answer: JSON.stringify([true, value === undefined ? null : value]), delay });
    const fail = (error, delay = 0) => ({ answer: JSON.stringify([false, error]), delay });

    if (cmd.startsWith('plugin:window|')) {
      this.windowOps.push(cmd.slice('plugin:window|'.length));
      return ok(null);
    }
    if (cmd === 'plugin:event|listen') {
      const id = this.nextListenerId++;
      this.listeners.set(id, args.event);
      return ok(id);
    }
    if (cmd === 'plugin:event|unlisten') {
      this.listeners.delete(args.eventId);
      return ok(null);
    }
    const entry = this.table.get(cmd);
    if (!entry) {
      this.unknown.push(cmd);
      return fail(unknownCommandText(cmd));
    }
    const n = this.calls.filter((c) => c.cmd === cmd).length - 1;
    if (entry.kind === 'reject') return fail(entry.value, entry.delay);
    try {
      const value = typeof entry.value === 'function' ? await entry.value(args, n) : entry.value;
      return ok(value, entry.delay);
    } catch (e) {
      return fail(typeof e === 'string' ? e : String(e && e.message ? e.message : e), entry.delay);
    }
  }
}
